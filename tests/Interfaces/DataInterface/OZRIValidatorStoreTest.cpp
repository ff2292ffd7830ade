/*
 * Tests the validator's static helpers that make list keys, node keys and file names unique and
 * that normalise colour texts, along with the state a new validator starts with. ElementList
 * drives the unique-name helpers: it records every lookup in order and logs a warning when a node
 * lookup misses. Because of that, each case can check the name it got and also the sequence of
 * candidates tried to reach it. Parameterised tables give the taken names and the expected result.
 * DebuggingOn turns the global debug flag on for the trace test and restores it on scope exit.
 */
#include "Interfaces/DataInterface/OZRIValidator.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/ThreshholdHandler.h"
#include "panel/DebugHelper.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>

#include <gtest/gtest.h>

using testsupport::ExpectedEntry;
using testsupport::TempDir;

namespace {

const QString kListSource = QStringLiteral("Interfaces/DataInterface/OZRISortedList");

// Stands in for the store's sorted list with what the unique-name rules ask
// of it: elements by key, each with its node; a lookup by node that finds
// nothing leaves the list's warning "node missed". Records every lookup.
class ElementList
{
public:
    // nodesByKey: key to node.
    ElementList(EventLog* log, const QMap<QString, QString>& nodesByKey)
        : mpLog(log)
        , mqmapNodes(nodesByKey)
    {}

    const QString* find(const QString& key, bool quiet)
    {
        // A lookup that is not quiet is recorded with a marker, so a test can prove that only
        // quiet lookups happened.
        mqslLookups.append(quiet ? key : key + QStringLiteral(" (not quiet)"));
        const auto found = mqmapNodes.constFind(key);
        // Returns a pointer into the map's stored value; it stays valid because the map is never
        // changed after construction.
        return found == mqmapNodes.constEnd() ? nullptr : &found.value();
    }

    const QString* findNode(const QString& node)
    {
        // Every node lookup is recorded, hits and misses alike.
        mqslLookups.append(node);
        // A linear scan over the values; when several keys share a node, the first key in key
        // order wins.
        for (auto it = mqmapNodes.constBegin(); it != mqmapNodes.constEnd(); ++it)
            if (it.value() == node)
                return &it.value();
        // The warning carries the missed node as its key, which is what nodeMissed expects.
        mpLog->addWarning(30, kListSource, __LINE__, node, QStringLiteral("node missed"));
        return nullptr;
    }

