// The program kinds' own edge cases, on the Dry kind (the kinds share their
// frame): presets and references after construction, the index list
// {material, program, -1}, creating a program at the end of the list, the
// reference checks in the order node, material, program, and copyFrom.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"
#include "tests/support/EventLogMatch.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using dataclasstest::ClassTestEngine;
using dataclasstest::valueAt;

// Expected source field of every log entry this class writes.
const QString kSource = QStringLiteral("Interfaces/DataInterface/Generated/AutoGenIf_Dry");
// Path to a Dry program's burn temperature; %1 is the program's position in material 0's list.
const QString kBurnTemp = QStringLiteral("_MaterialCollection/0/List/Program/%1/Dry/Process/Burn/Temp");

// Builds a Dry program whose only stored value is its burn temperature.
QJsonObject dryProgram(int burnTemp)
{
    return QJsonObject{
        {QStringLiteral("Dry"),
         QJsonObject{{QStringLiteral("Process"),
                      QJsonObject{{QStringLiteral("Burn"), QJsonObject{{QStringLiteral("Temp"), burnTemp}}}}}}}};
}

// Fixture: material 0 lists a Single program at 0 and a Dry program with burn temperature 300 at
// 1. program = 1 selects the Dry one.
class AutoGenIfProgramKindTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(engine.loaded); }

    ClassTestEngine engine;
    QJsonObject tree{
        {QStringLiteral("_MaterialCollection"),
         QJsonArray{QJsonObject{
             {QStringLiteral("List"),
              QJsonObject{{QStringLiteral("Program"),
                           QJsonArray{QJsonObject{{QStringLiteral("Single"), QJsonObject()}}, dryProgram(300)}}}}}}}};
    QString node = QStringLiteral("u7");
    int index = 0;
    int program = 1;
    QString curve = QStringLiteral("Dry");
    // Node, material index, program index and curve name are held by address. The prefix is off
    // and there is no parent.
    AutoGenIf_Dry dry{&tree, &engine.parser, &engine.log, &node, &index, &program, &curve, nullptr, false, 0};
};

