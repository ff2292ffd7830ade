/*
 * Exercises SimpleJSON's three entry points on small Qt JSON trees. getValue reads a
 * slash-separated path into a QVariant by a VK_* kind, setValue writes one, and writeJsonText
 * renders a tree as indented text. Reads go through the local read helper, which seeds the result
 * with a fallback, so a failed lookup shows up as that fallback coming back. Optional index lists
 * end in -1 and pick array entries along the path. Diagnostics are checked through
 * QtMessageCapture; their texts name the failing key and its zero-based position in the path.
 */
#include "module_if/OvenConfiguration/SimpleJSON.h"

#include "tests/support/QtMessageCapture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A control-unit tree with the given regulators.
QJsonObject cuTree(const QJsonArray& regulators)
{
    // A single regulator is stored as a bare object rather than a one-element array, so the tests
    // cover both shapes the reader must count; an empty list removes Reg altogether.
    QJsonObject controller{{"Reg", regulators.size() == 1 ? regulators.first() : QJsonValue(regulators)}};
    if (regulators.isEmpty())
        controller.remove("Reg");
    return QJsonObject{{"CU", QJsonObject{{"Controller", controller}}}};
}

// Each regulator carries Pid/P and SetPoint/Curve, and the P value tells entries apart in the
// index tests.
QJsonObject regulator(double p)
{
    return QJsonObject{{"Pid", QJsonObject{{"P", p}}}, {"SetPoint", QJsonObject{{"Curve", "1 2"}}}};
}

QVariant read(const QJsonObject& tree, const QString& path, int kind, const QVariant& fallback,
              const int* indexes = nullptr)
{
    // In these tests a failed lookup leaves value as seeded, so returning the fallback marks a
    // miss.
    QVariant value = fallback;
    SimpleJSON::getValue(value, kind, tree, path, indexes);
    return value;
}

TEST(SimpleJSONRead, CountsListEntries)
{
    const QJsonArray two{regulator(1), regulator(2)};
    // A two-element array counts 2 and the bare object counts 1; the fallback 7 shows the count
    // really was written.
    EXPECT_EQ(read(cuTree(two), "CU/Controller/Reg", VK_ENTRY_COUNT, 7).toInt(), 2);
    EXPECT_EQ(read(cuTree(QJsonArray{regulator(1)}), "CU/Controller/Reg", VK_ENTRY_COUNT, 7).toInt(), 1);

    testsupport::QtMessageCapture capture;
    // With Reg removed the count is 0 rather than the fallback, and the missing list is not
    // reported.
    EXPECT_EQ(read(cuTree(QJsonArray()), "CU/Controller/Reg", VK_ENTRY_COUNT, 7).toInt(), 0);
    EXPECT_TRUE(capture.complaints().isEmpty());
}

TEST(SimpleJSONRead, SelectsTheEntryOfTheIndexList)
{
    const QJsonObject tree = cuTree(QJsonArray{regulator(100), regulator(200)});
    // Index 1 picks the second regulator (P = 200), and -1 ends the list.
    const int second[] = {1, -1};
    EXPECT_DOUBLE_EQ(read(tree, "CU/Controller/Reg/Pid/P", VK_DOUBLE, 5.0, second).toDouble(), 200.0);

    testsupport::QtMessageCapture capture;
    const int beyond[] = {5, -1};
    // Index 5 on a two-entry array keeps the fallback and reports the name with its path position:
    // 2 for Reg, after CU (0) and Controller (1).
    EXPECT_DOUBLE_EQ(read(tree, "CU/Controller/Reg/Pid/P", VK_DOUBLE, 5.0, beyond).toDouble(), 5.0);
    EXPECT_TRUE(capture.has("WRONG INDEX: 'Reg' [5] @ 2"));
}

