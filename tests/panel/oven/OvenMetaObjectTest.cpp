/*
 * Checks the Qt meta-object and QML registrations of Oven against fixed tables. The properties,
 * their notify signals and getters, the signals, enumerations with their meta-types, QML
 * uncreatable types and the update invokables and slots are each compared in declaration order.
 * Every loop starts at the class's own offsets, so members inherited from QObject are left out.
 * The QML checks compile inline sources in fresh engines, so they depend only on the registrations
 * having run when the program started.
 */
#include "panel/oven/Oven.h"
#include "panel/oven/OvenBrandAdditionalInfos.h"
#include "panel/oven/OvenControl.h"

#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMetaType>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The enumeration types of the properties travel under their qualified names.
QString qualified(const QString& type)
{
    // Only these three enumerations appear as property types, so only they get the prefix; for
    // example "OvenType" becomes "Oven::OvenType" while "int" or "QString" pass through unchanged.
    static const QStringList enumerations = {"OvenType", "OvenMainStates", "OvenCompressionJoints"};
    return enumerations.contains(type) ? "Oven::" + type : type;
}

} // namespace

// The 62 properties in order: type, getter (also an invokable of that name),
// writability and notify signal; all designable, scriptable and stored.
TEST(OvenMetaObjectTest, PropertiesInOrder)
{
    // One expected property; the writable flag and the notify name are compared exactly, and the
    // getter only has to exist as a method of Oven.
    struct Row
    {
        const char* name;
        const char* type;
        const char* getter;
        bool writable;
        const char* notify;
    };
    // The row order must follow the property declaration order, because row i is matched against
    // the property at propertyOffset() + i.
    const std::vector<Row> rows = {
        {"ovenNumber", "int", "getOvenNumber", true, "ovenNumberIsChanged"},
        {"ovenType", "OvenType", "getOvenType", false, "ovenTypeIsChanged"},
        {"ovenName", "QString", "getOvenName", true, "ovenNameIsChanged"},
        {"ovenSerialNumber", "QString", "getOvenSerialNumber", true, "ovenSerialNumberIsChanged"},
        {"ovenDateCleanFiring", "QString", "getDateCleanFiring", false, "ovenDateCleanFiringIsChanged"},
        {"ovenDateTempJustage", "QString", "getDateTempJustage", false, "ovenDateTempJustageIsChanged"},
        {"ovenDateVacJustage", "QString", "getDateVacJustage", false, "ovenDateVacJustageIsChanged"},
        {"ovenDateFirstRun", "QString", "getDateFirstRun", false, "ovenDateFirstRunIsChanged"},
        {"ovenFacTempOffset", "int", "getOvenFacTempOffset", true, "ovenFacTempOffsetIsChanged"},
        {"ovenVacuumCalibration", "int", "getOvenVacuumCalibration", false, "ovenVacuumCalibrationIsChanged"},
        {"ovenLiftSpeed", "int", "getOvenLiftSpeed", true, "ovenLiftSpeedIsChanged"},
        {"ovenStandbyTemp", "int", "getOvenStandbyTemp", true, "ovenStandbyTempIsChanged"},
        {"ovenUserTempOffset", "int", "getOvenUserTempOffset", true, "ovenUserTempOffsetIsChanged"},
        {"ovenIsCleaningBrand", "bool", "getOvenisCleaningBrand", true, "ovenIsCleaningBrandIsChanged"},
        {"ovenOpMinutes", "int", "getOvenOpMinutes", false, "ovenOpMinutesChanged"},
        {"ovenBurningMinutes", "int", "getOvenBurningMinutes", false, "ovenBurningMinutesChanged"},
        {"ovenBurningMinutesMuffel", "int", "getOvenBurningMinutesMuffel", false, "ovenBurningMinutesMuffelChanged"},
        {"ovenBurningMinutesClean", "int", "getOvenBurningMinutesClean", false, "ovenBurningMinutesCleanChanged"},
        {"ovenNumberOfPrograms", "int", "getOvenNumberOfProgram", false, "ovenNumberOfProgramsChanged"},
        {"ovenNumberOfProgramsVac", "int", "getOvenNumberOfProgramVac", false, "ovenNumberOfProgramsVacChanged"},
        {"ovenNumberOfProgramsPress", "int", "getOvenNumberOfProgramPress", false, "ovenNumberOfProgramsPressChanged"},
        {"ovenNumberOfProgramsSinter", "int", "getOvenNumberOfProgramSinter", false,
         "ovenNumberOfProgramsSinterChanged"},
        {"ovenNumberOfProgramsSinterSpeed", "int", "getOvenNumberOfProgramSinterSpeed", false,
         "ovenNumberOfProgramsSinterSpeedChanged"},
        {"ovenNumberOfProgramsCleanFiring", "int", "getOvenNumberOfProgramCleanFiring", false,
         "ovenNumberOfProgramsCleanFiringChanged"},
        {"ovenNumberOfProgramsTempJustage", "int", "getOvenNumberOfProgramTempJustage", false,
         "ovenNumberOfProgramsTempJustageChanged"},
        {"ovenSoftwareVersion", "QString", "getOvenSoftwareVersion", false, "ovenSoftwareVersionChanged"},
        {"ovenStartTime", "QString", "getOvenStartTime", false, "ovenStartTimeChanged"},
        {"ovenEvacTimes", "int", "getOvenEvacTimes", false, "ovenEvacTimesChanged"},
        {"ovenWarningOpLimit", "int", "getOvenWarningOpLimit", true, "ovenWarningOpLimitChanged"},
        {"ovenWarningBurnLimit", "int", "getOvenWarningBurnLimit", true, "ovenWarningBurnLimitChanged"},
        {"ovenEcoStandbyTemp", "int", "getOvenEcoStandbyTemp", false, "ovenEcoStandbyTempChanged"},
        {"ovenMinStandbyTemp", "int", "getOvenMinStandbyTemp", false, "ovenMinStandbyTempChanged"},
        {"ovenMaxStandbyTemp", "int", "getOvenMaxStandbyTemp", false, "ovenMaxStandbyTempChanged"},
        {"ovenActiveStandby", "bool", "getOvenActiveStandby", false, "ovenActiveStandbyChanged"},
        {"ovenSoundGroup", "int", "getOvenSoundGroup", false, "ovenSoundChanged"},
        {"ovenIsStartSoundEnabled", "bool", "getOvenIsStartSoundEnabled", false, "ovenSoundChanged"},
        {"ovenIsStopSoundEnabled", "bool", "getOvenIsStopSoundEnabled", false, "ovenSoundChanged"},
        {"ovenIsErrorSoundEnabled", "bool", "getOvenIsErrorSoundEnabled", false, "ovenSoundChanged"},
        {"ovenCurrentPhaseNumber", "int", "getOvenCurrentPhaseNumber", false, "ovenCurrentPhaseNumberChanged"},
        {"ovenCurrentUserTemp", "int", "getOvenCurrentUserTemp", false, "ovenCurrentUserTempChanged"},
        {"ovenCurrentRealTemp", "int", "getOvenCurrentRealTemp", false, "ovenCurrentRealTempChanged"},
        {"ovenCurrentHeaterTemp", "int", "getOvenCurrentHeaterTemp", false, "ovenCurrentHeaterTempChanged"},
        {"ovenRemainingProgramTime", "int", "getOvenRemainingProgramTime", false, "ovenRemainingProgramTimeChanged"},
        {"ovenElapsedProgramTime", "int", "getOvenElapsedProgramTime", false, "ovenElapsedProgramTimeChanged"},
        {"ovenRemainingSectionTime", "int", "getOvenRemainingSectionTime", false, "ovenRemainingSectionTimeChanged"},
        {"ovenElapsedSectionTime", "int", "getOvenElapsedSectionTime", false, "ovenElapsedSectionTimeChanged"},
        {"ovenPressure", "int", "getOvenPressure", false, "ovenPressureChanged"},
        {"ovenRemainingVacTime", "int", "getOvenRemainingVacTime", false, "ovenRemainingVacTimeChanged"},
        {"ovenLiftPos", "int", "getOvenLiftPos", false, "ovenLiftPosChanged"},
        {"ovenLastError", "int", "getOvenLastError", false, "ovenLastErrorChanged"},
        {"ovenCompression", "int", "getOvenCompression", false, "ovenCompressionChanged"},
        {"ovenNumOfPellets", "int", "getOvenNumOfPellets", false, "ovenNumOfPelletsChanged"},
        {"ovenCompressionWay", "int", "getOvenCompressionWay", false, "ovenCompressionWayChanged"},
        {"ovenStartTempReached", "bool", "getOvenStartTempReached", false, "ovenStartTempReachedChanged"},
        {"ovenVacuumStart", "bool", "getOvenVacuumStart", false, "ovenVacuumStartChanged"},
        {"ovenFloodingStart", "bool", "getOvenFloodingStart", false, "ovenFloodingStartChanged"},
        {"ovenFastCoolDownStart", "bool", "getOvenFastCoolDownStart", false, "ovenFastCoolDownStartChanged"},
        {"ovenFastCoolDownStop", "bool", "getOvenFastCoolDownStop", false, "ovenFastCoolDownStopChanged"},
        {"ovenPressureDesired", "int", "getOvenPressureDesired", false, "ovenPressureDesiredChanged"},
        {"ovenLeastLeakageTest", "bool", "getOvenLeastLeakageTest", false, "ovenLeastLeakageTestChanged"},
        {"ovenMainState", "OvenMainStates", "getOvenMainState", false, "ovenMainStateChanged"},
        {"ovenCompressionJoint", "OvenCompressionJoints", "getOvenCompressionJoint", false,
         "ovenCompressionJointChanged"},
    };
    const QMetaObject& meta = Oven::staticMetaObject;
    // Subtracting the offset counts only Oven's own properties, so QObject's objectName is not
    // part of the count.
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const QMetaProperty property = meta.property(meta.propertyOffset() + static_cast<int>(i));
        EXPECT_STREQ(property.name(), row.name);
        // QMetaType::type gives 0 for an unregistered name, so an enumeration that is not
        // registered under its qualified name makes this comparison fail.
        EXPECT_EQ(property.userType(), QMetaType::type(qualified(row.type).toLatin1()));
        EXPECT_EQ(property.isWritable(), row.writable);
        ASSERT_TRUE(property.hasNotifySignal());
        // methodSignature includes the parameter list, so "()" is appended; every notify signal is
        // expected to take no arguments.
        EXPECT_EQ(property.notifySignal().methodSignature(), QByteArray(row.notify) + "()");
        EXPECT_TRUE(property.isDesignable());
        EXPECT_TRUE(property.isScriptable());
        EXPECT_TRUE(property.isStored());
        // indexOfMethod gives -1 when the method is missing, and comparing against methodOffset
        // also rejects a match that exists only in a base class.
        EXPECT_GE(meta.indexOfMethod(QByteArray(row.getter) + "()"), meta.methodOffset());
    }
}

