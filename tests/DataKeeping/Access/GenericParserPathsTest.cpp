// The read side of the path access: key paths, index lists, the fall-backs
// of the last step and the debug lines of the walk.
#include "tests/DataKeeping/Access/PathAccessFixture.h"
#include "tests/support/QtMessageCapture.h"

#include <QJsonArray>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using testsupport::QtMessageCapture;

namespace {

// Two arrays on one path: ovens, and in each oven its slots. The third
// oven is no object and is never walked.
const char* const kDocument = R"({"Settings": {
    "Language": "de", "Count": 3, "Null": null, "Text": "abc",
    "Tag": {"@": ["x", "y"]},
    "Oven": [
        {"Name": "A", "Slot": [{"Temp": 1}, {"Temp": 2}]},
        {"Name": "B", "Slot": [{"Temp": 3}, {"Temp": 4, "Only": true}]},
        7
    ]
}})";

// Sentinel each read starts from. A read that finds nothing leaves it in place, so an expected
// kUntouched proves the output was never written, which an empty QVariant could not tell apart
// from a null value.
const QVariant kUntouched = QStringLiteral("untouched");

// Links of a desktop: a box-in reads its values in groups of one object.
const char* const kDesk = R"({"Desk": {"Link": [
    {"Removed": false, "Description": {"Access": {"Hide": true, "Visible": false},
                                       "Note": {"@": "n1"}, "Loc": [{"Lang": "en"}, {"Lang": "de"}]},
     "Resource": {"Hide": "other", "Type": "pic"}},
    {"Removed": true, "Description": {"Access": {"Hide": false, "Visible": true},
                                      "Note": {"@": "n2"}, "Loc": [{"Lang": "fr"}]},
     "Resource": {"Hide": "second", "Type": "pdf", "Null": null}}
]}})";

// One read and its outcome. In the shortcut tests only path and indexes matter, because the result
// and lines are compared with a plain read rather than with these fields.
struct ValueCase
{
    const char* path;
    std::vector<int> indexes; // empty: no index list
    // What out holds after the read. kUntouched means the read left out as it was.
    QVariant expected;
    // Qt messages the read must print, in order. An empty list means the read must stay silent.
    QStringList debugLines;
};

// Maps an empty vector to nullptr, so a case written with {} exercises the call with no index list
// at all rather than a pointer to an empty buffer. The pointer lives only as long as the vector,
// which the callers keep in a const container for the whole call.
const int* indexList(const std::vector<int>& indexes)
{
    return indexes.empty() ? nullptr : indexes.data();
}

// Declared ahead so the kept-parent tests can use the row that is defined at the end of the
// namespace.
std::vector<ValueCase> deskReads();

class GenericParserPathsTest : public PathAccessFixture
{
protected:
    // Each read through the shortcut gives what the plain read gives, with
    // the same debug lines.
    void expectPlainReads(const QJsonObject& document, const std::vector<ValueCase>& reads,
                          GenericParser::ElementShortcut& shortcut)
    {
        // The same shortcut object is carried through the whole row. What one read leaves in it
        // can change how the next read walks, so the order of reads is part of each test.
        for (const ValueCase& read : reads) {
            QVariant plain = kUntouched;
            QStringList plainLines;
            {
                // The capture lives only inside this block, so the plain read's lines end before
                // the shortcut read's capture starts and the two sets never mix.
                QtMessageCapture capture;
                // Plain read with no shortcut: the reference that the shortcut read must match in
                // value and lines.
                parser.getValue(plain, document, QString::fromLatin1(read.path), indexList(read.indexes));
                plainLines = capture.messages();
            }
            QtMessageCapture capture;
            QVariant out = kUntouched;
            parser.getValue(out, document, QString::fromLatin1(read.path), indexList(read.indexes), shortcut);
            EXPECT_EQ(out, plain) << read.path;
            EXPECT_EQ(capture.messages(), plainLines) << read.path;
        }
    }

    // Parsed anew for each test through the fixture's json(), so no test sees changes made by
    // another.
    QJsonObject data = json(kDocument);
};

