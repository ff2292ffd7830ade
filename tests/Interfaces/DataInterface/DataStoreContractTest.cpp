// The data store's QML boundary as its meta-object shows it: properties,
// signals, the validation codes and the invokable methods and slots in
// declaration order; and the presentation record's properties.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/PresentationProperties.h"

#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>

#include <vector>

namespace {

// One expected property of the store. The row carries no readability flag because the test expects
// every property to be readable.
struct PropertyRow
{
    const char* name;
    const char* type;
    const char* notify; // empty: no change signal
    // This is compared with isWritable both ways. A property marked false fails once it gains a
    // WRITE accessor, and one marked true fails once it loses it.
    bool writable;
};

// The properties, in the interface's order.
const std::vector<PropertyRow> kProperties = {
    {"rootModel", "QVariantMap", "xRootModel", false},
    {"rootSettings", "QVariantMap", "xRootSettings", true},
    {"rootData", "QVariantMap", "xRootData", true},
    {"userNames", "QStringList", "xUserNames", true},
    {"selectedUser", "QString", "xSelectedUser", true},
    {"selectedUserNode", "QString", "xSelectedUser", false},
    {"materialNames", "QStringList", "xMaterialNames", true},
    {"selectedMaterial", "QString", "xSelectedMaterial", true},
    {"programNames", "QStringList", "xProgramNames", true},
    {"selectedProgram", "QString", "xSelectedProgram", true},
    {"selectedTemplate", "QString", "xSelectedTemplate", true},
    {"allowedLocKeys", "QStringList", "", false},
    {"currentSettingsAccess", "AutoGenIf_Settings*", "", false},
    {"currentUserAccess", "AutoGenIf_User*", "", false},
    {"currentMaterialAccess", "AutoGenIf_Material*", "", false},
    {"currentTemplateAccess", "AutoGenIf_MaterialTemplate*", "", false},
    {"currentProgramAccess", "AutoGenIf_Program*", "", false},
    {"currentProgramCopy", "AutoGenIf_Program*", "xShadowProgramCopy", false},
    {"shadowProgramCopy", "QVariantMap", "xShadowProgramCopy", false},
    {"currentProgramChoiceAccess", "AutoGenIf_ProgramChoice*", "", false},
    {"currentSinterCurve", "AutoGenIf_Sinter*", "", false},
    {"currentSingleCurve", "AutoGenIf_Single*", "", false},
    {"currentDoubleCurve", "AutoGenIf_Double*", "", false},
    {"currentDryCurve", "AutoGenIf_Dry*", "", false},
    {"currentPressCurve", "AutoGenIf_Press*", "", false},
    {"currentCopySinterCurve", "AutoGenIf_Sinter*", "", false},
    {"currentCopySingleCurve", "AutoGenIf_Single*", "", false},
    {"currentCopyDoubleCurve", "AutoGenIf_Double*", "", false},
    {"currentCopyDryCurve", "AutoGenIf_Dry*", "", false},
    {"currentCopyPressCurve", "AutoGenIf_Press*", "", false},
    {"isSelectedSinterCurve", "bool", "", false},
    {"isSelectedSingleCurve", "bool", "", false},
    {"isSelectedDoubleCurve", "bool", "", false},
    {"isSelectedDryCurve", "bool", "", false},
    {"isSelectedPressCurve", "bool", "", false},
    {"isSelectedCopySinterCurve", "bool", "", false},
    {"isSelectedCopySingleCurve", "bool", "", false},
    {"isSelectedCopyDoubleCurve", "bool", "", false},
    {"isSelectedCopyDryCurve", "bool", "", false},
    {"isSelectedCopyPressCurve", "bool", "", false},
    {"selectedProgramCurveName", "QString", "", false},
    {"dsArchive", "DataStoreArchive*", "", false},
};

// The signals in declaration order, compared as one list. Adding, removing or reordering a signal
// means editing this list. A signal need not back a property: xTemplateNames is the notify signal
// of none of the rows above.
const std::vector<const char*> kSignals = {
    "xRootModel",     "xRootSettings",  "xRootData",         "xShadowProgramCopy", "xUserNames",    "xSelectedUser",
    "xMaterialNames", "xTemplateNames", "xSelectedMaterial", "xSelectedTemplate",  "xProgramNames", "xSelectedProgram",
};

// One expected slot or invokable method, looked up by signature and checked for its kind and
// return type.
struct MethodRow
{
    // This is Slot for methods declared as slots, or Method for those registered as invokable
    // outside the slot sections.
    QMetaMethod::MethodType kind;
    // The signature is normalized before lookup. Its parameter types must match the declaration's
    // as the meta-object records them, with no parameter names.
    const char* signature;
    // The return type name as QMetaMethod::typeName spells it, with "void" for methods that return
    // nothing.
    const char* result;
};

// Short aliases that keep the rows of the table below aligned.
const QMetaMethod::MethodType kSlot = QMetaMethod::Slot;
const QMetaMethod::MethodType kInvokable = QMetaMethod::Method;

// The invokable methods and slots in declaration order; every method of
// the interface that the store offers is here, in its place.
const std::vector<MethodRow> kMethods = {
    {kSlot, "getCurrentSettings()", "AutoGenIf_Settings*"},
    {kSlot, "getCurrentUser()", "AutoGenIf_User*"},
    {kSlot, "getCurrentMaterial()", "AutoGenIf_Material*"},
    {kSlot, "getCurrentTemplate()", "AutoGenIf_MaterialTemplate*"},
    {kSlot, "getCurrentProgram()", "AutoGenIf_Program*"},
    {kSlot, "getCurrentProgramCopy()", "AutoGenIf_Program*"},
    {kSlot, "getCurrentProgramChoice()", "AutoGenIf_ProgramChoice*"},
    {kSlot, "getCurrentSinterCurve()", "AutoGenIf_Sinter*"},
    {kSlot, "getCurrentSingleCurve()", "AutoGenIf_Single*"},
    {kSlot, "getCurrentDoubleCurve()", "AutoGenIf_Double*"},
    {kSlot, "getCurrentDryCurve()", "AutoGenIf_Dry*"},
    {kSlot, "getCurrentPressCurve()", "AutoGenIf_Press*"},
    {kSlot, "getCurrentCopySinterCurve()", "AutoGenIf_Sinter*"},
    {kSlot, "getCurrentCopySingleCurve()", "AutoGenIf_Single*"},
    {kSlot, "getCurrentCopyDoubleCurve()", "AutoGenIf_Double*"},
    {kSlot, "getCurrentCopyDryCurve()", "AutoGenIf_Dry*"},
    {kSlot, "getCurrentCopyPressCurve()", "AutoGenIf_Press*"},
    {kSlot, "saveProgramStoreAt(int)", "bool"},
    {kSlot, "pushSelectedProgramCopyAt(int)", "bool"},
    {kSlot, "getStoreCurveMatCode(int)", "QString"},
    {kSlot, "getStoreCurveUserCode(int)", "QString"},
    {kSlot, "getStoreCurveNameAt(int)", "QString"},
    {kSlot, "isStoreSinterCurveAt(int)", "bool"},
    {kSlot, "isStoreSingleCurveAt(int)", "bool"},
    {kSlot, "isStoreDoubleCurveAt(int)", "bool"},
    {kSlot, "isStoreDryCurveAt(int)", "bool"},
    {kSlot, "isStorePressCurveAt(int)", "bool"},
    {kSlot, "getStoreSinterCurveAt(int)", "AutoGenIf_Sinter*"},
    {kSlot, "getStoreSingleCurveAt(int)", "AutoGenIf_Single*"},
    {kSlot, "getStoreDoubleCurveAt(int)", "AutoGenIf_Double*"},
    {kSlot, "getStoreDryCurveAt(int)", "AutoGenIf_Dry*"},
    {kSlot, "getStorePressCurveAt(int)", "AutoGenIf_Press*"},
    {kSlot, "getProgramStoreSize()", "int"},
    {kSlot, "reBoxSelectedUser()", "void"},
    {kSlot, "isCurrentProgramSinterCurve()", "bool"},
    {kSlot, "isCurrentProgramSingleCurve()", "bool"},
    {kSlot, "isCurrentProgramDoubleCurve()", "bool"},
    {kSlot, "isCurrentProgramDryCurve()", "bool"},
    {kSlot, "isCurrentProgramPressCurve()", "bool"},
    {kSlot, "isCurrentProgramCopySinterCurve()", "bool"},
    {kSlot, "isCurrentProgramCopySingleCurve()", "bool"},
    {kSlot, "isCurrentProgramCopyDoubleCurve()", "bool"},
    {kSlot, "isCurrentProgramCopyDryCurve()", "bool"},
    {kSlot, "isCurrentProgramCopyPressCurve()", "bool"},
    {kSlot, "getRootModel()", "QVariantMap"},
    {kSlot, "getRootSettings()", "QVariantMap"},
    {kSlot, "getRootData()", "QVariantMap"},
    {kSlot, "getShadowProgramCopy()", "QVariantMap"},
    {kSlot, "getProgramStoreAt(int)", "QVariantMap"},
    {kSlot, "retrieveProgramStoreAt(int)", "bool"},
    {kSlot, "getEventLogAsJson()", "QJsonObject"},
    {kSlot, "getEventLogAsMap()", "QVariantMap"},
    {kSlot, "setRootSettings(QVariantMap)", "void"},
    {kSlot, "setRootData(QVariantMap)", "void"},
    {kSlot, "setUserNames(QStringList)", "bool"},
    {kSlot, "setSelectedUser(QString)", "bool"},
    {kSlot, "setMaterialNames(QStringList)", "bool"},
    {kSlot, "setSelectedTemplate(QString)", "bool"},
    {kSlot, "setSelectedMaterial(QString)", "bool"},
    {kSlot, "setProgramNames(QStringList)", "bool"},
    {kSlot, "setSelectedProgram(QString)", "bool"},
    {kSlot, "retrieveKeyFromSettingsByKey(QString)", "QVariant"},
    {kSlot, "retrieveKeyFromSettingsByList(QStringList)", "QVariant"},
    {kSlot, "retrieveKeyFromDataByKey(QString)", "QVariant"},
    {kSlot, "retrieveKeyFromDataByList(QStringList)", "QVariant"},
    {kSlot, "retrieveKeyFromModelByKey(QString)", "QVariant"},
    {kSlot, "retrieveKeyFromModelByList(QStringList)", "QVariant"},
    {kSlot, "saveSettings()", "bool"},
    {kSlot, "createSettings()", "bool"},
    {kSlot, "validateMaterialSelectedUser()", "bool"},
    {kSlot, "validateSelectedMaterial()", "bool"},
    {kSlot, "validateTemplateSelectedUser()", "bool"},
    {kSlot, "validateSelectedProgram()", "bool"},
    {kSlot, "validateShadowProgramCopy(bool)", "bool"},
    {kSlot, "validateShadowProgramCopy()", "bool"},
    {kSlot, "storeShadowProgramCopyBackToSelectedProgram()", "bool"},
    {kSlot, "validateSelectedUser()", "bool"},
    {kSlot, "validateSettings()", "bool"},
    {kSlot, "validateData()", "bool"},
    {kSlot, "getUserProperties(QString)", "PresentationProperties*"},
    {kSlot, "getSelectedUserProperties()", "PresentationProperties*"},
    {kSlot, "getUserPropertiesByNode(QString)", "PresentationProperties*"},
    {kSlot, "getMaterialProperties(QString)", "PresentationProperties*"},
    {kSlot, "getSelectedMaterialProperties()", "PresentationProperties*"},
    {kSlot, "getProgramProperties(QString)", "PresentationProperties*"},
    {kSlot, "getSelectedProgramProperties()", "PresentationProperties*"},
    {kSlot, "saveUser(QString)", "bool"},
    {kSlot, "saveSelectedUser()", "bool"},
    {kSlot, "removeUser(QString)", "bool"},
    {kSlot, "removeMaterial(QString)", "bool"},
    {kSlot, "removeSelectedMaterial()", "bool"},
    {kSlot, "removeProgram(QString)", "bool"},
    {kSlot, "removeSelectedProgram()", "bool"},
    {kSlot, "saveUserList()", "bool"},
    {kSlot, "createUser(QString)", "bool"},
    {kSlot, "copyUser(QString,QString)", "bool"},
    {kSlot, "renameUser(QString,QString)", "bool"},
    {kSlot, "getUserNode(QString)", "QString"},
    {kSlot, "exportUser(QString,QString,QString)", "bool"},
    {kSlot, "exportUser(QString,QString)", "bool"},
    {kSlot, "exportMaterial(QString,QString,QString,QString)", "bool"},
    {kSlot, "exportMaterial(QString,QString,QString)", "bool"},
    {kSlot, "importMaterial(QString,QString)", "bool"},
    {kSlot, "importUser(QString)", "bool"},
    {kSlot, "exportUserList(QString)", "bool"},
    {kSlot, "saveSelectedMaterial()", "bool"},
    {kSlot, "saveSelectedTemplate()", "bool"},
    {kSlot, "saveSelectedProgram()", "bool"},
    {kSlot, "saveMaterial(QString)", "bool"},
    {kSlot, "saveTemplate(QString)", "bool"},
    {kSlot, "saveUserMaterials(QString)", "bool"},
    {kSlot, "saveUserTemplates(QString)", "bool"},
    {kSlot, "saveMaterial(QString,QString)", "bool"},
    {kSlot, "saveTemplate(QString,QString)", "bool"},
    {kSlot, "saveProgram(QString,QString,QString)", "bool"},
    {kSlot, "exportProgram(QString,QString,QString,QString,QString)", "bool"},
    {kSlot, "exportProgram(QString,QString,QString,QString)", "bool"},
    {kSlot, "importProgram(QString,QString,QString)", "bool"},
    {kSlot, "copyProgram(QString,QString,QString,QString)", "bool"},
    {kSlot, "createProgram(QString,QString,QString,QString)", "bool"},
    {kSlot, "renameProgram(QString,QString,QString,QString)", "bool"},
    {kSlot, "copyMaterial(QString,QString,QString)", "bool"},
    {kSlot, "copyMaterialToUser(QString,QString,QString,QString)", "bool"},
    {kSlot, "createMaterial(QString,QString)", "bool"},
    {kSlot, "renameMaterial(QString,QString,QString)", "bool"},
    {kSlot, "restoreUser(QString,QString)", "bool"},
    {kSlot, "restoreData(QString)", "bool"},
    {kSlot, "restoreBaseSettings()", "bool"},
    {kSlot, "importOld(QString)", "bool"},
    {kSlot, "isOldFile(QString)", "bool"},
    {kSlot, "dumpSettings()", "void"},
    {kSlot, "dumpModel()", "void"},
    {kSlot, "dumpData()", "void"},
    {kSlot, "dumpJson(QJsonObject)", "void"},
    {kSlot, "getLastProgramCode()", "QString"},
    {kSlot, "getLastUserCode()", "QString"},
    {kSlot, "validateDesktop(QJsonObject&)", "bool"},
    {kSlot, "getDataStoreArchive()", "DataStoreArchive*"},
    {kSlot, "saveUserInternal(QString)", "bool"},
    {kSlot, "getShowStatus()", "bool"},
    {kSlot, "setShowStatus(bool)", "void"},
    {kInvokable, "setDateAndTime(QString,QString,QString)", "bool"},
    {kInvokable, "setDateAndTimeTZ(QString,QString,QString,int)", "bool"},
    {kInvokable, "justSync()", "void"},
    {kInvokable, "cleanupStoredLog(bool)", "void"},
    {kInvokable, "dumpUserList()", "void"},
    {kInvokable, "dumpMaterialList()", "void"},
    {kInvokable, "dumpProgramList()", "void"},
    {kInvokable, "dumpMaterialTemplateList()", "void"},
    {kInvokable, "dumpProgramChoiceList()", "void"},
};

// The static meta-object describes the class without an instance, so these tests never construct a
// store.
const QMetaObject& storeMeta()
{
    return DataStoreParser::staticMetaObject;
}

// Every property row must resolve on the store itself, with its type, writability and notify
// signal.
TEST(DataStoreContractTest, PropertiesResolveWithTheirTypesAndChangeSignals)
{
    const QMetaObject& meta = storeMeta();
    for (const PropertyRow& row : kProperties) {
        // Any failure inside the loop is reported with the property's name.
        SCOPED_TRACE(row.name);
        const int index = meta.indexOfProperty(row.name);
        // indexOfProperty gives -1 for an unknown name. Indices below propertyOffset belong to
        // base classes such as QObject's objectName, so a name found only there is also rejected.
        // Being an ASSERT, the first miss returns from the test and leaves the later rows
        // unchecked.
        ASSERT_GE(index, meta.propertyOffset());
        const QMetaProperty property = meta.property(index);
        // Type names are compared as strings, so the exact spelling matters, as in
        // "AutoGenIf_Settings*" with its star.
        EXPECT_STREQ(property.typeName(), row.type);
        EXPECT_TRUE(property.isReadable());
        EXPECT_EQ(property.isWritable(), row.writable);
        // A property without a notify signal yields an invalid QMetaMethod whose name is empty.
        // That is why an empty notify field in the row stands for "no change signal".
        EXPECT_EQ(property.notifySignal().name(), QByteArray(row.notify));
    }
}

// The store's own signals, in declaration order, must be exactly the twelve of kSignals, and each
// must take no arguments.
TEST(DataStoreContractTest, TheTwelveSignalsInOrder)
{
    const QMetaObject& meta = storeMeta();
    QList<QByteArray> declared;
    // Starting at methodOffset skips the signals and slots inherited from QObject.
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        const QMetaMethod method = meta.method(index);
        if (method.methodType() == QMetaMethod::Signal) {
            EXPECT_EQ(method.parameterCount(), 0) << method.methodSignature().constData();
            // Only the name is collected, so an overloaded signal would show up twice and make the
            // list comparison fail.
            declared.append(method.name());
        }
    }
    QList<QByteArray> expected;
    for (const char* name : kSignals)
        expected.append(name);
    // QList equality checks both count and order. A thirteenth signal, or two swapped ones, fails
    // here.
    EXPECT_EQ(declared, expected);
}