// The 59 notify signals and the progress signal, in declaration order.
TEST(OvenMetaObjectTest, SignalsInDeclarationOrder)
{
    // Declaration order differs from property order: ovenVacuumCalibrationIsChanged comes after
    // ovenCompressionJointChanged, and ovenSoundChanged, which is shared by four properties,
    // appears only once.
    const QStringList expected = {
        "ovenNumberIsChanged()",
        "ovenTypeIsChanged()",
        "ovenNameIsChanged()",
        "ovenSerialNumberIsChanged()",
        "ovenDateCleanFiringIsChanged()",
        "ovenDateTempJustageIsChanged()",
        "ovenDateVacJustageIsChanged()",
        "ovenDateFirstRunIsChanged()",
        "ovenFacTempOffsetIsChanged()",
        "ovenLiftSpeedIsChanged()",
        "ovenStandbyTempIsChanged()",
        "ovenUserTempOffsetIsChanged()",
        "ovenIsCleaningBrandIsChanged()",
        "ovenOpMinutesChanged()",
        "ovenBurningMinutesChanged()",
        "ovenBurningMinutesMuffelChanged()",
        "ovenBurningMinutesCleanChanged()",
        "ovenNumberOfProgramsChanged()",
        "ovenNumberOfProgramsVacChanged()",
        "ovenNumberOfProgramsPressChanged()",
        "ovenNumberOfProgramsSinterChanged()",
        "ovenNumberOfProgramsSinterSpeedChanged()",
        "ovenNumberOfProgramsCleanFiringChanged()",
        "ovenNumberOfProgramsTempJustageChanged()",
        "ovenSoftwareVersionChanged()",
        "ovenStartTimeChanged()",
        "ovenEvacTimesChanged()",
        "ovenWarningOpLimitChanged()",
        "ovenWarningBurnLimitChanged()",
        "ovenEcoStandbyTempChanged()",
        "ovenMinStandbyTempChanged()",
        "ovenMaxStandbyTempChanged()",
        "ovenActiveStandbyChanged()",
        "ovenSoundChanged()",
        "ovenCurrentPhaseNumberChanged()",
        "ovenCurrentUserTempChanged()",
        "ovenCurrentRealTempChanged()",
        "ovenCurrentHeaterTempChanged()",
        "ovenRemainingProgramTimeChanged()",
        "ovenElapsedProgramTimeChanged()",
        "ovenRemainingSectionTimeChanged()",
        "ovenElapsedSectionTimeChanged()",
        "ovenPressureChanged()",
        "ovenRemainingVacTimeChanged()",
        "ovenLiftPosChanged()",
        "ovenLastErrorChanged()",
        "ovenCompressionChanged()",
        "ovenNumOfPelletsChanged()",
        "ovenCompressionWayChanged()",
        "ovenStartTempReachedChanged()",
        "ovenVacuumStartChanged()",
        "ovenFloodingStartChanged()",
        "ovenFastCoolDownStartChanged()",
        "ovenFastCoolDownStopChanged()",
        "ovenPressureDesiredChanged()",
        "ovenLeastLeakageTestChanged()",
        "ovenMainStateChanged()",
        "ovenCompressionJointChanged()",
        "ovenVacuumCalibrationIsChanged()",
        "qmlOvenProgressChanged(int,Oven::OvenUpdateStates)",
    };
    const QMetaObject& meta = Oven::staticMetaObject;
    QStringList signalList;
    // Starting at methodOffset skips QObject's own signals such as destroyed.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            signalList << QString::fromLatin1(meta.method(i).methodSignature());
    }
    EXPECT_EQ(signalList, expected);
    // The lookup needs the normalized signature with the qualified enumeration name, as listed in
    // the expected table.
    const QMetaMethod progress = meta.method(meta.indexOfSignal("qmlOvenProgressChanged(int,Oven::OvenUpdateStates)"));
    // The parameter names are read from the meta-object, so this checks the names given in the
    // signal's declaration.
    EXPECT_EQ(progress.parameterNames(), (QList<QByteArray>{"progress", "updateState"}));
}