TEST_F(GenericParserPathsTest, GetValueFollowsPathsAndIndexLists)
{
    // The number after '@' is the position of the key in the split path, counting from zero: in
    // Settings/Oven/Slot/Only the key Only stands at 3. Missing and Name in the paths below stand
    // at 2.
    const QString wrongOnly = QStringLiteral("WRONG KEY: 'Only' @ 3");
    const QString wrongMissing = QStringLiteral("WRONG KEY: 'Missing' @ 2");
    const QString wrongName = QStringLiteral("WRONG KEY: 'Name' @ 2");
    // An index of -1 or a missing index means that elements are tried in order until the rest of
    // the path reads. Only without indexes therefore misses three times (oven 0 slot 0, oven 0
    // slot 1, oven 1 slot 0) before oven 1 slot 1 gives true, while {1, -1} misses once. Oven 2 is
    // the number 7 and gives nothing, silently. Index 3 lies past the end and prints WRONG INDEX.
    // An array at the end of the path gives its count unless an index picks an object, which gives
    // that object's keys in sorted order.
    const std::vector<ValueCase> cases = {
        {"Settings/Language", {}, QStringLiteral("de"), {}},
        {"/Settings/Language", {}, QStringLiteral("de"), {}},
        {"//Settings/Language", {}, QStringLiteral("de"), {}},
        {"Settings//Language", {}, kUntouched, {}},
        {"", {}, kUntouched, {}},
        {"///", {}, kUntouched, {}},
        {"Settings/Count", {}, 3.0, {}},
        {"Settings/Oven/Slot/Temp", {1, -1}, 3.0, {}},
        {"Settings/Oven/Slot/Temp", {1, 1}, 4.0, {}},
        {"Settings/Oven/Slot/Temp", {-1}, 1.0, {}},
        {"Settings/Oven/Slot/Temp", {}, 1.0, {}},
        {"Settings/Oven/Slot/Only", {}, true, {wrongOnly, wrongOnly, wrongOnly}},
        {"Settings/Oven/Slot/Only", {-1}, true, {wrongOnly, wrongOnly, wrongOnly}},
        {"Settings/Oven/Slot/Only", {1, -1}, true, {wrongOnly}},
        {"Settings/Oven/Slot/Temp", {0, 2}, kUntouched, {QStringLiteral("WRONG INDEX: 'Slot' [2] @ 2")}},
        {"Settings/Oven/Name", {3}, kUntouched, {QStringLiteral("WRONG INDEX: 'Oven' [3] @ 1")}},
        {"Settings/Oven/Name", {2}, kUntouched, {}},
        {"Settings/Oven/Missing", {}, kUntouched, {wrongMissing, wrongMissing}},
        {"Settings/Oven/Name/More", {}, kUntouched, {wrongName, wrongName}},
        {"Settings/Text/More", {}, kUntouched, {}},
        {"Settings/Missing/More", {}, kUntouched, {}},
        {"Settings/Null/More", {}, kUntouched, {QStringLiteral("EMPTY NODE: 'Null' @ 1")}},
        {"Settings/Oven", {}, 3, {}},
        {"Settings/Oven", {-1}, 3, {}},
        {"Settings/Oven", {3}, 3, {}},
        {"Settings/Oven", {1}, QStringList{QStringLiteral("Name"), QStringLiteral("Slot")}, {}},
        {"Settings/Oven/Slot", {0, -1}, 2, {}},
        {"Settings/Oven/Slot", {1, 1}, QStringList{QStringLiteral("Only"), QStringLiteral("Temp")}, {}},
        {"Settings/Tag/@", {}, QVariantList{QStringLiteral("x"), QStringLiteral("y")}, {}},
    };
    // Each case gets its own capture, so its lines are compared alone.
    for (const ValueCase& test : cases) {
        QtMessageCapture capture;
        QVariant out = kUntouched;
        parser.getValue(out, data, QString::fromLatin1(test.path), indexList(test.indexes));
        // Prints the text form of out when a case fails, to show what the read produced instead.
        EXPECT_EQ(out, test.expected) << test.path << " " << out.toString().toStdString();
        EXPECT_EQ(capture.messages(), test.debugLines) << test.path;
    }
    // Reads report through Qt debug messages only; none of these cases adds an entry to the
    // fixture's log.
    EXPECT_TRUE(log.entries().isEmpty());
}