TEST(SimpleJSONRead, MissingNamesAreQuietOutsideArraysOnly)
{
    const QJsonObject tree = cuTree(QJsonArray{QJsonObject{{"Pid", QJsonObject{{"P", 1}}}}, regulator(2)});
    testsupport::QtMessageCapture capture;
    // Unknown names at the first or a later level outside any array return the fallback silently.
    EXPECT_EQ(read(tree, "XX/Controller/Reg", VK_INT, 9).toInt(), 9);
    EXPECT_EQ(read(tree, "CU/Missing/Value", VK_INT, 9).toInt(), 9);
    EXPECT_TRUE(capture.complaints().isEmpty());

    const int first[] = {0, -1};
    // The first entry has no SetPoint, so a miss inside a selected entry is reported, here at
    // position 3.
    EXPECT_EQ(read(tree, "CU/Controller/Reg/SetPoint/Curve", VK_TEXT, "x", first).toString(), "x");
    EXPECT_TRUE(capture.has("WRONG KEY: 'SetPoint' @ 3"));
}

TEST(SimpleJSONRead, AnyEntryTakesTheFirstElementHoldingTheValue)
{
    const QJsonObject tree = parse(R"({"R":{"C":[{"A":1},{"B":2}]}})");
    // Without indexes the array is searched, and B is found only in the second element.
    EXPECT_EQ(read(tree, "R/C/B", VK_INT, 0).toInt(), 2);
    // A leading slash is ignored.
    EXPECT_EQ(read(tree, "/R/C/A", VK_INT, 0).toInt(), 1);
}

TEST(SimpleJSONRead, ConvertsByKind)
{
    const QJsonObject tree =
        parse(R"({"R":{"n":12,"f":60.5,"t":"abc","b":true,"big":1234567,"o":{"x":1},"z":null,"a":[{"k":1,"m":2}]}})");
    struct Case
    {
        const char* path;
        int kind;
        QVariant expected;
    };
    // Texts stringify numbers and booleans, a non-boolean text reads false, and a fraction or a
    // text read as VK_INT gives 0. An object counts one entry, a number read as VK_ENTRY_COUNT
    // comes back as its double value, and the unknown kind 99 returns the stored value as it is.
    const Case cases[] = {
        {"R/n", VK_TEXT, "12"},     {"R/big", VK_TEXT, "1234567"},
        {"R/b", VK_TEXT, "true"},   {"R/t", VK_BOOL, false},
        {"R/b", VK_BOOL, true},     {"R/f", VK_INT, 0},
        {"R/t", VK_INT, 0},         {"R/n", VK_INT32, 12},
        {"R/f", VK_DOUBLE, 60.5},   {"R/t", VK_DOUBLE, 0.0},
        {"R/o", VK_ENTRY_COUNT, 1}, {"R/n", VK_ENTRY_COUNT, 12.0},
        {"R/a", VK_INT, 1},         {"R/t", 99, "abc"},
    };
    // No row expects -1, so a row that fails to convert cannot pass by keeping the fallback.
    for (const Case& c : cases)
        EXPECT_EQ(read(tree, c.path, c.kind, QVariant(-1)), c.expected) << c.path << " kind " << c.kind;

    const int entry[] = {0, -1};
    // Reading an array entry as VK_TEXT yields the names of that entry's members as a string list.
    EXPECT_EQ(read(tree, "R/a", VK_TEXT, "", entry).toStringList(), (QStringList{"k", "m"}));
}

TEST(SimpleJSONRead, ReportsNullNodesAndNullResults)
{
    const QJsonObject tree = parse(R"({"R":{"z":null,"t":""}})");
    testsupport::QtMessageCapture capture;
    // A path through a null member stops there, keeps the fallback and reports the null name at
    // position 1.
    EXPECT_EQ(read(tree, "R/z/x", VK_INT, 4).toInt(), 4);
    EXPECT_TRUE(capture.has("EMPTY NODE: 'z' @ 1"));

    // Reading a null with the unknown kind reports the whole path as unretrievable.
    read(tree, "R/z", 99, 4);
    EXPECT_TRUE(capture.has("MISSED TO RETRIEVE VARIANT @ KEY: 'R/z' (null)"));
}

TEST(SimpleJSONRead, PathWithoutNamesKeepsTheFallback)
{
    // A path of separators only holds no names, so nothing is looked up.
    EXPECT_EQ(read(parse(R"({"R":1})"), "//", VK_INT, 3).toInt(), 3);
}

