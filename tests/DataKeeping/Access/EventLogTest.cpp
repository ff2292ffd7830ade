/*
 * Tests the event log collector and its entries: the text form of an entry, echoing to the Qt
 * message log when verbose, the order and levels of added entries, dump, clear, the JSON export,
 * the position formatter, and the matching helpers that the other tests use. Parameterised suites
 * run table rows named after their name field. The shared helper adds one warning and one error,
 * whose expected texts are kept as constants.
 */
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"

#include "tests/support/EventLogMatch.h"
#include "tests/support/QtMessageCapture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using testsupport::ExpectedEntry;
using testsupport::QtMessageCapture;

namespace {

// One row of the entry text table: the constructor arguments and the full text expected from them.
struct EntryTextCase
{
    const char* name;
    char level;
    int code;
    const char* source;
    int line;
    const char* key;
    const char* hint;
    const char* text;
};

// Text layout traced from the first row: level W and hint h, then a SOURCE line with the line
// number zero-padded to five digits (7 gives L00007) and the source in quotes, then a CONTEXT line
// with code 4 in brackets and key k. Longer numbers are not cut, as the six-digit row shows.
// Literals are split after hex escapes so that the following letters are not read as more hex
// digits.
const EntryTextCase kEntryTextCases[] = {
    {"warning", 'W', 4, "s", 7, "k", "h", "[W] h\n\t+SOURCE: @ L00007 's'\n\t+CONTEXT: [4] k"},
    {"sixDigitLine", 'E', 3, "DataKeeping/Access/XsdReader", 123456, "a.xsd", "bad type",
     "[E] bad type\n\t+SOURCE: @ L123456 'DataKeeping/Access/XsdReader'\n\t+CONTEXT: [3] a.xsd"},
    {"fiveDigitLine", 'W', 1, "src", 99999, "a/b", "m", "[W] m\n\t+SOURCE: @ L99999 'src'\n\t+CONTEXT: [1] a/b"},
    {"zeroLineEmptyTexts", 'E', 49, "", 0, "", "", "[E] \n\t+SOURCE: @ L00000 ''\n\t+CONTEXT: [49] "},
    {"nonAscii", 'W', 33, "src", 12,
     "Temperatur \xc2\xb0"
     "C",
     "gr\xc3\xb6\xc3\x9f"
     "er",
     "[W] gr\xc3\xb6\xc3\x9f"
     "er\n\t+SOURCE: @ L00012 'src'\n\t+CONTEXT: [33] Temperatur \xc2\xb0"
     "C"},
};

class EntryTextTest : public ::testing::TestWithParam<EntryTextCase>
{
};

// Builds the entry directly, converting each C string from UTF-8, so the non-ASCII row shows that
// the text survives unchanged.
TEST_P(EntryTextTest, TextHasLevelHintSourceLineCodeAndKey)
{
    const EntryTextCase& c = GetParam();
    const EventLogEntry entry(c.level, c.code, QString::fromUtf8(c.source), c.line, QString::fromUtf8(c.key),
                              QString::fromUtf8(c.hint));
    EXPECT_EQ(entry.text(), QString::fromUtf8(c.text));
}

// A verbose log writes exactly one message per add, equal to the entry's text.
TEST_P(EntryTextTest, VerboseCollectorWritesEachEntryAsItIsAdded)
{
    const EntryTextCase& c = GetParam();
    EventLog log(true);
    QtMessageCapture capture;
    // Any level other than W goes to addError; the table uses only W and E.
    if (c.level == 'W')
        log.addWarning(c.code, QString::fromUtf8(c.source), c.line, QString::fromUtf8(c.key),
                       QString::fromUtf8(c.hint));
    else
        log.addError(c.code, QString::fromUtf8(c.source), c.line, QString::fromUtf8(c.key), QString::fromUtf8(c.hint));
    EXPECT_EQ(capture.messages(), QStringList{QString::fromUtf8(c.text)});
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries().front()->line(), c.line);
}