// The keys arrive already split. A miss prints one line with the keys joined by '/', and an empty
// list prints an empty key. A JSON null is placed in out as a null-pointer variant, yet it still
// counts as a miss and prints the line.
TEST_F(GenericParserPathsTest, GetValueByKeysTakesTheSplitPathAndNamesWhatItMissed)
{
    struct KeysCase
    {
        QStringList keys;
        QVariant expected;
        QStringList debugLines;
    };
    const std::vector<KeysCase> cases = {
        {{"Settings", "Language"}, QStringLiteral("de"), {}},
        {{"Settings", "Missing"}, QVariant(), {QStringLiteral("MISSED TO RETRIEVE VARIANT @ KEY: 'Settings/Missing'")}},
        {{}, QVariant(), {QStringLiteral("MISSED TO RETRIEVE VARIANT @ KEY: ''")}},
        {{"Settings", "Null"},
         QVariant::fromValue(nullptr),
         {QStringLiteral("MISSED TO RETRIEVE VARIANT @ KEY: 'Settings/Null'")}},
    };
    for (const KeysCase& test : cases) {
        QtMessageCapture capture;
        // Starts invalid, so a miss is seen as out staying QVariant(), not as kUntouched.
        QVariant out;
        parser.getValueByKeys(out, data, test.keys, nullptr);
        EXPECT_EQ(out, test.expected) << test.keys.join('/').toStdString();
        EXPECT_EQ(capture.messages(), test.debugLines) << test.keys.join('/').toStdString();
    }
}

// One shortcut through a row of reads, as a box-in makes them: each read
// gives what the plain read gives, with the same debug lines.
TEST_F(GenericParserPathsTest, GetValueThroughAnElementShortcutGivesThePlainRead)
{
    // Goes through oven 1 again and again, then strays to a leading slash, to oven 0, to no index
    // list, to a missed key and to a path outside Oven. Each must still read what the plain read
    // gives.
    const std::vector<ValueCase> reads = {
        {"Settings/Oven/Name", {1}, {}, {}},
        {"Settings/Oven/Slot/Temp", {1, 1}, {}, {}},
        {"Settings/Oven/Slot/Only", {1, -1}, {}, {}},
        {"/Settings/Oven/Missing", {1}, {}, {}},
        {"Settings/Oven", {1}, {}, {}},
        {"Settings/Oven/Name", {0}, {}, {}},
        {"Settings/Oven/Slot/Temp", {1, 5}, {}, {}},
        {"Settings/Oven/Name", {}, {}, {}},
        {"Settings/Language", {1}, {}, {}},
    };
    // Starts empty; only the row of reads fills it.
    GenericParser::ElementShortcut shortcut;
    expectPlainReads(data, reads, shortcut);
    // After the row the shortcut still holds oven 1, though the last reads used index 0, no index
    // list and Settings/Language. Those reads left the kept element as it was.
    EXPECT_EQ(shortcut.keys, (QStringList{"Settings", "Oven"}));
    EXPECT_EQ(shortcut.index, 1);
    EXPECT_EQ(shortcut.element, data.value("Settings").toObject().value("Oven").toArray().at(1).toObject());
}

// Below the element the reads of a box-in come in groups of one object:
// the shortcut keeps the object a read reached last, and a read of the
// same group starts there. Every read still gives what the plain read
// gives, with the same debug lines, also where the groups change, cross an
// array or miss.
TEST_F(GenericParserPathsTest, GetValueThroughAKeptParentGivesThePlainRead)
{
    // kDesk gives each link the same nested groups, so a kept parent of one link can be checked
    // against the other.
    const QJsonObject desk = json(kDesk);
    const std::vector<ValueCase> reads = deskReads();
    // One shortcut for the whole row from deskReads, so kept parents carry across group changes,
    // the Loc array, the switch to link 0 and the read through the text under '@'.
    GenericParser::ElementShortcut shortcut;
    expectPlainReads(desk, reads, shortcut);
    const QJsonObject second = desk.value("Desk").toObject().value("Link").toArray().at(1).toObject();
    // The last read, Desk/Link/Description/Access/Visible on link 1, leaves Description/Access as
    // the kept parent. That is two keys below the element, hence a depth of 2.
    EXPECT_EQ(shortcut.parentKeys, QStringLiteral("Description/Access"));
    EXPECT_EQ(shortcut.parentDepth, 2);
    EXPECT_EQ(shortcut.parent, second.value("Description").toObject().value("Access").toObject());
}

