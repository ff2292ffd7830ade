// The program holder over the generated schema set: finding the kind of the
// stored program, the curve object's life, the forwarded operations with
// their notifications, and the rules that keep the curve object matching the
// addressed program (re-pointed indexes, kinds loaded inside a write, copies
// between kinds, failing kind operations).
#include "Interfaces/DataInterface/Generated/AutoGenIf_Material.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"
#include "tests/support/EventLogMatch.h"

#include <QJsonArray>
#include <QMetaMethod>
#include <QPointer>

#include <gtest/gtest.h>

#include <vector>

namespace {

using dataclasstest::ClassTestEngine;
using dataclasstest::valueAt;
using testsupport::ExpectedEntry;
using testsupport::RecordingParser;

// The source name every log entry of the holder carries; entriesMatch compares against it, while
// the copy test expects the Single curve's own source for that curve's report.
const QString kSource = QStringLiteral("Interfaces/DataInterface/Generated/AutoGenIf_Program");
// The user key at the top of the tree and the value the fixture's node starts at; the
// failing-write test swaps the node to "u8", which the tree does not hold.
const QString kUser = QStringLiteral("u7");

// Builds one program element {kind: {Process: process}}; with the default empty process the
// element names a kind but holds no values, as the "sinter" and "Sintering" elements do.
QJsonObject kindElement(const QString& kind, const QJsonObject& process = QJsonObject())
{
    return QJsonObject{{kind, QJsonObject{{QStringLiteral("Process"), process}}}};
}

// Builds {Burn: {Temp: temp}}, the process shape of the Single and Dry programs, read back by the
// tests at Single/Process/Burn/Temp or Dry/Process/Burn/Temp.
QJsonObject burn(int temp)
{
    return QJsonObject{{QStringLiteral("Burn"), QJsonObject{{QStringLiteral("Temp"), temp}}}};
}

// Material 0 of user u7: stored programs of every shape the holder meets.
enum StoredProgram
{
    // Each value is the index of its element in the Program array of usersTree, in the same order;
    // StoredCount equals the element count, so an index of StoredCount addresses one past the last
    // program.
    StoredSingle,
    StoredDry,
    StoredSinter,
    StoredLowerCase,
    StoredLonger,
    StoredEmpty,
    StoredTwoKinds,
    StoredCount
};

// Returns {u7: {_MaterialCollection: [{List: {Program: programs}}]}}, so the fixed prefix of
// programPath addresses the Program array of material 0.
QJsonObject usersTree()
{
    // Sinter's process has the PreDry/DryTemp shape rather than Burn; the first test reads 180
    // from it through the Sinter curve.
    const QJsonObject sinterProcess{{QStringLiteral("PreDry"), QJsonObject{{QStringLiteral("DryTemp"), 180}}}};
    // The order must follow StoredProgram: Single 950, Dry 300, Sinter, two elements whose names
    // are not an exact kind name, an element with no key, and one with two kind keys.
    const QJsonArray programs{
        kindElement(QStringLiteral("Single"), burn(950)),
        kindElement(QStringLiteral("Dry"), burn(300)),
        kindElement(QStringLiteral("Sinter"), sinterProcess),
        kindElement(QStringLiteral("sinter")),
        kindElement(QStringLiteral("Sintering")),
        QJsonObject(),
        QJsonObject{{QStringLiteral("Dry"), QJsonObject()}, {QStringLiteral("Single"), QJsonObject()}}};
    return QJsonObject{
        {kUser, QJsonObject{{QStringLiteral("_MaterialCollection"),
                             QJsonArray{QJsonObject{
                                 {QStringLiteral("List"), QJsonObject{{QStringLiteral("Program"), programs}}}}}}}}};
}

// For example, programPath(1, "Dry/Process/Burn/Temp") gives
// "u7/_MaterialCollection/0/List/Program/1/Dry/Process/Burn/Temp", the form valueAt reads.
QString programPath(int program, const QString& rest)
{
    return QStringLiteral("u7/_MaterialCollection/0/List/Program/%1/%2").arg(program).arg(rest);
}

class AutoGenIfProgramTest : public ::testing::Test
{
protected:
    // Every test stops here when engine.loaded is false.
    void SetUp() override { ASSERT_TRUE(engine.loaded); }

