// The program choice object: the frame of the eight data operations without
// members. With the data store's selection as it always is (program index
// -1) every member operation fails its reference check; with every reference
// assigned the operations only notify; copyFrom does not look at its
// argument.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_ProgramChoice.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/support/EventLogMatch.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

namespace {

using dataclasstest::ClassTestEngine;
using testsupport::RecordingParser;

// Expected source field of every log entry this class writes.
const QString kSource = QStringLiteral("Interfaces/DataInterface/Generated/AutoGenIf_ProgramChoice");

// Builds the log entry expected when the reference check fails for the given member name.
testsupport::ExpectedEntry unassigned(const char* member)
{
    return {'E', 24, kSource, QString::fromLatin1(member), QStringLiteral("unassigned member")};
}

// Fixture: one empty material under "u7". The prefix is on, and the three references start empty
// or at -1.
class AutoGenIfProgramChoiceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(engine.loaded); }

    ClassTestEngine engine;
    QJsonObject tree{
        {QStringLiteral("u7"), QJsonObject{{QStringLiteral("_MaterialCollection"), QJsonArray{QJsonObject()}}}}};
    // The data store's selection: no user, no template, no program choice.
    QString userNode;
    // templateIndex is handed over as the material-index reference: the "materialIndex" property
    // reads it.
    int templateIndex = -1;
    int choiceIndex = -1;
    QObject store;
    // The object is given the three references by address and takes store as its parent.
    AutoGenIf_ProgramChoice choice{&tree,        &engine.parser, &engine.log, &userNode, &templateIndex,
                                   &choiceIndex, &store,         true,        1};
};

// The six member operations with the written flag of their notification.
struct Operation
{
    // Used as the trace label, so a failing loop pass names its operation.
    const char* name;
    std::function<bool(AutoGenIf_ProgramChoice&)> run;
    // The flag the operation's single notification must carry once every reference is set.
    bool written;
};

// copyFrom is handed the object itself, because it takes no data from its argument.
const Operation kOperations[] = {
    {"boxIntoClassMemberFromDataObject",
     [](AutoGenIf_ProgramChoice& c) { return c.boxIntoClassMemberFromDataObject(); }, false},
    {"boxOutOfClassMemberToDataObject", [](AutoGenIf_ProgramChoice& c) { return c.boxOutOfClassMemberToDataObject(); },
     true},
    {"resetJson", [](AutoGenIf_ProgramChoice& c) { return c.resetJson(); }, true},
    {"copyFrom", [](AutoGenIf_ProgramChoice& c) { return c.copyFrom(c); }, true},
    {"undoJson", [](AutoGenIf_ProgramChoice& c) { return c.undoJson(); }, true},
    {"undo", [](AutoGenIf_ProgramChoice& c) { return c.undo(); }, false},
};

// The reference checks run in the order node, then material, then program, and the first one that
// fails is the only one reported. With node "u7" and material 0 set, each of the six operations
// fails on the program reference alone, and none reaches the parser.
TEST_F(AutoGenIfProgramChoiceTest, SelectionDecidesWhichReferenceFails)
{
    EXPECT_FALSE(choice.boxIntoClassMemberFromDataObject());
    EXPECT_TRUE(testsupport::entriesMatch(engine.log, {unassigned("mqsUserNodeRef")}));
    engine.log.clear();

    userNode = QStringLiteral("u7");
    EXPECT_FALSE(choice.boxIntoClassMemberFromDataObject());
    EXPECT_TRUE(testsupport::entriesMatch(engine.log, {unassigned("miMatIndexRef")}));
    engine.log.clear();

    templateIndex = 0;
    for (const Operation& operation : kOperations) {
        SCOPED_TRACE(operation.name);
        EXPECT_FALSE(operation.run(choice));
        EXPECT_TRUE(testsupport::entriesMatch(engine.log, {unassigned("miProgIndexRef")}));
        engine.log.clear();
    }
    EXPECT_TRUE(engine.parser.calls().isEmpty());
}

// The properties and the key prefix read the references at call time: "u7" and 2 show up once they
// are assigned. The program index stays -1.
TEST_F(AutoGenIfProgramChoiceTest, PropertiesReadTheReferences)
{
    EXPECT_EQ(choice.property("programIndex").toInt(), -1);
    EXPECT_EQ(choice.property("userNode").toString(), QString());
    EXPECT_EQ(choice.property("materialIndex").toInt(), -1);
    userNode = QStringLiteral("u7");
    templateIndex = 2;
    EXPECT_EQ(choice.property("userNode").toString(), QStringLiteral("u7"));
    EXPECT_EQ(choice.property("materialIndex").toInt(), 2);
    EXPECT_EQ(choice.property("programIndex").toInt(), -1);
    EXPECT_EQ(choice.getKeyPrefix(), QStringLiteral("u7"));
    EXPECT_EQ(choice.getKeyDelimeter(), QStringLiteral("/"));
    EXPECT_EQ(choice.getResourceIndex(), -1);
    EXPECT_EQ(choice.parent(), &store);
    EXPECT_EQ(choice.getClassType(), 8);
    EXPECT_STREQ(choice.getClassName(), "AutoGenIf_ProgramChoice");
}

