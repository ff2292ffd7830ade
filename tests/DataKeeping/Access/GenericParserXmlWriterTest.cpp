/*
 * Checks the parser's XML writer, which turns a JSON object into the text of an XML document for a
 * root declared in a loaded schema. A fixture writes two schemas into a temporary folder, loads
 * them and clears the validator's expected complaints, so each test starts from an empty EventLog.
 * Tests call one of three entry points: iterateSerialiseAsRootName for a bare root object,
 * iterateSerialise for a root found by key, and iterateSerialiseEntry for an object picked from a
 * collection. They compare the output text, the log entries and the debug messages. Where the
 * output is meant to be valid, xmllint checks it against the writer's schema, and a DOM parse
 * confirms it is well formed.
 */
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "tests/DataKeeping/Access/SchemaLoadingFixtures.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/SchemaFolder.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"
#include "tests/support/WrittenXmlMatch.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegExp>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using testsupport::ExpectedEntry;
using testsupport::QtMessageCapture;
using testsupport::SchemaFolder;
using testsupport::TestParser;
using testsupport::TestValidator;
using testsupport::writtenXmlMatches;

namespace {

// Source under which the writer's log entries are recorded; kSeriouslyFailed and the constants
// after it are the hint texts those entries carry.
const QString kSource = QStringLiteral("DataKeeping/Access/GenericParser");
const QString kNamespace = QStringLiteral("urn:kiln:writer");
const QString kSeriouslyFailed = QStringLiteral("validation seriously failed");
const QString kLeftOut = QStringLiteral("characters not allowed in XML left out");
const QString kNotString = QStringLiteral("the value is not a string, the result may be wrong");
const QString kNotBoolean = QStringLiteral("the value is not a boolean, the result may be wrong");
const QString kNotInteger = QStringLiteral("the value may not be an integer, the result may be wrong");
const QString kNotDouble = QStringLiteral("the value is not a double, the result may be wrong");

// The elements of the root are declared in the order of their names, which
// is the order in which the writer visits them, so that the written files
// are valid against the schema. Every root has element content: the root's
// end tag always stands on a line of its own, and a type of empty content
// admits no line feed. The schema reader knows no simple content, so the
// elements with text beside attributes are of a mixed type.
const QString kWriterSchema = QStringLiteral(R"(
<xs:simpleType name="InternalBooleanType"><xs:restriction base="xs:boolean"/></xs:simpleType>
<xs:complexType name="TextWithUnit" mixed="true">
  <xs:attribute name="unit" type="xs:string"/>
</xs:complexType>
<xs:complexType name="EmptyType"><xs:attribute name="mode" type="xs:string"/></xs:complexType>
<xs:complexType name="EntryType">
  <xs:attribute name="count" type="xs:int"/>
  <xs:attribute name="label" type="xs:string"/>
</xs:complexType>
<xs:complexType name="ItemType"><xs:sequence>
  <xs:element name="Sub" type="TextWithUnit" minOccurs="0"/>
</xs:sequence></xs:complexType>
<xs:complexType name="GroupType"><xs:sequence>
  <xs:element name="Item" type="ItemType" minOccurs="0" maxOccurs="unbounded"/>
</xs:sequence></xs:complexType>
<xs:complexType name="LinkType">
  <xs:attribute name="ArrayEntryRemoved" type="xs:boolean"/>
  <xs:attribute name="target" type="xs:string"/>
</xs:complexType>
<xs:complexType name="SettingsType">
  <xs:sequence>
    <xs:element name="Empty" type="EmptyType" minOccurs="0"/>
    <xs:element name="Entry" type="EntryType" minOccurs="0" maxOccurs="unbounded"/>
    <xs:element name="Factor" type="xs:double" minOccurs="0" maxOccurs="unbounded"/>
    <xs:element name="Flag" type="xs:boolean" minOccurs="0" maxOccurs="4"/>
    <xs:element name="Group" type="GroupType" minOccurs="0"/>
    <xs:element name="Length" type="TextWithUnit" minOccurs="0"/>
    <xs:element name="Level" type="xs:int" minOccurs="0" maxOccurs="5"/>
    <xs:element name="Link" type="LinkType" minOccurs="0" maxOccurs="unbounded"/>
    <xs:element name="Word" type="xs:string" minOccurs="0" maxOccurs="unbounded"/>
  </xs:sequence>
  <xs:attribute name="count" type="xs:int"/>
  <xs:attribute name="on" type="xs:boolean"/>
  <xs:attribute name="ratio" type="xs:double"/>
  <xs:attribute name="secret" type="InternalBooleanType"/>
  <xs:attribute name="title" type="xs:string"/>
</xs:complexType>
<xs:complexType name="MaterialType">
  <xs:sequence><xs:element name="Note" type="xs:string" minOccurs="0"/></xs:sequence>
  <xs:attribute name="label" type="xs:string"/>
</xs:complexType>
<xs:element name="Settings" type="SettingsType"/>
<xs:element name="Material" type="MaterialType"/>
)");

// A root of a schema without target namespace: it has no namespace list.
const QString kPlainSchema = QStringLiteral(R"(
<xs:element name="Plain" type="xs:string"/>
)");

// Every written document starts with this declaration and comment line, before the root tag.
const QString kDocumentStart = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- YZ Serialiser -->\n");

// The written text up to the end of the namespace lines of a root of the
// writer's schema.
QString rootStart(const QString& rootName)
{
    // The root tag has the prefix ns and each declaration on its own tab-indented line. The
    // location part ends in schemaPathPlaceholder(), and the real path in the output is checked on
    // its own in WrittenSchemaPathIsTheSchemaFile.
    return kDocumentStart + QStringLiteral("<ns:") + rootName + QStringLiteral("\n\txmlns:ns=\"") + kNamespace +
           QStringLiteral("\"\n\txmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n\txsi:schemaLocation=\"") +
           kNamespace + QStringLiteral(" file:") + testsupport::schemaPathPlaceholder() + QLatin1Char('"');
}

// A syntax error fails the current test, so a typo in a case literal shows up instead of quietly
// yielding an empty root.
QJsonObject json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// Writer warnings are expected at level 1 from kSource.
ExpectedEntry warning(const QString& key, const QString& hint)
{
    return {'W', 1, kSource, key, hint};
}

class XmlWriterTest : public ::testing::Test
{
protected:
    // Both schemas are loaded before each test; loading logs three validator errors, which are
    // checked and then cleared, so a test's log holds only what the writer adds.
    void SetUp() override
    {
        folder.writeSchema(QStringLiteral("writer.xsd"), kWriterSchema, kNamespace);
        folder.writeSchema(QStringLiteral("plain.xsd"), kPlainSchema);
        parser.loadXsdCollection(folder.path());
        // The validation model has no place for the mixed mark, which lets
        // the schema accept text beside attributes; the root without
        // namespace list is reported as well.
        const QString validatorSource = QStringLiteral("DataKeeping/Access/GenericValidator");
        ASSERT_TRUE(testsupport::entriesMatch(log, {{'E', 5, validatorSource, "Plain", "undefined schema"},
                                                    {'E', 5, validatorSource, "mixed", "unexpected value name"},
                                                    {'E', 5, validatorSource, "mixed", "unexpected value name"}}));
        log.clear();
    }