    // Returns the object recorded by the call-th parser call; at() needs an index below
    // calls().size(), which the first test asserts before calling this.
    AutoGenCommonBase* notifiedObject(int call) const { return engine.parser.calls().at(call).object; }

    // Members are built in declaration order, so engine, tree, node, material, index and owner
    // exist before program takes their addresses; the holder reads node, material and index
    // through those pointers, so a test that changes them steers the next operation.
    ClassTestEngine engine;
    QJsonObject tree = usersTree();
    QString node = kUser;
    int material = 0;
    int index = StoredSinter;
    // Becomes the parent of a curve the fixture's holder creates, as the first test checks.
    QObject owner;
    AutoGenIf_Program program{&tree, &engine.parser, &engine.log, &node, &material, &index, &owner, true, 1};
};

TEST_F(AutoGenIfProgramTest, StoredSinterLoadsAndFillsTheSinterCurve)
{
    // With index at StoredSinter, the first load finds the Sinter kind in the stored element and
    // creates and fills that curve.
    ASSERT_TRUE(program.boxIntoClassMemberFromDataObject());
    AutoGenIf_Sinter* sinter = program.curveSinter();
    ASSERT_NE(sinter, nullptr);
    EXPECT_EQ(static_cast<AutoGenCommonBase*>(sinter), program.mpSubObject);
    EXPECT_EQ(sinter->getMaterialListProgramSinterProcessPreDryDryTemp(), 180);
    EXPECT_EQ(sinter->property("curveName").toString(), QStringLiteral("Sinter"));
    EXPECT_EQ(sinter->parent(), &owner);
    EXPECT_EQ(program.getCurveKind(), ENUM_LIST_PROGRAM_Sinter);
    // The five kind names in the order of curveKindFromName: Double is 0 and Sinter is 4.
    const QStringList kinds{QStringLiteral("Double"), QStringLiteral("Dry"), QStringLiteral("Press"),
                            QStringLiteral("Single"), QStringLiteral("Sinter")};
    for (const QString& kind : kinds) {
        const bool loaded = kind == QLatin1String("Sinter");
        // Property names are built from prefix and kind, e.g. "isCurveSinter" and "curveSinter";
        // only the loaded kind may answer true or a non-null object.
        EXPECT_EQ(program.property(qPrintable(QStringLiteral("isCurve") + kind)).toBool(), loaded)
            << kind.toStdString();
        EXPECT_EQ(program.property(qPrintable(QStringLiteral("curve") + kind)).value<QObject*>() != nullptr, loaded)
            << kind.toStdString();
    }
    EXPECT_EQ(program.property("curveName").toString(), QStringLiteral("Sinter"));
    EXPECT_TRUE(engine.log.entries().isEmpty());
    // Exactly two notifications: the curve's first, then the holder's.
    ASSERT_EQ(engine.parser.calls().size(), 2);
    EXPECT_EQ(notifiedObject(0), program.mpSubObject);
    EXPECT_EQ(notifiedObject(1), &program);
}

// name becomes the test name suffix through the lambda of the instantiation; index is assigned to
// the fixture's index before the load.
struct FailingLoad
{
    const char* name;
    int index;
};

class AutoGenIfProgramFailingLoadTest : public AutoGenIfProgramTest, public ::testing::WithParamInterface<FailingLoad>
{
};

// No stored program element, or one that does not name exactly one kind:
// the load's report, then the holder's, nothing loaded, nothing notified.
TEST_P(AutoGenIfProgramFailingLoadTest, FailsWithTheLoadReportThenTheSubObjectReport)
{
    // Set before the first operation, so the holder's first load reads this element.
    index = GetParam().index;
    // Kept to show the failing load leaves the tree untouched.
    const QJsonObject before = tree;
    EXPECT_FALSE(program.boxIntoClassMemberFromDataObject());
    EXPECT_FALSE(program.getResult());
    EXPECT_EQ(program.getCurveKind(), ENUM_LIST_PROGRAM_NONE);
    EXPECT_EQ(program.property("curveName").toString(), QString());
    EXPECT_EQ(program.mpSubObject, nullptr);
    EXPECT_TRUE(testsupport::entriesMatch(
        engine.log, {{'E', 26, kSource, QStringLiteral("loadCurve"), QStringLiteral("invalid program/process node")},
                     {'E', 24, kSource, QStringLiteral("mpSubObject"), QStringLiteral("unassigned member")}}));
    EXPECT_TRUE(engine.parser.calls().isEmpty());
    EXPECT_EQ(tree, before);
}

// The failing cases: names that are not an exact kind, no key, two keys, and StoredCount, which
// addresses no element.
INSTANTIATE_TEST_SUITE_P(StoredPrograms, AutoGenIfProgramFailingLoadTest,
                         ::testing::Values(FailingLoad{"LowerCaseName", StoredLowerCase},
                                           FailingLoad{"LongerName", StoredLonger}, FailingLoad{"NoChild", StoredEmpty},
                                           FailingLoad{"TwoChildren", StoredTwoKinds},
                                           FailingLoad{"BeyondThePrograms", StoredCount}),
                         [](const ::testing::TestParamInfo<FailingLoad>& info) { return info.param.name; });

TEST_F(AutoGenIfProgramTest, EmptyUserNodeIsTheOnlyReport)
{
    // Both the node and the material are invalid here, yet only one entry is expected: the empty
    // node is reported and nothing else.
    node.clear();
    material = -1;
    EXPECT_FALSE(program.resetJson());
    EXPECT_EQ(program.mpSubObject, nullptr);
    EXPECT_TRUE(testsupport::entriesMatch(
        engine.log, {{'E', 24, kSource, QStringLiteral("mqsUserNodeRef"), QStringLiteral("unassigned member")}}));
    // With the node and material restored but index at -1, undo fails too; neither failure
    // notifies the parser.
    node = kUser;
    material = 0;
    index = -1;
    EXPECT_FALSE(program.undo());
    EXPECT_TRUE(engine.parser.calls().isEmpty());
}

TEST_F(AutoGenIfProgramTest, LoadingByNameReplacesTheCurveEvenOfTheSameKind)
{
    ASSERT_TRUE(program.loadCurve(QStringLiteral("Dry")));
    // A QPointer turns null when its object is deleted, so it shows whether a later load deleted
    // this curve.
    const QPointer<AutoGenIf_Dry> first = program.curveDry();
    ASSERT_TRUE(first);
    // A second load of the same kind still deletes the first curve and creates a new one.
    ASSERT_TRUE(program.loadCurve(QStringLiteral("Dry")));
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(program.curveDry(), nullptr);

    const QPointer<AutoGenIf_Dry> second = program.curveDry();
    // An empty name deletes the loaded curve, fails with the loadCurve report, and leaves no kind
    // and a null name.
    EXPECT_FALSE(program.loadCurve(QString()));
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(program.getCurveKind(), ENUM_LIST_PROGRAM_NONE);
    EXPECT_TRUE(program.getCurveName().isNull());
    EXPECT_TRUE(testsupport::entriesMatch(
        engine.log, {{'E', 26, kSource, QStringLiteral("loadCurve"), QStringLiteral("invalid program/process node")}}));
}

TEST_F(AutoGenIfProgramTest, KindsByExactNameAndUnknownKindsCreateNothing)
{
    // Names match exactly: "Dry " with a trailing space gives -1, as does a null string.
    EXPECT_EQ(AutoGenIf_Program::curveKindFromName(QStringLiteral("Double")), 0);
    EXPECT_EQ(AutoGenIf_Program::curveKindFromName(QStringLiteral("Sinter")), 4);
    EXPECT_EQ(AutoGenIf_Program::curveKindFromName(QStringLiteral("Dry ")), -1);
    EXPECT_EQ(AutoGenIf_Program::curveKindFromName(QString()), -1);
    // 5 is one past Sinter (4), so it creates nothing and logs one warning.
    EXPECT_EQ(program.createCurveObject(5), nullptr);
    EXPECT_TRUE(testsupport::entriesMatch(
        engine.log, {{'W', 24, kSource, QStringLiteral("ENUM_LIST_PROGRAM"), QStringLiteral("unmatched value")}}));
    // unloadCurve clears mpSubObject, and isCurvePress turns false.
    ASSERT_TRUE(program.loadCurve(QStringLiteral("Press")));
    program.unloadCurve();
    EXPECT_EQ(program.mpSubObject, nullptr);
    EXPECT_FALSE(program.isCurvePress());
}

// run calls one holder operation, other is used only by CopyFrom, and written is the flag both
// notifications are expected to carry.
struct Forwarded
{
    const char* name;
    bool (*run)(AutoGenIf_Program& program, AutoGenIf_Program& other);
    bool written;
};

// Box-in and undo carry written false; the other four carry true.
const std::vector<Forwarded> kForwarded = {
    {"BoxIn", [](AutoGenIf_Program& p, AutoGenIf_Program&) { return p.boxIntoClassMemberFromDataObject(); }, false},
    {"BoxOut", [](AutoGenIf_Program& p, AutoGenIf_Program&) { return p.boxOutOfClassMemberToDataObject(); }, true},
    {"Reset", [](AutoGenIf_Program& p, AutoGenIf_Program&) { return p.resetJson(); }, true},
    {"CopyFrom", [](AutoGenIf_Program& p, AutoGenIf_Program& other) { return p.copyFrom(other); }, true},
    {"UndoJson", [](AutoGenIf_Program& p, AutoGenIf_Program&) { return p.undoJson(); }, true},
    {"Undo", [](AutoGenIf_Program& p, AutoGenIf_Program&) { return p.undo(); }, false},
};

class AutoGenIfProgramForwardTest : public AutoGenIfProgramTest, public ::testing::WithParamInterface<Forwarded>
{
};

// A loaded curve: the curve object's notification, then the program's,
// both with the operation's written flag.
TEST_P(AutoGenIfProgramForwardTest, CurveNotifiesBeforeTheProgram)
{
    // A second holder over the same tree, node and material, with no parent and also on the Sinter
    // program, so CopyFrom copies between curves of one kind.
    int otherIndex = StoredSinter;
    AutoGenIf_Program other(&tree, &engine.parser, &engine.log, &node, &material, &otherIndex, nullptr, true, 1);
    ASSERT_TRUE(other.boxIntoClassMemberFromDataObject());
    ASSERT_TRUE(program.boxIntoClassMemberFromDataObject());
    // Drops the two loads' notifications so that only the operation's are compared.
    engine.parser.clearCalls();

    EXPECT_TRUE(GetParam().run(program, other));
    const QList<RecordingParser::Call> expected{
        {RecordingParser::Hook::NotifyDataChanged, program.mpSubObject, GetParam().written},
        {RecordingParser::Hook::NotifyDataChanged, &program, GetParam().written}};
    EXPECT_EQ(engine.parser.calls(), expected);
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Operations, AutoGenIfProgramForwardTest, ::testing::ValuesIn(kForwarded),
                         [](const ::testing::TestParamInfo<Forwarded>& info) { return info.param.name; });

// Changed from following the old curve: the program re-pointed from a
// Single to a Dry program shows the Dry values and writes Dry keys only.
TEST_F(AutoGenIfProgramTest, RePointedIndexLoadsTheKindOfTheAddressedProgram)
{
    // The Single curve gets 1000, but after the index moves to Dry the box-out loads and writes
    // the Dry curve instead, so 1000 never reaches the tree and Single keeps 950.
    index = StoredSingle;
    ASSERT_TRUE(program.boxIntoClassMemberFromDataObject());
    ASSERT_TRUE(program.isCurveSingle());
    program.curveSingle()->setMaterialListProgramSingleProcessBurnTemp(1000);

    index = StoredDry;
    ASSERT_TRUE(program.boxOutOfClassMemberToDataObject());
    EXPECT_TRUE(program.isCurveDry());
    EXPECT_EQ(program.getCurveName(), QStringLiteral("Dry"));
    const QJsonValue dry = valueAt(tree, QStringLiteral("u7/_MaterialCollection/0/List/Program/%1").arg(StoredDry));
    // The written Dry element holds the Dry key only, no Single key beside it.
    EXPECT_EQ(dry.toObject().keys(), QStringList{QStringLiteral("Dry")});
    EXPECT_EQ(valueAt(tree, programPath(StoredSingle, QStringLiteral("Single/Process/Burn/Temp"))).toInt(), 950);
    EXPECT_EQ(program.curveDry()->getMaterialListProgramDryProcessBurnTemp(), 300);
    EXPECT_EQ(valueAt(tree, programPath(StoredDry, QStringLiteral("Dry/Process/Burn/Temp"))).toInt(), 300);

    // Pointing back reloads the Single curve from the tree: 950, not the earlier 1000.
    index = StoredSingle;
    ASSERT_TRUE(program.boxIntoClassMemberFromDataObject());
    EXPECT_EQ(program.curveSingle()->getMaterialListProgramSingleProcessBurnTemp(), 950);
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

// Changed: a curve loaded by a stored program wins over an earlier
// loadCurve(name); an element that names no kind makes a loaded curve fail
// instead of writing a second kind into it.
TEST_F(AutoGenIfProgramTest, StoredProgramWinsOverTheLoadedCurve)
{
    // The Single curve loaded by name is replaced by the Dry kind the stored element names.
    index = StoredDry;
    ASSERT_TRUE(program.loadCurve(QStringLiteral("Single")));
    ASSERT_TRUE(program.boxIntoClassMemberFromDataObject());
    EXPECT_TRUE(program.isCurveDry());

    // The empty element names no kind, so the box-out fails, writes nothing and leaves no curve
    // loaded.
    index = StoredEmpty;
    const QJsonObject before = tree;
    EXPECT_FALSE(program.boxOutOfClassMemberToDataObject());
    EXPECT_EQ(tree, before);
    EXPECT_EQ(program.mpSubObject, nullptr);
}

TEST_F(AutoGenIfProgramTest, CurveLoadedInsideAWriteStartsFromTheStoredValues)
{
    // No curve is loaded yet: the box-out loads the Dry curve from the stored element and writes
    // those same values back, so the tree stays equal.
    index = StoredDry;
    const QJsonObject before = tree;
    ASSERT_TRUE(program.boxOutOfClassMemberToDataObject());
    EXPECT_EQ(tree, before);
    EXPECT_EQ(program.curveDry()->getMaterialListProgramDryProcessBurnTemp(), 300);

    // undoJson writes every shadow: the stored value, not the preset 150.
    AutoGenIf_Program undoing(&tree, &engine.parser, &engine.log, &node, &material, &index, nullptr, true, 1);
    ASSERT_TRUE(undoing.undoJson());
    EXPECT_EQ(valueAt(tree, programPath(StoredDry, QStringLiteral("Dry/Process/Burn/Temp"))).toInt(), 300);
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

TEST_F(AutoGenIfProgramTest, CreatingAProgramAtTheEndWritesThePresets)
{
    // Index 7, one past the last program, where no element exists yet.
    index = program.getMaterialListProgramCount();
    ASSERT_EQ(index, StoredCount);
    ASSERT_TRUE(program.loadCurve(QStringLiteral("Dry")));
    // With the Dry curve loaded, the reset adds element 7 holding only Dry with its preset Temp
    // 150, and the count grows to 8.
    ASSERT_TRUE(program.resetJson());
    EXPECT_EQ(program.getMaterialListProgramCount(), StoredCount + 1);
    // Seeded with "stale" to show the call replaces the list rather than appending to it.
    QStringList keys{QStringLiteral("stale")};
    program.getMaterialListProgramKeys(keys, StoredCount);
    EXPECT_EQ(keys, QStringList{QStringLiteral("Dry")});
    EXPECT_EQ(valueAt(tree, programPath(StoredCount, QStringLiteral("Dry/Process/Burn/Temp"))).toInt(), 150);
    // Index 8 is beyond the count of 8, so the list comes back empty.
    program.getMaterialListProgramKeys(keys, StoredCount + 1);
    EXPECT_TRUE(keys.isEmpty());
}

TEST_F(AutoGenIfProgramTest, MaterialWithoutProgramsCountsNone)
{
    // Material 0 exists but has no List, so there is no Program array to count.
    tree = QJsonObject{{kUser, QJsonObject{{QStringLiteral("_MaterialCollection"), QJsonArray{QJsonObject()}}}}};
    EXPECT_EQ(program.getMaterialListProgramCount(), 0);
}

// Copies go between curves of one kind only; a program without a curve
// has nothing to copy.
TEST_F(AutoGenIfProgramTest, CopyBetweenKindsOrFromNoCurveIsRefused)
{
    // A Dry holder copied into the fixture's holder on the Single program: the Single curve
    // rejects the Dry source with "unexpected class", and the copy fails.
    int dryIndex = StoredDry;
    AutoGenIf_Program dry(&tree, &engine.parser, &engine.log, &node, &material, &dryIndex, nullptr, true, 1);
    ASSERT_TRUE(dry.boxIntoClassMemberFromDataObject());
    index = StoredSingle;
    const QJsonObject before = tree;
    EXPECT_FALSE(program.copyFrom(dry));
    EXPECT_FALSE(program.getResult());

    // This holder is never boxed in, so it has no curve; copying from it fails with the
    // mpSubObject report.
    int noIndex = StoredDry;
    AutoGenIf_Program unloaded(&tree, &engine.parser, &engine.log, &node, &material, &noIndex, nullptr, true, 1);
    EXPECT_FALSE(program.copyFrom(unloaded));
    // Neither refused copy changes the tree.
    EXPECT_EQ(tree, before);
    EXPECT_TRUE(testsupport::entriesMatch(
        engine.log, {{'E', 24, QStringLiteral("Interfaces/DataInterface/Generated/AutoGenIf_Single"),
                      QStringLiteral("AutoGenIf_Single"), QStringLiteral("unexpected class")},
                     {'E', 24, kSource, QStringLiteral("mpSubObject"), QStringLiteral("unassigned member")}}));
}

// A write the engine refuses (the user node is not in the tree) fails the
// curve object's box-out, and with it the program's.
TEST_F(AutoGenIfProgramTest, FailingCurveOperationFailsTheProgram)
{
    index = StoredDry;
    ASSERT_TRUE(program.boxIntoClassMemberFromDataObject());
    program.curveDry()->setMaterialListProgramDryProcessBurnTemp(310);
    // After the Dry curve is changed to 310, the node moves to "u8", absent from the tree, so the
    // write of 310 is refused and the tree stays as it was.
    node = QStringLiteral("u8");
    const QJsonObject before = tree;
    EXPECT_FALSE(program.boxOutOfClassMemberToDataObject());
    EXPECT_FALSE(program.getResult());
    EXPECT_EQ(tree, before);
}

TEST_F(AutoGenIfProgramTest, ValidationsAreFalseWhateverTheStoreSays)
{
    // The parser would answer true, yet both validations return false; each still makes one
    // recorded parser call and one warning.
    engine.parser.setValidationResult(true);
    EXPECT_FALSE(program.doValidateDataObject());
    EXPECT_FALSE(program.doValidateClassMembers());
    EXPECT_EQ(program.mpSubObject, nullptr);
    const QList<RecordingParser::Call> expected{{RecordingParser::Hook::ValidateDataObject, &program, true},
                                                {RecordingParser::Hook::ValidateDataObject, &program, false}};
    EXPECT_EQ(engine.parser.calls(), expected);
    const ExpectedEntry warning{'W', 24, kSource, QStringLiteral("function"), QStringLiteral("to be extended")};
    EXPECT_TRUE(testsupport::entriesMatch(engine.log, {warning, warning}));
}

TEST_F(AutoGenIfProgramTest, ThrowingNotificationIsCaughtAndTheNextOperationNotifiesAgain)
{
    ASSERT_TRUE(program.boxIntoClassMemberFromDataObject());
    // The parser throws on every notification while this is on, so undo fails and the caught
    // exception is the last log entry.
    engine.parser.setThrowing(RecordingParser::Hook::NotifyDataChanged, true);
    EXPECT_FALSE(program.undo());
    const ExpectedEntry caught{'E', 24, kSource, QStringLiteral("AutoGenIf_Program"),
                               QStringLiteral("exception catched")};
    ASSERT_FALSE(engine.log.entries().isEmpty());
    EXPECT_TRUE(testsupport::entryMatches(*engine.log.entries().last(), caught));
    // After the throw, the next undo notifies curve and program again, so the failed notification
    // does not stop later ones.
    engine.parser.setThrowing(RecordingParser::Hook::NotifyDataChanged, false);
    engine.parser.clearCalls();
    ASSERT_TRUE(program.undo());
    EXPECT_EQ(engine.parser.calls().size(), 2);
}

TEST_F(AutoGenIfProgramTest, OperationFromInsideTheNotificationDoesNotNotifyAgain)
{
    ASSERT_TRUE(program.boxIntoClassMemberFromDataObject());
    engine.parser.clearCalls();
    bool nested = false;
    // Runs after each notification is recorded; the flag lets the inner undo run once, from the
    // holder's own notification.
    engine.parser.onNotify = [&] {
        if (engine.parser.calls().last().object == &program && !nested) {
            nested = true;
            EXPECT_TRUE(program.undo());
        }
    };
    // All three flags are false because undo does not write, as in the forwarded-operation table.
    ASSERT_TRUE(program.undo());
    // Curve, program, then the nested undo's curve only.
    EXPECT_EQ(engine.notifications(), QList<bool>({false, false, false}));
    // The last call is the inner undo's curve notification; the inner holder notification never
    // comes.
    EXPECT_EQ(engine.parser.calls().last().object, program.mpSubObject);
}

TEST_F(AutoGenIfProgramTest, QmlSurfaceCounts)
{
    const QMetaObject* meta = program.metaObject();
    // The counts minus the offsets cover only the holder's own properties and methods, not those
    // it inherits.
    EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(), 14);
    EXPECT_EQ(meta->methodCount() - meta->methodOffset(), 10);
    EXPECT_EQ(meta->method(meta->methodOffset()).name(), QByteArray("boxIntoClassMemberFromDataObject"));
    EXPECT_EQ(meta->method(meta->methodOffset() + 9).methodSignature(),
              QByteArray("getMaterialListProgramKeys(QStringList&,int)"));
    // Asking qt_metacast by the base's name yields the AutoGenCommonBase part of the holder.
    EXPECT_EQ(program.qt_metacast("AutoGenCommonBase"), static_cast<AutoGenCommonBase*>(&program));
}

} // namespace
