// The common base of the generated data classes over the generated schema
// set: the key rule with and without the key prefix, element values, the
// index lists of the helpers, the base's answers, the owned sub-object and
// the meta-object cast of a class in the generated form.

#include "Interfaces/DataInterface/Generated/AutoGenCommonBase.h"

#include "DataKeeping/Access/EventLogEntry.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "tests/Interfaces/DataInterface/Generated/TestDataObject.h"
#include "tests/Interfaces/DataInterface/GeneratedSetEngine.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace {

using datamodeltest::BareDataObject;
using datamodeltest::BoundDataObject;
using datamodeltest::DeletionProbe;
using datamodeltest::GeneratedSetEngine;

// Key ids taken from the generated key table by number; other keys are looked up by path with
// keyIdOf. The tests also use 1512 and -1, for which the key rule gives the placeholder "---".
constexpr int kUserAccessVisible = 1493;
constexpr int kUserCondDesktop = 1496;
constexpr int kUserPresentationColour = 1504;
constexpr int kSettingsConfirmAtCancel = 1299;
constexpr int kSettingsDateFormat = 1300;
constexpr int kMaterialCode = 386;
constexpr int kMaterialProgram = 399;

// The key id of a path of the key table; -1 when the table lacks it.
int keyIdOf(const QString& path)
{
    // Linear scan over all key ids; the first id whose name equals the path wins.
    for (quint32 id = 0; id < kAutoGenKeyCount; ++id) {
        if (autoGenKeyName(id) == path)
            return int(id);
    }
    return -1;
}

// The value at a '/'-separated path of plain objects; undefined when missing.
QJsonValue jsonAt(const QJsonObject& data, const QString& path)
{
    // toObject on a non-object gives an empty object, so a missing step anywhere makes the result
    // undefined rather than failing.
    QJsonValue value = data;
    for (const QString& key : path.split('/'))
        value = value.toObject().value(key);
    return value;
}

// Compact JSON of the document, used only in failure messages.
QString text(const QJsonObject& data)
{
    return QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
}

// Matches level, code and hint only; key and source are ignored.
bool hasEntry(const EventLog& log, char level, int code, const QString& hint)
{
    for (const EventLogEntry* entry : log.entries()) {
        if (entry->level() == level && entry->code() == code && entry->hint() == hint)
            return true;
    }
    return false;
}

class AutoGenCommonBaseTest : public ::testing::Test
{
protected:
    // An ASSERT failing in SetUp skips the test body, so no test runs on an engine that did not
    // load.
    void SetUp() override { ASSERT_TRUE(engine.loaded); }

    // A user-like object over data: prefix flag on with one skip level (the
    // data store's users tree) or off without (a user's own document).
    std::unique_ptr<BoundDataObject> userObject(bool useKeyPrefix)
    {
        // The object keeps pointers to the fixture's data, node and materialIndex, so later
        // changes to node or materialIndex are seen on its next access. The object must not
        // outlive the fixture.
        return std::make_unique<BoundDataObject>(&data, &engine.parser, QStringLiteral("User"), useKeyPrefix ? 1 : 0,
                                                 &engine.log, &node, &materialIndex, useKeyPrefix);
    }
    std::unique_ptr<BoundDataObject> materialObject(bool useKeyPrefix)
    {
        return std::make_unique<BoundDataObject>(&data, &engine.parser, QStringLiteral("_MaterialCollection"),
                                                 useKeyPrefix ? 1 : 0, &engine.log, &node, &materialIndex,
                                                 useKeyPrefix);
    }

    // The document the object is over: the data store's users tree (the user
    // nodes exist, data only) while the key prefix is on, else an empty one.
    void startDocument(bool useKeyPrefix)
    {
        // With the prefix on, only nodes u7 and u8 exist, so a write under any other node (u9
        // below) has no place to go.
        data = useKeyPrefix ? QJsonObject{{"u7", QJsonObject()}, {"u8", QJsonObject()}} : QJsonObject();
    }

    GeneratedSetEngine engine;
    QJsonObject data;
    QString node = QStringLiteral("u7");
    int materialIndex = 3;
};

