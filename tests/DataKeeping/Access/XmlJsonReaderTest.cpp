/*
 * Tests the XML-to-JSON reader through a fixture whose read and readPath write content to a data
 * file, then read it with a fresh XmlJsonReader into out and rootName. Validated mode uses the
 * engine's array descriptors, and untyped mode uses none. Parameterised suites cover several
 * areas: how member texts become typed values, and what is inserted for missing elements and
 * attributes. They also cover which mismatches are logged, and how hostile or broken files are
 * refused with a single log entry. Other suites cover how untyped reading guesses value types from
 * attribute text. Log entries are checked through the engine's EventLog.
 */
#include "DataKeeping/Access/XmlJsonReader.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "panel/DebugHelper.h"
#include "tests/DataKeeping/Access/SchemaLoadingFixtures.h"
#include "tests/DataKeeping/Access/XmlDataFixtures.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/QtMessageCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

using testsupport::ExpectedEntry;
using testsupport::QtMessageCapture;
using xmldatafixtures::jsonObject;
using xmldatafixtures::kReaderSource;
using xmldatafixtures::LoadedEngine;

namespace {

class XmlJsonReaderTest : public ::testing::Test
{
protected:
    // Reads a file with the given content through a fresh reader.
    bool read(const QByteArray& content, bool validate = true)
    {
        // Every call writes the same data.xml, so each read replaces the file of the one before.
        const QString path = engine.writeData(QStringLiteral("data.xml"), content);
        return readPath(path, validate);
    }

    bool readPath(const QString& path, bool validate)
    {
        // Untyped reading passes an empty descriptor table. The table lives only for this call, as
        // does the reader that points at it.
        const QHash<QString, XValueDescriptor> noArrays;
        XmlJsonReader reader(validate ? &engine.validator.arrayDescriptors() : &noArrays, &engine.log, true, validate);
        // out and rootName are reset first, so tests can check that a refused or unopenable read
        // leaves both empty.
        out = QJsonObject();
        rootName.clear();
        return reader.read(out, engine.validator.root(), rootName, path);
    }

    // The member key of a settings document whose root holds body.
    QJsonValue settingsMember(const char* body, const QString& key)
    {
        // Wraps body in a Settings root. The read must succeed before the member is looked up.
        EXPECT_TRUE(read(QByteArray("<Settings>") + body + "</Settings>"));
        return out.value(key);
    }