TEST(SimpleJSONWrite, CreatesMissingLevels)
{
    QJsonObject tree;
    // With 0 as the fifth argument, every missing level is created as an object.
    SimpleJSON::setValue(tree, "CU/Controller/Output/Curve", "1 2 3", VK_TEXT, 0);
    EXPECT_EQ(tree, parse(R"({"CU":{"Controller":{"Output":{"Curve":"1 2 3"}}}})"));
}

TEST(SimpleJSONWrite, WritesIntoTheSelectedEntry)
{
    QJsonObject tree = cuTree(QJsonArray{regulator(1), regulator(2)});
    const int second[] = {1, -1};
    // Only the second regulator's P changes; the first keeps 1.
    SimpleJSON::setValue(tree, "CU/Controller/Reg/Pid/P", 7.5, VK_DOUBLE, 0, second);
    const int first[] = {0, -1};
    EXPECT_DOUBLE_EQ(read(tree, "CU/Controller/Reg/Pid/P", VK_DOUBLE, 0.0, first).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(read(tree, "CU/Controller/Reg/Pid/P", VK_DOUBLE, 0.0, second).toDouble(), 7.5);

    testsupport::QtMessageCapture capture;
    const int beyond[] = {2, -1};
    const QJsonObject before = tree;
    // Index 2 is past the end, so the write reports both the bad index and the missed key, and the
    // tree still equals its earlier copy.
    SimpleJSON::setValue(tree, "CU/Controller/Reg/Pid/P", 1.0, VK_DOUBLE, 0, beyond);
    EXPECT_TRUE(capture.has("WRONG INDEX: 'Reg' [2] @ 2"));
    EXPECT_TRUE(capture.contains("MISSED KEY: 'CU/Controller/Reg/Pid/P'"));
    EXPECT_EQ(tree, before);
}

TEST(SimpleJSONWrite, WithoutEntryWritesWhereAReadFindsTheValue)
{
    QJsonObject tree = parse(R"({"R":{"C":[{"A":1},{"B":2}]}})");
    // Without indexes, a write replaces the value where a read would find it, here inside the
    // second element.
    SimpleJSON::setValue(tree, "R/C/B", 5, VK_INT, 0);
    EXPECT_EQ(tree, parse(R"({"R":{"C":[{"A":1},{"B":5}]}})"));
    // A name found in no element is added to the first element of the array.
    SimpleJSON::setValue(tree, "R/C/D", 6, VK_INT, 0);
    EXPECT_EQ(tree, parse(R"({"R":{"C":[{"A":1,"D":6},{"B":5}]}})"));
}

TEST(SimpleJSONWrite, ThroughANumberFailsAndKeepsTheTree)
{
    QJsonObject tree = parse(R"({"R":{"n":3}})");
    testsupport::QtMessageCapture capture;
    // n holds a number, so no level can be created beneath it and the tree stays as it was.
    SimpleJSON::setValue(tree, "R/n/x", 1, VK_INT, 0);
    EXPECT_TRUE(capture.has("MISSED NODE (UNEXPECTED): 'n' @ 1"));
    EXPECT_TRUE(capture.contains("MISSED KEY: 'R/n/x'\n\tmodule_if/OvenConfiguration/SimpleJSON @ "));
    EXPECT_EQ(tree, parse(R"({"R":{"n":3}})"));
}

TEST(SimpleJSONWrite, EmptyPathIsReported)
{
    QJsonObject tree;
    testsupport::QtMessageCapture capture;
    // A path of separators only has no names, so nothing is written.
    SimpleJSON::setValue(tree, "/", 1, VK_INT, 0);
    EXPECT_TRUE(capture.contains("EMPTY LIST\n\tmodule_if/OvenConfiguration/SimpleJSON @ "));
    EXPECT_TRUE(tree.isEmpty());
}

TEST(SimpleJSONWrite, MatchLevelsMustExist)
{
    QJsonObject tree = parse(R"({"R":{}})");
    testsupport::QtMessageCapture capture;
    // With 1 as the fifth argument the first path level must already exist: the missing X is
    // reported, while the existing R takes the new a.
    SimpleJSON::setValue(tree, "X/a", 1, VK_INT, 1);
    EXPECT_TRUE(capture.contains("TREE MATCH FAILED: 'X'"));
    SimpleJSON::setValue(tree, "R/a", 1, VK_INT, 1);
    EXPECT_EQ(tree, parse(R"({"R":{"a":1}})"));
}

TEST(SimpleJSONWrite, StoresByKind)
{
    struct Case
    {
        QVariant value;
        int kind;
        bool existed;
        QJsonValue expected;
    };
    // The text kind stringifies, and texts convert to bool, int or double where they parse, while
    // an unparsable int keeps the text. The unknown kind 99 stores booleans, integers and byte
    // arrays by their own JSON type.
    const Case cases[] = {
        {QVariant(12), VK_TEXT, false, "12"},         {QVariant("1"), VK_BOOL, false, true},
        {QVariant("42"), VK_INT, false, 42},          {QVariant("abc"), VK_INT, false, "abc"},
        {QVariant("2.5"), VK_DOUBLE, false, 2.5},     {QVariant(true), 99, false, true},
        {QVariant(qlonglong(7)), 99, false, 7},       {QVariant(qlonglong(7)), 99, true, 7},
        {QVariant(QByteArray("xy")), 99, true, "xy"},
    };
    for (const Case& c : cases) {
        QJsonObject tree{{"R", QJsonObject()}};
        // Writing 0 first makes the row exercise replacing an existing member rather than adding
        // one.
        if (c.existed)
            SimpleJSON::setValue(tree, "R/v", 0, VK_INT, 0);
        SimpleJSON::setValue(tree, "R/v", c.value, c.kind, 0);
        EXPECT_EQ(tree["R"].toObject()["v"], c.expected) << c.value.toString().toStdString() << " kind " << c.kind;
    }
}

// Scalars first, then objects and arrays, one member per line; whole
// numbers as integers, others with six decimals; texts unescaped; array
// elements that are no objects left out; a null member as an empty object.
TEST(SimpleJSONText, WritesOneMemberPerLine)
{
    const QJsonObject tree{
        {"R",
         QJsonObject{
             {"Name", "a \"b\""},
             {"On", true},
             {"Gain", 2.25},
             {"Count", 3.0},
             {"Inner", QJsonObject{{"X", -1}}},
             {"Empty", QJsonObject()},
             {"Gone", QJsonValue()},
             {"List", QJsonArray{QJsonObject{{"A", 1}}, 5, QJsonObject{{"A", 2}}}},
             {"Bare", QJsonArray{5}},
         }}};
    const QString blanks = "{\n"
                           " \"R\": {\n"
                           "  \"Count\": 3,\n"
                           "  \"Gain\": 2.250000,\n"
                           "  \"Name\": \"a \"b\"\",\n"
                           "  \"On\": true,\n"
                           "  \"Bare\": [],\n"
                           "  \"Empty\": {},\n"
                           "  \"Gone\": {},\n"
                           "  \"Inner\": {\n"
                           "   \"X\": -1\n"
                           "  },\n"
                           "  \"List\": [ {\n"
                           "   \"A\": 1\n"
                           "  }, {\n"
                           "   \"A\": 2\n"
                           "  }]\n"
                           " }\n"
                           "}";
    // The earlier content is replaced, not appended to.
    QString text = "left over";
    SimpleJSON::writeJsonText(text, tree, false);
    EXPECT_EQ(text, blanks);
    // Tab mode indents with one tab per level where blank mode uses one space. The expected text
    // is therefore derived by swapping the leading blanks before member names and closing braces.
    // The root's own closing brace sits at level 0 and needs no change.
    SimpleJSON::writeJsonText(text, tree, true);
    QString tabs = blanks;
    for (int level = 3; level >= 1; --level)
        tabs.replace("\n" + QString(level, ' ') + "\"", "\n" + QString(level, '\t') + "\"");
    for (int level = 2; level >= 1; --level)
        tabs.replace("\n" + QString(level, ' ') + "}", "\n" + QString(level, '\t') + "}");
    EXPECT_EQ(text, tabs);
}

TEST(SimpleJSONText, AnEmptyTreeIsAnEmptyObject)
{
    QString text;
    SimpleJSON::writeJsonText(text, QJsonObject(), true);
    // Even with tabs, an empty tree renders as just {} with no newline.
    EXPECT_EQ(text, "{}");
}

} // namespace
