// The material template's own edge cases: its writes under
// "_TemplateCollection" with the material's node name, the program choice
// left alone, copies of the context members, and the reference checks with
// the key prefix off.
#include "Interfaces/DataInterface/Generated/AutoGenIf_MaterialTemplate.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"
#include "tests/support/EventLogMatch.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using dataclasstest::ClassTestEngine;
using dataclasstest::valueAt;

// Expected source field of every log entry this class writes; the reference-check entries below
// must carry it.
const QString kSource = QStringLiteral("Interfaces/DataInterface/Generated/AutoGenIf_MaterialTemplate");

// Fixture: one template in "_TemplateCollection" that holds only a program choice. The object is
// built with the key prefix off (false, 0), so paths start at "_TemplateCollection" rather than
// under "u7".
class AutoGenIfMaterialTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(engine.loaded); }

    ClassTestEngine engine;
    // The marker value 7 makes the stored program choice tell-apart, so an equality check shows
    // that the template writes never replace or rebuild it.
    const QJsonObject choice{{QStringLiteral("Double"), QJsonObject{{QStringLiteral("Marker"), 7}}}};
    QJsonObject tree{
        {QStringLiteral("_TemplateCollection"), QJsonArray{QJsonObject{{QStringLiteral("ProgramChoice"), choice}}}}};
    QString node = QStringLiteral("u7");
    int index = 0;
    // The object is given node and index by address and reads them at each operation. A test that
    // changes node or index re-points it without building a new one.
    AutoGenIf_MaterialTemplate materialTemplate{&tree, &engine.parser, &engine.log, &node, &index, nullptr, false, 0};
};

// Checks the presets and the class identity before anything has been read from or written to the
// tree.
TEST_F(AutoGenIfMaterialTemplateTest, NewObjectHoldsThePresets)
{
    EXPECT_EQ(materialTemplate.getMaterialTemplateIdentificationVersion(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(materialTemplate.getMaterialTemplatePreDefinedIcon_Preset(), QStringLiteral("0"));
    EXPECT_EQ(materialTemplate.getMaterialTemplateIdentificationCode_MinLen(), 1);
    EXPECT_EQ(materialTemplate.getMaterialTemplatePreDefinedColour_Reg(), 0);
    EXPECT_FALSE(materialTemplate.getMaterialTemplate_Extended_ContextFileRemoved_Preset());
    EXPECT_TRUE(materialTemplate.getMaterialTemplateIdentificationLocKeys().isEmpty());
    EXPECT_STREQ(materialTemplate.getClassName(), "AutoGenIf_MaterialTemplate");
    EXPECT_EQ(materialTemplate.getClassType(), 12);
}

TEST_F(AutoGenIfMaterialTemplateTest, ResetWritesTheTemplateAndLeavesTheProgramChoice)
{
    // resetJson is expected to write this -5 into the tree unchanged and without a log entry,
    // although the colour's register preset is 0.
    materialTemplate.setMaterialTemplatePreDefinedColour(-5);
    EXPECT_TRUE(materialTemplate.resetJson());
    EXPECT_TRUE(engine.log.entries().isEmpty());
    EXPECT_EQ(valueAt(tree, QStringLiteral("_TemplateCollection/0/PreDefined/Colour")).toInt(), -5);
    EXPECT_EQ(valueAt(tree, QStringLiteral("_TemplateCollection/0/Identification/Version")).toString(),
              QStringLiteral("0.0.0.0"));
    // The reset is expected to leave the program choice equal to the original, marker 7 included.
    EXPECT_EQ(valueAt(tree, QStringLiteral("_TemplateCollection/0/ProgramChoice")).toObject(), choice);
    // The tree still has one top-level key, so the reset wrote only inside
    // "_TemplateCollection/0".
    EXPECT_EQ(tree.size(), 1);
}

// The source object points at an empty tree of its own. copyFrom takes only its context members,
// and the test expects them at "@ContextFile" and "@ContextPath" of template 0 here.
TEST_F(AutoGenIfMaterialTemplateTest, CopyTakesTheContextMembers)
{
    QJsonObject otherTree;
    AutoGenIf_MaterialTemplate other(&otherTree, &engine.parser, &engine.log, &node, &index, nullptr, false, 0);
    other.setMaterialTemplate_Extended_ContextFile(QStringLiteral("other.xml"));
    other.setMaterialTemplate_Extended_ContextPath(QStringLiteral("/templates/other.xml"));
    // Loads the template into the members first, so the copy starts from what the tree holds.
    ASSERT_TRUE(materialTemplate.boxIntoClassMemberFromDataObject());
    EXPECT_TRUE(materialTemplate.copyFrom(other));
    EXPECT_EQ(valueAt(tree, QStringLiteral("_TemplateCollection/0/@ContextFile")).toString(),
              QStringLiteral("other.xml"));
    EXPECT_EQ(valueAt(tree, QStringLiteral("_TemplateCollection/0/@ContextPath")).toString(),
              QStringLiteral("/templates/other.xml"));
    // Boxing out after the copy must leave the tree as it is. That shows the members already hold
    // the copied context values.
    const QJsonObject afterCopy = tree;
    EXPECT_TRUE(materialTemplate.boxOutOfClassMemberToDataObject());
    EXPECT_EQ(tree, afterCopy);
    // copyFrom only reads the source object and never writes to the source's tree.
    EXPECT_TRUE(otherTree.isEmpty());
}

// With the prefix on, the same template is found under the node key:
// "u7/_TemplateCollection/0/...".
TEST_F(AutoGenIfMaterialTemplateTest, KeyPrefixAddressesTheUsersTemplate)
{
    QJsonObject users{{QStringLiteral("u7"), tree}};
    index = 0;
    AutoGenIf_MaterialTemplate inUsers(&users, &engine.parser, &engine.log, &node, &index, nullptr, true, 1);
    inUsers.setMaterialTemplatePreDefinedOrder(3);
    EXPECT_TRUE(inUsers.boxOutOfClassMemberToDataObject());
    EXPECT_EQ(valueAt(users, QStringLiteral("u7/_TemplateCollection/0/PreDefined/Order")).toInt(), 3);
}

// An empty node and then a negative index each make an operation fail before it writes. There is
// one "unassigned member" entry for each, in call order. The two validations are also expected to
// fail.
TEST_F(AutoGenIfMaterialTemplateTest, ReferencesAreCheckedWithThePrefixOff)
{
    const QJsonObject before = tree;
    node.clear();
    EXPECT_FALSE(materialTemplate.boxIntoClassMemberFromDataObject());
    node = QStringLiteral("u7");
    index = -2;
    EXPECT_FALSE(materialTemplate.resetJson());
    EXPECT_TRUE(testsupport::entriesMatch(
        engine.log, {{'E', 24, kSource, QStringLiteral("mqsUserNodeRef"), QStringLiteral("unassigned member")},
                     {'E', 24, kSource, QStringLiteral("miMatIndexRef"), QStringLiteral("unassigned member")}}));
    EXPECT_EQ(tree, before);
    EXPECT_FALSE(materialTemplate.doValidateDataObject());
    EXPECT_FALSE(materialTemplate.doValidateClassMembers());
}

} // namespace