// The seven enumerations with their values, each also a four-byte
// enumeration meta-type under its qualified name whose id the class keeps.
TEST(OvenMetaObjectTest, EnumerationsAndTheirMetaTypes)
{
    using Keys = std::vector<std::pair<const char*, int>>;
    // The outer order is the order in which the enumerators appear in the meta-object, for example
    // OvenType after OvenUpdateStates; the inner pairs give each key with its value in key order.
    const std::vector<std::pair<const char*, Keys>> enumerations = {
        {"OvenMainStates",
         {{"MS_READY", 0},
          {"MS_STANDBY", 1},
          {"MS_ERROR", 2},
          {"MS_RECOVER", 3},
          {"MS_RUN", 4},
          {"MS_SHUTDOWN", 5},
          {"MS_VAC_CALIBRATE", 6},
          {"MS_PREHEAT", 7},
          {"MS_COOLING", 8},
          {"MS_INIT", 9},
          {"MS_LIFT_RR", 10},
          {"MS_MOD_UPDATE", 11},
          {"MS_ESM", 12},
          {"MS_UNKNOWN", 13}}},
        {"OvenCompressionJoints", {{"CJ_Invalid", 0}, {"CJ_Pressure1", 1}, {"CJ_Pressure2", 2}}},
        {"OvenStandByModes", {{"SBM_StandbyOff", 0}, {"SBM_StandbyOn", 1}, {"SBM_StandbyOnFastCool", 2}}},
        {"SoundModes", {{"SDM_Start", 0}, {"SDM_Stop", 1}, {"SDM_Error", 2}}},
        {"OvenUpdateStates",
         {{"OUS_Invalid", 0},
          {"OUS_NoUpFile", 1},
          {"OUS_NoOven", 2},
          {"OUS_TransferFailed", 3},
          {"OUS_TransferStarted", 4},
          {"OUS_TransferRunning", 5},
          {"OUS_Success", 6}}},
        {"OvenType",
         {{"OT_NotDetected", 0},
          {"OT_NormalOven", 1},
          {"OT_PressOven", 2},
          {"OT_Plorinax", 3},
          {"OT_Quadrell", 4},
          {"OT_QuadrellBrenvex", 5},
          {"OT_QuadrellPlorinax", 6},
          {"OT_Brenvex310", 7}}},
        {"StartBurnIssues", {{"SBI_VacMode1", 0}, {"SBI_PlorMode1", 1}, {"SBI_PlorMode2", 2}, {"SBI_Success", 3}}},
    };
    const QMetaObject& meta = Oven::staticMetaObject;
    // Again only the class's own enumerators are counted, starting after enumeratorOffset.
    ASSERT_EQ(meta.enumeratorCount() - meta.enumeratorOffset(), static_cast<int>(enumerations.size()));
    for (size_t i = 0; i < enumerations.size(); ++i) {
        SCOPED_TRACE(enumerations[i].first);
        const QMetaEnum enumerator = meta.enumerator(meta.enumeratorOffset() + static_cast<int>(i));
        EXPECT_STREQ(enumerator.name(), enumerations[i].first);
        const Keys& keys = enumerations[i].second;
        // The count is asserted first so that the index into keys below stays within range.
        ASSERT_EQ(enumerator.keyCount(), static_cast<int>(keys.size()));
        for (int k = 0; k < enumerator.keyCount(); ++k) {
            EXPECT_STREQ(enumerator.key(k), keys[static_cast<size_t>(k)].first);
            EXPECT_EQ(enumerator.value(k), keys[static_cast<size_t>(k)].second);
        }
    }

    // This order is independent of the enumerator order above; each pair links a qualified type
    // name to the id that the class keeps in a static member.
    const std::vector<std::pair<const char*, int>> metaTypes = {
        {"Oven::OvenMainStates", Oven::OvenMainStates_QTypeId},
        {"Oven::SoundModes", Oven::SoundModes_QTypeId},
        {"Oven::OvenStandByModes", Oven::OvenStandByModes_QTypeId},
        {"Oven::OvenCompressionJoints", Oven::OvenCompressionJoints_QTypeId},
        {"Oven::OvenUpdateStates", Oven::OvenUpdateStates_QTypeId},
        {"Oven::OvenType", Oven::OvenType_QTypeId},
        {"Oven::StartBurnIssues", Oven::StartBurn_SBIssuesId},
    };
    for (const auto& metaType : metaTypes) {
        SCOPED_TRACE(metaType.first);
        EXPECT_EQ(QMetaType::type(metaType.first), metaType.second);
        // A size of 4 bytes and the IsEnumeration flag describe how the meta-type system stores
        // and treats these values when they pass through QVariant or QML.
        EXPECT_EQ(QMetaType::sizeOf(metaType.second), 4);
        EXPECT_TRUE(QMetaType::typeFlags(metaType.second) & QMetaType::IsEnumeration);
    }
}