// Reads by keys split once give what the reads by path give, with the
// same debug lines, with a shortcut through the row of reads or without.
TEST_F(GenericParserPathsTest, ReadsBySplitKeysGiveThePathReads)
{
    const QJsonObject desk = json(kDesk);
    // Two shortcuts live across the whole loop: one shared by the value reads, one by the array
    // reads. The plain path reads are the reference for both.
    GenericParser::ElementShortcut valueShortcut;
    GenericParser::ElementShortcut arrayShortcut;
    for (const ValueCase& read : deskReads()) {
        const QString path = QString::fromLatin1(read.path);
        // Split once and reused for every by-keys call of this read.
        const GenericParser::PathKeys keys = GenericParser::splitKeys(path);
        const int* indexes = indexList(read.indexes);
        QtMessageCapture capture;
        QVariant plain = kUntouched;
        // The path read runs under the capture, and its lines are taken before the capture is
        // cleared for the by-keys reads.
        parser.getValue(plain, desk, path, indexes);
        const QStringList plainLines = capture.messages();
        // First with no shortcut, then with the shared one, so both ways must match the path read.
        for (GenericParser::ElementShortcut* shortcut : {static_cast<GenericParser::ElementShortcut*>(nullptr),
                                                         &valueShortcut}) {
            // Cleared before each call, so only that call's lines are compared.
            capture.clear();
            QVariant out = kUntouched;
            parser.getValueByKeys(out, desk, keys, indexes, shortcut);
            EXPECT_EQ(out, plain) << read.path;
            EXPECT_EQ(capture.messages(), plainLines) << read.path;
        }
        capture.clear();
        // A sentinel element shows whether getArray overwrote the array or left it as it was.
        QJsonArray plainArray{QStringLiteral("untouched")};
        parser.getArray(plainArray, desk, path, indexes);
        const QStringList plainArrayLines = capture.messages();
        capture.clear();
        QJsonArray array{QStringLiteral("untouched")};
        parser.getArrayByKeys(array, desk, keys, indexes, &arrayShortcut);
        EXPECT_EQ(array, plainArray) << read.path;
        EXPECT_EQ(capture.messages(), plainArrayLines) << read.path;
    }
}

// Leading slashes are dropped, but empty keys inside or at the end stay: Settings//Language/ gives
// four keys, two of them empty. A path of slashes alone and a null string give no keys.
TEST_F(GenericParserPathsTest, SplitKeysLeaveOutTheEmptyKeysAtTheStartOnly)
{
    const std::vector<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("Settings/Language"), {"Settings", "Language"}},
        {QStringLiteral("//Settings/Language"), {"Settings", "Language"}},
        {QStringLiteral("Settings//Language/"), {"Settings", "", "Language", ""}},
        {QStringLiteral("Settings"), {"Settings"}},
        {QStringLiteral("//"), {}},
        {QString(), {}},
    };
    for (const auto& test : cases) {
        QStringList keys;
        // splitKeys yields string views into test.first, so each view is turned into a QString
        // while the source string is still alive.
        for (const QStringView key : GenericParser::splitKeys(test.first))
            keys.append(key.toString());
        EXPECT_EQ(keys, test.second) << qPrintable(test.first);
    }
}