// With the flag on, the key path gets the node and "/" in front; the node value path always
// appends "/@". Ids 1512 and -1 both give "---", with the prefix still applied. getNode answers
// "u7" whether or not the flag is on.
TEST_F(AutoGenCommonBaseTest, KeyRuleTakesThePrefixOnlyWhileTheFlagIsOn)
{
    const struct
    {
        bool useKeyPrefix;
        int keyId;
        const char* path;
        const char* nodeValuePath;
    } cases[] = {
        {false, kUserAccessVisible, "User/Access/Visible", "User/Access/Visible/@"},
        {true, kUserAccessVisible, "u7/User/Access/Visible", "u7/User/Access/Visible/@"},
        {false, kUserCondDesktop, "User/CondDesktop", "User/CondDesktop/@"},
        {true, kUserCondDesktop, "u7/User/CondDesktop", "u7/User/CondDesktop/@"},
        {false, 1512, "---", "---/@"},
        {false, -1, "---", "---/@"},
        {true, 1512, "u7/---", "u7/---/@"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.path);
        const auto object = userObject(entry.useKeyPrefix);
        EXPECT_EQ(object->composeKeyPath(entry.keyId), entry.path);
        EXPECT_EQ(object->composeNodeValuePath(entry.keyId), entry.nodeValuePath);
        EXPECT_EQ(object->getNode(), "u7");
    }
}

TEST_F(AutoGenCommonBaseTest, BaseKeyRuleIsTheBareKeyPath)
{
    BareDataObject settings(&data, &engine.parser, QStringLiteral("Settings"), 0, &engine.log);
    EXPECT_EQ(settings.composeKeyPath(kSettingsConfirmAtCancel), "Settings/Current/ConfirmAtCancel");
    EXPECT_EQ(settings.composeNodeValuePath(kSettingsDateFormat), "Settings/Current/DateFormat/@");
}

// readValue returns a reference to the variable it was given, hence the address comparison.
TEST_F(AutoGenCommonBaseTest, ReadsAndWritesAtTheKeyRulesPath)
{
    const struct
    {
        bool useKeyPrefix;
        const char* storedAt;
    } cases[] = {{false, "User/Access/Visible"}, {true, "u7/User/Access/Visible"}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.storedAt);
        startDocument(entry.useKeyPrefix);
        const auto object = userObject(entry.useKeyPrefix);
        EXPECT_TRUE(object->writeValue(kUserAccessVisible, false));
        EXPECT_EQ(jsonAt(data, entry.storedAt), QJsonValue(false)) << qPrintable(text(data));
        QVariant out(true);
        EXPECT_EQ(&object->readValue(out, kUserAccessVisible), &out);
        EXPECT_EQ(out, QVariant(false));
        EXPECT_TRUE(engine.log.entries().isEmpty());
    }
}

// The node is changed to u8 between two writes, so the second write lands under u8 while the first
// stays under u7. With the flag then off, the read looks at "User/Presentation/Colour" at the top
// of the document, which does not exist, so out keeps -1.
TEST_F(AutoGenCommonBaseTest, NodeAndFlagAreTakenAfreshOnEveryAccess)
{
    startDocument(true);
    const auto object = userObject(true);
    ASSERT_TRUE(object->writeValue(kUserPresentationColour, 4));
    node = QStringLiteral("u8");
    ASSERT_TRUE(object->writeValue(kUserPresentationColour, 5));
    EXPECT_EQ(jsonAt(data, "u7/User/Presentation/Colour"), QJsonValue(4));
    EXPECT_EQ(jsonAt(data, "u8/User/Presentation/Colour"), QJsonValue(5));
    EXPECT_EQ(object->getNode(), "u8");

    object->setUseKeyPrefix(false);
    QVariant out(-1);
    object->readValue(out, kUserPresentationColour);
    EXPECT_EQ(out, QVariant(-1)) << "no document of its own at the bare key path";
}

// Each read that finds nothing (an absent value, the invalid id 1512, a missing array or object,
// with one or two indexes) leaves the caller's variable as it was.
TEST_F(AutoGenCommonBaseTest, MissingPathsLeaveTheCallersValue)
{
    data = QJsonObject{{"User", QJsonObject{{"Access", QJsonObject{{"Visible", false}}}}}};
    const auto object = userObject(false);
    QVariant out(true);
    object->readValue(out, kUserPresentationColour);
    EXPECT_EQ(out, QVariant(true));
    object->readValue(out, 1512);
    EXPECT_EQ(out, QVariant(true));
    object->readNodeValue(out, kUserCondDesktop);
    EXPECT_EQ(out, QVariant(true));
    const QJsonArray keptArray{1, 2};
    QJsonArray array = keptArray;
    object->readArray(array, kMaterialProgram, 0);
    EXPECT_EQ(array, keptArray);
    const QJsonObject keptObject{{"kept", true}};
    QJsonObject found = keptObject;
    object->readObject(found, kMaterialProgram, 0);
    EXPECT_EQ(found, keptObject);
    object->readObject(found, kMaterialProgram, 0, 0);
    EXPECT_EQ(found, keptObject);
}