    LoadedEngine engine;
    QJsonObject out;
    QString rootName;
};

struct MemberCase
{
    const char* body;
    const char* key;
    const char* expected; // the member as the JSON object {"v": member}
};

// Lets gtest print a failing case by its XML body.
void PrintTo(const MemberCase& c, std::ostream* os)
{
    *os << c.body;
}

class XmlJsonReaderMemberTest : public XmlJsonReaderTest, public ::testing::WithParamInterface<MemberCase>
{
};

TEST_P(XmlJsonReaderMemberTest, ReadsTheMemberAsTyped)
{
    const MemberCase& c = GetParam();
    // Both sides are QJsonValues compared by value, so a key that is absent gives undefined on
    // both sides. The Bogus case relies on this: its expected object is {}, and Bogus is not in
    // out.
    EXPECT_EQ(settingsMember(c.body, QString::fromUtf8(c.key)), jsonObject(c.expected).value("v"));
}

// Each case states one rule of typed reading. For example, <Count>12abc</Count> gives 0 because
// the whole text must convert. <Name>text<!--later--></Name> gives "later" because the comment
// counts as the last text node.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlJsonReaderMemberTest,
    ::testing::Values(
        // Integer texts, base 10; what does not convert gives 0.
        MemberCase{"<Count>12</Count>", "Count", R"({"v": {"@": 12}})"},
        MemberCase{"<Count>-4</Count>", "Count", R"({"v": {"@": -4}})"},
        MemberCase{"<Count>12abc</Count>", "Count", R"({"v": {"@": 0}})"},
        MemberCase{"<Count>0x10</Count>", "Count", R"({"v": {"@": 0}})"},
        // Boolean texts: the two words exactly, else a non-zero integer.
        MemberCase{"<Active>true</Active>", "Active", R"({"v": {"@": true}})"},
        MemberCase{"<Active>1</Active>", "Active", R"({"v": {"@": true}})"},
        MemberCase{"<Active>5</Active>", "Active", R"({"v": {"@": true}})"},
        MemberCase{"<Active>false</Active>", "Active", R"({"v": {"@": false}})"},
        MemberCase{"<Active>0</Active>", "Active", R"({"v": {"@": false}})"},
        MemberCase{"<Active>yes</Active>", "Active", R"({"v": {"@": false}})"},
        MemberCase{"<Active>True</Active>", "Active", R"({"v": {"@": false}})"},
        // Double texts; infinities do not convert, JSON cannot hold them.
        MemberCase{"<Ratio>1.5</Ratio>", "Ratio", R"({"v": {"@": 1.5}})"},
        MemberCase{"<Ratio>1e3</Ratio>", "Ratio", R"({"v": {"@": 1000}})"},
        MemberCase{"<Ratio>x</Ratio>", "Ratio", R"({"v": {"@": 0}})"},
        MemberCase{"<Ratio>inf</Ratio>", "Ratio", R"({"v": {"@": 0}})"},
        // Strings with references, CDATA, comments; the last text node wins.
        MemberCase{"<Name>a &amp; &lt;b&gt;</Name>", "Name", R"({"v": {"@": "a & <b>"}})"},
        MemberCase{"<Name><![CDATA[<raw>]]></Name>", "Name", R"({"v": {"@": "<raw>"}})"},
        MemberCase{"<Name><!--note--></Name>", "Name", R"({"v": {"@": "note"}})"},
        MemberCase{"<Name>text<!--later--></Name>", "Name", R"({"v": {"@": "later"}})"},
        MemberCase{"<ns:Name>prefixed</ns:Name>", "Name", R"({"v": {"@": "prefixed"}})"},
        // Empty elements: the preset, else the zero of the storage class.
        MemberCase{"<Count/>", "Count", R"({"v": {"@": 3}})"}, MemberCase{"<Name/>", "Name", R"({"v": {"@": ""}})"},
        MemberCase{"<Active/>", "Active", R"({"v": {"@": false}})"},
        MemberCase{"<Ratio/>", "Ratio", R"({"v": {"@": 0}})"},
        // Text beside attributes; a missing optional attribute is inserted.
        MemberCase{"<Note Lang=\"de\">Hallo</Note>", "Note", R"({"v": {"Lang": "de", "@": "Hallo"}})"},
        MemberCase{"<Note>Hallo</Note>", "Note", R"({"v": {"Lang": "", "@": "Hallo"}})"},
        // Typed attributes; missing ones from the fixed value, the preset
        // or the zero of their class.
        MemberCase{"<Display Brightness=\"9\" Mode=\"manual\"/>", "Display",
                   R"({"v": {"Brightness": 9, "Mode": "manual", "Dimmed": false, "Gamma": 0}})"},
        MemberCase{"<Display Dimmed=\"1\" Gamma=\"2.25\"/>", "Display",
                   R"({"v": {"Brightness": 70, "Mode": "auto", "Dimmed": true, "Gamma": 2.25}})"},
        MemberCase{"<Display Brightness=\"bright\" Dimmed=\"True\"/>", "Display",
                   R"({"v": {"Brightness": 0, "Mode": "auto", "Dimmed": false, "Gamma": 0}})"},
        // Choices: once an alternative with content was read, the others
        // are not inserted.
        MemberCase{"<Payment><Card>visa</Card></Payment>", "Payment", R"({"v": {"Card": {"@": "visa"}}})"},
        MemberCase{"<Payment><Cash>2.5</Cash></Payment>", "Payment", R"({"v": {"Cash": {"@": 2.5}}})"},
        MemberCase{"<Payment><Card/></Payment>", "Payment", R"({"v": {"Card": {"@": ""}, "Cash": {"@": 0}}})"},
        // Simple lists: one object whose "@" holds the typed items.
        MemberCase{"<Value>1</Value><Value>2</Value><Value>3</Value>", "Value", R"({"v": {"@": [1, 2, 3]}})"},
        MemberCase{"<Value/><Value>4</Value>", "Value", R"({"v": {"@": [0, 4]}})"},
        MemberCase{"<Word>a</Word><Word>b</Word>", "Word", R"({"v": {"@": ["a", "b"]}})"},
        MemberCase{"<Flag>true</Flag><Flag>0</Flag>", "Flag", R"({"v": {"@": [true, false]}})"},
        MemberCase{"<Factor>1.5</Factor><Factor>2</Factor>", "Factor", R"({"v": {"@": [1.5, 2]}})"},
        // Arrays of elements; a separated run replaces the earlier one.
        MemberCase{"<Entry Id=\"1\"/><Entry Id=\"2\"><Label>x</Label></Entry>", "Entry",
                   R"({"v": [{"Id": 1}, {"Id": 2, "Label": {"@": "x"}}]})"},
        MemberCase{"<Entry Id=\"1\"/><Entry Id=\"2\"/><Marker>m</Marker><Entry Id=\"3\"/>", "Entry",
                   R"({"v": [{"Id": 3}]})"},
        MemberCase{"<Value>1</Value><Value>2</Value><Marker/><Value>3</Value>", "Value", R"({"v": {"@": [3]}})"},
        // Nesting: missing attributes are filled at every level.
        MemberCase{"<Limits><Range High=\"9\"><Unit>K</Unit></Range></Limits>", "Limits",
                   R"({"v": {"Range": {"Low": 5, "High": 9, "Unit": {"@": "K"}}}})"},
        MemberCase{"<Limits><Range><!--r--></Range></Limits>", "Limits",
                   R"({"v": {"Range": {"Low": 5, "High": 0, "@": "r", "Unit": {"@": "C"}}}})"},
        // Elements the schema does not know are dropped.
        MemberCase{"<Bogus>1</Bogus>", "Bogus", R"({})"}));

