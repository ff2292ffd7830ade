// The material class's own edge cases: the program list, the context-path
// writer, creating a material by resetting at the end of the collection,
// re-pointing, addressing with and without the key prefix, the reference
// checks and unclamped values.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Material.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"
#include "tests/support/EventLogMatch.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using dataclasstest::ClassTestEngine;
using dataclasstest::valueAt;
using dataclasstest::withValueAt;

// Expected source field of every log entry this class writes.
const QString kSource = QStringLiteral("Interfaces/DataInterface/Generated/AutoGenIf_Material");

// Builds one material element with an icon and one English name entry, "Zirconia".
QJsonObject materialElement(const QString& icon, const QJsonArray& programs)
{
    QJsonObject element{{QStringLiteral("Description"),
                         QJsonObject{{QStringLiteral("Presentation"), QJsonObject{{QStringLiteral("Icon"), icon}}},
                                     {QStringLiteral("Identification"),
                                      QJsonObject{{QStringLiteral("Loc"),
                                                   QJsonArray{QJsonObject{{QStringLiteral("Lang"), "en"},
                                                                          {QStringLiteral("Name"), "Zirconia"}}}}}}}}};
    // An empty program list adds no "List" key at all. This lets material 1 in the fixture have no
    // list for the program count to find.
    if (!programs.isEmpty())
        element.insert(QStringLiteral("List"), QJsonObject{{QStringLiteral("Program"), programs}});
    return element;
}

// Fixture: material 0 has icon "a" and the programs Double then Single. Material 1 has only an
// empty Description. The prefix is off, and index 0 selects material 0.
class AutoGenIfMaterialTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(engine.loaded); }

    ClassTestEngine engine;
    QJsonObject tree{
        {QStringLiteral("_MaterialCollection"),
         QJsonArray{materialElement(QStringLiteral("a"), {QJsonObject{{QStringLiteral("Double"), QJsonObject()}},
                                                          QJsonObject{{QStringLiteral("Single"), QJsonObject()}}}),
                    QJsonObject{{QStringLiteral("Description"), QJsonObject()}}}}};
    QString node = QStringLiteral("u7");
    int index = 0;
    // Node and index are held by address, so later changes to index or tree are seen by the next
    // call.
    AutoGenIf_Material material{&tree, &engine.parser, &engine.log, &node, &index, nullptr, false, 0};
};