// QML may use the three types but not create them; an attempt fails with
// the type's own message.
TEST(OvenMetaObjectTest, QmlTypesAreUncreatableWithTheirMessages)
{
    // Each static id is expected to be non-negative, so each registration returned an id before
    // any test ran.
    EXPECT_GE(OvenControl::Oven_TypeId, 0);
    EXPECT_GE(Oven::QmlOvenEnumId, 0);
    EXPECT_GE(Oven::BrandAdditionalInfo_TypeId, 0);
    // Each case is a QML source that tries to instantiate the type, paired with a substring of the
    // error text expected for that module; the OvenBrandAdditionalInfos module is also addressed
    // through the name Oven.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"import OvenControl 1.0\nOven {}\n", "unexpected error"},
        {"import OvenEnums 1.0\nOvenEnums {}\n", "something went wrong"},
        {"import OvenBrandAdditionalInfos 1.0\nOven {}\n", "unexpected error"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.first.constData());
        // Each case uses a new engine, so no compiled type or error carries over from one case to
        // the next.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The URL only names the source in error messages; the QML text comes from the byte array,
        // so no file is read.
        component.setData(test.first, QUrl::fromLocalFile("/nonexistent/Create.qml"));
        // The uncreatable error is expected as soon as setData returns, before any create call.
        ASSERT_TRUE(component.isError());
        EXPECT_TRUE(component.errorString().contains(test.second)) << component.errorString().toStdString();
        // A component in the error state yields no object.
        EXPECT_EQ(component.create(), nullptr);
    }
}

