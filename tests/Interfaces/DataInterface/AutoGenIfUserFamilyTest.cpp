// The family behaviour of the generated data classes, on the user class, as
// one table of edge cases: reads that miss, unbound objects, change-only
// saves, undo, copies between users, localised names, validation,
// notification faults and nested operations. Each case runs on a fresh
// engine with the generated schema set and a users tree holding "u7".
#include "DataKeeping/Access/EventLogEntry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Settings.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_User.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"
#include "tests/support/EventLogMatch.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using dataclasstest::ClassTestEngine;
using dataclasstest::valueAt;
using dataclasstest::withValueAt;
using testsupport::entriesMatch;
using testsupport::RecordingParser;

// The source name that each log entry of the user class carries; entriesMatch compares it together
// with the other fields of each expected entry.
const QString kSource = QStringLiteral("Interfaces/DataInterface/Generated/AutoGenIf_User");

// One fresh set-up per case: an engine, a users tree with empty nodes "u7" and "u8", and a user
// bound to "u7". The user keeps a pointer to node, so assigning node later moves its reads and
// writes to another user; the members must stay in this order because user is built from the ones
// above it.
struct UserFamily
{
    ClassTestEngine engine;
    // Both user nodes exist from the start, so reads and writes under "u7" or "u8" find their
    // node.
    QJsonObject tree{{QStringLiteral("u7"), QJsonObject()}, {QStringLiteral("u8"), QJsonObject()}};
    QString node = QStringLiteral("u7");
    AutoGenIf_User user{&tree, &engine.parser, &engine.log, &node, nullptr, true, 1};

    // Writes a user document with values of its own under the node, then
    // forgets the reports and calls.
    void writeUserDocument(const QString& userNode, const QString& password)
    {
        // The writer needs a node string of its own to point at; it lives only inside this call,
        // and its resetJson writes every member under userNode, the five set here and the rest as
        // a new object holds them.
        QString target = userNode;
        AutoGenIf_User writer(&tree, &engine.parser, &engine.log, &target, nullptr, true, 1);
        writer.setUserAccessPassword(password);
        writer.setUserPresentationIcon(QStringLiteral("icon-") + userNode);
        writer.setUserPresentationColour(4);
        writer.setUser_Extended_ContextFile(userNode + QStringLiteral(".xml"));
        writer.setUserIdentificationLoc(QStringLiteral("en"), QStringLiteral("Name of ") + userNode);
        writer.resetJson();
        // The set-up's reports and parser calls are dropped so each case checks only what its own
        // steps produce.
        forget();
    }
    void forget()
    {
        engine.log.clear();
        engine.parser.clearCalls();
    }
    // The six operations that check the reference and notify.
    std::vector<std::function<bool()>> checkedOperations()
    {
        return {[this] { return user.boxIntoClassMemberFromDataObject(); },
                [this] { return user.boxOutOfClassMemberToDataObject(); },
                [this] { return user.resetJson(); },
                [this] { return user.copyFrom(user); },
                [this] { return user.undoJson(); },
                [this] { return user.undo(); }};
    }
};

struct FamilyCase
{
    const char* name;
    // Runs one case against a fresh UserFamily.
    std::function<void(UserFamily&)> run;
};

