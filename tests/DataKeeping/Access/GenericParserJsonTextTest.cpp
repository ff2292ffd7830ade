/*
 * Checks the text that the parser's jsonToText writes for a JSON object, both exactly and by
 * parsing it back, and checks the Qt messages written by dumpJson, dumpModel and dumpHierarchy.
 * Each test gets a fresh fixture holding one event log, one validator and one DumpingParser wired
 * to both. Layout cases run through two parameterized checks: the exact string with an empty log,
 * and a parse of that string back into a tree. The dump tests fill the parser's schema model or
 * named-type table first, then capture the messages and compare them with jsonToText output for
 * the same objects.
 */
#include "DataKeeping/Access/EventLog.h"
#include "tests/DataKeeping/Access/JsonTextExpectation.h"
#include "tests/DataKeeping/Access/JsonTreeGenerator.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using jsontextexpectation::parseObject;
using jsontextexpectation::readBackOf;
using jsontextexpectation::sameTree;
using testsupport::QtMessageCapture;
using testsupport::TestParser;
using testsupport::TestValidator;

namespace {

// A parser whose schema model and named-type table a test fills directly.
class DumpingParser : public TestParser
{
public:
    using TestParser::TestParser;

    // Replaces the whole schema model, so a test sets it once before it calls dumpModel.
    void setSchemaModel(const QJsonObject& model) { mSchemaModel = model; }
    // dumpHierarchy walks this table, so a test adds its types before it captures messages.
    void addNamedType(const QString& name, const QJsonObject& type) { mTypeTable.insert(name, type); }
};

class JsonTextTest : public ::testing::Test
{
protected:
    // jsonToText appends to the string it is given (see AppendsToWhatTheStringHolds), so starting
    // from an empty string yields only the object's own text.
    QString textOf(const QJsonObject& object, bool useTabs = false) const
    {
        QString out;
        parser.jsonToText(out, object, useTabs);
        return out;
    }