// Enumerator values are readable through the OvenEnums name even though that type cannot be
// created; 0, 12 and 6 match MS_READY, MS_ESM and OT_QuadrellPlorinax in the table above.
TEST(OvenMetaObjectTest, QmlReadsTheEnumeratorsThroughOvenEnums)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nimport OvenEnums 1.0\n"
                      "QtObject { property int ready: OvenEnums.MS_READY; property int esm: OvenEnums.MS_ESM;"
                      " property int plorinax: OvenEnums.OT_QuadrellPlorinax }\n",
                      QUrl::fromLocalFile("/nonexistent/Enums.qml"));
    // create passes ownership of the root object to the caller, so the unique_ptr deletes it at
    // the end of the test.
    std::unique_ptr<QObject> object(component.create());
    // On failure, the component's error text becomes part of the test output.
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("ready").toInt(), 0);
    EXPECT_EQ(object->property("esm").toInt(), 12);
    EXPECT_EQ(object->property("plorinax").toInt(), 6);
}

// The update commands are invokables returning the update state; the
// update's three slots are private, in this order, after the public ones.
TEST(OvenMetaObjectTest, UpdateCommandsAndPrivateSlots)
{
    const QMetaObject& meta = Oven::staticMetaObject;
    // Both update commands must be plain invokable methods, not slots, and must return the
    // qualified update-state enumeration.
    for (const char* command : {"startOvenUpdate()", "startOvenUpdateLocal()"}) {
        SCOPED_TRACE(command);
        const int index = meta.indexOfMethod(command);
        ASSERT_GE(index, meta.methodOffset());
        // QMetaMethod::Method is the type given to Q_INVOKABLE members, which is what makes them
        // callable from QML.
        EXPECT_EQ(meta.method(index).methodType(), QMetaMethod::Method);
        EXPECT_STREQ(meta.method(index).typeName(), "Oven::OvenUpdateStates");
    }
    QStringList slotList;
    QList<QMetaMethod::Access> access;
    // Slots are gathered in declaration order together with their access, so moving a slot between
    // the public and private sections breaks the second comparison.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Slot) {
            slotList << QString::fromLatin1(meta.method(i).methodSignature());
            access << meta.method(i).access();
        }
    }
    EXPECT_EQ(slotList, (QStringList{"handleEndOfShutdownProcess()", "checkOvenConnection()", "doUpdateDisconnect()",
                                     "checkIoProgressForOven()", "checkIoProgressForOven2()"}));
    EXPECT_EQ(access, (QList<QMetaMethod::Access>{QMetaMethod::Public, QMetaMethod::Public, QMetaMethod::Private,
                                                  QMetaMethod::Private, QMetaMethod::Private}));
}
