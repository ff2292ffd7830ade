/*
 * Checks how XsdReader handles named types. complexType and simpleType definitions go into the
 * types table under "@xtype@", then the schema key, then the type name. Elements and attributes
 * that name such a type get its content merged in. A reference that cannot be merged during the
 * walk is marked with @xref@ and @Resolved false and is resolved after the walk. Further tests
 * cover prefixed references into tables filled by an earlier file, derived simple types, the
 * reports for recursion and for expansions that are too large, and the collection of paths of
 * repeated nodes into the arrays table.
 */
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XsdReader.h"

#include "XsdReaderBench.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/HangBound.h"
#include "tests/support/SchemaFolder.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

using testsupport::entriesMatch;
using testsupport::SchemaFolder;
using namespace xsdtest;

namespace {

// The entry a declaration with type xs:int gets, used below as nested content.
const char kIntA[] = R"({"@node":true,"@origType":"xs:int","@storage":2,"@dataType":11})";

TEST(XsdNamedTypeTest, ComplexTypeContentIsRegisteredAndMergedIntoItsElements)
{
    const QStringList body{"<xs:complexType name=\"T\">",
                           "  <xs:sequence>",
                           "    <xs:element name=\"s\" type=\"xs:int\"/>",
                           "  </xs:sequence>",
                           "  <xs:choice>",
                           "    <xs:element name=\"c1\" type=\"xs:int\"/>",
                           "    <xs:element name=\"c2\" type=\"xs:int\"/>",
                           "  </xs:choice>",
                           "  <xs:all>",
                           "    <xs:element name=\"m\" type=\"xs:int\"/>",
                           "  </xs:all>",
                           "  <xs:attribute name=\"v\" type=\"xs:int\"/>",
                           "</xs:complexType>",
                           "<xs:element name=\"R\" type=\"T\"/>"};
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    // Members of a sequence go under @ordered and members of a choice under @single, while members
    // of all and attributes sit directly in the type's content.
    const QJsonObject content =
        json(R"({"@ordered":{"s":{"@node":true,"@origType":"xs:int","@storage":2,"@dataType":11}},)"
             R"("@single":{"c1":{"@node":true,"@origType":"xs:int","@storage":2,"@dataType":11},)"
             R"("c2":{"@node":true,"@origType":"xs:int","@storage":2,"@dataType":11}},)"
             R"("m":{"@node":true,"@origType":"xs:int","@storage":2,"@dataType":11},)"
             R"("v":{"@attribute":true,"@origType":"xs:int","@storage":2,"@dataType":11}})");
    // The key joins "@xtype@", the Bench's schema key "XSD#000@" and the type name.
    EXPECT_EQ(bench.types.keys(), QStringList({"@xtype@XSD#000@T"}));
    EXPECT_EQ(bench.types.value("@xtype@XSD#000@T"), content);
    // Element R gets the type's whole content plus its own declaration keys, with storage -1 and
    // dataType 0 for a named, non-built-in type.
    QJsonObject element = content;
    element["@node"] = true;
    element["@origType"] = "T";
    element["@storage"] = -1;
    element["@dataType"] = 0;
    EXPECT_EQ(bench.tree.keys(), QStringList({"@schema", "R"}));
    EXPECT_EQ(bench.tree.value("R").toObject(), element);
    EXPECT_TRUE(entriesMatch(bench.log, {}));
}

TEST(XsdNamedTypeTest, ForwardReferenceIsResolvedAfterTheWalk)
{
    const QStringList body{"<xs:element name=\"R\" type=\"T\"/>", "<xs:complexType name=\"T\">",
                           "  <xs:sequence><xs:element name=\"a\" type=\"xs:int\"/></xs:sequence>",
                           "</xs:complexType>"};
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    // R comes before T, so T is merged after the walk; no @xref@ or @Resolved mark is left and
    // nothing is logged.
    EXPECT_EQ(bench.tree.value("R").toObject(),
              json(R"({"@node":true,"@origType":"T","@storage":-1,"@dataType":0,"@ordered":{"a":)" + QByteArray(kIntA) +
                   "}}"));
    EXPECT_TRUE(entriesMatch(bench.log, {}));
}

TEST(XsdNamedTypeTest, DocumentationOfElementAndTypeIsJoined)
{
    const QStringList body{"<xs:element name=\"R\" type=\"T\">",
                           "  <xs:annotation><xs:documentation>element text</xs:documentation></xs:annotation>",
                           "</xs:element>",
                           "<xs:element name=\"S\" type=\"T\"/>",
                           "<xs:complexType name=\"T\">",
                           "  <xs:annotation><xs:documentation>type text</xs:documentation></xs:annotation>",
                           "</xs:complexType>"};
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    // R's own documentation comes first and the type's text follows after a newline; S has no
    // documentation of its own and gets only the type's text.
    EXPECT_EQ(bench.tree.value("R").toObject().value("@doc").toString(), "element text\ntype text");
    EXPECT_EQ(bench.tree.value("S").toObject().value("@doc").toString(), "type text");
    EXPECT_TRUE(entriesMatch(bench.log, {}));
}

TEST(XsdNamedTypeTest, MergeKeepsTheTargetsValueOfAKeyBothHave)
{
    const QStringList body{"<xs:complexType name=\"T\">", "  <xs:attribute name=\"x\" type=\"xs:int\"/>",
                           "  <xs:all><xs:element name=\"x\" type=\"xs:string\"/></xs:all>", "</xs:complexType>"};
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    // The attribute x is in place when the all group's x is merged in, so the attribute stays and
    // the clash is logged once as "double tag", with no position.
    EXPECT_EQ(bench.types.value("@xtype@XSD#000@T").value("x").toObject().value("@attribute").toBool(), true);
    EXPECT_TRUE(entriesMatch(bench.log, {warning(path, "@xref@x double tag")}));
}

TEST(XsdNamedTypeTest, SecondTypeOfTheSameNameStaysInTheTree)
{
    const QStringList body{"<xs:complexType name=\"T\"><xs:attribute name=\"a\" type=\"xs:int\"/></xs:complexType>",
                           "<xs:simpleType name=\"T\">",
                           "  <xs:restriction base=\"xs:string\"><xs:maxLength value=\"4\"/></xs:restriction>",
                           "</xs:simpleType>"};
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    EXPECT_EQ(bench.types.value("@xtype@XSD#000@T"),
              json(R"({"a":{"@attribute":true,"@origType":"xs:int","@storage":2,"@dataType":11}})"));
    EXPECT_EQ(bench.tree.value("@xtype@XSD#000@T").toObject(),
              json(R"({"@restriction":{"@max":4,"@origType":"xs:string","@storage":0,"@dataType":18}})"));
    EXPECT_TRUE(
        entriesMatch(bench.log, expected({{'W', "double extended reference", "@xtype@XSD#000@T", 1}}, path, body)));
}

TEST(XsdNamedTypeTest, EnumerationTypeKeepsItsListInsideTheRestriction)
{
    const QStringList body{"<xs:simpleType name=\"E\">",
                           "  <xs:restriction base=\"xs:token\">",
                           "    <xs:enumeration value=\"A\"/>",
                           "    <xs:enumeration value=\"B\"/>",
                           "    <xs:enumeration value=\"C\"/>",
                           "    <xs:maxLength value=\"1\"/>",
                           "  </xs:restriction>",
                           "</xs:simpleType>",
                           "<xs:attribute name=\"e\" type=\"E\" default=\"B\"/>"};
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    // The attribute takes E's restriction as a whole: the values are collected under @enumeration,
    // the maxLength after them stays raw, and the default "B" stays text because E is not a
    // built-in type.
    EXPECT_EQ(bench.tree.value("e").toObject(),
              json(R"({"@attribute":true,"@origType":"E","@storage":-1,"@dataType":0,"@preset":"B",)"
                   R"("@restriction":{"@enumeration":["A","B","C"],"maxLength":{"value":"1"},)"
                   R"("@origType":"xs:token","@storage":0,"@dataType":20}})"));
    EXPECT_TRUE(entriesMatch(bench.log, {}));
}

// --- references into other files ----------------------------------------------

struct PrefixedReferenceCase
{
    const char* name;
    const char* declarations; // schema attributes
    const char* expected;
    QList<Report> reports;
};

// In earlierFile, q maps to urn:a, which the namespaces table maps to "XSD#000@", so q:T is found
// as "@xtype@XSD#000@T" and its content is merged in. With an undeclared prefix, or a namespace
// not in the table, the reference stays under the current key "XSD#001@" with the whole name "q:T"
// and fails to resolve.
const PrefixedReferenceCase kPrefixedReferenceCases[] = {
    {"earlierFile",
     " xmlns:q=\"urn:a\"",
     R"({"@node":true,"@origType":"q:T","@storage":-1,"@dataType":0,"b":{"@attribute":true}})",
     {}},
    {"undeclaredPrefix",
     "",
     R"({"@node":true,"@origType":"q:T","@storage":-1,"@dataType":0,)"
     R"("@xref@":"@xtype@XSD#001@q:T","@Resolved":false})",
     {{'W', "unresolved reference", "q:T"},
      {'W', "could not resolve", nullptr, 0, "@xtype@XSD#001@q:T"},
      {'E', "failed to resolve references"}}},
    {"namespaceOfNoEarlierFile",
     " xmlns:q=\"urn:z\"",
     R"({"@node":true,"@origType":"q:T","@storage":-1,"@dataType":0,)"
     R"("@xref@":"@xtype@XSD#001@q:T","@Resolved":false})",
     {{'W', "unresolved reference", "q:T"},
      {'W', "could not resolve", nullptr, 0, "@xtype@XSD#001@q:T"},
      {'E', "failed to resolve references"}}},
};

class XsdPrefixedReferenceTest : public ::testing::TestWithParam<PrefixedReferenceCase>
{
};

TEST_P(XsdPrefixedReferenceTest, PrefixLeadsToTheTypeOfAnEarlierFile)
{
    const PrefixedReferenceCase& c = GetParam();
    const QStringList body{"<xs:element name=\"r\" type=\"q:T\"/>"};
    SchemaFolder folder;
    const QString path = folder.writeSchema("b.xsd", body.join(QLatin1Char('\n')), QString(), c.declarations);
    Bench bench;
    // Makes the tables look as if an earlier file with key "XSD#000@" had already been read and
    // had registered type T for namespace urn:a.
    bench.schemaKey = "XSD#001@";
    bench.namespaces.insert("urn:a", "XSD#000@");
    bench.types.insert("@xtype@XSD#000@T", json(R"({"b":{"@attribute":true}})"));

    ASSERT_TRUE(bench.read(path));
    EXPECT_EQ(bench.tree.value("r").toObject(), json(c.expected));
    EXPECT_TRUE(entriesMatch(bench.log, expected(c.reports, path, body)));
}

INSTANTIATE_TEST_SUITE_P(Cases, XsdPrefixedReferenceTest, ::testing::ValuesIn(kPrefixedReferenceCases),
                         [](const ::testing::TestParamInfo<PrefixedReferenceCase>& info) { return info.param.name; });

// --- derived simple types -----------------------------------------------------

const QStringList kBaseType{"<xs:simpleType name=\"B\">",
                            "  <xs:restriction base=\"xs:string\"><xs:maxLength value=\"20\"/></xs:restriction>",
                            "</xs:simpleType>"};
const QStringList kDerivedType{
    "<xs:simpleType name=\"D\">",         "  <xs:restriction base=\"B\">", "    <xs:maxLength value=\"10\"/>",
    "    <xs:pattern value=\"[a-z]*\"/>", "  </xs:restriction>",           "</xs:simpleType>"};

struct DerivedCase
{
    const char* name;
    bool baseFirst;
    const char* restriction;
    QList<Report> reports;
};

// With B defined first, D's restriction ends up with B's max 20 and B's built-in typing, plus D's
// own pattern, and nothing is logged. With B defined later, D keeps its own max 10 and origType B,
// and the late merge logs "@xref@@restriction double tag" with no position.
const DerivedCase kDerivedCases[] = {
    {"baseDefinedFirst",
     true,
     R"({"@max":20,"@regexp":"[a-z]*","@origType":"xs:string","@storage":0,"@dataType":18})",
     {}},
    {"baseDefinedAfter",
     false,
     R"({"@max":10,"@regexp":"[a-z]*","@origType":"B","@storage":-1,"@dataType":0})",
     {{'W', "@xref@@restriction double tag"}}},
};

class XsdDerivedTypeTest : public ::testing::TestWithParam<DerivedCase>
{
};

TEST_P(XsdDerivedTypeTest, BaseFacetsComeFirstWhenTheBaseIsKnown)
{
    const DerivedCase& c = GetParam();
    // Puts the base first or last; the body line numbers of the reports follow from this order.
    const QStringList body = c.baseFirst ? kBaseType + kDerivedType : kDerivedType + kBaseType;
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    // D's outer keys are the same in both orders; only the content of @restriction differs.
    QJsonObject derived = json(R"({"@baseType":"B","@origType":"B","@storage":-1,"@dataType":0})");
    derived["@restriction"] = json(c.restriction);
    EXPECT_EQ(bench.types.value("@xtype@XSD#000@D"), derived);
    EXPECT_TRUE(entriesMatch(bench.log, expected(c.reports, path, body)));
}

INSTANTIATE_TEST_SUITE_P(Cases, XsdDerivedTypeTest, ::testing::ValuesIn(kDerivedCases),
                         [](const ::testing::TestParamInfo<DerivedCase>& info) { return info.param.name; });

TEST(XsdNamedTypeTest, EnumerationOfANamedBaseJoinsTheBaseFacets)
{
    const QStringList body{"<xs:simpleType name=\"B\">",
                           "  <xs:restriction base=\"xs:string\"><xs:maxLength value=\"5\"/></xs:restriction>",
                           "</xs:simpleType>",
                           "<xs:simpleType name=\"E\">",
                           "  <xs:restriction base=\"B\">",
                           "    <xs:enumeration value=\"x\"/>",
                           "  </xs:restriction>",
                           "</xs:simpleType>"};
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    EXPECT_EQ(bench.types.value("@xtype@XSD#000@E"),
              json(R"({"@baseType":"B","@origType":"B","@storage":-1,"@dataType":0,"@restriction":)"
                   R"({"@max":5,"@origType":"xs:string","@storage":0,"@dataType":18,"@enumeration":["x"]}})"));
    EXPECT_TRUE(entriesMatch(bench.log,
                             expected({{'W', "unmatched N_INTERNAL_DATA_REPRESENTATION", "base/B", 4}}, path, body)));
}

// --- recursion and inconsistent references ---------------------------------------

struct RecursionCase
{
    const char* name;
    const char* body;
    QList<Report> reports;
};

// A type that contains itself, directly or through a second type, is logged as "recursive type
// reference" under a type key; in the two-type cycle the key is B's. "failed to resolve
// references" is added only when an element uses the type, as unusedRecursiveType shows.
const RecursionCase kRecursionCases[] = {
    {"typeContainsItself",
     "<xs:complexType name=\"T\">\n"
     "  <xs:sequence><xs:element name=\"child\" type=\"T\"/></xs:sequence>\n"
     "</xs:complexType>\n"
     "<xs:element name=\"root\" type=\"T\"/>",
     {{'E', "recursive type reference", nullptr, 0, "@xtype@XSD#000@T"}, {'E', "failed to resolve references"}}},
    {"throughASecondType",
     "<xs:complexType name=\"A\">\n"
     "  <xs:sequence><xs:element name=\"b\" type=\"B\"/></xs:sequence>\n"
     "</xs:complexType>\n"
     "<xs:complexType name=\"B\">\n"
     "  <xs:sequence><xs:element name=\"a\" type=\"A\"/></xs:sequence>\n"
     "</xs:complexType>\n"
     "<xs:element name=\"root\" type=\"A\"/>",
     {{'E', "recursive type reference", nullptr, 0, "@xtype@XSD#000@B"}, {'E', "failed to resolve references"}}},
    {"unusedRecursiveType",
     "<xs:complexType name=\"T\">\n"
     "  <xs:sequence><xs:element name=\"child\" type=\"T\"/></xs:sequence>\n"
     "</xs:complexType>",
     {{'E', "recursive type reference", nullptr, 0, "@xtype@XSD#000@T"}}},
};

class XsdRecursionTest : public ::testing::TestWithParam<RecursionCase>
{
};

TEST_P(XsdRecursionTest, RecursiveTypeIsReportedAndLeftOpen)
{
    const RecursionCase& c = GetParam();
    // Each text line becomes its own body line, so the report positions match the written file.
    const QStringList body = QString::fromUtf8(c.body).split('\n');
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;
    QElapsedTimer timer;
    timer.start();

    ASSERT_TRUE(bench.read(path));
    // The bound on a hang: an unbounded resolution never ends.
    EXPECT_LT(timer.elapsed(), testsupport::hangBoundMs());
    EXPECT_TRUE(entriesMatch(bench.log, expected(c.reports, path, body)));
    // The reference that closes the circle is still open in the table.
    bool open = false;
    // Searches the indented JSON text of each table entry; QJsonDocument's default indented output
    // puts a blank after the colon, which the searched text includes.
    for (const QJsonObject& content : qAsConst(bench.types))
        open = open || QJsonDocument(content).toJson().contains("\"@Resolved\": false");
    EXPECT_TRUE(open);
}

INSTANTIATE_TEST_SUITE_P(Cases, XsdRecursionTest, ::testing::ValuesIn(kRecursionCases),
                         [](const ::testing::TestParamInfo<RecursionCase>& info) { return info.param.name; });

// The element of the recursive type is resolved one level deep; the
// reference inside stays open.
TEST(XsdNamedTypeTest, DirectRecursionLeavesTheInnerReferenceOpen)
{
    const QStringList body{"<xs:complexType name=\"T\">",
                           "  <xs:sequence><xs:element name=\"child\" type=\"T\"/></xs:sequence>", "</xs:complexType>",
                           "<xs:element name=\"root\" type=\"T\"/>"};
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    // T's child refers back to T, so the table keeps this child as an open reference.
    const QJsonObject openChild = json(R"({"@node":true,"@origType":"T","@storage":-1,"@dataType":0,)"
                                       R"("@xref@":"@xtype@XSD#000@T","@Resolved":false})");
    EXPECT_EQ(bench.types.value("@xtype@XSD#000@T"), QJsonObject({{"@ordered", QJsonObject({{"child", openChild}})}}));
    // Root's child is the content one level down: the child's declaration keys without the
    // reference marks, plus T's content, whose inner child is still the open reference.
    QJsonObject child = openChild;
    child.remove("@xref@");
    child.remove("@Resolved");
    child["@ordered"] = QJsonObject({{"child", openChild}});
    const QJsonObject root = bench.tree.value("root").toObject();
    EXPECT_EQ(root.value("@ordered").toObject().value("child").toObject(), child);
}

TEST(XsdNamedTypeTest, InconsistentResolvedMarkIsAnAlgorithmicMistake)
{
    const QStringList body{"<xs:element name=\"r\" type=\"Missing\"/>"};
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;
    // A table entry holding only @Resolved false, which no definition in this file produces; the
    // read logs it as "algorithmic mistake" before the usual reports for the unresolved reference.
    bench.types.insert("@xtype@XSD#000@Odd", json(R"({"@Resolved":false})"));

    ASSERT_TRUE(bench.read(path));
    EXPECT_TRUE(entriesMatch(bench.log, {error(path, "algorithmic mistake"),
                                         warning("@xtype@XSD#000@Missing", "could not resolve"),
                                         error(path, "failed to resolve references")}));
}

// Types that each name the next one ten times: the content of the first
// one is 10^levels copies of the last one.
QString nestedTypes(int levels)
{
    // The innermost type T<levels> holds one int attribute, a, which the test finds at the bottom
    // of the expansion.
    QString body = QStringLiteral("<xs:complexType name=\"T%1\"><xs:attribute name=\"a\" type=\"xs:int\"/>"
                                  "</xs:complexType>\n")
                       .arg(levels);
    // Builds the types from T<levels-1> down to T0, each with ten elements e0 to e9 of the next
    // type. For example, with 3 levels T0 holds 10 × 10 × 10 = 1000 copies of T3's content.
    for (int level = levels - 1; level >= 0; --level) {
        body += QStringLiteral("<xs:complexType name=\"T%1\"><xs:sequence>").arg(level);
        for (int member = 0; member < 10; ++member)
            body += QStringLiteral("<xs:element name=\"e%1\" type=\"T%2\"/>").arg(member).arg(level + 1);
        body += QStringLiteral("</xs:sequence></xs:complexType>\n");
    }
    return body + QStringLiteral("<xs:element name=\"root\" type=\"T0\"/>");
}

struct ExpansionCase
{
    const char* name;
    int levels;
    // Whether the root is expected to be fully expanded, or left as an open reference with two
    // error reports.
    bool expanded;
};

class XsdTypeExpansionTest : public ::testing::TestWithParam<ExpansionCase>
{
};

TEST_P(XsdTypeExpansionTest, ExpansionOfNestedTypesIsBounded)
{
    const ExpansionCase& c = GetParam();
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", nestedTypes(c.levels));
    Bench bench;
    QElapsedTimer timer;
    timer.start();

    ASSERT_TRUE(bench.read(path));
    // The bound on a hang: unbounded, seven levels take minutes.
    EXPECT_LT(timer.elapsed(), testsupport::hangBoundMs());
    QJsonObject node = bench.tree.value("root").toObject();
    // Walks down through e9 at each level and checks that each level has all ten members.
    for (int level = 0; level < c.levels && c.expanded; ++level) {
        EXPECT_EQ(node.value("@ordered").toObject().size(), 10);
        node = node.value("@ordered").toObject().value("e9").toObject();
    }
    if (c.expanded) {
        EXPECT_EQ(node.value("a").toObject().value("@attribute").toBool(), true);
        EXPECT_TRUE(entriesMatch(bench.log, {}));
    } else {
        // A refused expansion leaves root with its open reference to T0, logged as "type expansion
        // too large" and then as the general failure.
        EXPECT_EQ(node.value("@xref@").toString(), "@xtype@XSD#000@T0");
        EXPECT_TRUE(entriesMatch(
            bench.log, {error(path, "type expansion too large"), error(path, "failed to resolve references")}));
    }
}

// 3 levels give 1000 copies, which are built; 9 levels give 10^9 copies, which are refused; 30
// levels give 10^30, a count far past the range of int, which must be refused as well.
INSTANTIATE_TEST_SUITE_P(Cases, XsdTypeExpansionTest,
                         ::testing::Values(ExpansionCase{"thousandCopies", 3, true},
                                           ExpansionCase{"billionCopies", 9, false},
                                           ExpansionCase{"beyondTheIntRange", 30, false}),
                         [](const ::testing::TestParamInfo<ExpansionCase>& info) { return info.param.name; });

// --- array paths ------------------------------------------------------------------

const QStringList kArrayBody{"<xs:complexType name=\"ListT\">",
                             "  <xs:sequence>",
                             "    <xs:element name=\"Item\" type=\"xs:string\" maxOccurs=\"unbounded\"/>",
                             "  </xs:sequence>",
                             "</xs:complexType>",
                             "<xs:complexType name=\"RootT\">",
                             "  <xs:choice><xs:element name=\"List\" type=\"ListT\"/></xs:choice>",
                             "  <xs:attribute name=\"a\" type=\"xs:int\"/>",
                             "</xs:complexType>",
                             "<xs:element name=\"Root\" type=\"RootT\"/>",
                             "<xs:element name=\"Many\" type=\"xs:int\" maxOccurs=\"3\"/>"};

TEST(XsdArrayPathTest, PathsOfEveryRepeatedNodeAreCollectedWithoutOpenReferences)
{
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", kArrayBody.join(QLatin1Char('\n')));
    Bench bench;
    bench.arrays.insert("Other/X", "X");

    ASSERT_TRUE(bench.read(path));
    // Paths join the element names from the top (Root/List/Item) and map to the last name; type
    // names and group tags do not appear in them. Many is a top-level element with maxOccurs 3.
    // The entry added beforehand stays.
    EXPECT_EQ(bench.arrays, (QHash<QString, QString>{{"Other/X", "X"}, {"Root/List/Item", "Item"}, {"Many", "Many"}}));
    EXPECT_TRUE(entriesMatch(bench.log, {}));
}

TEST(XsdArrayPathTest, PathsAreCollectedAfterResolution)
{
    QStringList body = kArrayBody;
    body.move(9, 0); // Root before its type
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", body.join(QLatin1Char('\n')));
    Bench bench;

    ASSERT_TRUE(bench.read(path));
    EXPECT_EQ(bench.arrays, (QHash<QString, QString>{{"Root/List/Item", "Item"}, {"Many", "Many"}}));
    EXPECT_TRUE(entriesMatch(bench.log, {}));
}

TEST(XsdArrayPathTest, PathAlreadyInTheTableIsAnAlgorithmicMistake)
{
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", kArrayBody.join(QLatin1Char('\n')));
    Bench bench;
    // An entry already under the same path keeps its value "Old", and the clash is logged as an
    // error keyed by the path.
    bench.arrays.insert("Root/List/Item", "Old");

    ASSERT_TRUE(bench.read(path));
    EXPECT_EQ(bench.arrays, (QHash<QString, QString>{{"Root/List/Item", "Old"}, {"Many", "Many"}}));
    EXPECT_TRUE(entriesMatch(bench.log, {error("Root/List/Item", "algorithmic mistake")}));
}

TEST(XsdArrayPathTest, DependencyScanCollectsNothing)
{
    SchemaFolder folder;
    const QString path = folder.writeSchema("a.xsd", kArrayBody.join(QLatin1Char('\n')));
    Bench bench;

    // A dependency scan adds neither array paths nor types.
    ASSERT_TRUE(bench.read(path, 1));
    EXPECT_TRUE(bench.arrays.isEmpty());
    EXPECT_TRUE(bench.types.isEmpty());
}

} // namespace