// Refusals come from the engine and are logged. A node the tree lacks is refused instead of
// created. An unknown root logs error 1 "validator main node missed" and leaves the document
// untouched.
TEST_F(AutoGenCommonBaseTest, WritesReturnTheEnginesRefusal)
{
    const auto object = userObject(false);
    EXPECT_FALSE(object->writeValue(1512, 1));
    EXPECT_FALSE(object->writeNodeValue(-1, 1));
    EXPECT_FALSE(engine.log.entries().isEmpty());
    engine.log.clear();

    // The data-only levels are not made: a node that the tree lacks is refused.
    startDocument(true);
    node = QStringLiteral("u9");
    EXPECT_FALSE(userObject(true)->writeValue(kUserAccessVisible, true));
    EXPECT_FALSE(data.contains("u9"));
    engine.log.clear();

    BareDataObject stranger(&data, &engine.parser, QStringLiteral("NoSuchRoot"), 0, &engine.log);
    EXPECT_FALSE(stranger.writeValue(kUserAccessVisible, true));
    EXPECT_TRUE(hasEntry(engine.log, 'E', 1, QStringLiteral("validator main node missed")));
    EXPECT_FALSE(data.contains("User"));
}

// writeNodeValue stores under the child "@", so CondDesktop becomes an object. The string list
// round-trips unchanged, including the one with angle brackets.
TEST_F(AutoGenCommonBaseTest, ElementValuesLiveUnderTheAtChild)
{
    startDocument(true);
    const auto user = userObject(true);
    const QStringList desktops{"Desk A", "Desk <B>"};
    EXPECT_TRUE(user->writeNodeValue(kUserCondDesktop, desktops));
    QVariant out;
    user->readNodeValue(out, kUserCondDesktop);
    EXPECT_EQ(out.toStringList(), desktops) << qPrintable(text(data));
    EXPECT_TRUE(jsonAt(data, "u7/User/CondDesktop").isObject()) << qPrintable(text(data));

    BareDataObject settings(&data, &engine.parser, QStringLiteral("Settings"), 0, &engine.log);
    EXPECT_TRUE(settings.writeNodeValue(kSettingsDateFormat, QStringLiteral("JJJJ-MM-TT")));
    EXPECT_EQ(jsonAt(data, "Settings/Current/DateFormat/@"), QJsonValue("JJJJ-MM-TT")) << qPrintable(text(data));
    out = QVariant();
    settings.readNodeValue(out, kSettingsDateFormat);
    EXPECT_EQ(out, QVariant(QStringLiteral("JJJJ-MM-TT")));
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

// Each index written equals the element count at that moment (0, then 1, then 2), so each write
// appends. Reading index 3, one past the end, leaves "kept". Key 380 reads the whole material at
// the index, as the comparison with materials.at(index) shows.
TEST_F(AutoGenCommonBaseTest, OneIndexSelectsTheMaterial)
{
    for (bool useKeyPrefix : {false, true}) {
        SCOPED_TRACE(useKeyPrefix ? "prefix on" : "prefix off");
        startDocument(useKeyPrefix);
        const auto object = materialObject(useKeyPrefix);
        // An index equal to the element count appends one element.
        for (int index = 0; index < 3; ++index)
            ASSERT_TRUE(object->writeValue(kMaterialCode, index, QString("M%1").arg(index)));
        const QString collection = useKeyPrefix ? "u7/_MaterialCollection" : "_MaterialCollection";
        const QJsonArray materials = jsonAt(data, collection).toArray();
        ASSERT_EQ(materials.size(), 3) << qPrintable(text(data));
        EXPECT_EQ(jsonAt(materials.at(2).toObject(), "Description/Identification/Code"), QJsonValue("M2"));

        for (int index : {2, 0, 1}) {
            QVariant out;
            object->readValue(out, kMaterialCode, index);
            EXPECT_EQ(out, QVariant(QString("M%1").arg(index)));
            QJsonObject material;
            object->readObject(material, 380, index);
            EXPECT_EQ(material, materials.at(index).toObject());
        }
        QVariant out(QStringLiteral("kept"));
        object->readValue(out, kMaterialCode, 3);
        EXPECT_EQ(out, QVariant(QStringLiteral("kept")));
        EXPECT_TRUE(engine.log.entries().isEmpty());
    }
}

TEST_F(AutoGenCommonBaseTest, TwoIndexesSelectMaterialThenProgram)
{
    // Looked up by path, so the test fails plainly if the table no longer has this key.
    const int dryCode = keyIdOf(QStringLiteral("_MaterialCollection/List/Program/Dry/Identification/Code"));
    ASSERT_GE(dryCode, 0);
    for (bool useKeyPrefix : {false, true}) {
        SCOPED_TRACE(useKeyPrefix ? "prefix on" : "prefix off");
        startDocument(useKeyPrefix);
        const auto object = materialObject(useKeyPrefix);
        // Each pair appends. {0,0} makes material 0 with its first program, {1,0} appends material
        // 1, and {1,1} and {1,2} add programs under material 1. This leaves 2 materials, the
        // second with 3 programs.
        const int order[][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}};
        for (const auto& at : order)
            ASSERT_TRUE(object->writeValue(dryCode, at[0], at[1], QString("D%1%2").arg(at[0]).arg(at[1])));

        const QString collection = useKeyPrefix ? "u7/_MaterialCollection" : "_MaterialCollection";
        const QJsonArray materials = jsonAt(data, collection).toArray();
        ASSERT_EQ(materials.size(), 2) << qPrintable(text(data));
        const QJsonArray programs = jsonAt(materials.at(1).toObject(), "List/Program").toArray();
        ASSERT_EQ(programs.size(), 3) << qPrintable(text(data));
        EXPECT_EQ(jsonAt(programs.at(1).toObject(), "Dry/Identification/Code"), QJsonValue("D11"));

        for (const auto& at : order) {
            QVariant out;
            object->readValue(out, dryCode, at[0], at[1]);
            EXPECT_EQ(out, QVariant(QString("D%1%2").arg(at[0]).arg(at[1])));
        }
        QJsonObject program;
        object->readObject(program, kMaterialProgram, 1, 2);
        EXPECT_EQ(program, programs.at(2).toObject());
        QJsonArray list;
        object->readArray(list, kMaterialProgram, 1);
        EXPECT_EQ(list, programs);

        // Index 1 equals material 0's program count, so this appends a second program there,
        // taking its list from 1 to 2.
        EXPECT_TRUE(object->writeValue(dryCode, 0, 1, QStringLiteral("D01")));
        EXPECT_EQ(jsonAt(data, collection)
                      .toArray()
                      .at(0)
                      .toObject()
                      .value("List")
                      .toObject()
                      .value("Program")
                      .toArray()
                      .size(),
                  2);
        EXPECT_TRUE(engine.log.entries().isEmpty());
    }
}

