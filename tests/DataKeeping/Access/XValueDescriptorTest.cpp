/*
 * Tests XValueDescriptor's defaults, assign, mergeFrom, clampToBaseType, trimDoc, check and dump.
 * fieldsOf turns all 33 fields into text, so each test compares whole field tables and any field
 * changed by accident shows up by name; changed builds the expected table from a base one. Most
 * groups are parameterized over a case table whose name becomes the test name. Log entries go to
 * an EventLog made with false and are compared with entriesMatch, and dump output is collected by
 * QtMessageCapture.
 */
#include "DataKeeping/Access/XValueDescriptor.h"

#include "DataKeeping/Access/EventLog.h"

#include "tests/support/EventLogMatch.h"
#include "tests/support/QtMessageCapture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using testsupport::ExpectedEntry;
using testsupport::QtMessageCapture;

// Readable texts in failure messages (field tables, dump lines).
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The source that every expected log entry carries.
const char* const kSource = "DataKeeping/Access/XValueDescriptor";

using Fields = QMap<QString, QString>;

QString text(bool value)
{
    return value ? "true" : "false";
}

QString text(int value)
{
    return QString::number(value);
}

QString text(const QStringList& value)
{
    // Lists print as (a,b), so an empty list prints as ().
    return "(" + value.join(",") + ")";
}

QString text(const QVariant& value)
{
    if (!value.isValid())
        return "invalid";
    // E.g. a double 2.5 prints double:2.5() and a string x prints QString:x(x), since toStringList
    // of a string gives a one-item list.
    return QString(value.typeName()) + ":" + value.toString() + text(value.toStringList());
}

// Every field of the descriptor by name, so that a comparison shows exactly
// which fields an operation changed.
Fields fieldsOf(const XValueDescriptor& d)
{
    // A field left out of this table is invisible to every table comparison below.
    return Fields{
        {"mbAssigned", text(d.mbAssigned)},
        {"mbContext", text(d.mbContext)},
        {"mbInternal", text(d.mbInternal)},
        {"mbSimpleArray", text(d.mbSimpleArray)},
        {"mbArray", text(d.mbArray)},
        {"miReserved", text(d.miReserved)},
        {"miArrayCapacity", text(d.miArrayCapacity)},
        {"mqslReserved", text(d.mqslReserved)},
        {"mbCollection", text(d.mbCollection)},
        {"mbNode", text(d.mbNode)},
        {"mbSingle", text(d.mbSingle)},
        {"mbAttribute", text(d.mbAttribute)},
        {"mbOptional", text(d.mbOptional)},
        {"mqsNodeName", d.mqsNodeName},
        {"mqsDoc", d.mqsDoc},
        {"mqsTrunk", d.mqsTrunk},
        {"mqsBaseType", d.mqsBaseType},
        {"mqsOrigType", d.mqsOrigType},
        {"miStorage", text(d.miStorage)},
        {"miDataType", text(d.miDataType)},
        {"miWhiteSpace", text(d.miWhiteSpace)},
        {"mqslEnumeration", text(d.mqslEnumeration)},
        {"mqslGroupMembers", text(d.mqslGroupMembers)},
        {"miKeyIndex", text(d.miKeyIndex)},
        {"mqvPreset", text(d.mqvPreset)},
        {"mqvFixed", text(d.mqvFixed)},
        {"mqsRegExp", d.mqsRegExp},
        {"miMin", text(d.miMin)},
        {"miMax", text(d.miMax)},
        {"miMinCount", text(d.miMinCount)},
        {"miMaxCount", text(d.miMaxCount)},
        {"miExactLength", text(d.miExactLength)},
        {"miFractionDigits", text(d.miFractionDigits)},
    };
}

// Takes fields by value and returns the edited copy, so the base table is left intact.
Fields changed(Fields fields, const Fields& changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // A misspelt field name in a case table fails here, instead of adding a new row that would
        // make the comparison fail unclearly.
        EXPECT_TRUE(fields.contains(it.key())) << it.key().toStdString();
        fields[it.key()] = it.value();
    }
    return fields;
}

ExpectedEntry warning(int code, const QString& hint)
{
    // Check cases always pass a/key, so every expected warning carries it.
    return ExpectedEntry{'W', code, kSource, "a/key", hint};
}

// ---------------------------------------------------------------- defaults

TEST(XValueDescriptor, NewDescriptorHoldsTheDefaults)
{
    const XValueDescriptor d;
    const Fields expected{
        {"mbAssigned", "false"},    {"mbContext", "false"},     {"mbInternal", "false"},
        {"mbSimpleArray", "false"}, {"mbArray", "false"},       {"miReserved", "0"},
        {"miArrayCapacity", "1"},   {"mqslReserved", "()"},     {"mbCollection", "false"},
        {"mbNode", "false"},        {"mbSingle", "false"},      {"mbAttribute", "false"},
        {"mbOptional", "false"},    {"mqsNodeName", ""},        {"mqsDoc", ""},
        {"mqsTrunk", ""},           {"mqsBaseType", ""},        {"mqsOrigType", ""},
        {"miStorage", "-1"},        {"miDataType", "0"},        {"miWhiteSpace", "-1"},
        {"mqslEnumeration", "()"},  {"mqslGroupMembers", "()"}, {"miKeyIndex", "-1"},
        {"mqvPreset", "invalid"},   {"mqvFixed", "invalid"},    {"mqsRegExp", ""},
        {"miMin", "-2147483648"},   {"miMax", "2147483647"},    {"miMinCount", "1"},
        {"miMaxCount", "1"},        {"miExactLength", "-1"},    {"miFractionDigits", "-1"},
    };
    // miMin and miMax start at INT_MIN and INT_MAX, and the key index, storage and white space at
    // -1.
    EXPECT_EQ(fieldsOf(d), expected);
    EXPECT_EQ(expected.size(), 33);
}