    // Absolute path of writer.xsd, which the writer puts into xsi:schemaLocation and which xmllint
    // validates against.
    QString schemaPath() const { return QDir(folder.path()).absoluteFilePath(QStringLiteral("writer.xsd")); }

    // Files the writer's schema accepts; the output of xmllint on failure.
    ::testing::AssertionResult schemaAccepts(const QString& xml)
    {
        // A missing xmllint fails the check rather than skipping it, so validity is never assumed
        // without the tool.
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        if (xmllint.isEmpty())
            return ::testing::AssertionFailure() << "xmllint is missing (package libxml2-utils)";
        const QString file = QDir(folder.path()).absoluteFilePath(QStringLiteral("written.xml"));
        QFile out(file);
        // The text is saved as UTF-8 into written.xml in the schema folder, overwriting the file
        // from any earlier call.
        if (!out.open(QIODevice::WriteOnly) || out.write(xml.toUtf8()) < 0)
            return ::testing::AssertionFailure() << "cannot write " << file.toStdString();
        out.close();
        QProcess process;
        // Merging stdout and stderr lets the failure message carry xmllint's complaints.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"), schemaPath(), file});
        // Waits at most the hang bound; a hung xmllint fails the check instead of blocking the
        // run.
        if (!process.waitForFinished(testsupport::hangBoundMs()))
            return ::testing::AssertionFailure() << "xmllint did not finish";
        // Success needs both a normal exit and exit code 0; a crash or a schema error fails, with
        // xmllint's output and the file text attached.
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << process.readAll().toStdString() << "\n" << xml.toStdString();
    }