// A class without overrides answers with the base's defaults: its own class name, type 0, an empty
// prefix, delimiter and node, -1 for every index, and no sub-object.
TEST_F(AutoGenCommonBaseTest, BaseAnswersWithoutOverrides)
{
    BareDataObject object(&data, &engine.parser, QStringLiteral("Settings"), 0, &engine.log);
    EXPECT_STREQ(object.getClassName(), "AutoGenCommonBase");
    EXPECT_EQ(object.getClassType(), 0);
    EXPECT_EQ(object.getClassType(), AutoGenClassType_CommonBase);
    EXPECT_EQ(object.getKeyPrefix(), "");
    EXPECT_EQ(object.getKeyDelimeter(), "");
    EXPECT_EQ(object.getNode(), "");
    EXPECT_EQ(object.getResourceIndex(), -1);
    EXPECT_EQ(object.getMaterialIndex(), -1);
    EXPECT_EQ(object.getProgramIndex(), -1);
    EXPECT_EQ(object.mpSubObject, nullptr);
}

// The material index is read through the fixture's pointer, so it follows the change from 3 to 5.
// The prefix "u7" and the "/" delimiter appear only when the flag is on.
TEST_F(AutoGenCommonBaseTest, BoundObjectAnswersItsOwnersSelection)
{
    const auto material = materialObject(false);
    EXPECT_EQ(material->getMaterialIndex(), 3);
    materialIndex = 5;
    EXPECT_EQ(material->getMaterialIndex(), 5);
    EXPECT_EQ(material->getProgramIndex(), -1);
    EXPECT_EQ(material->getResourceIndex(), -1);
    EXPECT_EQ(material->getKeyPrefix(), "");
    EXPECT_EQ(material->getKeyDelimeter(), "");
    const auto onTree = materialObject(true);
    EXPECT_EQ(onTree->getKeyPrefix(), "u7");
    EXPECT_EQ(onTree->getKeyDelimeter(), "/");
}