// Runs the six checked operations on a user whose node reference is empty or null. Each must
// return false and log exactly the one unassigned-member error, and together they must leave the
// member value, the tree and the parser's call list untouched, so no notification is sent.
void unboundObjectFails(UserFamily& f, QString* reference)
{
    // Built like the family's user except for the node reference.
    AutoGenIf_User unbound(&f.tree, &f.engine.parser, &f.engine.log, reference, nullptr, true, 1);
    // A set value that a read, undo or copy would overwrite if any of them got through.
    unbound.setUserAccessPassword(QStringLiteral("kept"));
    const QJsonObject before = f.tree;
    const std::vector<std::function<bool()>> operations = {[&] { return unbound.boxIntoClassMemberFromDataObject(); },
                                                           [&] { return unbound.boxOutOfClassMemberToDataObject(); },
                                                           [&] { return unbound.resetJson(); },
                                                           [&] { return unbound.copyFrom(f.user); },
                                                           [&] { return unbound.undoJson(); },
                                                           [&] { return unbound.undo(); }};
    for (const auto& operation : operations) {
        // The log is cleared before each operation so each one's single entry is checked on its
        // own.
        f.engine.log.clear();
        EXPECT_FALSE(operation());
        EXPECT_TRUE(entriesMatch(
            f.engine.log, {{'E', 24, kSource, QStringLiteral("mqsUserNodeRef"), QStringLiteral("unassigned member")}}));
    }
    EXPECT_EQ(unbound.getUserAccessPassword(), QStringLiteral("kept"));
    EXPECT_EQ(f.tree, before);
    EXPECT_TRUE(f.engine.parser.calls().isEmpty());
}