// The lambda names each instantiated test after its row's name field, so a failure shows a name
// such as sixDigitLine.
INSTANTIATE_TEST_SUITE_P(EventLog, EntryTextTest, ::testing::ValuesIn(kEntryTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Adds a warning, then an error; kFirstText and kSecondText are their expected texts, in that
// order.
void addTwo(EventLog& log)
{
    log.addWarning(4, "DataKeeping/Access/XmlJsonReader", 7, "k", "h");
    log.addError(5, "DataKeeping/Access/GenericValidator", 120, "a/b", "model mismatch");
}

const QString kFirstText = "[W] h\n\t+SOURCE: @ L00007 'DataKeeping/Access/XmlJsonReader'"
                           "\n\t+CONTEXT: [4] k";
const QString kSecondText = "[E] model mismatch\n\t+SOURCE: @ L00120 'DataKeeping/Access/GenericValidator'"
                            "\n\t+CONTEXT: [5] a/b";

TEST(EventLog, AddKeepsEntriesInOrderWithTheirLevels)
{
    EventLog log(false);
    addTwo(log);
    EXPECT_TRUE(
        testsupport::entriesMatch(log, {{'W', 4, "DataKeeping/Access/XmlJsonReader", "k", "h"},
                                        {'E', 5, "DataKeeping/Access/GenericValidator", "a/b", "model mismatch"}}));
    EXPECT_EQ(log.entries().at(0)->line(), 7);
    EXPECT_EQ(log.entries().at(1)->line(), 120);
}

// With verbose off, adding writes nothing but still stores both entries.
TEST(EventLog, QuietCollectorWritesNothingWhenAdding)
{
    EventLog log(false);
    QtMessageCapture capture;
    addTwo(log);
    EXPECT_TRUE(capture.messages().isEmpty());
    EXPECT_EQ(log.entries().size(), 2);
}

// Only the error added while verbose was on appears in the messages: the first warning comes
// before the switch and the last after it, yet all three are stored.
TEST(EventLog, SetVerboseSwitchesTheEchoOnAndOff)
{
    EventLog log(false);
    QtMessageCapture capture;
    log.addWarning(4, "DataKeeping/Access/XmlJsonReader", 7, "k", "h");
    log.setVerbose(true);
    EXPECT_TRUE(log.isVerbose());
    log.addError(5, "DataKeeping/Access/GenericValidator", 120, "a/b", "model mismatch");
    log.setVerbose(false);
    log.addWarning(4, "DataKeeping/Access/XmlJsonReader", 7, "k", "h");
    EXPECT_EQ(capture.messages(), QStringList{kSecondText});
    EXPECT_EQ(log.entries().size(), 3);
}

// The capture starts after the adds, so only dump's output is seen; a second dump repeats both
// texts because the entries are kept.
TEST(EventLog, DumpWritesOneMessagePerEntryAndKeepsThem)
{
    EventLog log(false);
    addTwo(log);
    QtMessageCapture capture;
    log.dump();
    EXPECT_EQ(capture.messages(), (QStringList{kFirstText, kSecondText}));
    EXPECT_EQ(log.entries().size(), 2);
    log.dump();
    EXPECT_EQ(capture.messages(), (QStringList{kFirstText, kSecondText, kFirstText, kSecondText}));
}

// dump also works on a const log.
TEST(EventLog, DumpOfAnEmptyCollectorWritesNothing)
{
    const EventLog log(false);
    QtMessageCapture capture;
    log.dump();
    EXPECT_TRUE(capture.messages().isEmpty());
}

// After clear the log keeps working: a later add becomes the only entry.
TEST(EventLog, ClearEmptiesTheCollector)
{
    EventLog log(false);
    addTwo(log);
    log.clear();
    EXPECT_TRUE(log.entries().isEmpty());
    log.addWarning(1, "DataKeeping/Access/GenericParser", 3, "x", "y");
    EXPECT_TRUE(testsupport::entriesMatch(log, {{'W', 1, "DataKeeping/Access/GenericParser", "x", "y"}}));
}

// A toJson row: whether the log holds entries, and the result flag to write.
struct JsonCase
{
    const char* name;
    bool withEntries;
    bool result;
};

class ToJsonTest : public ::testing::TestWithParam<JsonCase>
{
};

// toJson writes into the given object and returns it: it sets result, adds a dump array with one
// object per entry (level, code, key, hint, line, source), keeps the other members, writes each
// entry's text to the message log and then empties the log.
TEST_P(ToJsonTest, FillsResultAndDumpThenClears)
{
    const JsonCase& c = GetParam();
    EventLog log(false);
    if (c.withEntries)
        addTwo(log);
    QtMessageCapture capture;
    QJsonObject out;
    // A member set before the call must survive it.
    out["other"] = 1;
    const QJsonObject& returned = log.toJson(out, c.result);

    EXPECT_EQ(&returned, &out);
    EXPECT_EQ(out.value("result"), QJsonValue(c.result));
    EXPECT_EQ(out.value("other"), QJsonValue(1));
    ASSERT_TRUE(out.value("dump").isArray());
    QJsonArray expected;
    if (c.withEntries) {
        expected.append(QJsonObject{{"level", "W"},
                                    {"code", 4},
                                    {"key", "k"},
                                    {"hint", "h"},
                                    {"line", 7},
                                    {"source", "DataKeeping/Access/XmlJsonReader"}});
        expected.append(QJsonObject{{"level", "E"},
                                    {"code", 5},
                                    {"key", "a/b"},
                                    {"hint", "model mismatch"},
                                    {"line", 120},
                                    {"source", "DataKeeping/Access/GenericValidator"}});
    }
    EXPECT_EQ(out.value("dump").toArray(), expected);
    EXPECT_TRUE(log.entries().isEmpty());
    // Entries are echoed although the log is quiet, so toJson writes them as dump does.
    EXPECT_EQ(capture.messages(), c.withEntries ? (QStringList{kFirstText, kSecondText}) : QStringList{});
}

// All four combinations of entries and result, showing that the result does not depend on the
// log's contents.
const JsonCase kJsonCases[] = {
    {"emptyTrue", false, true},
    {"emptyFalse", false, false},
    {"twoEntriesTrue", true, true},
    {"twoEntriesFalse", true, false},
};

INSTANTIATE_TEST_SUITE_P(EventLog, ToJsonTest, ::testing::ValuesIn(kJsonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A formatPosition row: location, line, column, message and the expected text.
struct PositionCase
{
    const char* name;
    const char* where;
    int line;
    int column;
    const char* message;
    const char* text;
};

// Format traced from the first row: the message in brackets, then L and C each zero-padded to five
// digits (3 gives L00003, 41 gives C00041), then the location in quotes.
const PositionCase kPositionCases[] = {
    {"shortNumbers", "types.xsd", 3, 41, "unexpected end of file",
     "[unexpected end of file] @ L00003 C00041 'types.xsd'"},
    {"sixDigits", "/tmp/a.xml", 123456, 654321, "m", "[m] @ L123456 C654321 '/tmp/a.xml'"},
    {"zeroAndEmpty", "", 0, 0, "", "[] @ L00000 C00000 ''"},
};

class FormatPositionTest : public ::testing::TestWithParam<PositionCase>
{
};

// The log is verbose and holds two entries, so any add or echo by formatPosition would change the
// count or the messages.
TEST_P(FormatPositionTest, BuildsThePositionTextWithoutTouchingTheCollector)
{
    const PositionCase& c = GetParam();
    EventLog log(true);
    addTwo(log);
    QtMessageCapture capture;
    // Old contents are replaced, not appended to.
    QString out = "old";
    const QString& returned = log.formatPosition(out, QString::fromUtf8(c.where), c.line, c.column, c.message);
    EXPECT_EQ(&returned, &out);
    EXPECT_EQ(out, QString::fromUtf8(c.text));
    EXPECT_EQ(log.entries().size(), 2);
    EXPECT_TRUE(capture.messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EventLog, FormatPositionTest, ::testing::ValuesIn(kPositionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each of the five rows differs from the entry in exactly one compared field, so every field is
// shown to matter.
TEST(EventLogMatch, ComparesEveryFieldButTheLine)
{
    const EventLogEntry entry('W', 4, "src", 7, "k", "h");
    EXPECT_TRUE(testsupport::entryMatches(entry, {'W', 4, "src", "k", "h"}));
    const ExpectedEntry different[] = {
        {'E', 4, "src", "k", "h"}, {'W', 5, "src", "k", "h"}, {'W', 4, "other", "k", "h"},
        {'W', 4, "src", "x", "h"}, {'W', 4, "src", "k", "x"},
    };
    for (const ExpectedEntry& expected : different)
        EXPECT_FALSE(testsupport::entryMatches(entry, expected)) << expected;
}

// The list must match the log's entries one to one and in order: swapped, shorter and longer lists
// all fail.
TEST(EventLogMatch, ListsMustAgreeInLengthAndOrder)
{
    EventLog log(false);
    addTwo(log);
    const ExpectedEntry first{'W', 4, "DataKeeping/Access/XmlJsonReader", "k", "h"};
    const ExpectedEntry second{'E', 5, "DataKeeping/Access/GenericValidator", "a/b", "model mismatch"};
    EXPECT_TRUE(testsupport::entriesMatch(log, {first, second}));
    EXPECT_FALSE(testsupport::entriesMatch(log, {second, first}));
    EXPECT_FALSE(testsupport::entriesMatch(log, {first}));
    EXPECT_FALSE(testsupport::entriesMatch(log, {first, second, first}));
}

} // namespace