// Every row resolves with its kind and result, the rows appear in the
// table's order, and the store declares no slot or invokable method beyond
// them.
TEST(DataStoreContractTest, MethodsResolveInTheTablesOrderAndNoneBeyondIt)
{
    // moc numbers the methods in declaration order, so strictly increasing indices across the rows
    // prove that the table follows the header's order.
    const QMetaObject& meta = storeMeta();
    // The first row's index only has to be above -1. The ASSERT below already guarantees it is at
    // least methodOffset.
    int previous = -1;
    QSet<int> listed;
    for (const MethodRow& row : kMethods) {
        SCOPED_TRACE(row.signature);
        // indexOfMethod expects a normalized signature and gives -1 when none matches. Each
        // overload, including the variants that moc creates for default arguments, has its own
        // index and needs its own row, as with validateShadowProgramCopy(bool) and
        // validateShadowProgramCopy().
        const int index = meta.indexOfMethod(QMetaObject::normalizedSignature(row.signature).constData());
        ASSERT_GE(index, meta.methodOffset());
        const QMetaMethod method = meta.method(index);
        EXPECT_EQ(method.methodType(), row.kind);
        // Every listed method must be public; a protected or private slot fails even with the
        // right signature.
        EXPECT_EQ(method.access(), QMetaMethod::Public);
        EXPECT_STREQ(method.typeName(), row.result);
        // For example, if saveSelectedUser() were declared before saveUser(QString), saveUser's
        // index would come out lower than previous and fail this check.
        EXPECT_GT(index, previous);
        previous = index;
        // The indices gathered here let the second pass find methods that the table does not list.
        listed.insert(index);
    }
    // The second pass goes over every method of the store. Anything that is not a signal must have
    // matched a row, so a new slot or invokable method fails here with its signature printed until
    // the table lists it.
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        const QMetaMethod method = meta.method(index);
        const bool signal = method.methodType() == QMetaMethod::Signal;
        EXPECT_TRUE(signal || listed.contains(index)) << method.methodSignature().constData();
    }
}