const std::vector<FamilyCase> kCases = {
    {"MissingKeyKeepsTheCurrentValueAndSetsTheShadow",
     [](UserFamily& f) {
         // u7 is empty, so the read finds no Icon key: the value "5" stays and becomes what undo
         // returns to.
         f.user.setUserPresentationIcon(QStringLiteral("5"));
         EXPECT_TRUE(f.user.boxIntoClassMemberFromDataObject());
         EXPECT_EQ(f.user.getUserPresentationIcon(), QStringLiteral("5"));
         f.user.setUserPresentationIcon(QStringLiteral("6"));
         EXPECT_TRUE(f.user.undo());
         EXPECT_EQ(f.user.getUserPresentationIcon(), QStringLiteral("5"));
         // Both the read and the undo notify, each with false.
         EXPECT_EQ(f.engine.notifications(), QList<bool>({false, false}));
     }},
    {"EmptyNodeFailsEveryOperationWithoutNotification",
     [](UserFamily& f) {
         QString empty;
         // An empty node string is handled like a null reference.
         unboundObjectFails(f, &empty);
     }},
    {"NullNodeReferenceCountsAsUnassigned", [](UserFamily& f) { unboundObjectFails(f, nullptr); }},
    {"SaveAfterReadWritesNothingAndNotifiesWritten",
     [](UserFamily& f) {
         f.writeUserDocument(QStringLiteral("u7"), QStringLiteral("pw"));
         ASSERT_TRUE(f.user.boxIntoClassMemberFromDataObject());
         // u7 is replaced by an empty object after the read; the save compares members with their
         // read values, not with the tree, finds no change and writes nothing, yet it still
         // notifies with true.
         f.tree.insert(QStringLiteral("u7"), QJsonObject());
         EXPECT_TRUE(f.user.boxOutOfClassMemberToDataObject());
         EXPECT_EQ(f.tree.value(QStringLiteral("u7")), QJsonObject());
         EXPECT_EQ(f.engine.notifications(), QList<bool>({false, true}));
     }},
    {"SettersDoNotClampAndTheSaveWritesTheValue",
     [](UserFamily& f) {
         // -5 is below the reported minimum 0, yet the setter keeps it and the save writes it.
         f.user.setUserPresentationColour(-5);
         EXPECT_EQ(f.user.getUserPresentationColour(), -5);
         EXPECT_EQ(f.user.getUserPresentationColour_Min(), 0);
         EXPECT_TRUE(f.user.boxOutOfClassMemberToDataObject());
         EXPECT_EQ(valueAt(f.tree, QStringLiteral("u7/User/Presentation/Colour")).toInt(), -5);
     }},
    {"UndoRestoresWithoutWritingUndoJsonWritesEveryMember",
     [](UserFamily& f) {
         f.writeUserDocument(QStringLiteral("u7"), QStringLiteral("pw"));
         ASSERT_TRUE(f.user.boxIntoClassMemberFromDataObject());
         // Only the member changes here; undo restores the read value true without touching the
         // tree.
         f.user.setUserAccessVisible(false);
         const QJsonObject before = f.tree;
         EXPECT_TRUE(f.user.undo());
         EXPECT_TRUE(f.user.getUserAccessVisible());
         EXPECT_EQ(f.tree, before);
         // u7 is emptied so that the leaves counted below come only from undoJson, which writes
         // every member.
         f.tree.insert(QStringLiteral("u7"), QJsonObject());
         f.user.setUserAccessVisible(false);
         EXPECT_TRUE(f.user.undoJson());
         EXPECT_TRUE(f.user.getUserAccessVisible());
         // The three groups are counted leaf by leaf; the rest of the User object is checked by
         // its size below.
         const QJsonObject written = valueAt(f.tree, QStringLiteral("u7/User")).toObject();
         int leaves = 0;
         for (const char* group : {"Access", "Identification", "Presentation"})
             leaves += written.value(QLatin1String(group)).toObject().size();
         // 6 access, 3 identification and 4 presentation leaves, the list
         // and the three context keys.
         EXPECT_EQ(leaves, 13);
         // The CondDesktop list is written as the element value under "@".
         EXPECT_TRUE(written.value(QStringLiteral("CondDesktop")).toObject().contains(QStringLiteral("@")));
         EXPECT_EQ(written.size(), 3 + 1 + 3);
         EXPECT_EQ(valueAt(f.tree, QStringLiteral("u7/User/Access/Password")).toString(), QStringLiteral("pw"));
         // Read and undo notify with false, undoJson with true.
         EXPECT_EQ(f.engine.notifications(), QList<bool>({false, false, true}));
     }},
    {"CopyWritesTheOtherUsersValuesThatDifferUnderTheOwnNode",
     [](UserFamily& f) {
         // Both users get the same password but different icons, context files and English names,
         // since writeUserDocument builds these from the node name.
         f.writeUserDocument(QStringLiteral("u7"), QStringLiteral("same"));
         f.writeUserDocument(QStringLiteral("u8"), QStringLiteral("same"));
         QString nodeA = QStringLiteral("u8");
         // A second user bound to u8 and read, so its members hold u8's document.
         AutoGenIf_User userA(&f.tree, &f.engine.parser, &f.engine.log, &nodeA, nullptr, true, 1);
         ASSERT_TRUE(userA.boxIntoClassMemberFromDataObject());
         ASSERT_TRUE(f.user.boxIntoClassMemberFromDataObject());
         userA.setUserPresentationOrder(9); // an edit never written
         // Equal in both: not written, so a value changed behind the
         // object's back stays.
         f.tree = withValueAt(f.tree, QStringLiteral("u7/User/Access/Password"), QStringLiteral("changed"));
         // u8 is kept to show that copyFrom writes only under the copying object's own node.
         const QJsonObject u8Before = f.tree.value(QStringLiteral("u8")).toObject();
         // copyFrom takes userA's member values, so the unsaved Order 9 arrives, and writes under
         // u7 only those that differ from the user's own: Order, Icon, the context file and the
         // English name. The password is equal in both and is not written, so the "changed" value
         // put into the tree stays.
         EXPECT_TRUE(f.user.copyFrom(userA));
         EXPECT_EQ(f.user.getUserPresentationOrder(), 9);
         EXPECT_EQ(valueAt(f.tree, QStringLiteral("u7/User/Presentation/Order")).toInt(), 9);
         EXPECT_EQ(valueAt(f.tree, QStringLiteral("u7/User/Presentation/Icon")).toString(), QStringLiteral("icon-u8"));
         EXPECT_EQ(valueAt(f.tree, QStringLiteral("u7/User/@ContextFile")).toString(), QStringLiteral("u8.xml"));
         EXPECT_EQ(f.user.getUserIdentificationLoc(QStringLiteral("en")), QStringLiteral("Name of u8"));
         EXPECT_EQ(valueAt(f.tree, QStringLiteral("u7/User/Access/Password")).toString(), QStringLiteral("changed"));
         EXPECT_EQ(f.tree.value(QStringLiteral("u8")).toObject(), u8Before);
     }},
    {"CopyRefusesAnotherClass",
     [](UserFamily& f) {
         QJsonObject settingsTree;
         AutoGenIf_Settings settings(&settingsTree, &f.engine.parser, &f.engine.log, nullptr, true, 0);
         f.user.setUserAccessPassword(QStringLiteral("own"));
         const QJsonObject before = f.tree;
         // The source is of another class: copyFrom refuses it with one error keyed by the class
         // name, and the user's value, the tree and the parser's calls stay as they were.
         EXPECT_FALSE(f.user.copyFrom(settings));
         EXPECT_TRUE(entriesMatch(
             f.engine.log, {{'E', 24, kSource, QStringLiteral("AutoGenIf_User"), QStringLiteral("unexpected class")}}));
         EXPECT_EQ(f.user.getUserAccessPassword(), QStringLiteral("own"));
         EXPECT_EQ(f.tree, before);
         EXPECT_TRUE(f.engine.parser.calls().isEmpty());
     }},
    {"LocalisedNameTakesValidLanguagesOnly",
     [](UserFamily& f) {
         // An unknown language is refused and adds no key.
         EXPECT_FALSE(f.user.setUserIdentificationLoc(QStringLiteral("xx"), QStringLiteral("text")));
         EXPECT_TRUE(f.user.getUserIdentificationLocKeys().isEmpty());
         EXPECT_TRUE(f.user.setUserIdentificationLoc(QStringLiteral("de"), QStringLiteral("Hallo")));
         // The language keys are also reachable as a Qt property.
         EXPECT_EQ(f.user.property("userIdentificationLocKeys").toStringList(), QStringList({"de"}));
         EXPECT_TRUE(f.user.remUserIdentificationLoc(QStringLiteral("de")));
         // Removing a language that is no longer present returns false.
         EXPECT_FALSE(f.user.remUserIdentificationLoc(QStringLiteral("de")));
     }},
    {"LocalisedTextFallsBackToEnglish",
     [](UserFamily& f) {
         ASSERT_TRUE(f.user.setUserIdentificationLoc(QStringLiteral("en"), QStringLiteral("Hello")));
         // "fr" has no text of its own, so the English text comes back.
         EXPECT_EQ(f.user.getUserIdentificationLoc(QStringLiteral("fr")), QStringLiteral("Hello"));
     }},
    {"ValidationWarnsToBeExtendedAndAsksTheStore",
     [](UserFamily& f) {
         // Two rounds of both checks: each call returns false and logs the same warning, four
         // warnings in all, and the parser records one call per check, flagged true for the data
         // object and false for the class members.
         for (int round = 0; round < 2; ++round) {
             EXPECT_FALSE(f.user.doValidateDataObject());
             EXPECT_FALSE(f.user.doValidateClassMembers());
         }
         const testsupport::ExpectedEntry warning{'W', 24, kSource, QStringLiteral("function"),
                                                  QStringLiteral("to be extended")};
         EXPECT_TRUE(entriesMatch(f.engine.log, {warning, warning, warning, warning}));
         QList<bool> flags;
         for (const RecordingParser::Call& call : f.engine.parser.calls())
             flags.append(call.flag);
         EXPECT_EQ(flags, QList<bool>({true, false, true, false}));
     }},
    {"ThrowingNotificationIsCaughtAndTheCounterRestored",
     [](UserFamily& f) {
         // With the notification throwing, the read returns false and logs the caught exception.
         // The undo that follows still notifies, so the nesting count was brought back down: an
         // operation still counted as nested would not notify, as the next case shows.
         f.engine.parser.setThrowing(RecordingParser::Hook::NotifyDataChanged, true);
         EXPECT_FALSE(f.user.boxIntoClassMemberFromDataObject());
         EXPECT_TRUE(entriesMatch(f.engine.log, {{'E', 24, kSource, QStringLiteral("AutoGenIf_User"),
                                                  QStringLiteral("exception catched")}}));
         f.engine.parser.setThrowing(RecordingParser::Hook::NotifyDataChanged, false);
         EXPECT_TRUE(f.user.undo());
         // The throwing notification was recorded before it threw, hence two entries.
         EXPECT_EQ(f.engine.notifications(), QList<bool>({false, false}));
     }},
    {"OperationNestedInTheNotificationDoesNotNotify",
     [](UserFamily& f) {
         bool nestedResult = false;
         bool nested = false;
         // The hook runs inside the read's notification and starts one reset there; the nested
         // flag keeps it from starting another.
         f.engine.parser.onNotify = [&] {
             if (!nested) {
                 nested = true;
                 nestedResult = f.user.resetJson();
             }
         };
         // The nested reset succeeds and writes the tree, yet only the outer read's notification
         // is recorded.
         EXPECT_TRUE(f.user.boxIntoClassMemberFromDataObject());
         EXPECT_TRUE(nestedResult);
         EXPECT_EQ(f.engine.notifications(), QList<bool>({false}));
         EXPECT_EQ(valueAt(f.tree, QStringLiteral("u7/User/Presentation/Icon")).toString(), QStringLiteral("0"));
         // Once the read has returned, undo is no longer nested and notifies again.
         EXPECT_TRUE(f.user.undo());
         EXPECT_EQ(f.engine.notifications(), QList<bool>({false, false}));
     }},
    {"RefusedWriteFailsAndIsTriedAgain",
     [](UserFamily& f) {
         f.node = QStringLiteral("u9"); // not in the tree: the engine refuses the writes
         f.user.setUserAccessPassword(QStringLiteral("lost"));
         // The save fails and logs, but still notifies with true.
         EXPECT_FALSE(f.user.boxOutOfClassMemberToDataObject());
         EXPECT_FALSE(f.engine.log.entries().isEmpty());
         EXPECT_EQ(f.engine.notifications(), QList<bool>({true}));
         // Once u9 exists the same save succeeds and writes the password: the failed save left the
         // member counted as changed.
         f.tree.insert(QStringLiteral("u9"), QJsonObject());
         EXPECT_TRUE(f.user.boxOutOfClassMemberToDataObject());
         EXPECT_EQ(valueAt(f.tree, QStringLiteral("u9/User/Access/Password")).toString(), QStringLiteral("lost"));
     }},
    {"KeyPrefixOffAddressesTheBareDocument",
     [](UserFamily& f) {
         QJsonObject document;
         // With the bool argument false the key prefix is off: paths start at "User" with no node
         // level in front.
         AutoGenIf_User own(&document, &f.engine.parser, &f.engine.log, &f.node, nullptr, false, 0);
         own.setUserCondDesktop({QStringLiteral("Desk-1"), QStringLiteral("Desk-2")});
         EXPECT_TRUE(own.resetJson());
         EXPECT_EQ(valueAt(document, QStringLiteral("User/CondDesktop/@")).toArray(),
                   QJsonArray({QStringLiteral("Desk-1"), QStringLiteral("Desk-2")}));
         // getNode still reports the referenced node although no written path uses it.
         EXPECT_EQ(own.getNode(), QStringLiteral("u7"));
         // Members not set here are written too, Visible as true.
         EXPECT_TRUE(valueAt(document, QStringLiteral("User/Access/Visible")).toBool());
     }},
};

class UserFamilyTest : public ::testing::TestWithParam<FamilyCase>
{
};

TEST_P(UserFamilyTest, Case)
{
    // Each case gets its own UserFamily, so engine, tree, log and recorded calls start fresh.
    UserFamily family;
    ASSERT_TRUE(family.engine.loaded);
    GetParam().run(family);
}

// Test names come from each case's name field, so names must stay unique and be made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EdgeCases, UserFamilyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) { return info.param.name; });

} // namespace