// Both validations fail with the same "to be extended" warning, whatever the selection. The parser
// sees ValidateDataObject once with true, for the data object, and once with false, for the class
// members.
TEST_F(AutoGenIfProgramChoiceTest, ValidationWarnsAndFailsWhateverTheSelection)
{
    EXPECT_FALSE(choice.doValidateDataObject());
    userNode = QStringLiteral("u7");
    templateIndex = 0;
    choiceIndex = 0;
    EXPECT_FALSE(choice.doValidateClassMembers());
    const testsupport::ExpectedEntry warning{'W', 24, kSource, QStringLiteral("function"),
                                             QStringLiteral("to be extended")};
    EXPECT_TRUE(testsupport::entriesMatch(engine.log, {warning, warning}));
    EXPECT_EQ(engine.parser.calls(),
              QList<RecordingParser::Call>({{RecordingParser::Hook::ValidateDataObject, &choice, true},
                                            {RecordingParser::Hook::ValidateDataObject, &choice, false}}));
}

// With every reference assigned (which the data store never does) each
// operation reads and writes nothing and notifies once with its flag.
TEST_F(AutoGenIfProgramChoiceTest, AssignedOperationsOnlyNotify)
{
    userNode = QStringLiteral("u7");
    templateIndex = 0;
    choiceIndex = 0;
    const QJsonObject before = tree;
    // In operation order the flags come out false, true, true, true, true, false.
    QList<bool> expected;
    for (const Operation& operation : kOperations) {
        SCOPED_TRACE(operation.name);
        EXPECT_TRUE(operation.run(choice));
        expected.append(operation.written);
    }
    EXPECT_EQ(engine.notifications(), expected);
    // Every operation succeeds without changing the tree or logging.
    EXPECT_EQ(tree, before);
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

// A Dry object is passed in. The copy still succeeds, writes nothing, logs nothing and sends one
// notification with the flag true.
TEST_F(AutoGenIfProgramChoiceTest, CopyFromIgnoresItsArgument)
{
    userNode = QStringLiteral("u7");
    templateIndex = 0;
    choiceIndex = 0;
    QString curve = QStringLiteral("Dry");
    AutoGenIf_Dry dry(&tree, &engine.parser, &engine.log, &userNode, &templateIndex, &choiceIndex, &curve, nullptr,
                      true, 1);
    const QJsonObject before = tree;
    EXPECT_TRUE(choice.copyFrom(dry));
    EXPECT_EQ(tree, before);
    EXPECT_TRUE(engine.log.entries().isEmpty());
    EXPECT_EQ(engine.notifications(), QList<bool>({true}));
}

TEST_F(AutoGenIfProgramChoiceTest, NestedOperationDoesNotNotifyThrowingNotificationIsCaught)
{
    userNode = QStringLiteral("u7");
    templateIndex = 0;
    choiceIndex = 0;
    bool nested = false;
    // The callback first clears itself, so the nested undo cannot trigger it again. The nested
    // undo is expected to succeed without adding a notification of its own.
    engine.parser.onNotify = [&] {
        engine.parser.onNotify = nullptr;
        nested = choice.undo();
    };
    EXPECT_TRUE(choice.resetJson());
    EXPECT_TRUE(nested);
    EXPECT_EQ(engine.notifications(), QList<bool>({true}));

    engine.parser.clearCalls();
    // A throwing notification makes the box-out return false and log "exception catched". The
    // later undo still succeeds. The expected list {true, false} holds the flag of the thrown
    // notification and then the undo's.
    engine.parser.setThrowing(RecordingParser::Hook::NotifyDataChanged, true);
    EXPECT_FALSE(choice.boxOutOfClassMemberToDataObject());
    engine.parser.setThrowing(RecordingParser::Hook::NotifyDataChanged, false);
    EXPECT_TRUE(choice.undo());
    EXPECT_EQ(engine.notifications(), QList<bool>({true, false}));
    EXPECT_TRUE(testsupport::entriesMatch(engine.log, {{'E', 24, kSource, QStringLiteral("AutoGenIf_ProgramChoice"),
                                                        QStringLiteral("exception catched")}}));
}

} // namespace
