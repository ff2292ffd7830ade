/*
 * Tests the QML-facing oven object against a fake value source that records each read as the value
 * name plus the oven number and each send as a command text. Properties are read through
 * QObject::property and written through setProperty, and their change signals are recorded by
 * name. Together these show which values an action reads or sends and in what order it announces
 * them. Several tests switch the process-wide debug flag on to see the messages logged for values
 * outside their known range; the fixture's destructor switches it off again. Two tests bind the
 * object into a QML component to check enumerations and refresh.
 */
#include "panel/oven/Oven.h"
#include "panel/oven/OvenBrandAdditionalInfos.h"
#include "panel/DebugHelper.h"

#include "FakeOvenValueSource.h"
#include "SignalRecorder.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariant>

#include <memory>
#include <vector>

namespace {

class OvenTest : public ::testing::Test
{
protected:
    // The interface-box start of the numbering is not what these tests look at.
    OvenTest()
    {
        oven.setOvenNumber(2);
        // Oven number 2 makes each recorded read and send end in " 2"; clearing afterwards
        // discards what the source recorded while the number was set.
        source.clear();
    }
    // The debug flag is global; switching it off keeps a debugging test from changing which
    // messages later tests capture.
    ~OvenTest() override { DebugHelper::instance()->setDebuggingActivated(false); }

    FakeOvenValueSource source;
    Oven oven{nullptr};
};

} // namespace

TEST(OvenConstructionTest, FreshObjectHasNoNumberAndItsOwnEmptyJobData)
{
    FakeOvenValueSource source;
    Oven oven(nullptr);
    // No setOvenNumber call yet, so the number is still -1.
    EXPECT_EQ(oven.getOvenNumber(), -1);
    OvenBrandAdditionalInfos* infos = oven.getBrandAdditionalInfos();
    ASSERT_NE(infos, nullptr);
    // The job data has the oven as its Qt parent, so it is deleted with the oven, and repeated
    // calls return that same object.
    EXPECT_EQ(infos->parent(), &oven);
    EXPECT_EQ(oven.getBrandAdditionalInfos(), infos);
    EXPECT_TRUE(infos->getJobNumber().isEmpty());
    EXPECT_FALSE(infos->getNightBrand());
}

TEST_F(OvenTest, SetOvenNumberAnnouncesOnlyANewNumber)
{
    SignalRecorder recorder(&oven);
    // 2 is already the fixture's number, so no signal is emitted.
    oven.setOvenNumber(2);
    EXPECT_TRUE(recorder.names().isEmpty());
    oven.setOvenNumber(3);
    EXPECT_EQ(recorder.names(), QStringList{"ovenNumberIsChanged"});
    EXPECT_EQ(oven.getOvenNumber(), 3);
    // The ovenNumber property reads the same value as the getter.
    EXPECT_EQ(oven.property("ovenNumber").toInt(), 3);
}

