/*
 * Checks XsdReader by reading schema files through a Bench, which gives each read fresh type,
 * namespace and array tables and its own EventLog. Each test writes a file with SchemaFolder,
 * reads it, and compares the returned flag, root name, JSON tree, tables and log entries with
 * expected values. Table-driven cases run as gtest parameterised suites, with each instance named
 * after its case's name field. Expected reports are built with error, warning and expected, which
 * turn a body line index into the position text the reader logs, so bodies are kept as lists of
 * lines. The vocabulary tests use the static expressions and maps of XParseWorkTags directly.
 */
#include "DataKeeping/Access/XsdReader.h"
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "DataKeeping/Access/XParseWorkTags.h"

#include "XsdReaderBench.h"
#include "tests/DataKeeping/Access/ProcessReadBytes.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/HangBound.h"
#include "tests/support/SchemaFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

using testsupport::entriesMatch;
using testsupport::SchemaFolder;
using namespace xsdtest;

namespace {

// Splits at every newline and keeps empty parts, so "a\nb" gives two lines and a text ending in a
// newline gives a last, empty line; facetBody turns each part into its own body line.
QStringList lines(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

// --- vocabulary -------------------------------------------------------------

struct BooleanCase
{
    const char* text;
    // isTrue and isFalse are both false for a text that neither expression accepts, such as "on"
    // or "10".
    bool isTrue;
    bool isFalse;
};

TEST(XsdVocabularyTest, BooleanExpressionsMatchWholeWordsWithBlanksAround)
{
    // Blanks and tabs around the word are accepted (" 1 ", "\ttrue "), case is not folded ("True"
    // fails), and only the whole text counts, so "10" matches neither expression.
    const BooleanCase cases[] = {{"yes", true, false},     {" 1 ", true, false},   {"true", true, false},
                                 {"\ttrue ", true, false}, {"True", false, false}, {"on", false, false},
                                 {"no", false, true},      {" 0", false, true},    {"false  ", false, true},
                                 {"10", false, false},     {"", false, false}};
    for (const BooleanCase& c : cases) {
        EXPECT_EQ(XParseWorkTags::mqregpXsdBooleanTrue.exactMatch(c.text), c.isTrue) << c.text;
        EXPECT_EQ(XParseWorkTags::mqregpXsdBooleanFalse.exactMatch(c.text), c.isFalse) << c.text;
    }
}

// capture2 is compared only by the prefix test, and captures are read only for texts that match.
struct CaptureCase
{
    const char* text;
    bool matches;
    const char* capture1;
    const char* capture2;
};

TEST(XsdVocabularyTest, NamespaceDeclarationExpressionCapturesThePrefix)
{
    const CaptureCase cases[] = {
        {"xmlns", true, "", nullptr}, {"xmlns:xs", true, ":xs", nullptr}, {"xmlnsx", false, nullptr, nullptr}};
    for (const CaptureCase& c : cases) {
        // Copies the shared expression so that cap reads only this match's captures, because
        // QRegExp keeps captured texts inside the object that matched.
        QRegExp expression(XParseWorkTags::mqregpXsdXmlnsPrefixTag);
        ASSERT_EQ(expression.exactMatch(c.text), c.matches) << c.text;
        if (c.matches) {
            // The first capture keeps the colon, as ":xs" shows, and "xmlnsx" does not match, so
            // the prefix must follow a colon.
            EXPECT_EQ(expression.cap(1), c.capture1) << c.text;
        }
    }
}

TEST(XsdVocabularyTest, SchemaRootExpressionTakesTheRootWithOrWithoutPrefix)
{
    // The schema expression accepts "schema" with or without a prefix, but only as the whole name:
    // "xs:schemas" and "element" fail.
    EXPECT_TRUE(XParseWorkTags::mqregpXsdOpenSchemaTag.exactMatch("xs:schema"));
    EXPECT_TRUE(XParseWorkTags::mqregpXsdOpenSchemaTag.exactMatch("schema"));
    EXPECT_FALSE(XParseWorkTags::mqregpXsdOpenSchemaTag.exactMatch("xs:schemas"));
    EXPECT_FALSE(XParseWorkTags::mqregpXsdOpenSchemaTag.exactMatch("element"));
}

TEST(XsdVocabularyTest, PrefixExpressionSplitsAtTheLastColon)
{
    // The first capture runs to the last colon, so "a:b:c" splits into "a:b" and "c", and a name
    // with no colon does not match at all.
    const CaptureCase cases[] = {
        {"xs:int", true, "xs", "int"}, {"a:b:c", true, "a:b", "c"}, {"int", false, nullptr, nullptr}};
    for (const CaptureCase& c : cases) {
        QRegExp expression(XParseWorkTags::mqregpXsdPrefix);
        ASSERT_EQ(expression.exactMatch(c.text), c.matches) << c.text;
        if (c.matches) {
            EXPECT_EQ(expression.cap(1), c.capture1) << c.text;
            EXPECT_EQ(expression.cap(2), c.capture2) << c.text;
        }
    }
}

TEST(XsdVocabularyTest, MapsHoldTheirEntriesOnceAfterTwoConstructions)
{
    // The maps are static and shared, so the constructions before and after the reader all fill
    // the same maps; the sizes below (3, 35 and 35) hold only if filling them again adds no
    // entries.
    const XParseWorkTags first;
    Bench bench;
    XsdReader reader(&bench.types, &bench.namespaces, &bench.arrays, &bench.schemaKey, false, true, &bench.log, true);
    const XParseWorkTags second;
    EXPECT_EQ(XParseWorkTags::mqmapWhiteSpace.size(), 3);
    EXPECT_EQ(XParseWorkTags::mqmapDataTypeProcessing.size(), 35);
    EXPECT_EQ(XParseWorkTags::mqmapInternalDataPresentation.size(), 35);
    EXPECT_EQ(XParseWorkTags::mqmapWhiteSpace.value("collapse"), 2);
    EXPECT_EQ(XParseWorkTags::mqmapDataTypeProcessing.value("decimal"), 1);
    EXPECT_EQ(XParseWorkTags::mqmapDataTypeProcessing.value("int"), 11);
    EXPECT_EQ(XParseWorkTags::mqmapDataTypeProcessing.value("NOTATION"), 35);
    EXPECT_EQ(XParseWorkTags::mqmapInternalDataPresentation.value("boolean"), 1);
    EXPECT_EQ(XParseWorkTags::mqmapInternalDataPresentation.value("float"), 3);
    EXPECT_EQ(XParseWorkTags::mqmapInternalDataPresentation.value("unsignedLong"), 2);
    EXPECT_EQ(XParseWorkTags::mqmapInternalDataPresentation.value("hexBinary"), 0);
}

// --- outcome of a read ------------------------------------------------------

struct OutcomeCase
{
    const char* name;
    // A function rather than bytes, so that a case such as deeplyNested builds its large content
    // only when its test calls it.
    QByteArray (*content)();
    bool result;
    const char* rootName;
    const char* tree; // nullptr: the tree is empty
    const char* hint; // nullptr: no report
};

// A schema with an empty body as SchemaFolder writes it, whose tree holds only the @schema entry
// with the root's namespace declaration.
QByteArray emptySchema()
{
    return SchemaFolder::schemaText(QString());
}

// Well-formed XML whose root is an element rather than a schema: the root's attributes still end
// up under @schema and the root name is "element", but read returns false and logs "the file is
// not a valid XSD".
QByteArray elementRoot()
{
    return "<xs:element xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" name=\"a\"/>";
}

QByteArray mismatchedTags()
{
    return "<xs:schema>\n  <b></xs:schema>\n";
}

// A document type declaration is refused even when it is empty; the expected column 12 is the
// place of the '>' that closes "<!DOCTYPE r>".
QByteArray doctype()
{
    return "<!DOCTYPE r><xs:schema/>";
}

// Builds 100000 nested <e> elements, 300000 bytes of opening tags followed by as many closing
// tags. The expected report is at column 771, the last character of the 257th opening tag (257 × 3
// = 771), so the read stops long before the end of the line.
QByteArray deeplyNested()
{
    return QByteArray("<e>").repeated(100000) + QByteArray("</e>").repeated(100000);
}

// Every failing case but elementRoot leaves an empty tree and an empty root name. elementRoot
// fails after the tree has been built, so its tree and root name are still filled.
const OutcomeCase kOutcomeCases[] = {
    {"emptySchema", emptySchema, true, "schema", "{\"@schema\":{\"xmlns:xs\":\"http://www.w3.org/2001/XMLSchema\"}}",
     nullptr},
    {"elementRoot", elementRoot, false, "element",
     "{\"@schema\":{\"xmlns:xs\":\"http://www.w3.org/2001/XMLSchema\",\"name\":\"a\"}}", "the file is not a valid XSD"},
    {"notWellFormed", mismatchedTags, false, "", nullptr,
     "[Opening and ending tag mismatch.] @ L00002 C00017 'Fault while reading'"},
    {"doctype", doctype, false, "", nullptr,
     "[document type declarations are not accepted] @ L00001 C00012 'Fault while reading'"},
    {"nestedTooDeep", deeplyNested, false, "", nullptr, "[nesting too deep] @ L00001 C00771 'Fault while reading'"},
};

class XsdReadOutcomeTest : public ::testing::TestWithParam<OutcomeCase>
{
};

TEST_P(XsdReadOutcomeTest, ResultRootTreeAndReport)
{
    const OutcomeCase& c = GetParam();
    SchemaFolder folder;
    const QString path = folder.write("a.xsd", c.content());
    Bench bench;
    QElapsedTimer timer;
    // The timer starts right before the read so that only the reader's time counts against the
    // hang bound.
    timer.start();

    EXPECT_EQ(bench.read(path), c.result);
    // A read that takes longer than the bound from HangBound.h fails here; deeplyNested is the
    // case this mainly guards.
    EXPECT_LT(timer.elapsed(), testsupport::hangBoundMs());
    EXPECT_EQ(bench.rootName, c.rootName);
    EXPECT_EQ(bench.tree, c.tree ? json(c.tree) : QJsonObject());
    if (c.hint)
        EXPECT_TRUE(entriesMatch(bench.log, {error(path, c.hint)}));
    else
        EXPECT_TRUE(entriesMatch(bench.log, {}));
    // No outcome case registers types or array paths, including the failing ones.
    EXPECT_TRUE(bench.arrays.isEmpty());
    EXPECT_TRUE(bench.types.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, XsdReadOutcomeTest, ::testing::ValuesIn(kOutcomeCases),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

// A path that does not exist makes read return false with nothing logged and an empty tree, unlike
// a file that exists but cannot be parsed, which is reported.
TEST(XsdReaderTest, MissingFileFailsWithoutReport)
{
    SchemaFolder folder;
    Bench bench;
    EXPECT_FALSE(bench.read(folder.path() + "/missing.xsd"));
    EXPECT_TRUE(entriesMatch(bench.log, {}));
    EXPECT_TRUE(bench.tree.isEmpty());
}

TEST(XsdReaderTest, FileLargerThan64MiBIsRefusedUnread)
{
    SchemaFolder folder;
    const QString path = folder.write("big.xsd", QByteArray());
    QFile file(path);
    // Extends the empty file to 65 × 1024 × 1024 = 68157440 bytes, one MiB above the 64 MiB named
    // in the test, without this test writing the bytes itself.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(qint64(65) * 1024 * 1024));
    file.close();
    Bench bench;
    // The process's count of bytes read so far; the difference after the read is what the reader
    // took from the file.
    const qint64 readBefore = processreadbytes::sofar();

    EXPECT_FALSE(bench.read(path));
    // Far less than the file, far more than any schema's text.
    EXPECT_LT(processreadbytes::sofar() - readBefore, 1024 * 1024);
    EXPECT_TRUE(entriesMatch(bench.log, {error(path, "[file too large] @ L00000 C00000 'Fault while reading'")}));
}

TEST(XsdReaderTest, ExternalEntityIsRefusedAndItsContentAppearsNowhere)
{
    SchemaFolder folder;
    // A file with a marker text that can be searched for afterwards in the tree and the log.
    const QString secret = folder.write("secret.txt", "SECRET-CONTENT-91c2");
    // The internal subset declares entity x as the marker file and uses it in a default value, so
    // the text would reach the tree if the entity were expanded; the reader must refuse the
    // declaration instead.
    const QString path = folder.write("a.xsd", "<?xml version=\"1.0\"?>\n<!DOCTYPE xs:schema [\n"
                                               "<!ENTITY x SYSTEM \"file://" +
                                                   secret.toUtf8() +
                                                   "\">\n]>\n"
                                                   "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                                                   "<xs:element name=\"a\" default=\"&x;\"/>\n</xs:schema>\n");
    Bench bench;
    EXPECT_FALSE(bench.read(path));
    EXPECT_TRUE(entriesMatch(
        bench.log,
        {error(path, "[document type declarations are not accepted] @ L00004 C00002 'Fault while reading'")}));
    // The tree is searched through its JSON text, so the marker would be found at any depth.
    EXPECT_FALSE(QJsonDocument(bench.tree).toJson().contains("SECRET"));
    for (const EventLogEntry* entry : bench.log.entries())
        EXPECT_FALSE(entry->text().contains("SECRET"));
}

TEST(XsdReaderTest, UnknownSchemaAttributeIsReportedAndKept)
{
    SchemaFolder folder;
    // The fourth argument adds an attribute to the schema root, and "urn:a" becomes both
    // targetNamespace and the default xmlns in the written root tag.
    const QString path = folder.writeSchema("a.xsd", QString(), "urn:a", "version=\"1.0\"");
    Bench bench;

    EXPECT_TRUE(bench.read(path));
    EXPECT_EQ(bench.tree, json("{\"@schema\":{\"xmlns:xs\":\"http://www.w3.org/2001/XMLSchema\",\"version\":\"1.0\","
                               "\"targetNamespace\":\"urn:a\",\"xmlns\":\"urn:a\"}}"));
    EXPECT_EQ(bench.targetNamespace, "urn:a");
    EXPECT_TRUE(entriesMatch(
        bench.log,
        {warning(path,
                 position("unexpected", "version", 2,
                          tagColumn(QString::fromUtf8(
                              SchemaFolder::schemaText(QString(), "urn:a", "version=\"1.0\"").split('\n').at(1)))))}));
}

// --- declarations -------------------------------------------------------------

struct DeclarationCase
{
    const char* name;
    const char* line;
    // entry is the key the declaration is expected to get in the tree: the name attribute, or the
    // tag name when the declaration has no name.
    const char* entry;
    const char* expected;
    QList<Report> reports;
};

// Each line is the whole body of a schema. A default or fixed value that fits the declared type is
// converted ("5" of xs:int becomes 5, " yes " of xs:boolean becomes true); one that does not fit,
// such as "1.5" for xs:int, stays as text and logs "unexpected". maxOccurs "unbounded" becomes -1,
// and like 5 it adds @array, while 0 and 1 do not. xs:anyURI gets no conversion, so it is treated
// as a reference to "@xtype@XSD#000@xs:anyURI" in the type table, which fails with three reports.
const DeclarationCase kDeclarationCases[] = {
    {"intDefaultMinOccurs",
     "<xs:element name=\"a\" type=\"xs:int\" default=\"5\" minOccurs=\"0\"/>",
     "a",
     R"({"@node":true,"@origType":"xs:int","@storage":2,"@dataType":11,"@preset":5,"@minCount":0})",
     {}},
    {"maxUnbounded",
     "<xs:element name=\"a\" type=\"xs:string\" maxOccurs=\"unbounded\"/>",
     "a",
     R"({"@node":true,"@origType":"xs:string","@storage":0,"@dataType":18,"@maxCount":-1,"@array":true})",
     {}},
    {"maxOne", "<xs:element name=\"a\" maxOccurs=\"1\"/>", "a", R"({"@node":true,"@maxCount":1})", {}},
    {"maxZero", "<xs:element name=\"a\" maxOccurs=\"0\"/>", "a", R"({"@node":true,"@maxCount":0})", {}},
    {"maxFive", "<xs:element name=\"a\" maxOccurs=\"5\"/>", "a", R"({"@node":true,"@maxCount":5,"@array":true})", {}},
    {"maxMany",
     "<xs:element name=\"a\" maxOccurs=\"many\"/>",
     "a",
     R"({"@node":true,"@maxCount":"many"})",
     {{'W', "unexpected", "maxOccurs"}}},
    {"minFew",
     "<xs:element name=\"a\" minOccurs=\"few\"/>",
     "a",
     R"({"@node":true,"@minCount":"few"})",
     {{'W', "unexpected", "minOccurs"}}},
    {"booleanDefaultYes",
     "<xs:element name=\"a\" type=\"xs:boolean\" default=\" yes \"/>",
     "a",
     R"({"@node":true,"@origType":"xs:boolean","@storage":1,"@dataType":17,"@preset":true})",
     {}},
    {"booleanFixedZero",
     "<xs:element name=\"a\" type=\"xs:boolean\" fixed=\"0\"/>",
     "a",
     R"({"@node":true,"@origType":"xs:boolean","@storage":1,"@dataType":17,"@fixed":false})",
     {}},
    {"booleanDefaultOn",
     "<xs:element name=\"a\" type=\"xs:boolean\" default=\"on\"/>",
     "a",
     R"({"@node":true,"@origType":"xs:boolean","@storage":1,"@dataType":17,"@preset":"on"})",
     {{'W', "unexpected", "default"}}},
    {"doubleDefault",
     "<xs:element name=\"a\" type=\"xs:double\" default=\"2.5\"/>",
     "a",
     R"({"@node":true,"@origType":"xs:double","@storage":3,"@dataType":15,"@preset":2.5})",
     {}},
    {"intDefaultFraction",
     "<xs:element name=\"a\" type=\"xs:int\" default=\"1.5\"/>",
     "a",
     R"({"@node":true,"@origType":"xs:int","@storage":2,"@dataType":11,"@preset":"1.5"})",
     {{'W', "unexpected", "default"}}},
    {"shortFixedNegative",
     "<xs:element name=\"a\" type=\"xs:short\" fixed=\"-7\"/>",
     "a",
     R"({"@node":true,"@origType":"xs:short","@storage":2,"@dataType":9,"@fixed":-7})",
     {}},
    {"tokenFixedText",
     "<xs:element name=\"a\" type=\"xs:token\" fixed=\" a b \"/>",
     "a",
     R"({"@node":true,"@origType":"xs:token","@storage":0,"@dataType":20,"@fixed":" a b "})",
     {}},
    {"untypedDefaultText", "<xs:element name=\"a\" default=\"x\"/>", "a", R"({"@node":true,"@preset":"x"})", {}},
    {"attributeRequired",
     "<xs:attribute name=\"v\" type=\"xs:unsignedByte\" use=\"required\"/>",
     "v",
     R"({"@attribute":true,"@origType":"xs:unsignedByte","@storage":2,"@dataType":8,"@optional":false})",
     {}},
    {"attributeOptional",
     "<xs:attribute name=\"v\" use=\"optional\"/>",
     "v",
     R"({"@attribute":true,"@optional":true})",
     {}},
    {"attributeUseOther",
     "<xs:attribute name=\"v\" use=\"sometimes\"/>",
     "v",
     R"({"@attribute":true,"@optional":"sometimes"})",
     {{'W', "unexpected", "sometimes"}}},
    {"unknownAttribute",
     "<xs:element name=\"a\" nillable=\"true\"/>",
     "a",
     R"({"@node":true,"nillable":"true"})",
     {{'W', "unexpected", "nillable"}}},
    {"keptAttribute", "<xs:element name=\"a\" id=\"e1\"/>", "a", R"({"@node":true,"id":"e1"})", {}},
    {"unnamedElement",
     "<xs:element type=\"xs:long\"/>",
     "element",
     R"({"@node":true,"@origType":"xs:long","@storage":2,"@dataType":13})",
     {{'W', "unexpected unnamed element", "element"}}},
    {"unnamedAttribute",
     "<xs:attribute type=\"xs:float\"/>",
     "attribute",
     R"({"@attribute":true,"@origType":"xs:float","@storage":3,"@dataType":16})",
     {{'W', "unexpected unnamed attribute", "attribute"}}},
    {"builtInTypeOfNoFamily",
     "<xs:element name=\"a\" type=\"xs:anyURI\"/>",
     "a",
     R"({"@node":true,"@origType":"xs:anyURI","@storage":-1,"@dataType":0,)"
     R"("@xref@":"@xtype@XSD#000@xs:anyURI","@Resolved":false})",
     {{'W', "unresolved reference", "xs:anyURI"},
      {'W', "could not resolve", nullptr, 0, "@xtype@XSD#000@xs:anyURI"},
      {'E', "failed to resolve references"}}},
};

class XsdDeclarationTest : public ::testing::TestWithParam<DeclarationCase>
{
};

TEST_P(XsdDeclarationTest, EntryAndReports)
{
    const DeclarationCase& c = GetParam();
    const QStringList body{QString::fromUtf8(c.line)};
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    // QJsonObject::keys is sorted, and "@" sorts before the lower-case names used here, so
    // "@schema" always comes first.
    EXPECT_EQ(bench.tree.keys(), QStringList({"@schema", c.entry}));
    EXPECT_EQ(bench.tree.value(c.entry).toObject(), json(c.expected));
    EXPECT_TRUE(entriesMatch(bench.log, expected(c.reports, path, body)));
}

INSTANTIATE_TEST_SUITE_P(Cases, XsdDeclarationTest, ::testing::ValuesIn(kDeclarationCases),
                         [](const ::testing::TestParamInfo<DeclarationCase>& info) { return info.param.name; });

// --- facets of anonymous simple types -----------------------------------------

struct FacetCase
{
    const char* name;
    // Inserted right after the name attribute inside the element's tag, so a non-empty value needs
    // its own leading blank.
    const char* elementAttributes;
    const char* base; // nullptr: a restriction without base
    const char* facets;
    const char* expected;
    QList<Report> reports; // body lines: 0 element, 1 simpleType, 2 restriction, 3... facets
};

QStringList facetBody(const FacetCase& c)
{
    QStringList body{QStringLiteral("<xs:element name=\"a\"%1>").arg(c.elementAttributes),
                     QStringLiteral("  <xs:simpleType>"),
                     c.base ? QStringLiteral("    <xs:restriction base=\"%1\">").arg(c.base)
                            : QStringLiteral("    <xs:restriction>")};
    // An empty facets text adds no line, because lines() would turn it into one empty body line.
    if (*c.facets) {
        for (const QString& facet : lines(c.facets))
            body << QStringLiteral("      ") + facet;
    }
    body << QStringLiteral("    </xs:restriction>") << QStringLiteral("  </xs:simpleType>")
         << QStringLiteral("</xs:element>");
    return body;
}

// Facets are applied in sorted name order, so a later one overwrites an earlier one. For min:
// minExclusive 1 gives 2, then minInclusive 3, then minLength 5, so min is 5. For max:
// maxExclusive 9 gives 8, then maxInclusive 8, then maxLength 7, so max is 7. length 4 is
// overwritten by totalDigits 6. Exclusive bounds at the int limits stay as given. "0.5" is cut to
// 0, and "ten" gives 0 with no report. A pattern after enumerations stays raw under "pattern".
const FacetCase kFacetCases[] = {
    {"lengthsAndPattern",
     "",
     "xs:string",
     "<xs:minLength value=\"2\"/>\n<xs:maxLength value=\"10\"/>\n<xs:pattern value=\"[A-Z]+\"/>",
     R"({"@node":true,"@min":2,"@max":10,"@regexp":"[A-Z]+","@origType":"xs:string","@storage":0,"@dataType":18})",
     {}},
    {"exclusiveBoundsMoveByOne",
     "",
     "xs:int",
     "<xs:minExclusive value=\"0\"/>\n<xs:maxExclusive value=\"100\"/>",
     R"({"@node":true,"@min":1,"@max":99,"@origType":"xs:int","@storage":2,"@dataType":11})",
     {}},
    {"decimalBoundCutToInt",
     "",
     "xs:decimal",
     "<xs:minInclusive value=\"0.5\"/>\n<xs:fractionDigits value=\"2\"/>",
     R"({"@node":true,"@min":0,"@fraction":2,"@origType":"xs:decimal","@storage":3,"@dataType":1})",
     {}},
    {"lastSortedFacetWins",
     "",
     "xs:integer",
     "<xs:minExclusive value=\"1\"/>\n<xs:minInclusive value=\"3\"/>\n<xs:minLength value=\" 5 \"/>\n"
     "<xs:maxLength value=\"7\"/>\n<xs:maxInclusive value=\"8\"/>\n<xs:maxExclusive value=\"9\"/>\n"
     "<xs:totalDigits value=\"6\"/>\n<xs:length value=\"4\"/>",
     R"({"@node":true,"@min":5,"@max":7,"@exact":6,"@origType":"xs:integer","@storage":2,"@dataType":2})",
     {}},
    {"exclusiveBoundsAtIntLimits",
     "",
     "xs:long",
     "<xs:minExclusive value=\"2147483647\"/>\n<xs:maxExclusive value=\"-2147483648\"/>",
     R"({"@node":true,"@min":2147483647,"@max":-2147483648,"@origType":"xs:long","@storage":2,"@dataType":13})",
     {}},
    {"boundThatIsNoNumber",
     "",
     "xs:string",
     "<xs:maxLength value=\"ten\"/>",
     R"({"@node":true,"@max":0,"@origType":"xs:string","@storage":0,"@dataType":18})",
     {}},
    {"whiteSpaceCollapse",
     "",
     "xs:normalizedString",
     "<xs:whiteSpace value=\"collapse\"/>",
     R"({"@node":true,"@wsproc":2,"@origType":"xs:normalizedString","@storage":0,"@dataType":19})",
     {}},
    {"whiteSpaceUnknown",
     "",
     "xs:string",
     "<xs:whiteSpace value=\"trim\"/>",
     R"({"@node":true,"@wsproc":-1,"@origType":"xs:string","@storage":0,"@dataType":18})",
     {{'W', "unmatched N_WHITE_SPACE_PROCESSING", "whiteSpace/trim", 2}}},
    {"unknownFacet",
     "",
     "xs:boolean",
     "<xs:assertion value=\"x\"/>",
     R"({"@node":true,"@origType":"xs:boolean","@storage":1,"@dataType":17})",
     {{'W', "unresolved", "xs:boolean/assertion", 2}}},
    {"facetWithoutValue",
     "",
     "xs:string",
     "<xs:maxLength/>",
     R"({"@node":true,"@origType":"xs:string","@storage":0,"@dataType":18})",
     {{'W', "unresolved", "xs:string/maxLength", 2}}},
    {"enumerationFollowedByPattern",
     "",
     "xs:string",
     "<xs:enumeration value=\"A\"/>\n<xs:enumeration value=\"B\"/>\n<xs:enumeration value=\"C\"/>\n"
     "<xs:pattern value=\"[A-C]\"/>",
     R"({"@node":true,"@enumeration":["A","B","C"],"pattern":{"value":"[A-C]"},)"
     R"("@origType":"xs:string","@storage":0,"@dataType":18})",
     {}},
    {"enumerationWithoutValue",
     "",
     "xs:string",
     "<xs:enumeration id=\"x\"/>\n<xs:enumeration value=\"B\"/>",
     R"({"@node":true,"@enumeration":[{"id":"x"},"B"],"@origType":"xs:string","@storage":0,"@dataType":18})",
     {{'W', "unexpected", "enumeration", 3}}},
    {"restrictionWithoutBase",
     "",
     nullptr,
     "<xs:maxLength value=\"3\"/>",
     R"({"@node":true})",
     {{'W', "unresolved", "restriction", 2}, {'W', "unimplemented tags", "simpleType", 1}}},
    {"restrictionKeysAlreadyPresent",
     " type=\"xs:int\"",
     "xs:string",
     "",
     R"({"@node":true,"@origType":"xs:int","@storage":2,"@dataType":11})",
     {{'W', "double tag", "@restriction@dataType", 1},
      {'W', "double tag", "@restriction@origType", 1},
      {'W', "double tag", "@restriction@storage", 1},
      {'W', "algorithmic mistake", nullptr, 0, "@restriction"}}},
};

class XsdFacetTest : public ::testing::TestWithParam<FacetCase>
{
};

TEST_P(XsdFacetTest, ElementCarriesTheConvertedFacets)
{
    const FacetCase& c = GetParam();
    const QStringList body = facetBody(c);
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    // The restriction's facets land directly in element a, and no other entry besides @schema is
    // created.
    EXPECT_EQ(bench.tree.keys(), QStringList({"@schema", "a"}));
    EXPECT_EQ(bench.tree.value("a").toObject(), json(c.expected));
    EXPECT_TRUE(entriesMatch(bench.log, expected(c.reports, path, body)));
}

INSTANTIATE_TEST_SUITE_P(Cases, XsdFacetTest, ::testing::ValuesIn(kFacetCases),
                         [](const ::testing::TestParamInfo<FacetCase>& info) { return info.param.name; });

// --- structure ----------------------------------------------------------------

TEST(XsdReaderTest, AnonymousComplexTypeIsReportedAndNotTakenOver)
{
    // The anonymous complexType is not taken over, so a's entry keeps only @node and the nested
    // element b does not appear in it.
    const QStringList body{"<xs:element name=\"a\">",
                           "  <xs:complexType>",
                           "    <xs:sequence>",
                           "      <xs:element name=\"b\" type=\"xs:int\"/>",
                           "    </xs:sequence>",
                           "  </xs:complexType>",
                           "</xs:element>"};
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    EXPECT_EQ(bench.tree.value("a").toObject(), json(R"({"@node":true})"));
    EXPECT_TRUE(entriesMatch(bench.log, expected({{'W', "unimplemented tags", "complexType", 1}}, path, body)));
}

TEST(XsdReaderTest, AnnotationsGiveDocumentationAndTrunk)
{
    const QStringList body{"<xs:annotation id=\"top\">",
                           "  <xs:documentation>Schema notes</xs:documentation>",
                           "</xs:annotation>",
                           "<xs:element name=\"a\" type=\"xs:int\">",
                           "  <!-- a comment is no documentation -->",
                           "  <xs:annotation>",
                           "    <xs:documentation><![CDATA[Value <a>]]></xs:documentation>",
                           "  </xs:annotation>",
                           "</xs:element>",
                           "<xs:element name=\"b\">",
                           "  <xs:annotation><xs:appinfo>tool data</xs:appinfo></xs:annotation>",
                           "</xs:element>"};
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    // Documentation outside any declaration goes to the tree itself, and the id of that annotation
    // becomes @trunk.
    EXPECT_EQ(bench.tree.value("@doc").toString(), "Schema notes");
    EXPECT_EQ(bench.tree.value("@trunk").toString(), "top");
    EXPECT_EQ(bench.tree.value("a").toObject(),
              json(R"({"@node":true,"@origType":"xs:int","@storage":2,"@dataType":11,"@doc":"Value <a>"})"));
    // Text met by a later annotation: the appinfo text becomes b's text.
    EXPECT_EQ(bench.tree.value("b").toObject(), json(R"({"@node":true,"@doc":"tool data"})"));
    EXPECT_TRUE(entriesMatch(bench.log, {}));
}

struct PrefixCase
{
    const char* name;
    const char* text;
};

class XsdPrefixTest : public ::testing::TestWithParam<PrefixCase>
{
};

TEST_P(XsdPrefixTest, TagsAndTypesUnderTheSchemaPrefixAreRecognised)
{
    SchemaFolder folder;
    const QString path = folder.write("a.xsd", GetParam().text);
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    EXPECT_EQ(bench.rootName, "schema");
    // The schema namespace is recognised under no prefix, under another prefix and under a prefix
    // with a dot, and int yields the same dataType 11 and storage 2 as xs:int.
    EXPECT_EQ(bench.tree.value("a").toObject().value("@dataType").toInt(), 11);
    EXPECT_EQ(bench.tree.value("a").toObject().value("@storage").toInt(), 2);
    EXPECT_EQ(bench.tree.value("a").toObject().value("@node").toBool(), true);
    EXPECT_TRUE(entriesMatch(bench.log, {}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XsdPrefixTest,
    ::testing::Values(PrefixCase{"defaultNamespace", "<schema xmlns=\"http://www.w3.org/2001/XMLSchema\">"
                                                     "<element name=\"a\" type=\"int\"/></schema>"},
                      PrefixCase{"otherPrefix", "<x:schema xmlns:x=\"http://www.w3.org/2001/XMLSchema\">"
                                                "<x:element name=\"a\" type=\"x:int\"/></x:schema>"},
                      PrefixCase{"dottedPrefix", "<x.s:schema xmlns:x.s=\"http://www.w3.org/2001/XMLSchema\">"
                                                 "<x.s:element name=\"a\" type=\"x.s:int\"/></x.s:schema>"}),
    [](const ::testing::TestParamInfo<PrefixCase>& info) { return info.param.name; });

const QStringList kImportBody{"<xs:import namespace=\"urn:b\" schemaLocation=\"b.xsd\"/>",
                              "<xs:import schemaLocation=\"c.xsd\"/>", "<xs:element name=\"a\" type=\"xs:int\"/>",
                              "<xs:sequence><xs:import namespace=\"urn:d\" schemaLocation=\"d.xsd\"/></xs:sequence>"};

TEST(XsdReaderTest, DependencyScanCollectsTopLevelImportsOnly)
{
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", kImportBody.join(QLatin1Char('\n')), "urn:a");
    Bench bench;

    ASSERT_TRUE(bench.read(path, 1));
    EXPECT_EQ(bench.importLocations, (QMap<QString, QString>{{"urn:b", "b.xsd"}}));
    EXPECT_EQ(bench.targetNamespace, "urn:a");
    EXPECT_EQ(bench.tree.keys(), QStringList({"@schema"}));
    EXPECT_TRUE(entriesMatch(bench.log, expected({{'W', "unexpected", "import", 1}}, path, kImportBody)));
}

TEST(XsdReaderTest, FullReadKeepsImportsOnlyWhenRecordingThem)
{
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", kImportBody.join(QLatin1Char('\n')));
    // A fresh Bench for each pass, so the tables and log of the first read cannot affect the
    // second.
    for (const bool record : {false, true}) {
        Bench bench;
        bench.recordImports = record;
        ASSERT_TRUE(bench.read(path));
        // A full read never fills importLocations; with recordImports it keeps both top-level
        // imports under @import in file order.
        EXPECT_TRUE(bench.importLocations.isEmpty());
        EXPECT_EQ(bench.tree.keys(), record ? QStringList({"@import", "@ordered", "@schema", "a"})
                                            : QStringList({"@ordered", "@schema", "a"}));
        if (record) {
            EXPECT_EQ(bench.tree.value("@import").toArray(),
                      QJsonArray({json(R"({"namespace":"urn:b","schemaLocation":"b.xsd"})"),
                                  json(R"({"schemaLocation":"c.xsd"})")}));
        }
        // In both passes the nested import is taken as ordinary sequence content under @ordered
        // rather than as an import.
        EXPECT_EQ(bench.tree.value("@ordered").toObject(),
                  json(R"({"import":{"namespace":"urn:d","schemaLocation":"d.xsd"}})"));
        EXPECT_TRUE(entriesMatch(bench.log, {}));
    }
}

} // namespace