    const QStringList& lookups() const { return mqslLookups; }

private:
    EventLog* mpLog;
    QMap<QString, QString> mqmapNodes;
    QStringList mqslLookups;
};

// Elements whose keys are also their nodes.
QMap<QString, QString> sameNodes(const QStringList& keys)
{
    QMap<QString, QString> nodes;
    for (const QString& key : keys)
        nodes.insert(key, key);
    return nodes;
}

ExpectedEntry nodeMissed(const QString& node)
{
    return {'W', 30, kListSource, node, QStringLiteral("node missed")};
}

// Switches the process-wide debug flag for one test and restores it.
class DebuggingOn
{
public:
    DebuggingOn()
        : mbWas(DebugHelper::instance()->isDebuggingActivated())
    {
        DebugHelper::instance()->setDebuggingActivated(true);
    }
    ~DebuggingOn() { DebugHelper::instance()->setDebuggingActivated(mbWas); }

private:
    bool mbWas;
};

// ------------------------------------------------------------ list keys

struct UniqueKeyCase
{
    const char* name;
    QStringList taken;
    QString key;
    QString expected;
};

class UniqueKeyTest : public ::testing::TestWithParam<UniqueKeyCase>
{
};

// Every candidate is looked up quietly, one after the other, until one is
// free; nothing is reported.
TEST_P(UniqueKeyTest, TakenKeyGetsTheFirstFreeNumber)
{
    EventLog log(false);
    ElementList list(&log, sameNodes(GetParam().taken));
    QString key = GetParam().key;
    // The key is changed in place; the list is only searched, never extended.
    OZRIValidator::makeUniqueKey(list, key);
    EXPECT_EQ(key, GetParam().expected);
    // The last candidate looked up is the answer, so the search stops at the first free name.
    EXPECT_EQ(list.lookups().last(), GetParam().expected);
    EXPECT_FALSE(list.lookups().join(' ').contains(QStringLiteral("not quiet")))
        << list.lookups().join(' ').toStdString();
    EXPECT_TRUE(testsupport::entriesMatch(log, {}));
}

// Worked example: with Glaze_7 and Glaze_1 taken, Glaze_7 loses its number after the last
// underscore, the count restarts at 1, Glaze_1 is taken and Glaze_2 is free. Only a plain positive
// number is dropped, so text, zero or an empty tail stays and gets _1 added. A sign is dropped
// with the number. Lookups are case-sensitive.
const UniqueKeyCase kUniqueKeyCases[] = {
    {"FreeKeyStays", {"Dentin"}, "Glaze", "Glaze"},
    {"Taken", {"Glaze"}, "Glaze", "Glaze_1"},
    {"TakenWithTheFirstNumbers", {"Glaze", "Glaze_1", "Glaze_2"}, "Glaze", "Glaze_3"},
    {"NumberRestartsAtOne", {"Glaze_7"}, "Glaze_7", "Glaze_1"},
    {"NumberRestartsAtTheFirstFree", {"Glaze_7", "Glaze_1"}, "Glaze_7", "Glaze_2"},
    {"FreeLowerNumberTaken", {"Dentin_3"}, "Dentin_3", "Dentin_1"},
    {"TextAfterTheUnderscoreStays", {"Glaze_x"}, "Glaze_x", "Glaze_x_1"},
    {"ZeroStays", {"Dentin_0"}, "Dentin_0", "Dentin_0_1"},
    {"SignedNumberDropped", {"Glaze_-2"}, "Glaze_-2", "Glaze_1"},
    {"OnlyTheLastUnderscoreCounts", {"A_2_5"}, "A_2_5", "A_2_1"},
    {"EmptyNumberStays", {"Glaze_"}, "Glaze_", "Glaze__1"},
    {"OtherCaseIsFree", {"Glaze"}, "glaze", "glaze"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UniqueKeyTest, ::testing::ValuesIn(kUniqueKeyCases),
                         [](const ::testing::TestParamInfo<UniqueKeyCase>& info) { return info.param.name; });

// ------------------------------------------------------------ nodes

struct UniqueNodeCase
{
    const char* name;
    QMap<QString, QString> nodesByKey;
    QString node;
    QString expected;
    // The expected node lookups in order, ending with the free name.
    QStringList lookups;
};

class UniqueNodeKeyTest : public ::testing::TestWithParam<UniqueNodeCase>
{
};

// The nodes are looked up, not the keys; the lookup of the free name leaves
// the list's "node missed", so every call leaves one.
TEST_P(UniqueNodeKeyTest, TakenNodeGetsTheFirstFreeNumber)
{
    EventLog log(false);
    ElementList list(&log, GetParam().nodesByKey);
    QString node = GetParam().node;
    // Nodes are searched through findNode, so the free candidate's lookup always misses and logs
    // exactly one warning naming the result.
    OZRIValidator::makeUniqueNodeKey(list, node);
    EXPECT_EQ(node, GetParam().expected);
    EXPECT_EQ(list.lookups(), GetParam().lookups);
    EXPECT_TRUE(testsupport::entriesMatch(log, {nodeMissed(GetParam().expected)}));
}

// In NodeTakenUnderAnotherKey, Ozri is taken as the node of key OZRI and Ozri_1 as the node of key
// Labor, so three lookups end at Ozri_2. In KeyIsNotANode, Ozri exists only as a key, so it counts
// as free.
const UniqueNodeCase kUniqueNodeCases[] = {
    {"FreeNodeStays", {{"OZRI", "Ozri"}}, "Labor", "Labor", {"Labor"}},
    {"NodeTakenUnderAnotherKey",
     {{"OZRI", "Ozri"}, {"Labor", "Ozri_1"}},
     "Ozri",
     "Ozri_2",
     {"Ozri", "Ozri_1", "Ozri_2"}},
    {"KeyIsNotANode", {{"Ozri", "Factory"}}, "Ozri", "Ozri", {"Ozri"}},
    {"NumberDropped", {{"A", "User_4"}}, "User_4", "User_1", {"User_4", "User_1"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, UniqueNodeKeyTest, ::testing::ValuesIn(kUniqueNodeCases),
                         [](const ::testing::TestParamInfo<UniqueNodeCase>& info) { return info.param.name; });

TEST(OZRIValidatorNodeTraceTest, DebugOutputShowsTheNodeBeforeAndAfter)
{
    EventLog log(false);
    ElementList list(&log, {{"OZRI", "Ozri"}});
    QString node = QStringLiteral("Ozri");
    {
        testsupport::QtMessageCapture quiet;
        // This call also turns node into Ozri_1, which is why node is reset before the traced
        // call.
        OZRIValidator::makeUniqueNodeKey(list, node);
        EXPECT_FALSE(quiet.contains(QStringLiteral("qsNode"))) << quiet.messages().join('\n').toStdString();
    }
    DebuggingOn debugging;
    testsupport::QtMessageCapture capture;
    node = QStringLiteral("Ozri");
    OZRIValidator::makeUniqueNodeKey(list, node);
    // With debugging on, the helper prints the node before (qsNode1) and after (qsNode2) making it
    // unique: Ozri, then Ozri_1.
    EXPECT_EQ(capture.messages(), QStringList({"qsNode1: Ozri", "qsNode2: Ozri_1"}));
}

// ------------------------------------------------------------ file names

struct UniqueFileNameCase
{
    const char* name;
    QStringList files;
    QStringList folders;
    QString base;
    QString expected;
};

class UniqueFileNameTest : public ::testing::TestWithParam<UniqueFileNameCase>
{
};

TEST_P(UniqueFileNameTest, NameTakenByAFileGetsTheFirstFreeNumber)
{
    TempDir temp;
    for (const QString& file : GetParam().files)
        ASSERT_TRUE(temp.write(QStringLiteral("user/") + file, "<x/>"));
    for (const QString& folder : GetParam().folders)
        ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("user/") + folder)));
    QString name = GetParam().base;
    // The name is changed in place, and only when a file in the folder already takes it.
    OZRIValidator::makeUniqueFileName(QDir(temp.filePath(QStringLiteral("user"))), name);
    EXPECT_EQ(name, GetParam().expected);
}

// A file's name counts up to its first dot and is compared case-sensitively, so A.tar.gz takes A
// and a.xml leaves A free. Unlike list keys, an existing number is kept: A_1 becomes A_1_1. A base
// that contains the extension, such as A.xml, never equals a stripped file name. Folders, or a
// missing folder, leave the name unchanged.
const UniqueFileNameCase kUniqueFileNameCases[] = {
    {"Free", {"B.xml"}, {}, "A", "A"},
    {"TakenWithItsFirstNumber", {"A.xml", "A_1.xml"}, {}, "A", "A_2"},
    {"OtherCaseIsFree", {"a.xml"}, {}, "A", "A"},
    {"BaseNameEndsAtTheFirstDot", {"A.tar.gz"}, {}, "A", "A_1"},
    {"FileWithoutExtension", {"A"}, {}, "A", "A_1"},
    {"NumberedNameKeepsItsNumber", {"A_1.xml"}, {}, "A_1", "A_1_1"},
    {"ExtensionIsPartOfTheName", {"A.xml"}, {}, "A.xml", "A.xml"},
    {"FoldersDoNotCount", {}, {"A", "A.xml"}, "A", "A"},
    {"MissingFolder", {}, {}, "A", "A"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UniqueFileNameTest, ::testing::ValuesIn(kUniqueFileNameCases),
                         [](const ::testing::TestParamInfo<UniqueFileNameCase>& info) { return info.param.name; });

// ------------------------------------------------------------ colour texts

TEST(OZRIValidatorColourTextTest, OneLeadingHashDroppedAndEmptyBecomesZero)
{
    // At most one leading hash is removed ("##1" gives "#1"), a hash anywhere else stays, and a
    // text left empty becomes "0".
    const QList<QPair<QString, QString>> cases = {{"#FF00FF", "FF00FF"}, {"#", "0"},           {"", "0"},
                                                  {"##1", "#1"},         {"FF00FF", "FF00FF"}, {"A#", "A#"}};
    for (const auto& colour : cases) {
        QString text = colour.first;
        OZRIValidator::normaliseColourText(text);
        EXPECT_EQ(text, colour.second) << colour.first.toStdString();
    }
}

// ------------------------------------------------------------ the store's state

// The lists pass readOnly = node in the read-only set and hiddenEnable =
// node not in the no-hide set; the node is the folder of the user that the
// element belongs to, whatever the element's own code.
TEST(OZRIValidatorReservedUserTest, OnlyTheReservedNodeIsReadOnlyAndNotHideable)
{
    EventLog log(false);
    const OZRIValidator validator(&log);
    // The reserved folder is "Ozri"; the element tables below test against it, not against the
    // code "OZRI".
    EXPECT_EQ(OZRIValidator::mqsFolderOZRI, "Ozri");
    struct Element
    {
        const char* what;
        QString node;
        QString code;
        bool readOnly;
    };
    const Element elements[] = {
        {"the reserved user", "Ozri", "OZRI", true},
        {"a material of the reserved user", "Ozri", "Glaze", true},
        {"a material of another user coded Ozri", "Labor", "Ozri", false},
        {"a folder named like the reserved code", "OZRI", "OZRI", false},
        {"a folder in other letter case", "ozri", "Ozri", false},
    };
    for (const Element& element : elements) {
        // Membership is by exact node text, so "OZRI" and "ozri" folders are neither read-only nor
        // shielded from hiding.
        EXPECT_EQ(validator.mqsetReadOnlyCodes.contains(element.node), element.readOnly) << element.what;
        EXPECT_EQ(!validator.mqsetUnhideableCodes.contains(element.node), !element.readOnly) << element.what;
    }
    // Each set holds just the reserved folder.
    EXPECT_EQ(validator.mqsetReadOnlyCodes.size(), 1);
    EXPECT_EQ(validator.mqsetUnhideableCodes.size(), 1);
}

TEST(OZRIValidatorStateTest, NewValidatorHasItsUserLimitAFreshSelectionAndNoThresholds)
{
    EventLog log(false);
    const OZRIValidator standard(&log);
    // The user limit is 50 when the constructor gets no limit; a new validator starts with a fresh
    // selection and no threshold handler.
    EXPECT_EQ(standard.miUserLimit, 50);
    EXPECT_TRUE(standard.mbFreshSelection);
    EXPECT_EQ(standard.mpThreshholdHandler, nullptr);

    OZRIValidator limited(&log, 3);
    EXPECT_EQ(limited.miUserLimit, 3);
    limited.setFreshSelection(false);
    EXPECT_FALSE(limited.mbFreshSelection);
    limited.setFreshSelection(true);
    EXPECT_TRUE(limited.mbFreshSelection);
    // Neither construction nor toggling the selection writes to the log.
    EXPECT_TRUE(testsupport::entriesMatch(log, {}));
}

// The thresholds are read once: a second creation neither replaces them nor
// reads another folder.
TEST(OZRIValidatorStateTest, ThresholdsAreCreatedOnce)
{
    TempDir first;
    ASSERT_TRUE(first.write(
        QStringLiteral("Thresholds.xml"),
        R"(<Threshholds><RelatedValue Key="dry/burn/duration" Minimum="60" Maximum="600"/></Threshholds>)"));
    TempDir second;
    ASSERT_TRUE(
        second.write(QStringLiteral("Thresholds.xml"),
                     R"(<Threshholds><RelatedValue Key="dry/burn/duration" Minimum="1" Maximum="2"/></Threshholds>)"));
    EventLog log(false);
    OZRIValidator validator(&log);
    validator.createThresholdHandler(1, first.path());
    ThreshholdHandler* const handler = validator.mpThreshholdHandler;
    ASSERT_NE(handler, nullptr);
    // The handler is created without a Qt parent.
    EXPECT_EQ(handler->parent(), nullptr);
    validator.createThresholdHandler(2, second.path());
    // The second call with another GUI type and folder leaves the handler pointer unchanged.
    EXPECT_EQ(validator.mpThreshholdHandler, handler);
    // The bounds 60 and 600 come from the first folder; the second folder's 1 and 2 are never
    // read.
    EXPECT_EQ(handler->getThreshold(QStringLiteral("dry/burn/duration"), 0, true), 60);
    EXPECT_EQ(handler->getThreshold(QStringLiteral("dry/burn/duration"), 18000, false), 600);
}

} // namespace