// Each property reads the source's value of the same name for its own
// oven; the flags are true for any value but 0 (the source gives 255 for a
// missing oven).
TEST_F(OvenTest, PropertiesReadTheirValueOfTheirOven)
{
    // property is the oven's property, value the source key it reads, given the source's value and
    // shown what the property yields; for flags they differ, e.g. 255 given, true shown.
    struct Case
    {
        const char* property;
        const char* value;
        QVariant given;
        QVariant shown;
    };
    const std::vector<Case> cases = {
        {"ovenName", "getOvenName", "Kiln 2", "Kiln 2"},
        {"ovenSerialNumber", "getOvenSerialNumber", "SN-0815", "SN-0815"},
        {"ovenDateCleanFiring", "getDateCleanFiring", "01.02.2026", "01.02.2026"},
        {"ovenDateTempJustage", "getDateTempJustage", "02.02.2026", "02.02.2026"},
        {"ovenDateVacJustage", "getDateVacJustage", "03.02.2026", "03.02.2026"},
        {"ovenDateFirstRun", "getDateFirstRun", "04.02.2026", "04.02.2026"},
        {"ovenFacTempOffset", "getOvenFacTempOffset", -7, -7},
        {"ovenVacuumCalibration", "getOvenVacuumCalibration", 123, 123},
        {"ovenLiftSpeed", "getOvenLiftSpeed", 80, 80},
        {"ovenStandbyTemp", "getOvenStandbyTemp", 400, 400},
        {"ovenUserTempOffset", "getOvenUserTempOffset", 5, 5},
        {"ovenIsCleaningBrand", "getOvenIsCleaningBrand", 1, true},
        {"ovenIsCleaningBrand", "getOvenIsCleaningBrand", 0, false},
        {"ovenOpMinutes", "getOvenOpMinutes", 1200, 1200},
        {"ovenBurningMinutes", "getOvenBurningMinutes", 900, 900},
        {"ovenBurningMinutesMuffel", "getOvenBurningMinutesMuffel", 300, 300},
        {"ovenBurningMinutesClean", "getOvenBurningMinutesClean", 42, 42},
        {"ovenNumberOfPrograms", "getOvenNumberOfProgram", 11, 11},
        {"ovenNumberOfProgramsVac", "getOvenNumberOfProgramVac", 12, 12},
        {"ovenNumberOfProgramsPress", "getOvenNumberOfProgramPress", 13, 13},
        {"ovenNumberOfProgramsSinter", "getOvenNumberOfProgramSinter", 14, 14},
        {"ovenNumberOfProgramsSinterSpeed", "getOvenNumberOfProgramSinterSpeed", 15, 15},
        {"ovenNumberOfProgramsCleanFiring", "getOvenNumberOfProgramCleanFiring", 16, 16},
        {"ovenNumberOfProgramsTempJustage", "getOvenNumberOfProgramTempJustage", 17, 17},
        {"ovenSoftwareVersion", "getOvenSoftwareVersion", "01.03.16", "01.03.16"},
        {"ovenStartTime", "getOvenStartTime", "---", "---"},
        {"ovenEvacTimes", "getOvenEvacTimes", 60, 60},
        {"ovenWarningOpLimit", "getOvenWarningOpLimit", 5000, 5000},
        {"ovenWarningBurnLimit", "getOvenWarningBurnLimit", 6000, 6000},
        {"ovenEcoStandbyTemp", "getOvenEcoStandbyTemp", 200, 200},
        {"ovenMinStandbyTemp", "getOvenMinStandbyTemp", 100, 100},
        {"ovenMaxStandbyTemp", "getOvenMaxStandbyTemp", 700, 700},
        {"ovenActiveStandby", "getOvenActiveStandby", true, true},
        {"ovenSoundGroup", "getOvenSoundGroup", 3, 3},
        {"ovenIsStartSoundEnabled", "getOvenIsStartSoundEnabled", true, true},
        {"ovenIsStopSoundEnabled", "getOvenIsStopSoundEnabled", true, true},
        {"ovenIsErrorSoundEnabled", "getOvenIsErrorSoundEnabled", true, true},
        {"ovenCurrentPhaseNumber", "getOvenCurrentPhaseNumber", 4, 4},
        {"ovenCurrentRealTemp", "getOvenCurrentRealTemp", 851, 851},
        {"ovenCurrentHeaterTemp", "getOvenCurrentHeaterTemp", 870, 870},
        {"ovenRemainingProgramTime", "getOvenRemainingProgramTime", 3600, 3600},
        {"ovenElapsedProgramTime", "getOvenElapsedProgramTime", 60, 60},
        {"ovenRemainingSectionTime", "getOvenRemainingSectionTime", 300, 300},
        {"ovenElapsedSectionTime", "getOvenElapsedSectionTime", 30, 30},
        {"ovenPressure", "getOvenPressure", 99, 99},
        {"ovenRemainingVacTime", "getOvenRemainingVacTime", -1, -1},
        {"ovenLiftPos", "getOvenLiftPos", 90, 90},
        {"ovenLastError", "getOvenLastError", 121, 121},
        {"ovenCompression", "getOvenCompression", 130, 130},
        {"ovenNumOfPellets", "getOvenNumOfPellets", 2, 2},
        {"ovenCompressionWay", "getOvenCompressionWay", 8, 8},
        {"ovenStartTempReached", "getOvenStartTempReached", 255, true},
        {"ovenStartTempReached", "getOvenStartTempReached", 0, false},
        {"ovenVacuumStart", "getOvenVacuumStart", 2, true},
        {"ovenVacuumStart", "getOvenVacuumStart", 0, false},
        {"ovenFloodingStart", "getOvenFloodingStart", 1, true},
        {"ovenFloodingStart", "getOvenFloodingStart", 0, false},
        {"ovenFastCoolDownStart", "getOvenFastCoolDownStart", 1, true},
        {"ovenFastCoolDownStart", "getOvenFastCoolDownStart", 0, false},
        {"ovenFastCoolDownStop", "getOvenFastCoolDownStop", 1, true},
        {"ovenFastCoolDownStop", "getOvenFastCoolDownStop", 0, false},
        {"ovenPressureDesired", "getOvenPressureDesired", 50, 50},
        {"ovenLeastLeakageTest", "getOvenLeastLeakageTest", 1, true},
        {"ovenLeastLeakageTest", "getOvenLeastLeakageTest", 0, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.property);
        source.clear();
        // Clearing per row leaves reads() holding exactly the one read this property makes, named
        // after its source value and oven 2.
        source.set(test.value, test.given);
        EXPECT_EQ(oven.property(test.property), test.shown);
        EXPECT_EQ(source.reads(), QStringList{QString("%1 2").arg(test.value)});
    }
}