// The row of reads of the kept-parent tests, over kDesk.
std::vector<ValueCase> deskReads()
{
    // Grouped by the object below the link: Description/Access, Resource, Description/Note and the
    // Loc array with two indexes. Between the groups come a jump to link 0, a key below the text
    // under '@', and the Description object itself. The row ends back in Access so that the kept
    // parent can be checked afterwards.
    return {
        {"Desk/Link/Removed", {1}, {}, {}},
        {"Desk/Link/Description/Access/Hide", {1}, {}, {}},
        {"Desk/Link/Description/Access/Visible", {1}, {}, {}},
        {"Desk/Link/Description/Access/Missing", {1}, {}, {}},
        {"Desk/Link/Description/Access/Hide", {1}, {}, {}},
        {"Desk/Link/Resource/Hide", {1}, {}, {}},
        {"Desk/Link/Resource/Type", {1}, {}, {}},
        {"Desk/Link/Resource/Null", {1}, {}, {}},
        {"Desk/Link/Description/Note/@", {1}, {}, {}},
        {"Desk/Link/Description/Loc/Lang", {1, 0}, {}, {}},
        {"Desk/Link/Description/Loc/Lang", {1, 1}, {}, {}},
        {"Desk/Link/Description/Note/@", {1}, {}, {}},
        {"Desk/Link/Description/Access/Hide", {0}, {}, {}},
        {"Desk/Link/Description/Note/@", {1}, {}, {}},
        {"Desk/Link/Description/Note/@/x", {1}, {}, {}},
        {"Desk/Link/Description", {1}, {}, {}},
        {"Desk/Link/Description/Access/Visible", {1}, {}, {}},
    };
}

// A kept parent is where the reads of its group start.
TEST_F(GenericParserPathsTest, GetValueStartsAtTheKeptParent)
{
    // Filled by hand with objects that differ from data. Results that can come only from these
    // objects show which reads start from the shortcut instead of walking the document.
    GenericParser::ElementShortcut shortcut;
    shortcut.keys = QStringList{"Settings", "Oven"};
    shortcut.index = 1;
    shortcut.element = json(R"({"Name": "Z", "Sub": {"Name": "S"}})");
    shortcut.parentKeys = QStringLiteral("Sub");
    shortcut.parentDepth = 1;
    shortcut.parent = json(R"({"Name": "P"})");
    const int one[] = {1};
    QVariant out;
    // Index 1 and the path through Settings/Oven/Sub match the kept parent, so the read starts at
    // parent and gives "P", not the "S" inside element.
    parser.getValue(out, data, QStringLiteral("Settings/Oven/Sub/Name"), one, shortcut);
    EXPECT_EQ(out, QStringLiteral("P"));
    // Name lies directly in the element, so the read starts at element and gives "Z", not oven 1's
    // "B".
    parser.getValue(out, data, QStringLiteral("Settings/Oven/Name"), one, shortcut);
    EXPECT_EQ(out, QStringLiteral("Z"));
}

// A filled shortcut is where the reads through its element start.
TEST_F(GenericParserPathsTest, GetValueStartsAtTheShortcutsElement)
{
    GenericParser::ElementShortcut shortcut;
    shortcut.keys = QStringList{"Settings", "Oven"};
    shortcut.index = 1;
    shortcut.element = json(R"({"Name": "Z"})");
    const int one[] = {1};
    // Index 0 differs from the shortcut's index 1, so that read walks data and gives oven 0's "A".
    const int zero[] = {0};
    QVariant out;
    parser.getValue(out, data, QStringLiteral("Settings/Oven/Name"), one, shortcut);
    EXPECT_EQ(out, QStringLiteral("Z"));
    parser.getValue(out, data, QStringLiteral("Settings/Oven/Name"), zero, shortcut);
    EXPECT_EQ(out, QStringLiteral("A"));
}

TEST_F(GenericParserPathsTest, GetValueOfAMissingPathLeavesAnEmptyOutInvalid)
{
    QtMessageCapture capture;
    QVariant out;
    // The inner empty key makes the path miss. The line keeps the double slash, drops the leading
    // slash, and out stays invalid.
    parser.getValue(out, data, QStringLiteral("/Settings//Language"), nullptr);
    EXPECT_FALSE(out.isValid());
    EXPECT_EQ(capture.messages(),
              QStringList{QStringLiteral("MISSED TO RETRIEVE VARIANT @ KEY: 'Settings//Language'")});
}