// ------------------------------------------------------------------ assign

struct AssignCase
{
    std::string name;
    QString key;
    QJsonValue value;
    bool result;
    Fields changes; // fields that differ from a new descriptor afterwards
};

// Each case assigns one key to a new descriptor; changes lists every field that must differ
// afterwards.
std::vector<AssignCase> assignCases()
{
    // Mixed items are all kept as texts, giving (a,2,true,2.5).
    const QJsonArray enumeration{"a", 2, true, 2.5};
    // @doc and @trunk change their field without setting mbAssigned, and @doc loses its outer
    // white space. @node stores the name argument whatever the bool. @min takes whole values in
    // the 32-bit range and stores 0 otherwise: 2.5, 5e9 and -2147483649 give 0, while -2147483648
    // stays. @max of 2147483647 only sets mbAssigned, as it equals the default. Keys are case
    // sensitive and need the @.
    return {
        {"baseType", "@baseType", "base", true, {{"mqsBaseType", "base"}, {"mbAssigned", "true"}}},
        {"origType", "@origType", "xs:int", true, {{"mqsOrigType", "xs:int"}, {"mbAssigned", "true"}}},
        {"node", "@node", true, true, {{"mbNode", "true"}, {"mqsNodeName", "Node"}, {"mbAssigned", "true"}}},
        {"nodeFalse", "@node", false, true, {{"mqsNodeName", "Node"}, {"mbAssigned", "true"}}},
        {"docTrimmedNotAssigned", "@doc", "\n  some  doc \r\n", true, {{"mqsDoc", "some  doc"}}},
        {"trunkNotAssigned", "@trunk", "id7", true, {{"mqsTrunk", "id7"}}},
        {"array", "@array", true, true, {{"mbArray", "true"}, {"mbAssigned", "true"}}},
        {"attribute", "@attribute", true, true, {{"mbAttribute", "true"}, {"mbAssigned", "true"}}},
        {"optional", "@optional", true, true, {{"mbOptional", "true"}, {"mbAssigned", "true"}}},
        {"storage", "@storage", 3, true, {{"miStorage", "3"}, {"mbAssigned", "true"}}},
        {"dataType", "@dataType", 15, true, {{"miDataType", "15"}, {"mbAssigned", "true"}}},
        {"wsproc", "@wsproc", 2, true, {{"miWhiteSpace", "2"}, {"mbAssigned", "true"}}},
        {"presetDouble", "@preset", 2.5, true, {{"mqvPreset", "double:2.5()"}, {"mbAssigned", "true"}}},
        {"presetString", "@preset", "x", true, {{"mqvPreset", "QString:x(x)"}, {"mbAssigned", "true"}}},
        {"presetBool", "@preset", true, true, {{"mqvPreset", "bool:true()"}, {"mbAssigned", "true"}}},
        {"presetArray",
         "@preset",
         QJsonArray{"p", 1},
         true,
         {{"mqvPreset", "QVariantList:(p,1)"}, {"mbAssigned", "true"}}},
        {"fixed", "@fixed", 7, true, {{"mqvFixed", "qlonglong:7()"}, {"mbAssigned", "true"}}},
        {"enumerationAsTexts",
         "@enumeration",
         enumeration,
         true,
         {{"mqslEnumeration", "(a,2,true,2.5)"}, {"mbAssigned", "true"}}},
        {"regexp", "@regexp", "[0-9]+", true, {{"mqsRegExp", "[0-9]+"}, {"mbAssigned", "true"}}},
        {"min", "@min", -5, true, {{"miMin", "-5"}, {"mbAssigned", "true"}}},
        {"minFractionIsZero", "@min", 2.5, true, {{"miMin", "0"}, {"mbAssigned", "true"}}},
        {"minBeyondThirtyTwoBitsIsZero", "@min", 5e9, true, {{"miMin", "0"}, {"mbAssigned", "true"}}},
        {"minLowestThirtyTwoBits", "@min", -2147483648.0, true, {{"miMin", "-2147483648"}, {"mbAssigned", "true"}}},
        {"minBelowThirtyTwoBitsIsZero", "@min", -2147483649.0, true, {{"miMin", "0"}, {"mbAssigned", "true"}}},
        {"max", "@max", 2147483647.0, true, {{"mbAssigned", "true"}}},
        {"maxSmall", "@max", 10, true, {{"miMax", "10"}, {"mbAssigned", "true"}}},
        {"minCount", "@minCount", 0, true, {{"miMinCount", "0"}, {"mbAssigned", "true"}}},
        {"maxCountUnbounded", "@maxCount", -1, true, {{"miMaxCount", "-1"}, {"mbAssigned", "true"}}},
        {"exact", "@exact", 4, true, {{"miExactLength", "4"}, {"mbAssigned", "true"}}},
        {"fraction", "@fraction", 2, true, {{"miFractionDigits", "2"}, {"mbAssigned", "true"}}},
        {"unknownKey", "@Resolved", false, false, {}},
        {"keyCaseMatters", "@Node", true, false, {}},
        {"plainName", "node", true, false, {}},
    };
}

class AssignTest : public ::testing::TestWithParam<AssignCase>
{
};

TEST_P(AssignTest, TakesTheFacetAndNothingElse)
{
    const AssignCase& c = GetParam();
    XValueDescriptor d;
    EventLog log(false);
    // The third argument is the name that @node copies into mqsNodeName.
    EXPECT_EQ(d.assign(c.key, c.value, "Node", &log), c.result);
    EXPECT_EQ(fieldsOf(d), changed(fieldsOf(XValueDescriptor()), c.changes));
    // Even refused keys log nothing; only a wrong value type is reported.
    EXPECT_TRUE(testsupport::entriesMatch(log, {}));
}