// The ValidationCodes enum must hold exactly these keys, with these values, in this order. No key
// may have the value 45.
TEST(DataStoreContractTest, ValidationCodesHaveTheirValuesAndNoneFor45)
{
    // The keys are paired with their values in declaration order. The values are not contiguous:
    // they skip from 22 to 32, jump to 35, and omit 45.
    const std::vector<std::pair<const char*, int>> codes = {
        {"VC_VALUEBASED_UNDEFINED_JSON_REF", 7},    {"VC_VALUEBASED_UNDEFINED_JSON_NULL", 8},
        {"VC_VALUEBASED_NOT_A_STRING", 9},          {"VC_VALUEBASED_EXACT_MATCH_FAILED", 10},
        {"VC_VALUEBASED_STRING_TOO_SHORT", 11},     {"VC_VALUEBASED_STRING_TOO_LONG", 12},
        {"VC_VALUEBASED_INVALID_ENUM", 13},         {"VC_VALUEBASED_STRING_REGEXP_MISMATCH", 14},
        {"VC_VALUEBASED_NOT_A_BOOLEAN", 15},        {"VC_VALUEBASED_NOT_AN_INTEGER", 16},
        {"VC_VALUEBASED_INTEGER_TOO_SMALL", 17},    {"VC_VALUEBASED_INTEGER_TOO_LARGE", 18},
        {"VC_VALUEBASED_NOT_A_DOUBLE", 19},         {"VC_VALUEBASED_DOUBLE_TOO_SMALL", 20},
        {"VC_VALUEBASED_DOUBLE_TOO_LARGE", 21},     {"VC_VALUEBASED_UNASSIGNED_STORAGE_TYPE", 22},
        {"VC_CONTEXTBASED_VALIDATOR_TEXT", 32},     {"VC_CONTEXTBASED_RESOURCE_LINK_TEXT", 35},
        {"VC_CONTEXTBASED_DESKTOP_ADMIN_TEXT", 36}, {"VC_CONTEXTBASED_INVALID_LIFTPOS", 37},
        {"VC_CONTEXTBASED_INVALID_HEATTIME", 38},   {"VC_CONTEXTBASED_INVALID_TEMPDELTA", 39},
        {"VC_CONTEXTBASED_INVALID_TEMPVAC", 40},    {"VC_CONTEXTBASED_INVALID_TEMP", 41},
        {"VC_CONTEXTBASED_INVALID_TIMEVAC", 42},    {"VC_CONTEXTBASED_INVALID_LANG", 43},
        {"VC_CONTEXTBASED_INVALID_PREDRYTEMP", 44}, {"VC_CONTEXTBASED_INVALID_PREDRYTIME", 46},
        {"VC_CONTEXTBASED_INVALID_PREVACTIME", 47}, {"VC_CONTEXTBASED_INVALID_BURNTIME", 48},
        {"VC_CONTEXTBASED_INVALID_COOLTIME", 49},
    };
    const QMetaObject& meta = storeMeta();
    // indexOfEnumerator gives -1 when the enum is not registered with the meta-object.
    // enumerator(-1) then yields an invalid QMetaEnum, which the next line catches.
    const QMetaEnum enumeration = meta.enumerator(meta.indexOfEnumerator("ValidationCodes"));
    ASSERT_TRUE(enumeration.isValid());
    // Matching counts catch an added or removed key, and keep the loop below from reading past the
    // end of codes.
    ASSERT_EQ(enumeration.keyCount(), static_cast<int>(codes.size()));
    for (int index = 0; index < enumeration.keyCount(); ++index) {
        // Both the name and the value are compared by position, so renaming, renumbering or
        // reordering a key each fails.
        EXPECT_STREQ(enumeration.key(index), codes.at(index).first);
        EXPECT_EQ(enumeration.value(index), codes.at(index).second);
    }
    // valueToKey returns nullptr for a value that no key carries. This confirms the gap between
    // INVALID_PREDRYTEMP (44) and INVALID_PREDRYTIME (46).
    EXPECT_EQ(enumeration.valueToKey(45), nullptr);
}