// The presets hold before any read: an empty template code with a maximum length of 100, and
// properties that read the referenced node and index.
TEST_F(AutoGenIfMaterialTest, NewObjectHoldsThePresets)
{
    EXPECT_EQ(material.getMaterialDescriptionIdentificationVersion(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(material.getMaterialDescriptionPresentationBackground(), QStringLiteral("0"));
    EXPECT_EQ(material.getMaterialDescriptionPresentationIcon(), QStringLiteral("0"));
    EXPECT_EQ(material.getMaterialDescriptionTemplateCode(), QString());
    EXPECT_FALSE(material.getIsOverlayDesktopMaterial());
    EXPECT_EQ(material.getMaterialDescriptionPresentationColour_Min(), 0);
    EXPECT_EQ(material.getMaterialDescriptionPresentationOrder_Reg(), 0);
    EXPECT_EQ(material.getMaterialDescriptionTemplateCode_MaxLen(), 100);
    EXPECT_TRUE(material.getMaterialDescriptionIdentificationLocKeys().isEmpty());
    EXPECT_EQ(material.property("materialIndex").toInt(), 0);
    EXPECT_EQ(material.property("userNode").toString(), QStringLiteral("u7"));
}

TEST_F(AutoGenIfMaterialTest, ProgramCountAndKeys)
{
    EXPECT_EQ(material.getMaterialListProgramCount(), 2);
    // "stale" is put in first to show that the key getter replaces the list contents instead of
    // appending to them.
    QStringList keys{QStringLiteral("stale")};
    material.getMaterialListProgramKeys(keys, 1);
    EXPECT_EQ(keys, QStringList({"Single"}));
    // Program 5 lies past the two programs, so the test expects an empty list.
    material.getMaterialListProgramKeys(keys, 5);
    EXPECT_TRUE(keys.isEmpty());
    // Material 1 has no "List", so the count is 0 and the keys are empty.
    index = 1;
    EXPECT_EQ(material.getMaterialListProgramCount(), 0);
    material.getMaterialListProgramKeys(keys, 0);
    EXPECT_TRUE(keys.isEmpty());
    // withValueAt returns a changed copy. Assigning it to tree changes the object the material
    // points at, so the next count reads an empty "Program" array and still gives 0.
    tree = withValueAt(tree, QStringLiteral("_MaterialCollection/1/List"),
                       QJsonObject{{QStringLiteral("Program"), QJsonArray()}});
    EXPECT_EQ(material.getMaterialListProgramCount(), 0);
}

// writeContextPath writes "/new" straight into the tree and leaves the member at "/old". The
// box-out that follows does not put "/old" back, but resetJson does.
TEST_F(AutoGenIfMaterialTest, ContextPathWriterBypassesTheMember)
{
    ASSERT_TRUE(material.boxIntoClassMemberFromDataObject());
    material.setMaterial_Extended_ContextPath(QStringLiteral("/old"));
    ASSERT_TRUE(material.boxOutOfClassMemberToDataObject());
    EXPECT_TRUE(material.writeContextPath(QStringLiteral("/new")));
    EXPECT_EQ(valueAt(tree, QStringLiteral("_MaterialCollection/0/@ContextPath")).toString(), QStringLiteral("/new"));
    EXPECT_EQ(material.getMaterial_Extended_ContextPath(), QStringLiteral("/old"));
    EXPECT_TRUE(material.boxOutOfClassMemberToDataObject());
    EXPECT_EQ(valueAt(tree, QStringLiteral("_MaterialCollection/0/@ContextPath")).toString(), QStringLiteral("/new"));
    EXPECT_TRUE(material.resetJson());
    EXPECT_EQ(valueAt(tree, QStringLiteral("_MaterialCollection/0/@ContextPath")).toString(), QStringLiteral("/old"));
}

// Index 2 equals the collection size of 2. resetJson is expected to append a third material filled
// with presets, and to leave material 0's icon "a" as it is.
TEST_F(AutoGenIfMaterialTest, ResetAtTheCountAppendsAMaterialWithThePresets)
{
    index = 2;
    EXPECT_TRUE(material.resetJson());
    const QJsonArray collection = tree.value(QStringLiteral("_MaterialCollection")).toArray();
    ASSERT_EQ(collection.size(), 3);
    EXPECT_EQ(valueAt(tree, QStringLiteral("_MaterialCollection/2/Description/Identification/Version")).toString(),
              QStringLiteral("0.0.0.0"));
    EXPECT_EQ(valueAt(tree, QStringLiteral("_MaterialCollection/2/Description/Presentation/Icon")).toString(),
              QStringLiteral("0"));
    EXPECT_EQ(valueAt(tree, QStringLiteral("_MaterialCollection/0/Description/Presentation/Icon")).toString(),
              QStringLiteral("a"));
}

// Material 0 has only an "en" name, yet asking for "de" is expected to give "Zirconia".
TEST_F(AutoGenIfMaterialTest, RepointingKeepsPlainValuesAndEmptiesTheMissingName)
{
    ASSERT_TRUE(material.boxIntoClassMemberFromDataObject());
    EXPECT_EQ(material.getMaterialDescriptionPresentationIcon(), QStringLiteral("a"));
    EXPECT_EQ(material.getMaterialDescriptionIdentificationLoc(QStringLiteral("de")), QStringLiteral("Zirconia"));
    // Material 1 has no icon, so after re-pointing the member is expected to keep "a" from
    // material 0. Its missing name list is expected to come back with no keys.
    index = 1;
    ASSERT_TRUE(material.boxIntoClassMemberFromDataObject());
    EXPECT_EQ(material.getMaterialDescriptionPresentationIcon(), QStringLiteral("a"));
    EXPECT_TRUE(material.getMaterialDescriptionIdentificationLocKeys().isEmpty());
}

// With the prefix on, a write lands under "u7/". The colour is written as -5 although its minimum
// is 0. getKeyPrefix gives "u7" here and an empty string for the fixture object, whose prefix is
// off.
TEST_F(AutoGenIfMaterialTest, KeyPrefixAddressesTheUsersMaterial)
{
    QJsonObject users{{QStringLiteral("u7"), tree}};
    AutoGenIf_Material inUsers(&users, &engine.parser, &engine.log, &node, &index, nullptr, true, 1);
    inUsers.setMaterialDescriptionPresentationColour(-5);
    EXPECT_TRUE(inUsers.boxOutOfClassMemberToDataObject());
    EXPECT_EQ(valueAt(users, QStringLiteral("u7/_MaterialCollection/0/Description/Presentation/Colour")).toInt(), -5);
    EXPECT_EQ(inUsers.getKeyPrefix(), QStringLiteral("u7"));
    EXPECT_EQ(material.getKeyPrefix(), QString());
}

// The checks are expected to stop each operation before any parser call or tree change. An empty
// node fails on the node reference. Index -1, and an object built with no index at all, each fail
// on the material reference. An index-less object reports -1 as its index.
TEST_F(AutoGenIfMaterialTest, ReferencesAreCheckedWithThePrefixOff)
{
    const QJsonObject before = tree;
    node.clear();
    EXPECT_FALSE(material.resetJson());
    node = QStringLiteral("u7");
    index = -1;
    EXPECT_FALSE(material.boxIntoClassMemberFromDataObject());
    AutoGenIf_Material unbound(&tree, &engine.parser, &engine.log, &node, nullptr, nullptr, false, 0);
    EXPECT_FALSE(unbound.undo());
    EXPECT_EQ(unbound.getMaterialIndex(), -1);
    EXPECT_TRUE(testsupport::entriesMatch(
        engine.log, {{'E', 24, kSource, QStringLiteral("mqsUserNodeRef"), QStringLiteral("unassigned member")},
                     {'E', 24, kSource, QStringLiteral("miMatIndexRef"), QStringLiteral("unassigned member")},
                     {'E', 24, kSource, QStringLiteral("miMatIndexRef"), QStringLiteral("unassigned member")}}));
    EXPECT_EQ(tree, before);
    EXPECT_TRUE(engine.parser.calls().isEmpty());
}

} // namespace