    // Shared by validator and parser, so one list holds the entries of both.
    EventLog log{false};
    TestValidator validator{&log};
    TestParser parser{&log, &validator};
    // Temporary folder holding writer.xsd, plain.xsd and written.xml.
    SchemaFolder folder;
};

::testing::AssertionResult parsesAsXml(const QString& xml)
{
    // Parses namespace-aware with QDomDocument; on failure, the error message, line, column and
    // whole text go into the assertion message.
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (document.setContent(xml, true, &message, &line, &column))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << message.toStdString() << " at " << line << ':' << column << "\n"
                                         << xml.toStdString();
}

// ---------------------------------------------------------------------------
// Documents of the root "Settings"

struct DocumentCase
{
    const char* name;
    QJsonObject root;
    QString body; // what follows the namespace lines of the root
    QList<ExpectedEntry> entries;
    bool valid = true; // the schema accepts the file
};

// The value goes into the attribute title, where line feed, carriage return and tab are written as
// character references, as escapedAttribute shows.
QJsonObject withTitle(const QString& title)
{
    return QJsonObject{{"title", title}};
}

// The value goes into the text of Length, where only the carriage return becomes &#13; and line
// feed and tab stay literal, as escapedText shows.
QJsonObject withText(const QString& text)
{
    return QJsonObject{{"Length", QJsonObject{{"@", text}}}};
}

// Control characters, the noncharacters U+FFFE and U+FFFF, and the lone surrogates U+D800 and
// U+DC00 are not allowed in XML; the writer drops them all, so this string is written as abcd.
const QString kControls = QStringLiteral("a") + QChar(0x1) + QStringLiteral("b") + QChar(0x1F) + QStringLiteral("c") +
                          QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xD800) + QStringLiteral("d") + QChar(0xDC00);
// Two BMP characters and a surrogate pair, all allowed, which the writer keeps unescaped.
const QString kNonAscii = QStringLiteral("\u00e4\u20ac") + QChar(0xD83D) + QChar(0xDE00);