INSTANTIATE_TEST_SUITE_P(XValueDescriptor, AssignTest, ::testing::ValuesIn(assignCases()),
                         [](const auto& info) { return info.param.name; });

struct WrongTypeCase
{
    std::string name;
    QString key;
    QJsonValue value;
};

std::vector<WrongTypeCase> wrongTypeCases()
{
    // Each key gets a JSON type it does not take; texts holding numbers or booleans, such as "5"
    // or "true", are not converted.
    return {
        {"baseTypeNumber", "@baseType", 1},
        {"origTypeBool", "@origType", true},
        {"nodeString", "@node", "true"},
        {"docNumber", "@doc", 3},
        {"trunkArray", "@trunk", QJsonArray{"t"}},
        {"arrayNumber", "@array", 1},
        {"attributeString", "@attribute", "yes"},
        {"optionalNumber", "@optional", 0},
        {"storageString", "@storage", "2"},
        {"dataTypeBool", "@dataType", true},
        {"wsprocString", "@wsproc", "collapse"},
        {"enumerationString", "@enumeration", "a|b"},
        {"regexpNumber", "@regexp", 5},
        {"minString", "@min", "5"},
        {"maxBool", "@max", false},
        {"minCountString", "@minCount", "0"},
        {"maxCountString", "@maxCount", "unbounded"},
        {"exactArray", "@exact", QJsonArray{4}},
        {"fractionString", "@fraction", "2"},
        {"enumerationObject", "@enumeration", QJsonObject{{"a", 1}}},
    };
}

class AssignWrongTypeTest : public ::testing::TestWithParam<WrongTypeCase>
{
};

TEST_P(AssignWrongTypeTest, RefusesWithInvalidAssignmentAndLeavesTheDescriptor)
{
    const WrongTypeCase& c = GetParam();
    XValueDescriptor d;
    EventLog log(false);
    EXPECT_FALSE(d.assign(c.key, c.value, "Node", &log));
    EXPECT_EQ(fieldsOf(d), fieldsOf(XValueDescriptor()));
    // One error with code 2 naming the key, and the descriptor stays new, mbAssigned included.
    EXPECT_TRUE(testsupport::entriesMatch(log, {{'E', 2, kSource, c.key, "invalid assignment"}}));
}

INSTANTIATE_TEST_SUITE_P(XValueDescriptor, AssignWrongTypeTest, ::testing::ValuesIn(wrongTypeCases()),
                         [](const auto& info) { return info.param.name; });

TEST(XValueDescriptor, AssignedFacetSurvivesARefusedOne)
{
    XValueDescriptor d;
    EventLog log(false);
    ASSERT_TRUE(d.assign("@min", 3, "", &log));
    // The refused value keeps the earlier 3 and mbAssigned; the single log entry is this
    // refusal's, since the successful assign logged nothing.
    EXPECT_FALSE(d.assign("@min", "5", "", &log));
    EXPECT_EQ(d.miMin, 3);
    EXPECT_TRUE(d.mbAssigned);
    EXPECT_EQ(log.entries().size(), 1);
}

// --------------------------------------------------------------- mergeFrom

XValueDescriptor fullyAssigned()
{
    // Every field is set away from its default, so a merge shows which fields it takes.
    XValueDescriptor o;
    o.mbAssigned = true;
    o.mbContext = true;
    o.mbInternal = true;
    o.mbSimpleArray = true;
    o.mbArray = true;
    o.miReserved = 9;
    o.miArrayCapacity = 7;
    o.mqslReserved = QStringList{"r"};
    o.mbCollection = true;
    o.mbNode = true;
    o.mbSingle = true;
    o.mbAttribute = true;
    o.mbOptional = true;
    o.mqsNodeName = "other";
    o.mqsDoc = "doc";
    o.mqsTrunk = "trunk";
    o.mqsBaseType = "base";
    o.mqsOrigType = "orig";
    o.miStorage = 2;
    o.miDataType = 11;
    o.miWhiteSpace = 1;
    o.mqslEnumeration = QStringList{"x", "y"};
    o.mqslGroupMembers = QStringList{"m"};
    o.miKeyIndex = 4;
    o.mqvPreset = 3;
    o.mqvFixed = 4;
    o.mqsRegExp = "[a-z]";
    o.miMin = -3;
    o.miMax = 30;
    o.miMinCount = 0;
    o.miMaxCount = 5;
    o.miExactLength = 2;
    o.miFractionDigits = 1;
    return o;
}

TEST(XValueDescriptor, MergeTakesTheSetFacetsOnly)
{
    XValueDescriptor d;
    // d's own key index, to see that the merge keeps it rather than the other's 4.
    d.miKeyIndex = 1;
    ASSERT_TRUE(d.mergeFrom(fullyAssigned()));
    // Unlisted fields keep new-descriptor defaults, so the context, internal, array, collection,
    // node, attribute and optional flags, the array capacity, node name, doc, trunk, both type
    // names and the reserved fields are not taken. Presets print as int because fullyAssigned
    // stored plain ints.
    const Fields expected = changed(fieldsOf(XValueDescriptor()), {{"mbAssigned", "true"},
                                                                   {"mbSingle", "true"},
                                                                   {"miStorage", "2"},
                                                                   {"miDataType", "11"},
                                                                   {"miWhiteSpace", "1"},
                                                                   {"mqslEnumeration", "(x,y)"},
                                                                   {"mqslGroupMembers", "(m)"},
                                                                   {"miKeyIndex", "1"},
                                                                   {"mqvPreset", "int:3()"},
                                                                   {"mqvFixed", "int:4()"},
                                                                   {"mqsRegExp", "[a-z]"},
                                                                   {"miMin", "-3"},
                                                                   {"miMax", "30"},
                                                                   {"miMinCount", "0"},
                                                                   {"miMaxCount", "5"},
                                                                   {"miExactLength", "2"},
                                                                   {"miFractionDigits", "1"}});
    EXPECT_EQ(fieldsOf(d), expected);
}