// Every case here stays silent. An array is returned as it is, and the text list under '@' gives
// its array. A string or an object where an array is looked for gives an empty array, while a
// missing path or an empty path leaves out untouched.
TEST_F(GenericParserPathsTest, GetArrayFallsBackToAnEmptyArray)
{
    struct ArrayCase
    {
        const char* path;
        std::vector<int> indexes;
        QJsonArray expected;
    };
    // A non-empty sentinel tells "left alone" apart from "set to an empty array".
    const QJsonArray untouched{QStringLiteral("untouched")};
    const QJsonArray ovens = data.value("Settings").toObject().value("Oven").toArray();
    const std::vector<ArrayCase> cases = {
        {"Settings/Oven", {}, ovens},
        {"/Settings/Oven", {-1}, ovens},
        {"Settings/Oven/Slot", {1}, ovens.at(1).toObject().value("Slot").toArray()},
        {"Settings/Tag/@", {}, QJsonArray{QStringLiteral("x"), QStringLiteral("y")}},
        {"Settings/Language", {}, QJsonArray()},
        {"Settings/Tag", {}, QJsonArray()},
        {"Settings/Missing", {}, untouched},
        {"", {}, untouched},
    };
    for (const ArrayCase& test : cases) {
        QtMessageCapture capture;
        QJsonArray out = untouched;
        parser.getArray(out, data, QString::fromLatin1(test.path), indexList(test.indexes));
        EXPECT_EQ(out, test.expected) << test.path;
        EXPECT_TRUE(capture.messages().isEmpty()) << test.path;
    }
}

// An index picks an element. With -1, no index or a non-object element (oven 2 is the number 7),
// out becomes an empty object and a MISSED line is printed. Index 3 first prints WRONG INDEX. A
// string at the end is also a miss. A missing key or an inner empty key leaves a filled out
// untouched and silent.
TEST_F(GenericParserPathsTest, GetObjectTakesAnElementByIndexOrFallsBackToAnEmptyObject)
{
    struct ObjectCase
    {
        const char* path;
        std::vector<int> indexes;
        QJsonObject expected;
        QStringList debugLines;
    };
    const QJsonObject untouched{{"untouched", true}};
    const QJsonArray ovens = data.value("Settings").toObject().value("Oven").toArray();
    const QString missedOvens = QStringLiteral("MISSED TO RETRIEVE JSON @ KEY: 'Settings/Oven'");
    const std::vector<ObjectCase> cases = {
        {"Settings", {}, data.value("Settings").toObject(), {}},
        {"Settings/Oven", {1}, ovens.at(1).toObject(), {}},
        {"Settings/Oven/Slot", {1, 0}, QJsonObject{{"Temp", 3}}, {}},
        {"Settings/Oven", {-1}, QJsonObject(), {missedOvens}},
        {"Settings/Oven", {}, QJsonObject(), {missedOvens}},
        {"Settings/Oven", {2}, QJsonObject(), {missedOvens}},
        {"Settings/Oven", {3}, QJsonObject(), {QStringLiteral("WRONG INDEX: 'Oven' [3] @ 1"), missedOvens}},
        {"Settings/Language",
         {},
         QJsonObject(),
         {QStringLiteral("MISSED TO RETRIEVE JSON @ KEY: 'Settings/Language'")}},
        {"Settings/Missing", {}, untouched, {}},
        {"Settings//Language", {}, untouched, {}},
    };
    for (const ObjectCase& test : cases) {
        QtMessageCapture capture;
        QJsonObject out = untouched;
        parser.getObject(out, data, QString::fromLatin1(test.path), indexList(test.indexes));
        EXPECT_EQ(out, test.expected) << test.path;
        EXPECT_EQ(capture.messages(), test.debugLines) << test.path;
    }
}

TEST_F(GenericParserPathsTest, GetObjectOfAMissingPathIntoAnEmptyObjectSaysSo)
{
    QtMessageCapture capture;
    QJsonObject out;
    // Unlike the Settings/Missing case above, where a filled out stayed silent, a miss into an
    // already empty out prints the MISSED line, with the leading slash dropped from the key.
    parser.getObject(out, data, QStringLiteral("/Settings/Missing"), nullptr);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(capture.messages(), QStringList{QStringLiteral("MISSED TO RETRIEVE JSON @ KEY: 'Settings/Missing'")});
}

} // namespace
