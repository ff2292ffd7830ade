// Key validation: a document tested against the facets of the validation
// model, with the reports of the value checks and of the walk.
#include "tests/DataKeeping/Access/PathAccessFixture.h"
#include "tests/support/QtMessageCapture.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using testsupport::ExpectedEntry;
using testsupport::QtMessageCapture;

namespace {

// Source name carried by every facet warning, as facet() puts it into the expected entry.
const QString kCheckSource = QStringLiteral("DataKeeping/Access/XValueDescriptor");

// A root whose attributes carry one facet each, a text element and an array
// of entries with a ranged integer and a double. "Free" has no type, so its
// storage stays unassigned.
const char* const kLimitsSchema =
    "<xs:element name=\"Limits\" type=\"LimitsType\"/>"
    "<xs:simpleType name=\"Code3\"><xs:restriction base=\"xs:string\"><xs:length value=\"3\"/>"
    "</xs:restriction></xs:simpleType>"
    "<xs:simpleType name=\"Short\"><xs:restriction base=\"xs:string\"><xs:minLength value=\"2\"/>"
    "<xs:maxLength value=\"4\"/></xs:restriction></xs:simpleType>"
    "<xs:simpleType name=\"Colour\"><xs:restriction base=\"xs:string\"><xs:enumeration value=\"red\"/>"
    "<xs:enumeration value=\"blue\"/></xs:restriction></xs:simpleType>"
    "<xs:simpleType name=\"Upper\"><xs:restriction base=\"xs:string\"><xs:pattern value=\"[A-Z]+\"/>"
    "</xs:restriction></xs:simpleType>"
    "<xs:simpleType name=\"Percent\"><xs:restriction base=\"xs:int\"><xs:minInclusive value=\"0\"/>"
    "<xs:maxInclusive value=\"100\"/></xs:restriction></xs:simpleType>"
    "<xs:simpleType name=\"Factor\"><xs:restriction base=\"xs:double\"><xs:minInclusive value=\"1\"/>"
    "<xs:maxInclusive value=\"5\"/></xs:restriction></xs:simpleType>"
    "<xs:complexType name=\"EntryType\">"
    "<xs:attribute name=\"Percent\" type=\"Percent\"/>"
    "<xs:attribute name=\"Weight\" type=\"xs:double\"/>"
    "</xs:complexType>"
    "<xs:complexType name=\"LimitsType\"><xs:sequence>"
    "<xs:element name=\"Label\" type=\"xs:string\"/>"
    "<xs:element name=\"Entry\" type=\"EntryType\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
    "</xs:sequence>"
    "<xs:attribute name=\"Colour\" type=\"Colour\"/>"
    "<xs:attribute name=\"Exact\" type=\"Code3\"/>"
    "<xs:attribute name=\"Factor\" type=\"Factor\"/>"
    "<xs:attribute name=\"FactorHigh\" type=\"Factor\"/>"
    "<xs:attribute name=\"Flag\" type=\"xs:boolean\"/>"
    "<xs:attribute name=\"Free\"/>"
    "<xs:attribute name=\"Level\" type=\"xs:int\"/>"
    "<xs:attribute name=\"Long\" type=\"Short\"/>"
    "<xs:attribute name=\"Name\" type=\"xs:string\"/>"
    "<xs:attribute name=\"Percent\" type=\"Percent\"/>"
    "<xs:attribute name=\"Short\" type=\"Short\"/>"
    "<xs:attribute name=\"Upper\" type=\"Upper\"/>"
    "</xs:complexType>";

// The schema is loaded fresh for each test. validator, node, log, warning and error come from
// PathAccessFixture.
class GenericParserValidationTest : public PathAccessFixture
{
protected:
    void SetUp() override { loadSchema(QString::fromLatin1(kLimitsSchema)); }

    // Expected entry at level 'W' from kCheckSource. The code and the hint text are taken verbatim
    // from what the value check reports.
    static ExpectedEntry facet(int code, const char* key, const QString& hint)
    {
        return {'W', code, kCheckSource, QString::fromLatin1(key), hint};
    }
};

TEST_F(GenericParserValidationTest, ValidateKeyReportsEveryBrokenFacet)
{
    // Each root attribute breaks exactly one facet, while "_Data" and "@ContextPath" break none
    // and must add no entry. In Entry only 101 and "heavy" fail; the middle element is valid.
    const QJsonObject data = json(R"({"Limits": {
        "Colour": "green", "Exact": "ab", "Factor": 0.5, "FactorHigh": 6, "Flag": "yes", "Free": "x",
        "Level": "x", "Long": "abcdef", "Name": 5, "Percent": -1, "Short": "a", "Upper": "abc",
        "_Data": 5, "@ContextPath": 5,
        "Label": {"@": null},
        "Entry": [{"Percent": 101}, {"Percent": 50, "Weight": 2.5}, {"Weight": "heavy"}]
    }})");
    QtMessageCapture capture;
    // One broken facet fails the key, but the walk goes on, so every broken member still reports.
    EXPECT_FALSE(parser.validateKey(data, validator.root(), QStringLiteral("Limits")));
    // Numbers in parentheses are the given lengths: 'ab' is 2 against exactly 3, 'abcdef' is 6
    // against at most 4, 'a' is 1 against at least 2. Double bounds print with six decimals
    // (1.000000) and integer bounds without (0).
    EXPECT_TRUE(testsupport::entriesMatch(
        log, {
                 facet(13, "Limits/Colour", QStringLiteral("invalid enumeration: 'green', expected: [red|blue]")),
                 facet(10, "Limits/Exact", QStringLiteral("'ab' invalid string length, expected: 3 (!= 2)")),
                 facet(20, "Limits/Factor", QStringLiteral("invalid value, expected at least: 1.000000")),
                 facet(21, "Limits/FactorHigh", QStringLiteral("invalid value, expected less than: 5.000000")),
                 facet(15, "Limits/Flag", QStringLiteral("not a boolean")),
                 facet(22, "Limits/Free", QStringLiteral("fault: unassigned storage type")),
                 facet(16, "Limits/Level", QStringLiteral("not an integer")),
                 facet(12, "Limits/Long", QStringLiteral("'abcdef' invalid string length, expected at most: 4 (> 6)")),
                 facet(9, "Limits/Name", QStringLiteral("not a string")),
                 facet(17, "Limits/Percent", QStringLiteral("invalid value, expected at least: 0")),
                 facet(11, "Limits/Short", QStringLiteral("'a' invalid string length, expected at least: 2 (< 1)")),
                 facet(14, "Limits/Upper", QStringLiteral("'abc' invalid string contents, expected: [A-Z]+")),
                 facet(18, "Limits/Entry/Percent", QStringLiteral("invalid value, expected less than: 100")),
                 facet(19, "Limits/Entry/Weight", QStringLiteral("not a double")),
                 facet(8, "Limits/Label", QStringLiteral("is null")),
             }));
    // The object prints one line in all, however many members failed.
    EXPECT_EQ(capture.messages(), QStringList{QStringLiteral("OBJECT VALIDATION FAILED AT KEY: 'Limits'")});
}