TEST(XValueDescriptor, MergeKeepsOwnFacetsWhereTheOtherHasTheUnsetValue)
{
    XValueDescriptor d = fullyAssigned();
    // Clearing it makes setting mbAssigned the merge's only visible change.
    d.mbAssigned = false;
    const Fields before = fieldsOf(d);
    XValueDescriptor other;
    other.mbAssigned = true;
    // Values equal to the defaults count as unset: miMinCount 1 and miMax INT_MAX leave d's 0 and
    // 30 in place.
    other.miMinCount = 1;
    other.miMax = INT_MAX;
    ASSERT_TRUE(d.mergeFrom(other));
    EXPECT_EQ(fieldsOf(d), changed(before, {{"mbAssigned", "true"}}));
}

TEST(XValueDescriptor, MergeNeverClearsTheChoiceMarkAndReplacesListsWhole)
{
    XValueDescriptor d;
    d.mbSingle = true;
    d.mqslEnumeration = QStringList{"a", "b", "c"};
    XValueDescriptor other;
    other.mbAssigned = true;
    other.mqslEnumeration = QStringList{"z"};
    ASSERT_TRUE(d.mergeFrom(other));
    // mbSingle stays true although the other's is false, and {a,b,c} merged with {z} gives {z},
    // not an appended list.
    EXPECT_TRUE(d.mbSingle);
    EXPECT_EQ(d.mqslEnumeration, QStringList{"z"});
}

TEST(XValueDescriptor, MergeOfAnUnassignedDescriptorChangesNothing)
{
    XValueDescriptor d;
    XValueDescriptor other = fullyAssigned();
    other.mbAssigned = false;
    // mergeFrom returns false and copies nothing when the other descriptor is not assigned.
    EXPECT_FALSE(d.mergeFrom(other));
    EXPECT_EQ(fieldsOf(d), fieldsOf(XValueDescriptor()));
}

// ---------------------------------------------------------- clampToBaseType

struct ClampCase
{
    const char* name;
    int dataType;
    int min;
    int max;
    int clampedMin;
    int clampedMax;
};

// Bounds are intersected with the data type's range: type 7 turns -1000..1000 into -128..127 and
// 5..INT_MAX into 5..127. Bounds already inside stay, and types 0, 2, 11, 13, 14 and 15 leave both
// bounds as they were.
const ClampCase kClampCases[] = {
    {"negativeInteger", 3, INT_MIN, INT_MAX, INT_MIN, -1},
    {"negativeIntegerInsideStays", 3, -50, -7, -50, -7},
    {"nonNegativeInteger", 4, INT_MIN, INT_MAX, 0, INT_MAX},
    {"nonPositiveInteger", 5, INT_MIN, INT_MAX, INT_MIN, 0},
    {"positiveInteger", 6, -4, 9, 1, 9},
    {"byteWide", 7, -1000, 1000, -128, 127},
    {"byteMinimumInsideStays", 7, 5, INT_MAX, 5, 127},
    {"unsignedByte", 8, INT_MIN, INT_MAX, 0, 255},
    {"short", 9, INT_MIN, INT_MAX, -32768, 32767},
    {"shortInsideStays", 9, -10, 10, -10, 10},
    {"unsignedShort", 10, -1, 70000, 0, 65535},
    {"unsignedInt", 12, INT_MIN, INT_MAX, 0, INT_MAX},
    {"integerUntouched", 2, INT_MIN, INT_MAX, INT_MIN, INT_MAX},
    {"intUntouched", 11, INT_MIN, INT_MAX, INT_MIN, INT_MAX},
    {"longUntouched", 13, INT_MIN, INT_MAX, INT_MIN, INT_MAX},
    {"unsignedLongUntouched", 14, INT_MIN, INT_MAX, INT_MIN, INT_MAX},
    {"doubleUntouched", 15, -1000, 1000, -1000, 1000},
    {"noTypeUntouched", 0, -1000, 1000, -1000, 1000},
};

class ClampTest : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(ClampTest, NarrowsBoundsToTheIntegerTypeOnly)
{
    const ClampCase& c = GetParam();
    XValueDescriptor d;
    d.miDataType = c.dataType;
    d.miMin = c.min;
    d.miMax = c.max;
    XValueDescriptor& result = d.clampToBaseType();
    // It returns the descriptor itself, so calls can be chained.
    EXPECT_EQ(&result, &d);
    EXPECT_EQ(d.miMin, c.clampedMin);
    EXPECT_EQ(d.miMax, c.clampedMax);
    // Clamping touches only miMin and miMax; miDataType is listed because the test set it.
    EXPECT_EQ(fieldsOf(d), changed(fieldsOf(XValueDescriptor()), {{"miDataType", QString::number(c.dataType)},
                                                                  {"miMin", QString::number(c.clampedMin)},
                                                                  {"miMax", QString::number(c.clampedMax)}}));
}