TEST_F(OvenTest, OvenTypeOutsideTheKnownTypesIsNotDetectedAndAlwaysLogged)
{
    // given is what getOvenType returns, shown the ovenType property, logged whether the message
    // is expected.
    struct Case
    {
        int given;
        int shown;
        bool logged;
    };
    // 1 to 6 pass unchanged; 7 and -1 read as 0, and 0 passes as 0, yet all three log the message.
    const std::vector<Case> cases = {
        {1, 1, false}, {2, 2, false}, {3, 3, false}, {4, 4, false}, {5, 5, false},
        {6, 6, false}, {0, 0, true},  {7, 0, true},  {-1, 0, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.given);
        // A new capture per row keeps each row's messages apart.
        testsupport::QtMessageCapture capture;
        source.set("getOvenType", test.given);
        EXPECT_EQ(oven.property("ovenType").toInt(), test.shown);
        EXPECT_EQ(capture.messages(), test.logged ? QStringList{"Invalid Oven Number !!"} : QStringList());
    }
}

// 0 to 12 pass; anything else is unknown, logged only with the debug flag,
// and 219 (no status yet) never.
TEST_F(OvenTest, CoreStateOutsideTheOvenStatesIsUnknown)
{
    struct Case
    {
        int given;
        int shown;
        bool loggedWhenDebugging;
    };
    // Values outside 0 to 12 read as 13, e.g. 200 gives 13 and logs when debugging; 219 also gives
    // 13 but never logs.
    const std::vector<Case> cases = {
        {0, 0, false},  {5, 5, false},   {9, 9, false},    {12, 12, false},
        {13, 13, true}, {200, 13, true}, {219, 13, false}, {-1, 13, true},
    };
    // Each row runs with the flag off and on; with it off no row may log.
    for (bool debugging : {false, true}) {
        DebugHelper::instance()->setDebuggingActivated(debugging);
        for (const Case& test : cases) {
            SCOPED_TRACE(QString("state %1 debugging %2").arg(test.given).arg(debugging).toStdString());
            testsupport::QtMessageCapture capture;
            source.set("getOvenMainState", test.given);
            EXPECT_EQ(oven.property("ovenMainState").toInt(), test.shown);
            // Property and getter give the same mapped state.
            EXPECT_EQ(oven.getOvenMainState(), test.shown);
            if (debugging && test.loggedWhenDebugging) {
                // A logged state yields two messages; the first begins with the fixed text naming
                // oven 2 and contains the raw value.
                ASSERT_EQ(capture.messages().size(), 2);
                const QString line = capture.messages().first().simplified();
                EXPECT_TRUE(line.startsWith("GetState of Oven 2 is no valid state (")) << line.toStdString();
                EXPECT_TRUE(line.contains(QString::number(test.given))) << line.toStdString();
            } else {
                EXPECT_TRUE(capture.messages().isEmpty());
            }
        }
    }
}