TEST_F(GenericParserValidationTest, ValidateKeyWalksMembersScalarsAndArrays)
{
    struct KeyCase
    {
        const char* data;
        // An empty node path is the model's root, where the top-level key itself is looked up.
        const char* nodePath; // below the model's root
        const char* key;
        bool valid;
        QList<ExpectedEntry> entries;
        QStringList debugLines;
    };
    // A missing key warns, a key the model lacks is an error, and null is no object. Members the
    // model does not describe warn but keep the key valid: "More" warns once for each object
    // element, passing over the 2, and "Unknown" warns once. In the Entry array only the elements
    // whose facets fail print a line, two here; the one with just an unknown member does not.
    const std::vector<KeyCase> cases = {
        {"{}", "", "Limits", false, {warning("Limits", "key missed for JSON")}, {}},
        {R"({"Other": {}})", "", "Other", false, {error("Other", "key missed in validator")}, {}},
        {R"({"Limits": null})", "", "Limits", false, {warning("Limits", "invalid JSON object")}, {}},
        {R"({"Limits": {"Name": "ok", "Percent": 100, "Entry": [{"Weight": 1}], "Label": {"@": "l"}}})",
         "",
         "Limits",
         true,
         {},
         {}},
        // A member the model does not describe is reported, but does not fail.
        {R"({"Limits": {"Name": "ok", "Unknown": 1}})",
         "",
         "Limits",
         true,
         {warning("Limits", "validation seriously failed")},
         {}},
        {R"({"Limits": {"Unknown": {"a": 1}, "More": [{"b": 1}, 2, {"c": 1}]}})",
         "",
         "Limits",
         true,
         {warning("Limits", "validation seriously failed More"), warning("Limits", "validation seriously failed More"),
          warning("Limits", "validation seriously failed Unknown")},
         {}},
        {R"({"Percent": 50})", "Limits", "Percent", true, {}, {}},
        {R"({"Percent": 500})",
         "Limits",
         "Percent",
         false,
         {facet(18, "Percent", QStringLiteral("invalid value, expected less than: 100"))},
         {}},
        // Every element of an array is tested; non-objects are passed over.
        {R"({"Entry": [{"Percent": 1, "Unknown": 1}, 3, {"Percent": 200}, {"Weight": "x"}]})",
         "Limits",
         "Entry",
         false,
         {warning("Limits/Entry", "validation seriously failed"),
          facet(18, "Limits/Entry/Percent", QStringLiteral("invalid value, expected less than: 100")),
          facet(19, "Limits/Entry/Weight", QStringLiteral("not a double"))},
         {QStringLiteral("ARRAY VALIDATION FAILED AT KEY: 'Entry'"),
          QStringLiteral("ARRAY VALIDATION FAILED AT KEY: 'Entry'")}},
    };
    for (const KeyCase& test : cases) {
        SCOPED_TRACE(test.data);
        // The fixture's log keeps entries across cases, so it is emptied before each one.
        log.clear();
        QtMessageCapture capture;
        // The key is checked under the node found at nodePath, so Percent can be tested directly
        // against the Limits node.
        const bool valid = parser.validateKey(json(test.data), node(QString::fromLatin1(test.nodePath)),
                                              QString::fromLatin1(test.key));
        EXPECT_EQ(valid, test.valid);
        EXPECT_TRUE(testsupport::entriesMatch(log, test.entries));
        EXPECT_EQ(capture.messages(), test.debugLines);
    }
}

TEST_F(GenericParserValidationTest, ValidateObjectChecksTheTextAgainstTheNodeItself)
{
    // The text under '@' is checked against Label itself, and "@ContextPath" and "_Data" are
    // passed over, so the object is valid and logs nothing.
    EXPECT_TRUE(parser.validateObject(json(R"({"@": "text", "@ContextPath": 1, "_Data": 2})"), node("Limits/Label")));
    EXPECT_TRUE(log.entries().isEmpty());
    // A number as text breaks Label's string type and reports against Label's own path.
    EXPECT_FALSE(parser.validateObject(json(R"({"@": 5})"), node("Limits/Label")));
    EXPECT_TRUE(testsupport::entriesMatch(log, {facet(9, "Limits/Label", QStringLiteral("not a string"))}));
}

} // namespace