    // Declared before validator and parser, which take its address, so it is built first and
    // destroyed last.
    EventLog log{false};
    TestValidator validator{&log};
    // Must stay after log and validator, because members are built in declaration order and the
    // parser receives pointers to both.
    DumpingParser parser{&log, &validator};
};

// a string, an object b holding the number c = 1, an array d holding one
// object with e = true.
QJsonObject tenLineObject()
{
    // Its expected text spans ten lines: scalar a, then object b over three lines, then array d,
    // whose single object opens on the same line as the bracket.
    return QJsonObject{{"a", "x"}, {"b", QJsonObject{{"c", 1}}}, {"d", QJsonArray{QJsonObject{{"e", true}}}}};
}

// One row of the layout table: name becomes the test's suffix, and text is the exact output
// expected for object with the given indentation style.
struct LayoutCase
{
    const char* name;
    QJsonObject object;
    bool useTabs;
    QString text;
};

const std::vector<LayoutCase>& layoutCases()
{
    // These texts pin the layout rules. Each nesting level adds one space, or one tab when useTabs
    // is set. Numbers get six decimals, so 2 gives 2.000000 and 1.23456789 gives 1.234567, while
    // zero gives 0.0. Scalar members come before object and array members. An array's first object
    // opens on the bracket's line. Only objects inside an array are written. Empty containers give
    // {} or [], and a null member gives {}.
    static const std::vector<LayoutCase> cases = {
        {"tenLines", tenLineObject(), false,
         "{\n"
         " \"a\": \"x\",\n"
         " \"b\": {\n"
         "  \"c\": 1.000000\n"
         " },\n"
         " \"d\": [ {\n"
         "   \"e\": true\n"
         "  }\n"
         " ]\n"
         "}"},
        {"tenLinesWithTabs", tenLineObject(), true,
         "{\n"
         "\t\"a\": \"x\",\n"
         "\t\"b\": {\n"
         "\t\t\"c\": 1.000000\n"
         "\t},\n"
         "\t\"d\": [ {\n"
         "\t\t\t\"e\": true\n"
         "\t\t}\n"
         "\t]\n"
         "}"},
        {"emptyObject", QJsonObject(), false, "{}"},
        {"emptyObjectMember", QJsonObject{{"o", QJsonObject()}}, false, "{\n \"o\": {}\n}"},
        {"emptyArrayMember", QJsonObject{{"a", QJsonArray()}}, false, "{\n \"a\": []\n}"},
        {"arrayOfScalarsOnly", QJsonObject{{"a", QJsonArray{1, "x", true, QJsonArray{QJsonObject()}}}}, false,
         "{\n \"a\": [\n ]\n}"},
        {"arrayKeepsItsObjects", QJsonObject{{"a", QJsonArray{1, QJsonObject{{"x", 1}}, "s", QJsonObject()}}}, false,
         "{\n \"a\": [ {\n   \"x\": 1.000000\n  }, {}\n ]\n}"},
        {"nullMemberAtTheParentsIndentation", QJsonObject{{"n", QJsonValue()}, {"o", QJsonObject{{"m", QJsonValue()}}}},
         false, "{\n\"n\": {},\n \"o\": {\n \"m\": {}\n }\n}"},
        {"numbers", QJsonObject{{"a", 2}, {"b", -0.5}, {"c", 0}, {"d", 1.23456789}, {"e", 4.35}, {"f", -4294967296.0}},
         false,
         "{\n"
         " \"a\": 2.000000,\n"
         " \"b\": -0.500000,\n"
         " \"c\": 0.0,\n"
         " \"d\": 1.234567,\n"
         " \"e\": 4.350000,\n"
         " \"f\": -4294967295.4294967295\n"
         "}"},
        {"booleans", QJsonObject{{"no", false}, {"yes", true}}, false, "{\n \"no\": false,\n \"yes\": true\n}"},
        {"escapes",
         QJsonObject{{"q", "say \"hi\""},
                     {"r", "back\\slash/"},
                     {"s", QStringLiteral("line\nfeed\ttab\rret\bbs\fff") + QChar(1) + QChar(0x1f) + QChar(0x7f)},
                     {"t\"ab", QString::fromUtf8("Gl\xc3\xbchen \xf0\x9f\x94\xa5 \xe2\x80\xa8")},
                     {"u", QString(QChar(0xd800)) + "x" + QChar(0xdc00)}},
         false,
         QStringLiteral("{\n"
                        " \"q\": \"say \\\"hi\\\"\",\n"
                        " \"r\": \"back\\\\slash/\",\n"
                        " \"s\": \"line\\nfeed\\ttab\\rret\\bbs\\fff\\u0001\\u001f") +
             QChar(0x7f) +
             QString::fromUtf8("\",\n"
                               " \"t\\\"ab\": \"Gl\xc3\xbchen \xf0\x9f\x94\xa5 \xe2\x80\xa8\",\n"
                               " \"u\": \"\\ud800x\\udc00\"\n"
                               "}")},
        {"scalarsBeforeContainers",
         QJsonObject{{"a", QJsonObject{{"x", true}}}, {"b", "s"}, {"c", QJsonArray()}, {"d", false}, {"e", 3}}, false,
         "{\n"
         " \"b\": \"s\",\n"
         " \"d\": false,\n"
         " \"e\": 3.000000,\n"
         " \"a\": {\n"
         "  \"x\": true\n"
         " },\n"
         " \"c\": []\n"
         "}"},
        {"nestedObjectsAndArrays",
         QJsonObject{
             {"p", QJsonObject{{"q", QJsonArray{QJsonObject{{"r", QJsonArray{QJsonObject{{"s", "t"}}}}, {"k", 1}},
                                                QJsonObject{{"v", "w"}}}}}}},
         false,
         "{\n"
         " \"p\": {\n"
         "  \"q\": [ {\n"
         "    \"k\": 1.000000,\n"
         "    \"r\": [ {\n"
         "      \"s\": \"t\"\n"
         "     }\n"
         "    ]\n"
         "   }, {\n"
         "    \"v\": \"w\"\n"
         "   }\n"
         "  ]\n"
         " }\n"
         "}"},
    };
    // Built once on the first call and then reused for every later call.
    return cases;
}

// Combines the shared fixture with a LayoutCase parameter, so each case gets its own log,
// validator and parser.
class JsonTextLayoutTest : public JsonTextTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(JsonTextLayoutTest, WritesTheFixedLayout)
{
    const LayoutCase& c = GetParam();
    // Exact comparison, so a single space or tab out of place fails the case; the layout must also
    // add no log entries.
    EXPECT_EQ(textOf(c.object, c.useTabs), c.text);
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST_P(JsonTextLayoutTest, TextReadsBackAsTheWrittenTree)
{
    const LayoutCase& c = GetParam();
    QString problem;
    // parseObject reports its trouble through problem; an empty problem means the text was valid
    // JSON.
    const QJsonObject back = parseObject(textOf(c.object, c.useTabs), problem);
    EXPECT_EQ(problem, QString());
    // Compared with readBackOf(c.object) rather than c.object, because the layout can drop or
    // rewrite members; in arrayOfScalarsOnly, for example, the array's scalars and inner array are
    // not written.
    EXPECT_EQ(back, readBackOf(c.object));
}

// The name lambda turns each case name into the test's suffix, so the names must be unique and
// valid test identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, JsonTextLayoutTest, ::testing::ValuesIn(layoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JsonTextTest, AppendsToWhatTheStringHolds)
{
    QString out = QStringLiteral("kept:");
    // The string already holds "kept:", so the expected value shows the text appended after it
    // rather than replacing it.
    parser.jsonToText(out, QJsonObject{{"a", true}}, false);
    EXPECT_EQ(out, "kept:{\n \"a\": true\n}");
}

// A stored running program: the text reads back exactly, numbers included.
TEST_F(JsonTextTest, StoredProgramReadsBackUnchanged)
{
    // Values such as 33.3 and 930.25 go through the six-decimal form (33.300000) and must parse
    // back to the same doubles.
    const QJsonObject phase1{{"Temperature", 600}, {"Gradient", 33.3}, {"Hold", 1.5}, {"Vacuum", true}};
    const QJsonObject phase2{{"Temperature", 930.25}, {"Gradient", 55}, {"Hold", 0}, {"Vacuum", false}};
    // Both arrays in this program hold only objects, so nothing is dropped and the parsed tree can
    // be compared with program itself.
    const QJsonObject program{
        {"Single", QJsonObject{{"Name", QJsonArray{QJsonObject{{"Lang", "de"},
                                                               {"Name", QString::fromUtf8("Gl\xc3\xbchen \"A\"")}},
                                                   QJsonObject{{"Lang", "en"}, {"Name", "Firing \\ 1"}}}},
                               {"Phase", QJsonArray{phase1, phase2}},
                               {"Id", -17},
                               {"Comment", "two\nlines"}}}};
    QString problem;
    EXPECT_EQ(parseObject(textOf(program), problem), program);
    EXPECT_EQ(problem, QString());
}

// Trees of every member kind, nested up to six levels, with keys and
// strings of every character class: the text always reads back as the tree
// the layout describes.
TEST_F(JsonTextTest, RandomTreesReadBackAsTheLayoutDescribes)
{
    // The fixed seed makes the 400 rounds the same on every run, so a round number in a failure
    // message points to one reproducible tree.
    JsonTreeGenerator generator(16112);
    for (int round = 0; round < 400; ++round) {
        const QJsonObject tree = generator.tree();
        // Each tree is written with both spaces and tabs, and each form must parse back.
        for (bool useTabs : {false, true}) {
            const QString text = textOf(tree, useTabs);
            QString problem;
            const QJsonObject back = parseObject(text, problem);
            // ASSERT ends the test at the first bad round and prints the text that failed, instead
            // of reporting up to 800 failures.
            ASSERT_EQ(problem, QString()) << "round " << round << ": " << text.toStdString();
            ASSERT_TRUE(sameTree(back, readBackOf(tree))) << "round " << round << ": " << text.toStdString();
        }
    }
}

TEST_F(JsonTextTest, DumpJsonWritesTheTextAsOneLine)
{
    // Collects the Qt messages written while it is alive, so only the two dumpJson calls below are
    // seen.
    QtMessageCapture capture;
    parser.dumpJson(tenLineObject(), true);
    parser.dumpJson(QJsonObject(), false);
    // One message per dumpJson call, equal to jsonToText output with the same tabs flag; an empty
    // object gives "{}".
    EXPECT_EQ(capture.messages(), QStringList({textOf(tenLineObject(), true), "{}"}));
}

TEST_F(JsonTextTest, DumpModelWritesTheSchemaModelWithBlanks)
{
    // One schema entry is an object and one is a placeholder string, so both kinds of model member
    // appear in the dump.
    const QJsonObject model{
        {"XSD#000@", QJsonObject{{"@ContextPath", "/x/a.xsd"}, {"A", QJsonObject{{"@node", true}}}}},
        {"XSD#001@", "b.xsd[temporary typedef reduced]"}};
    parser.setSchemaModel(model);
    QtMessageCapture capture;
    parser.dumpModel();
    // The string member XSD#001@ comes first because scalars are written before objects, and the
    // keys get one more level of indentation at each depth.
    EXPECT_EQ(capture.messages(), QStringList({"{\n"
                                               " \"XSD#001@\": \"b.xsd[temporary typedef reduced]\",\n"
                                               " \"XSD#000@\": {\n"
                                               "  \"@ContextPath\": \"/x/a.xsd\",\n"
                                               "  \"A\": {\n"
                                               "   \"@node\": true\n"
                                               "  }\n"
                                               " }\n"
                                               "}"}));
}

TEST_F(JsonTextTest, DumpHierarchyWritesEachNamedTypeAfterItsQuotedKey)
{
    const QJsonObject first{{"@baseType", "xs:string"}};
    const QJsonObject second{{"@min", 1}};
    parser.addNamedType("ns:First", first);
    parser.addNamedType("Second", second);
    // An empty type shows that even an empty object yields its key message and a "{}" text
    // message.
    parser.addNamedType("Third", QJsonObject());
    QStringList expected;
    // The expected list follows the table's own iteration order, so the test does not depend on
    // the order in which the names were added.
    for (auto it = parser.typeTable().begin(); it != parser.typeTable().end(); ++it)
        expected << QStringLiteral("'%1'").arg(it.key()) << textOf(it.value());
    QtMessageCapture capture;
    parser.dumpHierarchy();
    EXPECT_EQ(capture.messages(), expected);
    EXPECT_TRUE(expected.contains("'ns:First'"));
    EXPECT_TRUE(expected.contains("{\n \"@min\": 1.000000\n}"));
    // Three types, each giving a quoted-key message and a text message, make six.
    EXPECT_EQ(expected.size(), 6);
}

TEST_F(JsonTextTest, DumpsOfEmptyTablesWriteAnEmptyObjectOrNothing)
{
    // A fresh parser has an empty model and an empty type table: dumpModel still writes "{}",
    // while dumpHierarchy writes nothing.
    QtMessageCapture capture;
    parser.dumpModel();
    parser.dumpHierarchy();
    EXPECT_EQ(capture.messages(), QStringList({"{}"}));
}

} // namespace