const QList<DocumentCase> documentCases()
{
    // Doubles are written with six decimals except zero, which becomes 0.0. A wrong-typed
    // attribute becomes 0, 0.0, false or an empty string. List items differ: in doubleList the
    // string 2.5 is kept as written, in integerList 2.5 becomes 0 and the empty item is dropped,
    // and in stringList the empty string and null are dropped. Unknown attributes and scalars
    // under element names are written as attributes, and those cases are marked invalid.
    return {
        {"emptyRoot", json("{}"), ">\n</ns:Settings>", {}},
        {"attributesInTheRootTag",
         json(R"({"count": 7, "on": true, "ratio": 2.5, "title": "T"})"),
         " count=\"7\" on=\"true\" ratio=\"2.500000\" title=\"T\">\n</ns:Settings>",
         {}},
        {"emptyElements", json(R"({"Empty": {}, "Group": {}})"), ">\n\t<Empty />\n\t<Group />\n</ns:Settings>", {}},
        {"emptyElementKeepsItsAttributes",
         json(R"({"Empty": {"mode": "m"}})"),
         ">\n\t<Empty mode=\"m\" />\n</ns:Settings>",
         {}},
        {"textBesideAnAttributeOnOneLine",
         json(R"({"Length": {"@": "abc", "unit": "mm"}})"),
         ">\n\t<Length unit=\"mm\">abc</Length>\n</ns:Settings>",
         {}},
        {"escapedAttribute",
         withTitle("a<b & c \"q\" 'x' >\n\r\t."),
         " title=\"a&lt;b &amp; c &quot;q&quot; 'x' &gt;&#10;&#13;&#9;.\">\n</ns:Settings>",
         {}},
        {"escapedText",
         withText("a<b & c \"q\" 'x' >\n\r\t."),
         ">\n\t<Length>a&lt;b &amp; c &quot;q&quot; 'x' &gt;\n&#13;\t.</Length>\n</ns:Settings>",
         {}},
        {"nonAsciiStays", withTitle(kNonAscii), " title=\"" + kNonAscii + "\">\n</ns:Settings>", {}},
        {"controlCharactersLeftOutOfAttribute",
         withTitle(kControls),
         " title=\"abcd\">\n</ns:Settings>",
         {warning("title", kLeftOut)}},
        {"controlCharactersLeftOutOfText",
         withText(kControls),
         ">\n\t<Length>abcd</Length>\n</ns:Settings>",
         {warning("@", kLeftOut)}},
        {"integerStorage",
         json(R"({"count": 2.5, "Entry": [{"count": -12}, {"count": 5e9}, {"count": "7"}, {"count": true}]})"),
         " count=\"0\">\n\t<Entry count=\"-12\" />\n\t<Entry count=\"0\" />\n\t<Entry count=\"0\" />"
         "\n\t<Entry count=\"0\" />\n</ns:Settings>",
         {warning("count", kNotInteger), warning("count", kNotInteger)}},
        {"doubleStorage",
         json(R"({"ratio": 0.1, "Entry": [{"label": "x"}]})"),
         " ratio=\"0.100000\">\n\t<Entry label=\"x\" />\n</ns:Settings>",
         {}},
        {"negativeDouble", json(R"({"ratio": -3.25})"), " ratio=\"-3.250000\">\n</ns:Settings>", {}},
        {"zeroDouble", json(R"({"ratio": 0})"), " ratio=\"0.0\">\n</ns:Settings>", {}},
        {"doubleOfAString",
         json(R"({"ratio": "2.5"})"),
         " ratio=\"0.0\">\n</ns:Settings>",
         {warning("ratio", kNotDouble)}},
        {"booleanOfAString", json(R"({"on": "true"})"), " on=\"false\">\n</ns:Settings>", {warning("on", kNotBoolean)}},
        {"stringOfANumber", json(R"({"title": 5})"), " title=\"\">\n</ns:Settings>", {warning("title", kNotString)}},
        {"textWithoutStorageByItsType",
         json(
             R"({"Length": {"@": 5.5, "unit": "mm"}, "Group": {"Item": [{"Sub": {"@": true}}, {"Sub": {"@": null}}]}})"),
         ">\n\t<Group>\n\t\t<Item>\n\t\t\t<Sub>true</Sub>\n\t\t</Item>\n\t\t<Item>\n\t\t\t<Sub />"
         "\n\t\t</Item>\n\t</Group>\n\t<Length unit=\"mm\">0</Length>\n</ns:Settings>",
         {}},
        {"leftOutKeys",
         json(R"({"@ContextPath": "/x", "@schema": "s", "_MaterialCollection": [{"label": "m"}], "_x": 1,
                  "Group": {"_Item": [{}], "@ContextFile": "f"}})"),
         ">\n\t<Group />\n</ns:Settings>",
         {}},
        {"internalAttribute", json(R"({"secret": true, "title": "t"})"), " title=\"t\">\n</ns:Settings>", {}},
        {"nullMember", json(R"({"title": null, "Group": null})"), ">\n</ns:Settings>", {}},
        {"unknownAttribute",
         json(R"({"bogus": "v<", "other": 2.5, "yes": true})"),
         " bogus=\"v&lt;\" other=\"0\" yes=\"true\">\n</ns:Settings>",
         {warning("bogus", kSeriouslyFailed), warning("Settings", "VALIDATOR: unresolved bogus"),
          warning("other", kSeriouslyFailed), warning("Settings", "VALIDATOR: unresolved other"),
          warning("yes", kSeriouslyFailed), warning("Settings", "VALIDATOR: unresolved yes")},
         false},
        {"scalarOfAnElementNode",
         json(R"({"Group": "g", "Empty": 3})"),
         " Empty=\"3\" Group=\"g\">\n</ns:Settings>",
         {warning("Settings", "VALIDATOR: unresolved Empty"), warning("Settings", "VALIDATOR: unresolved Group")},
         false},
        {"unknownElements",
         json(R"({"Nope": {"a": 1}, "Nopes": [{}, 3, {}], "title": "t"})"),
         " title=\"t\">\n</ns:Settings>",
         {warning("Nope", kSeriouslyFailed), warning("Nopes", kSeriouslyFailed), warning("Nopes", kSeriouslyFailed)}},
        {"arrays",
         json(R"({"Entry": [{"label": "a"}, 5, "x", {"label": "b"}]})"),
         ">\n\t<Entry label=\"a\" />\n\t<Entry label=\"b\" />\n</ns:Settings>",
         {}},
        {"emptyArrayClosesOnANewLine",
         json(R"({"Group": {"Item": []}})"),
         ">\n\t<Group>\n\t</Group>\n</ns:Settings>",
         {}},
        {"nesting",
         json(R"({"Group": {"Item": [{"Sub": {"@": "x", "unit": "u"}}, {}, {"Sub": {}}]}})"),
         ">\n\t<Group>\n\t\t<Item>\n\t\t\t<Sub unit=\"u\">x</Sub>\n\t\t</Item>\n\t\t<Item />"
         "\n\t\t<Item>\n\t\t\t<Sub />\n\t\t</Item>\n\t</Group>\n</ns:Settings>",
         {}},
        {"stringList",
         json(R"({"Word": {"@": ["1", "", "3", 4, null, "a&b"]}})"),
         ">\n\t<Word>1</Word>\n\t<Word>3</Word>\n\t<Word>a&amp;b</Word>\n</ns:Settings>",
         {}},
        {"integerList",
         json(R"({"Level": {"@": [1, 2.5, "7", -4, ""]}})"),
         ">\n\t<Level>1</Level>\n\t<Level>0</Level>\n\t<Level>7</Level>\n\t<Level>-4</Level>\n</ns:Settings>",
         {}},
        {"doubleList",
         json(R"({"Factor": {"@": [0.1, 0, "2.5", -3.25]}})"),
         ">\n\t<Factor>0.100000</Factor>\n\t<Factor>0.0</Factor>\n\t<Factor>2.5</Factor>"
         "\n\t<Factor>-3.250000</Factor>\n</ns:Settings>",
         {}},
        {"booleanList",
         json(R"({"Flag": {"@": [true, false, "true", null]}})"),
         ">\n\t<Flag>true</Flag>\n\t<Flag>false</Flag>\n\t<Flag>true</Flag>\n</ns:Settings>",
         {}},
        {"emptyListWritesNothing", json(R"({"Word": {"@": []}})"), ">\n</ns:Settings>", {}},
        {"listItemsLoseControlCharacters",
         QJsonObject{{"Word", QJsonObject{{"@", QJsonArray{kControls, "ok"}}}}},
         ">\n\t<Word>abcd</Word>\n\t<Word>ok</Word>\n</ns:Settings>",
         {warning("Word", kLeftOut)}},
        {"listWithoutItemArrayIsAnElement", json(R"({"Word": {"@": "w"}})"), ">\n\t<Word>w</Word>\n</ns:Settings>", {}},
        {"removedLinksAreLeftOut",
         json(R"({"Link": [{"ArrayEntryRemoved": true, "target": "a"}, {"ArrayEntryRemoved": false, "target": "b"},
                           {"target": "c"}]})"),
         ">\n\t<Link ArrayEntryRemoved=\"false\" target=\"b\" />\n\t<Link target=\"c\" />\n</ns:Settings>",
         {}},
    };
}