// The burn temperature preset is 150, inside its range of 70 to 400. Changing curve and program
// afterwards is seen by the next property read. Building the object and reading it log nothing and
// call nothing on the parser.
TEST_F(AutoGenIfProgramKindTest, NewObjectHoldsThePresetsAndReadsItsReferences)
{
    EXPECT_STREQ(dry.getClassName(), "AutoGenIf_Dry");
    EXPECT_EQ(dry.getClassType(), 4);
    EXPECT_EQ(dry.getMaterialListProgramDryProcessBurnTemp(), 150);
    EXPECT_EQ(dry.getMaterialListProgramDryProcessBurnTemp_Min(), 70);
    EXPECT_EQ(dry.getMaterialListProgramDryProcessBurnTemp_Max(), 400);
    EXPECT_EQ(dry.getMaterialListProgramDryProcessBurnTemp_Reg(), 150);
    EXPECT_DOUBLE_EQ(dry.getMaterialListProgramDryProcessHeatGradient_Min(), 5.0);
    EXPECT_DOUBLE_EQ(dry.getMaterialListProgramDryProcessHeatGradient_Preset(), 33.0);
    EXPECT_EQ(dry.getMaterialListProgramDryProcessCoolTemp(), 50);
    EXPECT_EQ(dry.getMaterialListProgramDryProcessCoolTemp_Fixed(), 50);
    EXPECT_FALSE(dry.getMaterialListProgramDryProcessCoolEnabled_Fixed());
    EXPECT_EQ(dry.getMaterialListProgramDryProcessTempDelta_Fixed(), 10);
    EXPECT_EQ(dry.getMaterialListProgramDryProcessBurnPhaseDuration(), 0);
    EXPECT_EQ(dry.getMaterialListProgramDryIdentificationVersion_Preset(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(dry.property("userNode").toString(), QStringLiteral("u7"));
    EXPECT_EQ(dry.property("materialIndex").toInt(), 0);
    EXPECT_EQ(dry.property("programIndex").toInt(), 1);
    EXPECT_EQ(dry.property("curveName").toString(), QStringLiteral("Dry"));
    curve = QStringLiteral("Sinter");
    program = 3;
    EXPECT_EQ(dry.property("curveName").toString(), QStringLiteral("Sinter"));
    EXPECT_EQ(dry.getProgramIndex(), 3);
    EXPECT_TRUE(engine.log.entries().isEmpty());
    EXPECT_TRUE(engine.parser.calls().isEmpty());
}

TEST_F(AutoGenIfProgramKindTest, IndexListAddressesTheProgramOfTheMaterial)
{
    // Reading program 1 gives 300. The change to 310 is written back to program 1 only, and the
    // Single program at 0 keeps its content. The read notifies with false and the write with true.
    ASSERT_TRUE(dry.boxIntoClassMemberFromDataObject());
    EXPECT_EQ(dry.getMaterialListProgramDryProcessBurnTemp(), 300);
    dry.setMaterialListProgramDryProcessBurnTemp(310);
    ASSERT_TRUE(dry.boxOutOfClassMemberToDataObject());
    EXPECT_EQ(valueAt(tree, kBurnTemp.arg(1)).toInt(), 310);
    EXPECT_EQ(valueAt(tree, QStringLiteral("_MaterialCollection/0/List/Program/0")).toObject(),
              QJsonObject({{QStringLiteral("Single"), QJsonObject()}}));
    EXPECT_EQ(engine.notifications(), QList<bool>({false, true}));
}

TEST_F(AutoGenIfProgramKindTest, ResetAtTheCountAppendsAProgramWithThePresets)
{
    // Program 2 equals the list size of 2, so resetJson is expected to append a Dry program with
    // the presets (burn 150, cool 50) and leave program 1 at 300.
    program = 2;
    ASSERT_TRUE(dry.resetJson());
    EXPECT_EQ(valueAt(tree, QStringLiteral("_MaterialCollection/0/List/Program")).toArray().size(), 3);
    EXPECT_EQ(valueAt(tree, kBurnTemp.arg(2)).toInt(), 150);
    EXPECT_EQ(valueAt(tree, QStringLiteral("_MaterialCollection/0/List/Program/2/Dry/Process/Cool/Temp")).toInt(), 50);
    EXPECT_EQ(valueAt(tree, kBurnTemp.arg(1)).toInt(), 300);
}

// With all three references unset, only the node is reported. After each one is set, the next
// check fails: material, then program. An object built without a program reference fails on it too
// and reports -1 and an empty curve name. No failure changes the tree or calls the parser.
TEST_F(AutoGenIfProgramKindTest, ReferencesAreCheckedNodeMaterialProgram)
{
    const QJsonObject before = tree;
    node.clear();
    index = -1;
    program = -1;
    EXPECT_FALSE(dry.resetJson());
    node = QStringLiteral("u7");
    EXPECT_FALSE(dry.boxIntoClassMemberFromDataObject());
    index = 0;
    EXPECT_FALSE(dry.undoJson());
    QObject owner;
    AutoGenIf_Dry unbound(&tree, &engine.parser, &engine.log, &node, &index, nullptr, nullptr, &owner, false, 0);
    EXPECT_FALSE(unbound.undo());
    EXPECT_EQ(unbound.getProgramIndex(), -1);
    EXPECT_EQ(unbound.property("curveName").toString(), QString());
    EXPECT_EQ(unbound.parent(), &owner);
    unbound.setParent(nullptr);
    EXPECT_TRUE(testsupport::entriesMatch(
        engine.log, {{'E', 24, kSource, QStringLiteral("mqsUserNodeRef"), QStringLiteral("unassigned member")},
                     {'E', 24, kSource, QStringLiteral("miMatIndexRef"), QStringLiteral("unassigned member")},
                     {'E', 24, kSource, QStringLiteral("miProgIndexRef"), QStringLiteral("unassigned member")},
                     {'E', 24, kSource, QStringLiteral("miProgIndexRef"), QStringLiteral("unassigned member")}}));
    EXPECT_EQ(tree, before);
    EXPECT_TRUE(engine.parser.calls().isEmpty());
}

TEST_F(AutoGenIfProgramKindTest, CurveNameIsNoCheckedReference)
{
    // A missing curve name is not checked: the read succeeds and gives 300 without a log entry.
    AutoGenIf_Dry noCurve(&tree, &engine.parser, &engine.log, &node, &index, &program, nullptr, nullptr, false, 0);
    EXPECT_TRUE(noCurve.boxIntoClassMemberFromDataObject());
    EXPECT_EQ(noCurve.getMaterialListProgramDryProcessBurnTemp(), 300);
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

// A kind's shadow takes the value even when the engine refuses to store it:
// the operation fails, and the next one has nothing left to write.
TEST_F(AutoGenIfProgramKindTest, RefusedWriteFailsAndStillMovesTheShadow)
{
    QJsonObject users{{QStringLiteral("u7"), tree}};
    // The shadow becomes 310 together with the member, although the write failed. Once "u9"
    // exists, the member and shadow already agree, so the second box-out writes nothing and "u9"
    // keeps 300. Both box-outs notify with true.
    QString absent = QStringLiteral("u9"); // not in the tree: the engine refuses the writes
    AutoGenIf_Dry prefixed(&users, &engine.parser, &engine.log, &absent, &index, &program, &curve, nullptr, true, 1);
    prefixed.setMaterialListProgramDryProcessBurnTemp(310);
    EXPECT_FALSE(prefixed.boxOutOfClassMemberToDataObject());
    EXPECT_FALSE(engine.log.entries().isEmpty());
    EXPECT_EQ(prefixed.mProcessBurnTempShadow, 310);
    engine.log.clear();
    users.insert(absent, tree);
    EXPECT_TRUE(prefixed.boxOutOfClassMemberToDataObject());
    EXPECT_TRUE(engine.log.entries().isEmpty());
    EXPECT_EQ(valueAt(users, QStringLiteral("u9/") + kBurnTemp.arg(1)).toInt(), 300);
    EXPECT_EQ(engine.notifications(), QList<bool>({true, true}));
}

// A Single object is refused with "unexpected class" before any parser call or tree change.
TEST_F(AutoGenIfProgramKindTest, CopyFromAnotherKindIsRefused)
{
    AutoGenIf_Single single(&tree, &engine.parser, &engine.log, &node, &index, &program, &curve, nullptr, false, 0);
    const QJsonObject before = tree;
    EXPECT_FALSE(dry.copyFrom(single));
    EXPECT_EQ(tree, before);
    EXPECT_TRUE(engine.parser.calls().isEmpty());
    EXPECT_TRUE(testsupport::entriesMatch(
        engine.log, {{'E', 24, kSource, QStringLiteral("AutoGenIf_Dry"), QStringLiteral("unexpected class")}}));
}

// The source points at program 2, which does not exist, and only its member 222 is taken. The copy
// writes 222 to this object's program 1, and the list keeps its two entries. The calls are cleared
// before the copy, so only the copy's true notification is counted.
TEST_F(AutoGenIfProgramKindTest, CopyFromTheSameKindWritesTheDifferences)
{
    ASSERT_TRUE(dry.boxIntoClassMemberFromDataObject());
    int otherProgram = 2;
    AutoGenIf_Dry other(&tree, &engine.parser, &engine.log, &node, &index, &otherProgram, &curve, nullptr, false, 0);
    other.setMaterialListProgramDryProcessBurnTemp(222);
    engine.parser.clearCalls();
    EXPECT_TRUE(dry.copyFrom(other));
    EXPECT_EQ(dry.getMaterialListProgramDryProcessBurnTemp(), 222);
    EXPECT_EQ(valueAt(tree, kBurnTemp.arg(1)).toInt(), 222);
    EXPECT_EQ(valueAt(tree, QStringLiteral("_MaterialCollection/0/List/Program")).toArray().size(), 2);
    EXPECT_EQ(engine.notifications(), QList<bool>({true}));
}

} // namespace