TEST_F(OvenTest, CompressionJointOutsideTheJointsIsInvalid)
{
    struct Case
    {
        int given;
        int shown;
        bool loggedWhenDebugging;
    };
    // Joints 0 to 2 pass; 3 and -1 read as 0 and, with debugging on, log one message.
    const std::vector<Case> cases = {{0, 0, false}, {1, 1, false}, {2, 2, false}, {3, 0, true}, {-1, 0, true}};
    for (bool debugging : {false, true}) {
        DebugHelper::instance()->setDebuggingActivated(debugging);
        for (const Case& test : cases) {
            SCOPED_TRACE(QString("joint %1 debugging %2").arg(test.given).arg(debugging).toStdString());
            testsupport::QtMessageCapture capture;
            source.set("getOvenCompressionJoint", test.given);
            EXPECT_EQ(oven.property("ovenCompressionJoint").toInt(), test.shown);
            if (debugging && test.loggedWhenDebugging) {
                ASSERT_EQ(capture.messages().size(), 1);
                const QString line = capture.messages().first().simplified();
                EXPECT_TRUE(line.startsWith("GetCompressionJoint of Oven 2 is no valid Joint (")) << line.toStdString();
            } else {
                EXPECT_TRUE(capture.messages().isEmpty());
            }
        }
    }
}

// A sintering oven shows its chamber temperature in place of the set point
// up to 219 degrees; every other oven always shows the set point.
TEST_F(OvenTest, SinteringOvenShowsTheChamberTemperatureWhileCool)
{
    struct Case
    {
        int type;
        int chamber;
        int shown;
    };
    // Types 3 and 6 show the chamber temperature up to 219, -5 included, and the set point 1000
    // from 220 on; types 0, 1, 2, 4 and 5 always show 1000.
    const std::vector<Case> cases = {
        {3, 219, 219},  {3, 220, 1000}, {6, 219, 219},  {6, 220, 1000}, {6, -5, -5},
        {1, 100, 1000}, {2, 100, 1000}, {4, 219, 1000}, {5, 100, 1000}, {0, 100, 1000},
    };
    // The set point is 1000 in every row, so any other shown value comes from the chamber.
    source.set("getOvenCurrentUserTemp", 1000);
    for (const Case& test : cases) {
        SCOPED_TRACE(QString("type %1 at %2").arg(test.type).arg(test.chamber).toStdString());
        source.set("getOvenType", test.type);
        source.set("getOvenCurrentRealTemp", test.chamber);
        testsupport::QtMessageCapture capture;
        EXPECT_EQ(oven.property("ovenCurrentUserTemp").toInt(), test.shown);
        // No row logs, type 0 included.
        EXPECT_TRUE(capture.messages().isEmpty());
    }
}