// Runs each DocumentCase through iterateSerialiseAsRootName with the root Settings.
class DocumentTest : public XmlWriterTest, public ::testing::WithParamInterface<DocumentCase>
{
};

TEST_P(DocumentTest, WritesTheDocument)
{
    const DocumentCase& c = GetParam();
    QString out;
    // The writer reports success in every case, even those that log warnings or produce a file the
    // schema rejects.
    EXPECT_TRUE(parser.iterateSerialiseAsRootName(out, c.root, QStringLiteral("Settings")));
    EXPECT_TRUE(writtenXmlMatches(out, rootStart("Settings") + c.body));
    EXPECT_TRUE(testsupport::entriesMatch(log, c.entries));
    EXPECT_TRUE(parsesAsXml(out));
    // A case marked invalid must still be well-formed XML; only the schema check is skipped for
    // it.
    if (c.valid) {
        EXPECT_TRUE(schemaAccepts(out));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentTest, ::testing::ValuesIn(documentCases()),
                         [](const ::testing::TestParamInfo<DocumentCase>& info) { return info.param.name; });

TEST_F(XmlWriterTest, WrittenSchemaPathIsTheSchemaFile)
{
    QString out;
    ASSERT_TRUE(parser.iterateSerialiseAsRootName(out, QJsonObject(), QStringLiteral("Settings")));
    // The real location is the namespace, a space, file: and the absolute path of writer.xsd.
    EXPECT_TRUE(out.contains(QStringLiteral("xsi:schemaLocation=\"") + kNamespace + QStringLiteral(" file:") +
                             schemaPath() + QLatin1Char('"')))
        << out.toStdString();
}

TEST_F(XmlWriterTest, DebugLinesNameTheUnresolvedAndExcludedNodes)
{
    QtMessageCapture capture;
    QString out;
    parser.iterateSerialiseAsRootName(out, json(R"({"bogus": 1, "Link": [{"ArrayEntryRemoved": true}]})"),
                                      QStringLiteral("Settings"));
    // A removed Link is reported as excluded with its name, a tab, and its path from the root.
    EXPECT_TRUE(capture.has(QStringLiteral("XML EXCLUDED: NODE 'Link'\t'Settings/Link'")));
    QStringList unresolved = capture.messages().filter(QStringLiteral("VALIDATOR#unresolved"));
    ASSERT_EQ(unresolved.size(), 1);
    // The number after the @ in the message varies, so it is replaced by a star before the
    // comparison.
    unresolved.first().replace(QRegExp(QStringLiteral("@ \\d+\\n")), QStringLiteral("@ *\n"));
    EXPECT_EQ(unresolved.first(),
              QStringLiteral("VALIDATOR#unresolved: 'DataKeeping/Access/GenericParser' @ *\n\t'bogus' vs. 'Settings'"));
    // skipQueries holds only Link: the validator was asked about skipping the removed Link entry
    // and no other node.
    EXPECT_EQ(validator.skipQueries(), QStringList{"Link"});
}

// The attribute title and the text of Length, as an XML reader sees them.
QStringList readBack(const QString& xml)
{
    // Collects the title of Settings and the text of Length in document order, so a document with
    // both yields two values. reader.name() is the local name, so ns:Settings matches Settings.
    QStringList values;
    QXmlStreamReader reader(xml);
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("Settings")) {
            values << reader.attributes().value(QStringLiteral("title")).toString();
        } else if (reader.name() == QLatin1String("Length")) {
            values << reader.readElementText();
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return values;
}

TEST_F(XmlWriterTest, ReaderGetsBackEveryAllowedCharacter)
{
    // An XML reader turns a literal carriage return into a line feed, and inside an attribute it
    // turns any line end or tab into a space. The round trip of the \r\n and \n\r pairs therefore
    // holds only because the writer emits those characters as references.
    const QString allowed = QStringLiteral("a<b & \"q\" 'x' > \r\n \n\r \t;") + kNonAscii;
    // The second pass adds kControls, whose allowed letters must come back appended.
    for (const QString& value : {allowed, allowed + kControls}) {
        QJsonObject root = withText(value);
        root.insert(QStringLiteral("title"), value);
        QString out;
        ASSERT_TRUE(parser.iterateSerialiseAsRootName(out, root, QStringLiteral("Settings")));
        // For allowed plus kControls, the dropped characters leave abcd, so both the title and the
        // text read back as allowed followed by abcd.
        const QString expected = value == allowed ? allowed : allowed + QStringLiteral("abcd");
        EXPECT_EQ(readBack(out), QStringList({expected, expected}));
    }
}

// ---------------------------------------------------------------------------
// The three entry points

struct EntryCase
{
    const char* name;
    QJsonObject data;
    const char* rootKey;
    int index; // -2: iterateSerialise
    QString written;
    // Expected return value; on false, out must stay unchanged and one seriously-failed warning is
    // logged under the root key.
    bool result;
};

// Expected text of a Material document that has only the label attribute.
QString material(const char* name)
{
    return rootStart("Material") + QStringLiteral(" label=\"") + name + QStringLiteral("\">\n</ns:Material>");
}

const QList<EntryCase> entryCases()
{
    const QString writtenM1 = material("m1");
    const QString writtenM2 = material("m2");
    // The third member, 3, is not an object, so index 2 fails.
    const QJsonObject collection = json(R"({"_MaterialCollection": [{"label": "m1"}, {"label": "m2"}, 3]})");
    // An existing root object is written whatever the index, as entryOfRoot shows. A collection
    // that is a single object is written for any index, 7 here. A root that is present but not an
    // object fails without falling back to the collection. Indexes -1 and 3 are out of range for
    // the three members.
    return {
        {"serialiseRoot", json(R"({"Material": {"label": "m1"}, "Other": 1})"), "Material", -2, writtenM1, true},
        {"serialiseMissingRoot", json(R"({"Other": {}})"), "Material", -2, QString(), false},
        {"serialiseRootNotAnObject", json(R"({"Material": [{"label": "m1"}]})"), "Material", -2, QString(), false},
        {"entryOfRoot", json(R"({"Material": {"label": "m1"}, "_MaterialCollection": [{"label": "m2"}]})"), "Material",
         1, writtenM1, true},
        {"entryFirst", collection, "Material", 0, writtenM1, true},
        {"entrySecond", collection, "Material", 1, writtenM2, true},
        {"entryNotAnObject", collection, "Material", 2, QString(), false},
        {"entryIndexEqualToSize", collection, "Material", 3, QString(), false},
        {"entryNegativeIndex", collection, "Material", -1, QString(), false},
        {"entryOfObjectCollection", json(R"({"_MaterialCollection": {"label": "m2"}})"), "Material", 7, writtenM2,
         true},
        {"entryOfScalarCollection", json(R"({"_MaterialCollection": "m"})"), "Material", 0, QString(), false},
        {"entryWithoutEither", json("{}"), "Material", 0, QString(), false},
        {"entryFailedRootIgnoresCollection", json(R"({"Material": 4, "_MaterialCollection": [{"label": "m1"}]})"),
         "Material", 0, QString(), false},
    };
}

class EntryPointTest : public XmlWriterTest, public ::testing::WithParamInterface<EntryCase>
{
};

TEST_P(EntryPointTest, WritesTheChosenObject)
{
    const EntryCase& c = GetParam();
    const QString rootKey = QString::fromLatin1(c.rootKey);
    // The output starts with kept:, so the expectations show that the writer appends to out and
    // leaves it as it was on failure. mid(5) below strips those five characters before validation.
    QString out = QStringLiteral("kept:");
    // An index of -2 selects iterateSerialise with the data keyed by root name; any other index
    // goes to iterateSerialiseEntry on _MaterialCollection.
    const bool result = c.index == -2 ? parser.iterateSerialise(out, c.data, rootKey)
                                      : parser.iterateSerialiseEntry(out, c.data, rootKey,
                                                                     QStringLiteral("_MaterialCollection"), c.index);
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(writtenXmlMatches(out, QStringLiteral("kept:") + c.written));
    const QList<ExpectedEntry> entries =
        c.result ? QList<ExpectedEntry>() : QList<ExpectedEntry>{warning(rootKey, kSeriouslyFailed)};
    EXPECT_TRUE(testsupport::entriesMatch(log, entries));
    if (c.result) {
        EXPECT_TRUE(schemaAccepts(out.mid(5)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryPointTest, ::testing::ValuesIn(entryCases()),
                         [](const ::testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

TEST_F(XmlWriterTest, UnknownRootLeavesTheStartTag)
{
    QString out;
    // With no schema for the root, the call fails after writing only the declaration and a bare
    // start tag without namespace lines, and it logs two warnings.
    EXPECT_FALSE(parser.iterateSerialiseAsRootName(out, json(R"({"a": "x"})"), QStringLiteral("Nothing")));
    EXPECT_EQ(out, kDocumentStart + QStringLiteral("<ns:Nothing>"));
    EXPECT_TRUE(testsupport::entriesMatch(
        log, {warning("Nothing", "schema reference missed"), warning("Nothing", kSeriouslyFailed)}));
}

struct PlainCase
{
    QJsonObject root;
    QString written;
    QList<ExpectedEntry> entries;
};

// The root of the schema without target namespace holds text only.
TEST_F(XmlWriterTest, RootWithoutNamespaceListIsWrittenWithAWarning)
{
    // Each case logs the missed schema reference and prints a debug line, yet iterateSerialise
    // still returns true.
    const ExpectedEntry missed = warning("Plain", "schema reference missed");
    // Text is escaped and followed by a line feed before the end tag. A number as text is left out
    // with a warning, and an empty root gives the same empty body.
    const QList<PlainCase> cases = {
        {json(R"({"@": "x<"})"), "<ns:Plain>x&lt;\n</ns:Plain>", {missed}},
        {json(R"({"@": 5})"), "<ns:Plain>\n</ns:Plain>", {missed, warning("@", kNotString)}},
        {json("{}"), "<ns:Plain>\n</ns:Plain>", {missed}},
    };
    for (const PlainCase& c : cases) {
        QtMessageCapture capture;
        QString out;
        EXPECT_TRUE(parser.iterateSerialise(out, QJsonObject{{"Plain", c.root}}, QStringLiteral("Plain")));
        EXPECT_EQ(out, kDocumentStart + c.written);
        EXPECT_TRUE(testsupport::entriesMatch(log, c.entries));
        EXPECT_TRUE(capture.has(QStringLiteral("MISSED SCHEMA REFERENCE: 'Plain'")));
        EXPECT_TRUE(parsesAsXml(out));
        // The fixture's log is shared across the loop, so it is emptied before the next case.
        log.clear();
    }
}

TEST_F(XmlWriterTest, EveryKindInOneDocumentIsValid)
{
    // secret, of the internal boolean type, and @ContextPath are left out, the removed Link is
    // dropped, and the 2 in Factor is written as 2.000000; none of this logs an entry.
    const QJsonObject root = json(R"({
        "count": -5, "on": false, "ratio": 33.3, "title": "all", "secret": true, "@ContextPath": "/p",
        "Empty": {"mode": "m"},
        "Entry": [{"count": 1, "label": "e1"}, {"label": "e2"}],
        "Factor": {"@": [1.5, 2]},
        "Flag": {"@": [true, false]},
        "Group": {"Item": [{"Sub": {"@": "s", "unit": "u"}}, {}]},
        "Length": {"@": "12", "unit": "mm"},
        "Level": {"@": [1, 2, 3]},
        "Link": [{"ArrayEntryRemoved": true, "target": "gone"}, {"target": "kept"}],
        "Word": {"@": ["w1", "w2"]}
    })");
    QString out;
    // Here the root object is found under its name in the data, unlike the bare root the document
    // cases pass.
    ASSERT_TRUE(parser.iterateSerialise(out, QJsonObject{{"Settings", root}}, QStringLiteral("Settings")));
    EXPECT_TRUE(writtenXmlMatches(
        out, rootStart("Settings") +
                 " count=\"-5\" on=\"false\" ratio=\"33.300000\" title=\"all\">\n"
                 "\t<Empty mode=\"m\" />\n\t<Entry count=\"1\" label=\"e1\" />\n\t<Entry label=\"e2\" />\n"
                 "\t<Factor>1.500000</Factor>\n\t<Factor>2.000000</Factor>\n"
                 "\t<Flag>true</Flag>\n\t<Flag>false</Flag>\n"
                 "\t<Group>\n\t\t<Item>\n\t\t\t<Sub unit=\"u\">s</Sub>\n\t\t</Item>\n\t\t<Item />\n\t</Group>\n"
                 "\t<Length unit=\"mm\">12</Length>\n\t<Level>1</Level>\n\t<Level>2</Level>\n\t<Level>3</Level>\n"
                 "\t<Link target=\"kept\" />\n\t<Word>w1</Word>\n\t<Word>w2</Word>\n</ns:Settings>"));
    EXPECT_TRUE(log.entries().isEmpty());
    EXPECT_TRUE(schemaAccepts(out));
}

} // namespace