INSTANTIATE_TEST_SUITE_P(XValueDescriptor, ClampTest, ::testing::ValuesIn(kClampCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XValueDescriptor, NegativeValueOfAnUnsignedLongWithoutMinimumPasses)
{
    XValueDescriptor d;
    d.mbAssigned = true;
    d.miStorage = 2;
    // Type 14 keeps miMin at INT_MIN through clamping, so a negative value meets no minimum.
    d.miDataType = 14;
    d.clampToBaseType();
    EventLog log(false);
    EXPECT_TRUE(d.check("a/key", -5, &log));
    EXPECT_TRUE(log.entries().isEmpty());
}

// ----------------------------------------------------------------- trimDoc

struct TrimCase
{
    const char* name;
    const char* doc;
    const char* trimmed;
};

// Spaces, tabs, CR and LF are cut at both ends only; inner spaces and blank lines stay, and white
// space alone leaves an empty text.
const TrimCase kTrimCases[] = {
    {"leadingLineFeedWithSpaces", "\n   Two  inner  spaces", "Two  inner  spaces"},
    {"trailingSpaceReturnLineFeed", "text \r\n", "text"},
    {"bothEndsTabsToo", "\t\r\n a\n\nb \t\n", "a\n\nb"},
    {"onlyWhiteSpace", " \n\r\t ", ""},
    {"nothingToTrim", "a  b", "a  b"},
    {"empty", "", ""},
};

class TrimDocTest : public ::testing::TestWithParam<TrimCase>
{
};

TEST_P(TrimDocTest, RemovesOuterWhiteSpaceAndKeepsInnerText)
{
    const TrimCase& c = GetParam();
    XValueDescriptor d;
    d.mqsDoc = QString::fromUtf8(c.doc);
    d.trimDoc();
    EXPECT_EQ(d.mqsDoc, QString::fromUtf8(c.trimmed));
}

INSTANTIATE_TEST_SUITE_P(XValueDescriptor, TrimDocTest, ::testing::ValuesIn(kTrimCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------- check

using Setup = std::function<void(XValueDescriptor&)>;

// Marks the descriptor assigned with the given storage kind, then runs more, which by default does
// nothing.
Setup storage(
    int kind, Setup more = [](XValueDescriptor&) {})
{
    return [kind, more](XValueDescriptor& d) {
        d.mbAssigned = true;
        d.miStorage = kind;
        more(d);
    };
}

// Sets both array flags, the capacity and the data type over storage 0. The cases show that a list
// passes only when both flags are set, the capacity is above 1 and the data type is nonzero, and
// its items are not looked at.
Setup simpleArray(int capacity, int dataType)
{
    return storage(0, [capacity, dataType](XValueDescriptor& d) {
        d.mbSimpleArray = true;
        d.mbArray = true;
        d.miArrayCapacity = capacity;
        d.miDataType = dataType;
    });
}

struct CheckCase
{
    std::string name;
    Setup setup;
    QJsonValue value;
    bool result;
    // Expected entries, in the order check logs them.
    QList<ExpectedEntry> entries;
};

// Undefined and null fail with codes 7 and 8 whatever the descriptor holds, even when unassigned;
// apart from them, an unassigned descriptor accepts any value silently.
std::vector<CheckCase> checkCases()
{
    const Setup unassigned = [](XValueDescriptor&) {};
    // Only @doc and @trunk are assigned, which leaves mbAssigned false, so check treats this like
    // unassigned; its own log is dropped.
    const Setup onlyDoc = [](XValueDescriptor& d) {
        EventLog log(false);
        d.assign("@doc", "text", "", &log);
        d.assign("@trunk", "t", "", &log);
    };
    // QJsonObject::value gives this for a missing key, as CheckReadsAValueInsideADocument shows.
    const QJsonValue undefined(QJsonValue::Undefined);
    const QJsonValue null(QJsonValue::Null);
    const QJsonArray list{"a", "b"};
    // Under integer storage a number with a fraction counts as 0 (3.5 fails a minimum of 1), and
    // values past the 32-bit range saturate: 5e9 fails a maximum of 100 but passes with no bounds.
    // Double storage truncates toward zero before comparing, so 10.9 passes a maximum of 10 and
    // -0.5 a minimum of 0, while -1.5 and 4.99 fail minimums of 0 and 5. With no known storage
    // kind, an attribute fails and an element passes.
    return {
        // undefined and null, whatever the descriptor
        {"undefinedUnassigned", unassigned, undefined, false, {warning(7, "is undefined")}},
        {"undefinedString",
         storage(0, [](XValueDescriptor& d) { d.miMin = 3; }),
         undefined,
         false,
         {warning(7, "is undefined")}},
        {"nullUnassigned", unassigned, null, false, {warning(8, "is null")}},
        {"nullInteger", storage(2, [](XValueDescriptor& d) { d.miMin = 3; }), null, false, {warning(8, "is null")}},
        {"nullAttributeNoStorage",
         storage(-1, [](XValueDescriptor& d) { d.mbAttribute = true; }),
         null,
         false,
         {warning(8, "is null")}},
        // unassigned descriptors accept everything else
        {"unassignedObject", unassigned, QJsonObject{{"a", 1}}, true, {}},
        {"onlyDocAndTrunkObject", onlyDoc, QJsonObject{{"a", 1}}, true, {}},
        {"onlyDocAndTrunkArray", onlyDoc, list, true, {}},
        {"onlyDocAndTrunkNumber", onlyDoc, 5, true, {}},
        // string storage
        {"stringPlain", storage(0), "abc", true, {}},
        {"stringNumber", storage(0), 5, false, {warning(9, "not a string")}},
        {"emptyStringMinimumOne",
         storage(0, [](XValueDescriptor& d) { d.miMin = 1; }),
         "",
         false,
         {warning(11, "'' invalid string length, expected at least: 1 (< 0)")}},
        {"emptyStringMinimumZero", storage(0, [](XValueDescriptor& d) { d.miMin = 0; }), "", true, {}},
        {"emptyStringMinimumNegative", storage(0, [](XValueDescriptor& d) { d.miMin = -4; }), "", true, {}},
        {"exactAndMaximumBothReported",
         storage(0,
                 [](XValueDescriptor& d) {
                     // Exact length 4 and maximum 3 against five characters: both are reported,
                     // exact length first, so check goes on after a failed facet.
                     d.miExactLength = 4;
                     d.miMax = 3;
                 }),
         "abcde",
         false,
         {warning(10, "'abcde' invalid string length, expected: 4 (!= 5)"),
          warning(12, "'abcde' invalid string length, expected at most: 3 (> 5)")}},
        {"exactLengthMet", storage(0, [](XValueDescriptor& d) { d.miExactLength = 4; }), "abcd", true, {}},
        {"lengthInUtf16Units",
         storage(0, [](XValueDescriptor& d) { d.miMax = 1; }),
         QString::fromUtf8("\xf0\x9f\x94\xa5"),
         false,
         {warning(12, QString::fromUtf8("'\xf0\x9f\x94\xa5' invalid string length, expected at most: 1 (> 2)"))}},
        {"minimumAboveMaximumBothReported",
         storage(0,
                 [](XValueDescriptor& d) {
                     // Minimum 5 above maximum 2: abc fails both, as the bounds are tested one by
                     // one.
                     d.miMin = 5;
                     d.miMax = 2;
                 }),
         "abc",
         false,
         {warning(11, "'abc' invalid string length, expected at least: 5 (< 3)"),
          warning(12, "'abc' invalid string length, expected at most: 2 (> 3)")}},
        {"enumerationCaseSensitive",
         storage(0,
                 [](XValueDescriptor& d) {
                     // Membership is exact and case sensitive, so A is not a.
                     d.mqslEnumeration = QStringList{"a", "b"};
                 }),
         "A",
         false,
         {warning(13, "invalid enumeration: 'A', expected: [a|b]")}},
        {"enumerationMember",
         storage(0,
                 [](XValueDescriptor& d) {
                     d.mqslEnumeration = QStringList{"a", "b"};
                 }),
         "b",
         true,
         {}},
        {"enumerationWholeString",
         storage(0, [](XValueDescriptor& d) { d.mqslEnumeration = QStringList{"ab"}; }),
         "a",
         false,
         {warning(13, "invalid enumeration: 'a', expected: [ab]")}},
        {"patternWholeStringOnly",
         storage(0, [](XValueDescriptor& d) { d.mqsRegExp = "[0-9]+"; }),
         "12a",
         false,
         {warning(14, "'12a' invalid string contents, expected: [0-9]+")}},
        {"patternMatched", storage(0, [](XValueDescriptor& d) { d.mqsRegExp = "[0-9]+"; }), "12", true, {}},
        {"patternCaseSensitive",
         storage(0, [](XValueDescriptor& d) { d.mqsRegExp = "[a-z]+"; }),
         "Ab",
         false,
         {warning(14, "'Ab' invalid string contents, expected: [a-z]+")}},
        {"allStringTestsInOrder",
         storage(0,
                 [](XValueDescriptor& d) {
                     // Every string facet fails for zz; the entries fix the order as exact length,
                     // minimum, maximum, enumeration, pattern, codes 10 to 14.
                     d.miExactLength = 1;
                     d.miMin = 3;
                     d.miMax = 1;
                     d.mqslEnumeration = QStringList{"x"};
                     d.mqsRegExp = "y";
                 }),
         "zz",
         false,
         {warning(10, "'zz' invalid string length, expected: 1 (!= 2)"),
          warning(11, "'zz' invalid string length, expected at least: 3 (< 2)"),
          warning(12, "'zz' invalid string length, expected at most: 1 (> 2)"),
          warning(13, "invalid enumeration: 'zz', expected: [x]"),
          warning(14, "'zz' invalid string contents, expected: y")}},
        // the whole list of a simple array under a string key
        {"simpleArrayList", simpleArray(5, 18), list, true, {}},
        {"simpleArrayListNotLooked", simpleArray(2000, 18), QJsonArray{1, true}, true, {}},
        {"simpleArrayScalarNumber", simpleArray(5, 18), 3, true, {}},
        {"simpleArrayCapacityOne", simpleArray(1, 18), list, false, {warning(9, "not a string")}},
        {"simpleArrayNoDataType", simpleArray(5, 0), list, false, {warning(9, "not a string")}},
        {"simpleArrayNotArray",
         storage(0,
                 [](XValueDescriptor& d) {
                     // mbArray is left false, so the list is tested as a string and fails.
                     d.mbSimpleArray = true;
                     d.miArrayCapacity = 5;
                     d.miDataType = 18;
                 }),
         list,
         false,
         {warning(9, "not a string")}},
        {"simpleArrayNotSimple",
         storage(0,
                 [](XValueDescriptor& d) {
                     // mbSimpleArray is left false, with the same result.
                     d.mbArray = true;
                     d.miArrayCapacity = 5;
                     d.miDataType = 18;
                 }),
         list,
         false,
         {warning(9, "not a string")}},
        // boolean storage
        {"booleanTrue", storage(1), true, true, {}},
        {"booleanText", storage(1), "true", false, {warning(15, "not a boolean")}},
        {"booleanList", storage(1), QJsonArray{true}, false, {warning(15, "not a boolean")}},
        // integer storage
        {"integerFractionCountsAsZero", storage(2, [](XValueDescriptor& d) { d.miMin = 0; }), 3.5, true, {}},
        {"integerFractionZeroBelowMinimum",
         storage(2, [](XValueDescriptor& d) { d.miMin = 1; }),
         3.5,
         false,
         {warning(17, "invalid value, expected at least: 1")}},
        {"integerText", storage(2), "7", false, {warning(16, "not an integer")}},
        {"integerList", storage(2), QJsonArray{1}, false, {warning(16, "not an integer")}},
        {"integerBothBounds",
         storage(2,
                 [](XValueDescriptor& d) {
                     // Bounds 5 and 3 around 4: both integer bounds are reported, minimum first.
                     d.miMin = 5;
                     d.miMax = 3;
                 }),
         4,
         false,
         {warning(17, "invalid value, expected at least: 5"), warning(18, "invalid value, expected less than: 3")}},
        {"integerAtBounds",
         storage(2,
                 [](XValueDescriptor& d) {
                     // A value equal to the maximum passes, as this case expects for 3.
                     d.miMin = -3;
                     d.miMax = 3;
                 }),
         3,
         true,
         {}},
        {"integerBeyondThirtyTwoBitsSaturates",
         storage(2, [](XValueDescriptor& d) { d.miMax = 100; }),
         5e9,
         false,
         {warning(18, "invalid value, expected less than: 100")}},
        {"integerBelowThirtyTwoBitsSaturates",
         storage(2, [](XValueDescriptor& d) { d.miMin = -100; }),
         -5e9,
         false,
         {warning(17, "invalid value, expected at least: -100")}},
        {"integerLargeWithoutBoundsPasses", storage(2), 5e9, true, {}},
        // double storage
        {"doubleTruncatedPassesMaximum", storage(3, [](XValueDescriptor& d) { d.miMax = 10; }), 10.9, true, {}},
        {"doubleAboveMaximum",
         storage(3, [](XValueDescriptor& d) { d.miMax = 10; }),
         11.0,
         false,
         {warning(21, "invalid value, expected less than: 10.000000")}},
        {"doubleTruncatedPassesMinimum", storage(3, [](XValueDescriptor& d) { d.miMin = 0; }), -0.5, true, {}},
        {"doubleBelowMinimumZero",
         storage(3, [](XValueDescriptor& d) { d.miMin = 0; }),
         -1.5,
         false,
         {warning(20, "invalid value, expected at least: 0.0")}},
        {"doubleBelowMinimumFive",
         storage(3, [](XValueDescriptor& d) { d.miMin = 5; }),
         4.99,
         false,
         {warning(20, "invalid value, expected at least: 5.000000")}},
        {"doubleBelowNegativeMinimum",
         storage(3, [](XValueDescriptor& d) { d.miMin = -2; }),
         -3.0,
         false,
         {warning(20, "invalid value, expected at least: -2.000000")}},
        {"doubleLargePassesUnsetMaximum", storage(3), 3e9, true, {}},
        {"doubleBeyondThirtyTwoBitsSaturates",
         storage(3, [](XValueDescriptor& d) { d.miMax = 100; }),
         3e9,
         false,
         {warning(21, "invalid value, expected less than: 100.000000")}},
        {"doubleBothBounds",
         storage(3,
                 [](XValueDescriptor& d) {
                     // Both double bounds fail for 4.0; the expected texts print 5 as 5.000000 but
                     // a minimum of 0 as 0.0 in doubleBelowMinimumZero.
                     d.miMin = 5;
                     d.miMax = 3;
                 }),
         4.0,
         false,
         {warning(20, "invalid value, expected at least: 5.000000"),
          warning(21, "invalid value, expected less than: 3.000000")}},
        {"doubleText", storage(3), "1.5", false, {warning(19, "not a double")}},
        {"doubleList", storage(3), QJsonArray{1.5}, false, {warning(19, "not a double")}},
        // no storage kind
        {"noStorageAttribute",
         storage(-1, [](XValueDescriptor& d) { d.mbAttribute = true; }),
         "x",
         false,
         {warning(22, "fault: unassigned storage type")}},
        {"noStorageElement", storage(-1, [](XValueDescriptor& d) { d.mbNode = true; }), QJsonObject{}, true, {}},
        {"unknownStorageAttribute",
         storage(7, [](XValueDescriptor& d) { d.mbAttribute = true; }),
         1,
         false,
         {warning(22, "fault: unassigned storage type")}},
    };
}

class CheckTest : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(CheckTest, ReportsEachViolatedFacet)
{
    const CheckCase& c = GetParam();
    XValueDescriptor d;
    // The setup runs on a fresh descriptor, so each case starts from the defaults.
    c.setup(d);
    // check must leave every field as the setup made it.
    const Fields before = fieldsOf(d);
    EventLog log(false);
    EXPECT_EQ(d.check("a/key", c.value, &log), c.result);
    EXPECT_TRUE(testsupport::entriesMatch(log, c.entries));
    EXPECT_EQ(fieldsOf(d), before);
}

INSTANTIATE_TEST_SUITE_P(XValueDescriptor, CheckTest, ::testing::ValuesIn(checkCases()),
                         [](const auto& info) { return info.param.name; });

TEST(XValueDescriptor, CheckReadsAValueInsideADocument)
{
    XValueDescriptor d;
    d.mbAssigned = true;
    d.miStorage = 2;
    d.miMax = 10;
    QJsonObject document{{"present", 11}};
    EventLog log(false);
    // A value read through operator[] is checked like any other: 11 exceeds the maximum 10.
    EXPECT_FALSE(d.check("a/key", document["present"], &log));
    // value() of a missing key gives undefined, so the second entry is code 7; entries keep call
    // order.
    EXPECT_FALSE(d.check("a/key", document.value("missing"), &log));
    EXPECT_TRUE(testsupport::entriesMatch(
        log, {warning(18, "invalid value, expected less than: 10"), warning(7, "is undefined")}));
}

TEST(XValueDescriptor, WithoutACollectorResultsStayAndNothingBreaks)
{
    XValueDescriptor d;
    EXPECT_FALSE(d.assign("@min", "5", "", nullptr));
    // A null log changes no result: the refused text still returns false, and the number 5 still
    // becomes the minimum.
    EXPECT_TRUE(d.assign("@min", 5, "", nullptr));
    d.miStorage = 2;
    // assign set mbAssigned, so storage 2 alone is enough for 4 to fail the minimum 5 and for 6 to
    // pass.
    EXPECT_FALSE(d.check("a/key", 4, nullptr));
    EXPECT_FALSE(d.check("a/key", QJsonValue(QJsonValue::Undefined), nullptr));
    EXPECT_TRUE(d.check("a/key", 6, nullptr));
}

// -------------------------------------------------------------------- dump

struct DumpCase
{
    std::string name;
    Setup setup;
    // Expected messages in order; an empty list means dump writes nothing.
    QStringList messages;
};

// Sets every facet dump prints to a value other than its default; the fixed text is non-ASCII and
// appears unchanged in the expected lines.
void richFacets(XValueDescriptor& d)
{
    d.mbAssigned = true;
    d.miStorage = 2;
    d.miDataType = 11;
    d.miWhiteSpace = 2;
    d.mqvPreset = 5;
    d.mqvFixed = QString::fromUtf8("f\xc3\xbc");
    d.mqsOrigType = "xs:int";
    d.mqsRegExp = "[0-9]";
    d.miMin = -1;
    d.miMax = 9;
    d.miMinCount = 0;
    d.miMaxCount = -1;
    d.miExactLength = 3;
    d.miFractionDigits = 2;
}

std::vector<DumpCase> dumpCases()
{
    // Each expected line holds the prefix, a tab, # when mbAssigned is set and ? when not, then
    // kind marks and { + when mbOptional is set or * otherwise, storage, data type, white space,
    // P=preset, F=fixed, type, pattern }. After a newline come the prefix, two tabs, the list
    // slot, [min..max], [minCount..maxCount], exact length and fraction digits.
    return {
        {"node",
         [](XValueDescriptor& d) {
             // Node form: ' .@', quoted type and pattern, and the enumeration in the list slot.
             richFacets(d);
             d.mbNode = true;
             d.mbOptional = true;
             d.mqslEnumeration = QStringList{"a", "b"};
         },
         {QString::fromUtf8("  \t# .@ { +, 2, 11, 2, P=5, F=f\xc3\xbc, 'xs:int', '[0-9]',\n  \t\t[a|b], [-1..9], "
                            "[0..-1], 3, 2 }")}},
        {"nodeUnassignedChoiceWithMembers",
         [](XValueDescriptor& d) {
             // Unassigned and with mbSingle set, the marks read '? 1@'; with no enumeration, the
             // group members fill the list slot.
             d.mbNode = true;
             d.mbSingle = true;
             d.mqslGroupMembers = QStringList{"x", "y"};
         },
         {"  \t? 1@ { *, -1, 0, -1, P=, F=, '', '',\n  \t\t[x|y], [-2147483648..2147483647], [1..1], -1, -1 }"}},
        {"arrayOfNodeWithBothLists",
         [](XValueDescriptor& d) {
             // Node array form: '[.]' without '@', type and pattern unquoted, and both lists in
             // one slot with QChar(0x008A) between them.
             richFacets(d);
             d.mbNode = true;
             d.mbArray = true;
             d.mqslEnumeration = QStringList{"a"};
             d.mqslGroupMembers = QStringList{"m", "n"};
         },
         {QString::fromUtf8("  \t#[.] { *, 2, 11, 2, P=5, F=f\xc3\xbc, xs:int, [0-9],\n  \t\t[a]") + QChar(0x008A) +
          "m|n], [-1..9], [0..-1], 3, 2 }"}},
        {"attribute",
         [](XValueDescriptor& d) {
             // Attribute form ends its marks in '=' and leaves the list slot empty.
             richFacets(d);
             d.mbAttribute = true;
             d.mbOptional = true;
         },
         {QString::fromUtf8("  \t# .= { +, 2, 11, 2, P=5, F=f\xc3\xbc, 'xs:int', '[0-9]',\n  \t\t, [-1..9], [0..-1], "
                            "3, 2 }")}},
        {"nodeAndAttributeTwoMessages",
         [](XValueDescriptor& d) {
             // Node and attribute together give one message per form; with neither, as in the last
             // case, nothing is written.
             d.mbAssigned = true;
             d.mbNode = true;
             d.mbAttribute = true;
         },
         {"  \t# .@ { *, -1, 0, -1, P=, F=, '', '',\n  \t\t, [-2147483648..2147483647], [1..1], -1, -1 }",
          "  \t# .= { *, -1, 0, -1, P=, F=, '', '',\n  \t\t, [-2147483648..2147483647], [1..1], -1, -1 }"}},
        {"neitherPrintsNothing", [](XValueDescriptor& d) { richFacets(d); }, {}},
    };
}

class DumpTest : public ::testing::TestWithParam<DumpCase>
{
};

TEST_P(DumpTest, WritesTheFormatOfTheNodeKind)
{
    const DumpCase& c = GetParam();
    XValueDescriptor d;
    c.setup(d);
    QtMessageCapture capture;
    // dump's output is read as Qt messages, and the "  " prefix opens each of its lines.
    d.dump("  ");
    EXPECT_EQ(capture.messages(), c.messages);
}

INSTANTIATE_TEST_SUITE_P(XValueDescriptor, DumpTest, ::testing::ValuesIn(dumpCases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