TEST_F(OvenTest, LoadActualConfigAnnouncesTheConfigurationInOrderWhenRequested)
{
    // Expected announcement order after a sent request: the number first, the vacuum calibration
    // last.
    const QStringList configuration = {
        "ovenNumberIsChanged",
        "ovenTypeIsChanged",
        "ovenNameIsChanged",
        "ovenSerialNumberIsChanged",
        "ovenDateCleanFiringIsChanged",
        "ovenDateTempJustageIsChanged",
        "ovenDateVacJustageIsChanged",
        "ovenDateFirstRunIsChanged",
        "ovenFacTempOffsetIsChanged",
        "ovenLiftSpeedIsChanged",
        "ovenStandbyTempIsChanged",
        "ovenUserTempOffsetIsChanged",
        "ovenIsCleaningBrandIsChanged",
        "ovenOpMinutesChanged",
        "ovenBurningMinutesChanged",
        "ovenBurningMinutesMuffelChanged",
        "ovenBurningMinutesCleanChanged",
        "ovenNumberOfProgramsChanged",
        "ovenNumberOfProgramsVacChanged",
        "ovenNumberOfProgramsPressChanged",
        "ovenNumberOfProgramsSinterChanged",
        "ovenNumberOfProgramsSinterSpeedChanged",
        "ovenNumberOfProgramsCleanFiringChanged",
        "ovenNumberOfProgramsTempJustageChanged",
        "ovenSoftwareVersionChanged",
        "ovenStartTimeChanged",
        "ovenEvacTimesChanged",
        "ovenWarningOpLimitChanged",
        "ovenWarningBurnLimitChanged",
        "ovenEcoStandbyTempChanged",
        "ovenMinStandbyTempChanged",
        "ovenMaxStandbyTempChanged",
        "ovenActiveStandbyChanged",
        "ovenSoundChanged",
        "ovenVacuumCalibrationIsChanged",
    };
    // Pins the list to 35 names so a dropped or doubled entry fails here rather than in the
    // comparison below.
    ASSERT_EQ(configuration.size(), 35);
    struct Case
    {
        bool requestSent;
        bool announce;
        QStringList announced;
    };
    // Signals come only when the request was sent and announcing was asked; the return value is
    // always the source's result.
    const std::vector<Case> cases = {
        {true, true, configuration},
        {true, false, {}},
        {false, true, {}},
        {false, false, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(QString("sent %1 announce %2").arg(test.requestSent).arg(test.announce).toStdString());
        source.clear();
        source.configRequestResult = test.requestSent;
        // A recorder per row counts only that row's signals.
        SignalRecorder recorder(&oven);
        EXPECT_EQ(oven.loadActualConfig(test.announce), test.requestSent);
        EXPECT_EQ(recorder.names(), test.announced);
        // The request for oven 2 goes out in every row, whether or not it succeeds or is
        // announced.
        EXPECT_EQ(source.reads(), QStringList{"loadActualConfig 2"});
    }
    SignalRecorder recorder(&oven);
    source.configRequestResult = true;
    // Called with no argument the method announces, as with true.
    EXPECT_TRUE(oven.loadActualConfig());
    EXPECT_EQ(recorder.names(), configuration);
}

TEST_F(OvenTest, OvenStatusUpdateAnnouncesTheStatusInOrder)
{
    SignalRecorder recorder(&oven);
    // ovenStatusUpdate only emits; it reads nothing from the source, so bound views re-read the
    // values when they handle the signals.
    oven.ovenStatusUpdate();
    // 24 status signals in a fixed order, with the main state after the leakage test flag.
    const QStringList expected = {
        "ovenCurrentPhaseNumberChanged", "ovenCurrentUserTempChanged",
        "ovenCurrentRealTempChanged",    "ovenRemainingProgramTimeChanged",
        "ovenElapsedProgramTimeChanged", "ovenRemainingSectionTimeChanged",
        "ovenElapsedSectionTimeChanged", "ovenPressureChanged",
        "ovenRemainingVacTimeChanged",   "ovenLiftPosChanged",
        "ovenLastErrorChanged",          "ovenCompressionChanged",
        "ovenNumOfPelletsChanged",       "ovenStartTempReachedChanged",
        "ovenVacuumStartChanged",        "ovenFloodingStartChanged",
        "ovenFastCoolDownStartChanged",  "ovenFastCoolDownStopChanged",
        "ovenPressureDesiredChanged",    "ovenLeastLeakageTestChanged",
        "ovenMainStateChanged",          "ovenCompressionJointChanged",
        "ovenCurrentHeaterTempChanged",  "ovenCompressionWayChanged",
    };
    EXPECT_EQ(recorder.names(), expected);
    EXPECT_TRUE(source.reads().isEmpty());
}

// A writable property sends a new value to its oven and announces itself
// once; the value the oven already reports sends and announces nothing.
TEST_F(OvenTest, WritablePropertiesSendOnlyNewValues)
{
    struct Case
    {
        const char* property;
        const char* value;
        QVariant current;
        QVariant written;
        const char* sent;
        const char* signal;
    };
    // current is what the source reports, written the new value, sent the expected command text
    // with oven number and value.
    const std::vector<Case> cases = {
        {"ovenName", "getOvenName", "Kiln", "Kiln 2", "setOvenName 2 Kiln 2", "ovenNameIsChanged"},
        {"ovenSerialNumber", "getOvenSerialNumber", "A1", "a1", "setOvenSerialNumber 2 a1",
         "ovenSerialNumberIsChanged"},
        {"ovenFacTempOffset", "getOvenFacTempOffset", 3, -4, "setOvenFacTempOffset 2 -4", "ovenFacTempOffsetIsChanged"},
        {"ovenLiftSpeed", "getOvenLiftSpeed", 80, 150, "setOvenLiftSpeed 2 150", "ovenLiftSpeedIsChanged"},
        {"ovenStandbyTemp", "getOvenStandbyTemp", 400, 450, "setOvenStandbyTemp 2 450", "ovenStandbyTempIsChanged"},
        {"ovenUserTempOffset", "getOvenUserTempOffset", 0, 5, "setOvenUserTempOffset 2 5",
         "ovenUserTempOffsetIsChanged"},
        {"ovenIsCleaningBrand", "getOvenIsCleaningBrand", 0, true, "setOvenIsCleaningBrand 2 true",
         "ovenIsCleaningBrandIsChanged"},
        {"ovenWarningOpLimit", "getOvenWarningOpLimit", 100, 200, "setOvenWarningOpLimit 2 200",
         "ovenWarningOpLimitChanged"},
        {"ovenWarningBurnLimit", "getOvenWarningBurnLimit", 100, 300, "setOvenWarningBurnLimit 2 300",
         "ovenWarningBurnLimitChanged"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.property);
        source.clear();
        source.set(test.value, test.current);
        SignalRecorder recorder(&oven);
        // Writing the reported value still succeeds as setProperty but sends and announces
        // nothing.
        ASSERT_TRUE(oven.setProperty(test.property, test.current));
        EXPECT_TRUE(source.sent().isEmpty());
        EXPECT_TRUE(recorder.names().isEmpty());
        // A new value gives exactly one send and one signal; "A1" to "a1" counts as new, so the
        // compare is case-sensitive.
        ASSERT_TRUE(oven.setProperty(test.property, test.written));
        EXPECT_EQ(source.sent(), QStringList{test.sent});
        EXPECT_EQ(recorder.names(), QStringList{test.signal});
    }
}

// The oven reports cleaning firing as any value but 0: writing true to an
// oven that reports 1 sends nothing.
TEST_F(OvenTest, CleaningFiringComparesWithTheReportedFlag)
{
    source.set("getOvenIsCleaningBrand", 1);
    oven.setOvenIsCleaningBrand(true);
    EXPECT_TRUE(source.sent().isEmpty());
    oven.setOvenIsCleaningBrand(false);
    // The bool is written into the command as the word false.
    EXPECT_EQ(source.sent(), QStringList{"setOvenIsCleaningBrand 2 false"});
}

TEST_F(OvenTest, MissingModuleNameComesFromTheOven)
{
    source.set("getOvenMissingModuleName", "Vacuum pump");
    EXPECT_EQ(oven.getOvenMissingModuleName(), "Vacuum pump");
    // Read for the oven's own number, once.
    EXPECT_EQ(source.reads(), QStringList{"getOvenMissingModuleName 2"});
}

TEST_F(OvenTest, ConnectedOvenIsWatchedEverySecondWithoutEffect)
{
    testsupport::QtMessageCapture capture;
    DebugHelper::instance()->setDebuggingActivated(true);
    // Each refresh signal reads isOvenConnected for oven 2 once; a connected oven triggers no
    // rebuild and logs nothing, even while debugging.
    emit source.statusHasToBeCollected();
    emit source.statusHasToBeCollected();
    EXPECT_EQ(source.reads(), (QStringList{"isOvenConnected 2", "isOvenConnected 2"}));
    EXPECT_EQ(source.connectedOvenChagedCount, 0);
    EXPECT_TRUE(capture.messages().isEmpty());
}

// The first second in which the oven is gone has the oven list rebuilt;
// the object then stops watching, so that happens once.
TEST_F(OvenTest, DisconnectedOvenHasTheListRebuiltOnce)
{
    for (bool debugging : {false, true}) {
        SCOPED_TRACE(debugging);
        DebugHelper::instance()->setDebuggingActivated(debugging);
        // A fresh source and oven per pass, so the first pass's stopped watching does not carry
        // over into the second.
        FakeOvenValueSource ownSource;
        Oven watched(nullptr);
        watched.setOvenNumber(1);
        ownSource.clear();
        ownSource.connected = false;
        testsupport::QtMessageCapture capture;
        // Three refresh signals but one read and one rebuild: after its first disconnected read
        // the oven no longer reacts.
        emit ownSource.statusHasToBeCollected();
        emit ownSource.statusHasToBeCollected();
        emit ownSource.statusHasToBeCollected();
        EXPECT_EQ(ownSource.connectedOvenChagedCount, 1);
        EXPECT_EQ(ownSource.reads(), QStringList{"isOvenConnected 1"});
        if (debugging) {
            // Only with debugging on is one line logged naming the disconnected oven's number.
            ASSERT_EQ(capture.messages().size(), 1);
            EXPECT_EQ(capture.messages().first().simplified(), "Oven with Number: 1 was disconnected!!!!!");
        } else {
            EXPECT_TRUE(capture.messages().isEmpty());
        }
    }
}

// QML sees the properties with their enumerations, the job data through
// the oven object, and new status values after a status refresh.
TEST_F(OvenTest, QmlBindingsFollowTheStatusRefresh)
{
    // State 9 leaves ready false; after 0 is set and refreshed it turns true, so 0 compares equal
    // to MS_READY here.
    source.set("getOvenMainState", 9);
    source.set("getOvenCurrentRealTemp", 25);
    oven.getBrandAdditionalInfos()->setJobNumber("0042");
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("oven", &oven);
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nimport OvenEnums 1.0\n"
                      "QtObject {\n"
                      "    property bool ready: oven.ovenMainState === OvenEnums.MS_READY\n"
                      "    property int temperature: oven.ovenCurrentRealTemp\n"
                      "    property string jobNumber: oven.getBrandAdditionalInfos().jobNumber\n"
                      "}\n",
                      QUrl::fromLocalFile("/nonexistent/View.qml"));
    std::unique_ptr<QObject> view(component.create());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    EXPECT_FALSE(view->property("ready").toBool());
    EXPECT_EQ(view->property("temperature").toInt(), 25);
    EXPECT_EQ(view->property("jobNumber").toString(), "0042");

    source.set("getOvenMainState", 0);
    source.set("getOvenCurrentRealTemp", 851);
    // The new values stay unseen by the bindings until a change signal is emitted.
    EXPECT_EQ(view->property("temperature").toInt(), 25);
    // The status refresh emits the change signals, and both bindings re-evaluate against the new
    // source values.
    oven.ovenStatusUpdate();
    EXPECT_TRUE(view->property("ready").toBool());
    EXPECT_EQ(view->property("temperature").toInt(), 851);
}