// The presentation record's own properties must be exactly these, in declaration order. All are
// read-only, and only code has a change signal.
TEST(DataStoreContractTest, PresentationRecordHasItsPropertiesInOrder)
{
    const std::vector<std::pair<const char*, const char*>> properties = {
        {"node", "QString"},      {"levelAIndex", "int"},    {"resourceIndex", "int"},   {"materialIndex", "int"},
        {"levelBIndex", "int"},   {"programIndex", "int"},   {"code", "QString"},        {"order", "uint"},
        {"readOnly", "bool"},     {"hiddenEnable", "bool"},  {"visible", "bool"},        {"inTrash", "bool"},
        {"fromDesktop", "bool"},  {"background", "QString"}, {"colour", "int"},          {"dcolour", "QString"},
        {"dcolour2", "QString"},  {"dcolour3", "QString"},   {"dcolour4", "QString"},    {"icon", "QString"},
        {"password", "QString"},  {"curve", "QString"},      {"locKeys", "QStringList"}, {"desktopContext", "QString"},
        {"dlExtName", "QString"}, {"dlIcon", "QString"},     {"dlIcon2", "QString"},     {"dlIcon3", "QString"},
        {"dlIcon4", "QString"},   {"dlPath", "QString"},     {"dlType", "QString"},
    };
    const QMetaObject& meta = PresentationProperties::staticMetaObject;
    // Subtracting propertyOffset counts only the record's own properties and excludes QObject's
    // objectName. An extra or missing property fails before the loop runs.
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), static_cast<int>(properties.size()));
    for (int index = 0; index < static_cast<int>(properties.size()); ++index) {
        // Properties are read by position from the offset, so their declaration order must match
        // the list.
        const QMetaProperty property = meta.property(meta.propertyOffset() + index);
        EXPECT_STREQ(property.name(), properties.at(index).first);
        EXPECT_STREQ(property.typeName(), properties.at(index).second);
        EXPECT_FALSE(property.isWritable()) << property.name();
        // The expected value is true only for "code". Any other property that gains a notify
        // signal fails, and so does code if it loses its own.
        EXPECT_EQ(property.hasNotifySignal(), QByteArray(property.name()) == "code") << property.name();
    }
}

} // namespace