// Pins each enumerator to a fixed number, so a reordered or inserted enumerator fails here.
TEST(AutoGenClassTypeTest, ValuesAreTheDataStoresNumbers)
{
    const struct
    {
        AutoGenClassType type;
        int value;
    } cases[] = {
        {AutoGenClassType_CommonBase, 0},
        {AutoGenClassType_Link, 1},
        {AutoGenClassType_Program, 2},
        {AutoGenClassType_Double, 3},
        {AutoGenClassType_Dry, 4},
        {AutoGenClassType_Press, 5},
        {AutoGenClassType_Single, 6},
        {AutoGenClassType_Sinter, 7},
        {AutoGenClassType_ProgramChoice, 8},
        {AutoGenClassType_Desktop, 9},
        {AutoGenClassType_DesktopCollection, 10},
        {AutoGenClassType_Material, 11},
        {AutoGenClassType_MaterialTemplate, 12},
        {AutoGenClassType_Settings, 13},
        {AutoGenClassType_User, 15},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(int(entry.type), entry.value);
}

// Releasing with nothing held is harmless. After a hold, release deletes the sub-object once.
// ownerStillHeld false shows the owner had already let go of the pointer when the deletion ran. A
// second release deletes nothing more.
TEST_F(AutoGenCommonBaseTest, ReleaseSubObjectDeletesOnceAfterLettingGo)
{
    BareDataObject owner(&data, &engine.parser, QStringLiteral("User"), 0, &engine.log);
    owner.releaseSubObject();
    EXPECT_EQ(owner.mpSubObject, nullptr);

    int deletions = 0;
    bool ownerStillHeld = true;
    owner.holdSubObject(new DeletionProbe(&data, &engine.parser, &engine.log, &owner, &deletions, &ownerStillHeld));
    owner.releaseSubObject();
    EXPECT_EQ(deletions, 1);
    EXPECT_FALSE(ownerStillHeld);
    EXPECT_EQ(owner.mpSubObject, nullptr);
    owner.releaseSubObject();
    EXPECT_EQ(deletions, 1);
}

// Deleting the owner through a base pointer still deletes its sub-object exactly once.
TEST_F(AutoGenCommonBaseTest, DestructorDeletesTheSubObject)
{
    int deletions = 0;
    bool ownerStillHeld = true;
    {
        auto owner = std::make_unique<BareDataObject>(&data, &engine.parser, QStringLiteral("User"), 0, &engine.log);
        owner->holdSubObject(
            new DeletionProbe(&data, &engine.parser, &engine.log, owner.get(), &deletions, &ownerStillHeld));
        // Deleted through the base, as the data store's owners do.
        std::unique_ptr<AutoGenCommonBase> asBase(owner.release());
    }
    EXPECT_EQ(deletions, 1);
    EXPECT_FALSE(ownerStillHeld);
}

// qt_metacast with the base's class name returns the address of the AutoGenCommonBase part,
// adjusted from the object's start. A name that is not among the class's bases gives null.
TEST_F(AutoGenCommonBaseTest, MetaObjectCastAnswersTheBasePart)
{
    BareDataObject bare(&data, &engine.parser, QStringLiteral("User"), 0, &engine.log);
    const auto bound = userObject(true);
    const struct
    {
        QObject* object;
        AutoGenCommonBase* base;
    } cases[] = {{&bare, &bare}, {bound.get(), bound.get()}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.object->metaObject()->className());
        void* cast = entry.object->qt_metacast("AutoGenCommonBase");
        EXPECT_EQ(cast, static_cast<void*>(entry.base));
        // QObject comes first, so the base part is not at the object's start.
        EXPECT_NE(cast, static_cast<void*>(entry.object));
        EXPECT_EQ(static_cast<AutoGenCommonBase*>(cast)->getNode(), entry.base->getNode());
        EXPECT_EQ(entry.object->qt_metacast("AutoGenIf_KeyResolver"), nullptr);
    }
}

} // namespace