// An empty root gets every required member: Display with its attribute presets, and the simple
// members at their presets or zeros. Limits is filled down to Range and Unit, and both Payment
// alternatives appear, since neither has content. "@schema" is present but empty, and these
// insertions log nothing.
TEST_F(XmlJsonReaderTest, MissingRequiredElementsAreInsertedWithTheirAttributesAndChildren)
{
    ASSERT_TRUE(read("<Settings/>"));
    EXPECT_EQ(rootName, "Settings");
    EXPECT_EQ(out, jsonObject(R"({
        "@schema": {},
        "Display": {"Brightness": 70, "Mode": "auto", "Dimmed": false, "Gamma": 0},
        "Name": {"@": ""}, "Count": {"@": 3}, "Active": {"@": false}, "Ratio": {"@": 0},
        "Limits": {"Range": {"Low": 5, "High": 0, "Unit": {"@": "C"}}},
        "Payment": {"Card": {"@": ""}, "Cash": {"@": 0}}})"));
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

TEST_F(XmlJsonReaderTest, NothingIsInsertedBelowAnOptionalParent)
{
    // Extra is optional and present, yet only its comment text appears, because no missing
    // children are inserted below an optional parent.
    ASSERT_TRUE(read("<Settings><Extra><!--c--></Extra></Settings>"));
    EXPECT_EQ(out.value("Extra"), QJsonValue(jsonObject(R"({"@": "c"})")));
}

// The indentation between elements must not become an "@" text member on Settings, Limits, Range
// or Entry; only Unit and Label keep texts.
TEST_F(XmlJsonReaderTest, PrettyPrintedFileGivesNoTextMembersToContainers)
{
    ASSERT_TRUE(read("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<Settings>\n"
                     "\t<Display Brightness=\"1\"/>\n"
                     "\t<Limits>\n"
                     "\t\t<Range High=\"2\">\n"
                     "\t\t\t<Unit>K</Unit>\n"
                     "\t\t</Range>\n"
                     "\t</Limits>\n"
                     "\t<Entry Id=\"4\">\n"
                     "\t\t<Label>x</Label>\n"
                     "\t</Entry>\n"
                     "</Settings>\n"));
    EXPECT_FALSE(out.contains("@"));
    EXPECT_EQ(out.value("Limits"), QJsonValue(jsonObject(R"({"Range": {"Low": 5, "High": 2, "Unit": {"@": "K"}}})")));
    EXPECT_EQ(out.value("Entry").toArray().at(0), QJsonValue(jsonObject(R"({"Id": 4, "Label": {"@": "x"}})")));
}

// Root attributes, including xmlns declarations, go to "@schema", with Version typed by its text
// as the number 2. The ns prefix is dropped from rootName and from the member keys.
TEST_F(XmlJsonReaderTest, RootAttributesGoUntypedToTheSchemaMember)
{
    ASSERT_TRUE(read("<ns:Settings xmlns:ns=\"urn:kiln:data\" Version=\"2\"><ns:Name>n</ns:Name></ns:Settings>"));
    EXPECT_EQ(rootName, "Settings");
    EXPECT_EQ(out.value("@schema"), QJsonValue(jsonObject(R"({"xmlns:ns": "urn:kiln:data", "Version": 2})")));
    EXPECT_EQ(out.value("Name"), QJsonValue(jsonObject(R"({"@": "n"})")));
}

struct ReportCase
{
    const char* content;
    QList<ExpectedEntry> expected;
};

void PrintTo(const ReportCase& c, std::ostream* os)
{
    *os << c.content;
}

class XmlJsonReaderReportTest : public XmlJsonReaderTest, public ::testing::WithParamInterface<ReportCase>
{
};

// The read succeeds in each case, and only the log differs. It is matched entry by entry on level,
// code, source, key and hint.
TEST_P(XmlJsonReaderReportTest, ReportsWhatDoesNotFitTheSchema)
{
    EXPECT_TRUE(read(GetParam().content));
    EXPECT_TRUE(testsupport::entriesMatch(engine.log, GetParam().expected));
}

// An unknown attribute on a known element is a warning, while an attribute named like a child
// element is an error. An unknown element logs a fault keyed by its own name, and twice when it
// holds a child. A Step holding only a comment warns under Temp, while Steps that each hold Temp
// log nothing.
INSTANTIATE_TEST_SUITE_P(
    Reports, XmlJsonReaderReportTest,
    ::testing::Values(ReportCase{"<Settings><Display Foo=\"1\"/></Settings>",
                                 {{'W', 4, kReaderSource, "Settings/Display", "Foo is an unexpected attribute"}}},
                      ReportCase{"<Settings><Entry Id=\"1\" Label=\"x\"/></Settings>",
                                 {{'E', 4, kReaderSource, "Settings/Entry", "Label is not a valid attribute"}}},
                      ReportCase{"<Settings><Bogus/></Settings>",
                                 {{'E', 4, kReaderSource, "Bogus", "Fault while matching validator"}}},
                      ReportCase{"<Settings><Bogus><Name>x</Name></Bogus></Settings>",
                                 {{'E', 4, kReaderSource, "Bogus", "Fault while matching validator"},
                                  {'E', 4, kReaderSource, "Bogus", "Fault while matching validator"}}},
                      ReportCase{"<Other><Name>x</Name></Other>",
                                 {{'E', 4, kReaderSource, "Other", "Fault while matching validator"}}},
                      ReportCase{"<Material><Step><!--c--></Step></Material>",
                                 {{'W', 4, kReaderSource, "Temp", "Array TODO"}}},
                      ReportCase{"<Material><Step><Temp>5</Temp></Step><Step><Temp>6</Temp></Step></Material>", {}}));

TEST_F(XmlJsonReaderTest, UnknownRootKeepsOnlyItsAttributes)
{
    // An unknown root is still named in rootName and keeps its attributes in "@schema", but none
    // of its content reaches out.
    ASSERT_TRUE(read("<Other a=\"1\"><Name>x</Name></Other>"));
    EXPECT_EQ(rootName, "Other");
    EXPECT_EQ(out, jsonObject(R"({"@schema": {"a": 1}})"));
}

TEST_F(XmlJsonReaderTest, FileNotWellFormedGivesItsPositionInTheKey)
{
    const QString path = engine.writeData("broken.xml", "<Settings>\n<Name>x</Name>\n<Count>1</Settings>\n");
    EXPECT_FALSE(readPath(path, true));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(rootName.isEmpty());
    ASSERT_EQ(engine.log.entries().size(), 1);
    const EventLogEntry& entry = *engine.log.entries().first();
    EXPECT_TRUE(testsupport::entryMatches(entry, {'E', 4, kReaderSource, entry.key(), "Fault while reading"}));
    // The key holds the parser message in brackets, then L and C with five-digit zero-padded line
    // and column, then the path in quotes; here the line is L00003.
    const QRegularExpression position("^\\[.+\\] @ L00003 C\\d{5} '" + QRegularExpression::escape(path) + "'$");
    EXPECT_TRUE(position.match(entry.key()).hasMatch()) << qPrintable(entry.key());
}

struct HostileCase
{
    const char* name;
    QByteArray content;
    const char* message;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

// Nests depth <a> levels inside Settings, so the total depth is depth + 1. For example, 400 gives
// 401, well past the 256 levels the loader accepts.
QByteArray deeplyNested(int depth)
{
    return "<Settings>" + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth) + "</Settings>";
}

class XmlJsonReaderHostileTest : public XmlJsonReaderTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(XmlJsonReaderHostileTest, RefusesTheFileInBothReadings)
{
    // Validated and untyped reading must both refuse. The log is cleared for each pass, so each
    // pass yields exactly one entry, whose key starts with the loader's message in brackets.
    for (const bool validate : {true, false}) {
        engine.log.clear();
        EXPECT_FALSE(read(GetParam().content, validate));
        EXPECT_TRUE(out.isEmpty());
        ASSERT_EQ(engine.log.entries().size(), 1);
        const EventLogEntry& entry = *engine.log.entries().first();
        EXPECT_EQ(entry.hint(), "Fault while reading");
        EXPECT_TRUE(entry.key().startsWith(QStringLiteral("[") + GetParam().message + "]")) << qPrintable(entry.key());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, XmlJsonReaderHostileTest,
    ::testing::Values(HostileCase{"InternalEntity",
                                  "<?xml version=\"1.0\"?>\n<!DOCTYPE Settings [<!ENTITY x \"boom\">]>\n"
                                  "<Settings><Name>&x;</Name></Settings>",
                                  "document type declarations are not accepted"},
                      HostileCase{
                          "ExternalEntity",
                          "<?xml version=\"1.0\"?>\n<!DOCTYPE Settings [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
                          "<Settings><Name>&x;</Name></Settings>",
                          "document type declarations are not accepted"},
                      HostileCase{"DeepNesting", deeplyNested(400), "nesting too deep"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(XmlJsonReaderTest, UnopenableFileIsNotReportedAndLeavesEverythingAlone)
{
    // A missing file returns false but, unlike a malformed one, logs nothing and leaves out and
    // rootName empty.
    EXPECT_FALSE(readPath(engine.data.path() + "/missing.xml", true));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(rootName.isEmpty());
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

struct GuessCase
{
    const char* text;
    const char* expected; // {"v": value}
};

void PrintTo(const GuessCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class XmlJsonReaderGuessTest : public XmlJsonReaderTest, public ::testing::WithParamInterface<GuessCase>
{
};

TEST_P(XmlJsonReaderGuessTest, UntypedAttributesAreTypedByTheirText)
{
    ASSERT_TRUE(read(QByteArray("<Doc><Item v=\"") + GetParam().text + "\"/></Doc>", false));
    // Untyped reading makes Item an array of objects, so the attribute is taken from its first
    // element.
    const QJsonValue item = out.value("Item").toArray().at(0).toObject().value("v");
    EXPECT_EQ(item, jsonObject(GetParam().expected).value("v"));
}

// Leading zeros still give an integer (007 is 7), and exponent forms give numbers. Only the
// lower-case words become booleans, while True, inf and the empty text stay strings.
INSTANTIATE_TEST_SUITE_P(Guesses, XmlJsonReaderGuessTest,
                         ::testing::Values(GuessCase{"007", R"({"v": 7})"}, GuessCase{"-3", R"({"v": -3})"},
                                           GuessCase{"1.5", R"({"v": 1.5})"}, GuessCase{"1e2", R"({"v": 100})"},
                                           GuessCase{"true", R"({"v": true})"}, GuessCase{"false", R"({"v": false})"},
                                           GuessCase{"True", R"({"v": "True"})"}, GuessCase{"abc", R"({"v": "abc"})"},
                                           GuessCase{"inf", R"({"v": "inf"})"}, GuessCase{"", R"({"v": ""})"}));

TEST_F(XmlJsonReaderTest, UntypedReadingMakesEveryElementAnArrayOfObjects)
{
    // Untyped reading strips prefixes and wraps every element in an array, even when it occurs
    // only once.
    ASSERT_TRUE(read("<ns:Doc xmlns:ns=\"urn:x\">\n"
                     "  <ns:Item x=\"1\">t</ns:Item>\n"
                     "  <ns:Item/>\n"
                     "  <Other><Leaf>5</Leaf></Other>\n"
                     "</ns:Doc>\n",
                     false));
    EXPECT_EQ(rootName, "Doc");
    // Attributes are typed by their text, but element text under "@" stays a string (Leaf's 5 is
    // "5"). An empty element becomes an empty object.
    EXPECT_EQ(out, jsonObject(R"({"@schema": {"xmlns:ns": "urn:x"},
                                 "Item": [{"x": 1, "@": "t"}, {}],
                                 "Other": [{"Leaf": [{"@": "5"}]}]})"));
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

TEST_F(XmlJsonReaderTest, UntypedReadingWithoutRootAttributesHasNoSchemaMember)
{
    ASSERT_TRUE(read("<Settings><Name>x</Name><Name>y</Name><Count/></Settings>", false));
    // With no root attributes, no "@schema" member is written, whereas validated reading of
    // <Settings/> gives an empty one.
    EXPECT_EQ(out, jsonObject(R"({"Name": [{"@": "x"}, {"@": "y"}], "Count": [{}]})"));
}

TEST_F(XmlJsonReaderTest, DebugFlagWritesTheSkippedInsertions)
{
    // The flag is on only while the reader is built and is off again before the read. The skipped
    // insertions are still written, so the reader keeps the flag it saw when constructed.
    DebugHelper::instance()->setDebuggingActivated(true);
    const QHash<QString, XValueDescriptor>& arrays = engine.validator.arrayDescriptors();
    XmlJsonReader reader(&arrays, &engine.log, true, true);
    DebugHelper::instance()->setDebuggingActivated(false);
    const QString path = engine.writeData("data.xml", "<Settings><Extra><!--c--></Extra></Settings>");
    // The capture must exist before the read so that it collects the Qt messages the read writes.
    QtMessageCapture capture;
    ASSERT_TRUE(reader.read(out, engine.validator.root(), rootName, path));
    EXPECT_TRUE(capture.has(" Inner skipped node size 0")) << qPrintable(capture.messages().join('\n'));
    EXPECT_TRUE(capture.has("Note skipped iteration size 0"));
}

} // namespace
