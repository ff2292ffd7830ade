// The write side of the path access: the validated walk, the creation walk,
// the storage conversions and their reports.
#include "tests/DataKeeping/Access/PathAccessFixture.h"
#include "tests/support/QtMessageCapture.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <vector>

using testsupport::ExpectedEntry;
using testsupport::QtMessageCapture;

namespace {

// One write and everything it must leave behind: the return value, the document after it, the log
// entries and the debug lines.
struct WriteCase
{
    const char* before;
    // Name of the model node the walk starts from. A name the model lacks, such as "Nothing",
    // fails before any key is walked.
    const char* root;
    const char* path;
    // Count of leading keys matched in the data alone, before the model is consulted.
    int skipLevels;
    std::vector<int> indexes; // empty: no index list
    bool stored;
    const char* after;
    QList<ExpectedEntry> entries;
    QStringList debugLines; // source lines replaced by '*'
};

// Same mapping as in the read tests: an empty vector stands for no index list.
const int* indexList(const std::vector<int>& indexes)
{
    return indexes.empty() ? nullptr : indexes.data();
}

// The source line in the unresolved and the missed-key lines moves with the
// source file; it is replaced by '*'.
QStringList withoutSourceLines(const QStringList& messages)
{
    // Matches "@ " with a number at the end of a line or of the message, and the \1 keeps the
    // newline. Only lines with the two prefixes are changed, so the depth after '@' in WRONG
    // INDEX, EMPTY NODE and MISSED NODE lines stays compared.
    static const QRegularExpression sourceLine(QStringLiteral("@ \\d+(\\n|$)"));
    QStringList result;
    // Taken by value so replace can change the copy without touching the captured list.
    for (QString message : messages) {
        if (message.startsWith(QLatin1String("VALIDATOR#unresolved")) ||
            message.startsWith(QLatin1String("MISSED KEY")))
            message.replace(sourceLine, QStringLiteral("@ *\\1"));
        result.append(message);
    }
    return result;
}

// Expected unresolved line: the key that failed and the model path it was looked up under. An
// empty path means the root itself.
QString unresolved(const QString& key, const QString& nodePath)
{
    return QStringLiteral("VALIDATOR#unresolved: 'DataKeeping/Access/GenericParser' @ *\n\t'%1' vs. '%2'")
        .arg(key, nodePath);
}

QString missedKey(const QString& path)
{
    return QStringLiteral("MISSED KEY: '%1'\n\tDataKeeping/Access/GenericParser @ *").arg(path);
}

class GenericParserWritesTest : public PathAccessFixture
{
protected:
    // With false, Language behaves as an attribute in these tests; the element fixture below
    // passes true and must write Language through '@'.
    void SetUp() override { loadSchema(settingsSchema(false)); }

    template <typename Value, typename Write>
    void expectWrites(const std::vector<WriteCase>& cases, const Value& value, Write write)
    {
        // Each case parses its own before document and clears the log, so the writes of one case
        // never reach the next.
        for (const WriteCase& test : cases) {
            SCOPED_TRACE(test.path);
            log.clear();
            QtMessageCapture capture;
            QJsonObject data = json(test.before);
            const bool stored = write(data, QString::fromLatin1(test.root), QString::fromLatin1(test.path), value,
                                      test.skipLevels, indexList(test.indexes));
            EXPECT_EQ(stored, test.stored);
            EXPECT_EQ(data, json(test.after));
            EXPECT_TRUE(testsupport::entriesMatch(log, test.entries));
            EXPECT_EQ(withoutSourceLines(capture.messages()), test.debugLines);
        }
    }

    // Binds setValue so that the same case table can drive value writes, and below, array writes.
    void expectValueWrites(const std::vector<WriteCase>& cases, const QVariant& value)
    {
        expectWrites(cases, value,
                     [this](QJsonObject& data, const QString& root, const QString& path, const QVariant& v, int skip,
                            const int* indexes) { return parser.setValue(data, root, path, v, skip, indexes); });
    }

    void expectArrayWrites(const std::vector<WriteCase>& cases, const QJsonArray& value)
    {
        expectWrites(cases, value,
                     [this](QJsonObject& data, const QString& root, const QString& path, const QJsonArray& v, int skip,
                            const int* indexes) { return parser.setArray(data, root, path, v, skip, indexes); });
    }
};

// An empty path and a path of slashes alone both split to no keys and warn about an empty list. An
// unknown root is an error. None of them touches the document, for values and for arrays alike.
TEST_F(GenericParserWritesTest, SetValueRefusesAnEmptyPathAndAnUnknownRoot)
{
    const std::vector<WriteCase> cases = {
        {R"({"a": 1})", "Settings", "", 0, {}, false, R"({"a": 1})", {warning("qslKeyList", "empty list")}, {}},
        {R"({"a": 1})", "Settings", "///", 0, {}, false, R"({"a": 1})", {warning("qslKeyList", "empty list")}, {}},
        {"{}",
         "Nothing",
         "Settings/Language",
         0,
         {},
         false,
         "{}",
         {error("Nothing", "validator main node missed")},
         {}},
    };
    expectValueWrites(cases, QStringLiteral("en"));
    expectArrayWrites(cases, QJsonArray{1});
}

TEST_F(GenericParserWritesTest, SetValueConvertsToTheStorageOfTheModel)
{
    struct ConversionCase
    {
        const char* key;
        QVariant value;
        QJsonValue expected;
    };
    // The model's storage type decides the JSON type, whatever the variant holds. A string key
    // gets "5" from 5 and "true" from true, while a double key gets 2.5 from "2.5". An integer key
    // gets 0 from "letters" and 8 from 7.9, so the value is rounded, not cut off. A boolean key
    // gets false from 0.
    const std::vector<ConversionCase> cases = {
        {"Language", 5, QStringLiteral("5")},
        {"Language", true, QStringLiteral("true")},
        {"Ratio", 5, 5.0},
        {"Ratio", QStringLiteral("2.5"), 2.5},
        {"Count", QStringLiteral("letters"), 0},
        {"Count", QStringLiteral("42"), 42},
        {"Count", 7.9, 8},
        {"Enabled", QStringLiteral("true"), true},
        {"Enabled", 0, false},
    };
    for (const ConversionCase& test : cases) {
        SCOPED_TRACE(test.key);
        log.clear();
        // present already holds every key, while absent is empty, so each conversion is checked
        // both when overwriting and when creating, with the same result.
        QJsonObject present = json(R"({"Settings": {"Language": "de", "Ratio": 1, "Count": 1, "Enabled": false}})");
        const QString path = QStringLiteral("Settings/") + QString::fromLatin1(test.key);
        EXPECT_TRUE(parser.setValue(present, QStringLiteral("Settings"), path, test.value, 0, nullptr));
        EXPECT_EQ(present.value("Settings").toObject().value(test.key), test.expected);
        QJsonObject absent;
        EXPECT_TRUE(parser.setValue(absent, QStringLiteral("Settings"), path, test.value, 0, nullptr));
        EXPECT_EQ(absent.value("Settings").toObject().value(test.key), test.expected);
        EXPECT_TRUE(log.entries().isEmpty());
    }
}

TEST_F(GenericParserWritesTest, SetValueCreatesWhatTheModelAllows)
{
    // Indexes beyond the end of an array that is still being created give one element, so {5, 5}
    // on an empty document makes one oven with one slot. Temp stays the number 7 while Name turns
    // it into "7". A failure refuses the value, but objects made before it stay: Settings remains.
    // Language/Deeper fails because Language takes no keys below it. A path outside the root fails
    // at the first key with an empty model path.
    const std::vector<WriteCase> cases = {
        // An attribute is created with its object.
        {"{}", "Settings", "Settings/Language", 0, {}, true, R"({"Settings": {"Language": "7"}})", {}, {}},
        {"{}", "Settings", "/Settings/Language", 0, {}, true, R"({"Settings": {"Language": "7"}})", {}, {}},
        // An element gets its object but no value.
        {"{}", "Settings", "Settings/Title", 0, {}, false, R"({"Settings": {}})", {}, {}},
        {"{}", "Settings", "Settings/Title/@", 0, {}, true, R"({"Settings": {"Title": {"@": "7"}}})", {}, {}},
        // A simple list is an object with its values under "@"; a number is
        // no string list to the variant, so the list is empty.
        {"{}", "Settings", "Settings/Tag/@", 0, {}, true, R"({"Settings": {"Tag": {"@": []}}})", {}, {}},
        // An array of elements is created with one element.
        {"{}", "Settings", "Settings/Oven/Name", 0, {}, true, R"({"Settings": {"Oven": [{"Name": "7"}]}})", {}, {}},
        {"{}",
         "Settings",
         "Settings/Oven/Slot/Temp",
         0,
         {5, 5},
         true,
         R"({"Settings": {"Oven": [{"Slot": [{"Temp": 7}]}]}})",
         {},
         {}},
        {R"({"Settings": {"Oven": [{"Name": "A"}]}})",
         "Settings",
         "Settings/Oven/Slot/Temp",
         0,
         {0, 0},
         true,
         R"({"Settings": {"Oven": [{"Name": "A", "Slot": [{"Temp": 7}]}]}})",
         {},
         {}},
        // A collection member stands in an array.
        {"{}",
         "_MaterialCollection",
         "_MaterialCollection/Name",
         0,
         {},
         true,
         R"({"_MaterialCollection": [{"Name": "7"}]})",
         {},
         {}},
        // The text of an element without storage comes from the variant.
        {"{}",
         "Settings",
         "Settings/@",
         0,
         {},
         true,
         R"({"Settings": {"@": 7}})",
         {warning("Settings", "validation failed, resolving value from QVariant @")},
         {}},
        // What the model cannot place is refused; what was created stays.
        {"{}",
         "Settings",
         "Settings/Extra",
         0,
         {},
         false,
         R"({"Settings": {}})",
         {warning("Settings", "VALIDATOR: unresolved Extra")},
         {unresolved("Extra", "Settings"), missedKey("Settings/Extra")}},
        {"{}",
         "Settings",
         "Settings/Extra/Deeper",
         0,
         {},
         false,
         R"({"Settings": {}})",
         {warning("Settings", "VALIDATOR: unresolved Extra")},
         {unresolved("Extra", "Settings"), missedKey("Settings/Extra/Deeper")}},
        {"{}",
         "Settings",
         "Settings/Language/Deeper",
         0,
         {},
         false,
         R"({"Settings": {}})",
         {warning("Settings", "VALIDATOR: unresolved Language")},
         {unresolved("Language", "Settings"), missedKey("Settings/Language/Deeper")}},
        {"{}",
         "Settings",
         "Other/Language",
         0,
         {},
         false,
         "{}",
         {warning("", "VALIDATOR: unresolved Other")},
         {unresolved("Other", ""), missedKey("Other/Language")}},
    };
    expectValueWrites(cases, 7);
}

TEST_F(GenericParserWritesTest, SetValueWalksExistingObjectsAndArrays)
{
    const char* const ovens = R"({"Settings": {"Oven": [{"Name": "A"}, {"Name": "B"}]}})";
    // On two ovens, index 2 appends a third oven, index 1 overwrites oven 1, and -1 or no index
    // writes into the first oven. Index 3 lies past the end plus one and is refused with WRONG
    // INDEX. Non-object elements are passed over: with no index the write lands in the first
    // object, while {0, -1} on [1] is refused without an index line. A key the model lacks keeps
    // the type of the value given, after two warnings.
    const std::vector<WriteCase> cases = {
        {ovens,
         "Settings",
         "Settings/Oven/Name",
         0,
         {2, -1},
         true,
         R"({"Settings": {"Oven": [{"Name": "A"}, {"Name": "B"}, {"Name": "C"}]}})",
         {},
         {}},
        {ovens,
         "Settings",
         "Settings/Oven/Name",
         0,
         {1, -1},
         true,
         R"({"Settings": {"Oven": [{"Name": "A"}, {"Name": "C"}]}})",
         {},
         {}},
        {ovens,
         "Settings",
         "Settings/Oven/Name",
         0,
         {-1},
         true,
         R"({"Settings": {"Oven": [{"Name": "C"}, {"Name": "B"}]}})",
         {},
         {}},
        {ovens,
         "Settings",
         "Settings/Oven/Name",
         0,
         {},
         true,
         R"({"Settings": {"Oven": [{"Name": "C"}, {"Name": "B"}]}})",
         {},
         {}},
        {ovens,
         "Settings",
         "Settings/Oven/Name",
         0,
         {3, -1},
         false,
         ovens,
         {},
         {QStringLiteral("WRONG INDEX: 'Oven' [3] @ 1"), missedKey("Settings/Oven/Name")}},
        // Elements that are no objects are never walked.
        {R"({"Settings": {"Oven": [1, {"Name": "A"}]}})",
         "Settings",
         "Settings/Oven/Name",
         0,
         {},
         true,
         R"({"Settings": {"Oven": [1, {"Name": "C"}]}})",
         {},
         {}},
        {R"({"Settings": {"Oven": [1]}})",
         "Settings",
         "Settings/Oven/Name",
         0,
         {0, -1},
         false,
         R"({"Settings": {"Oven": [1]}})",
         {},
         {missedKey("Settings/Oven/Name")}},
        // A failure below an existing key changes nothing.
        {ovens,
         "Settings",
         "Settings/Oven/Extra",
         0,
         {},
         false,
         ovens,
         {warning("Settings/Oven", "VALIDATOR: unresolved Extra"),
          warning("Settings/Oven", "VALIDATOR: unresolved Extra")},
         {unresolved("Extra", "Settings/Oven"), unresolved("Extra", "Settings/Oven"),
          missedKey("Settings/Oven/Extra")}},
        {R"({"Settings": null})",
         "Settings",
         "Settings/Language",
         0,
         {},
         false,
         R"({"Settings": null})",
         {warning("", "empty nodeSettings")},
         {QStringLiteral("EMPTY NODE: '' @ 0"), missedKey("Settings/Language")}},
        {R"({"Settings": 5})",
         "Settings",
         "Settings/Language",
         0,
         {},
         false,
         R"({"Settings": 5})",
         {warning("", "missed node (unexpected) Settings")},
         {QStringLiteral("MISSED NODE (UNEXPECTED): '' @ 0"), missedKey("Settings/Language")}},
        // A key the model does not know keeps the value's own type.
        {R"({"Settings": {"Extra": 1}})",
         "Settings",
         "Settings/Extra",
         0,
         {},
         true,
         R"({"Settings": {"Extra": "C"}})",
         {warning("Settings", "validation match failed Extra"),
          warning("Settings", "validation failed, resolving value from QVariant Extra")},
         {}},
        // Element text: by storage, else by the value, else by what stood there.
        {R"({"Settings": {"Title": {"@": "t"}}})",
         "Settings",
         "Settings/Title/@",
         0,
         {},
         true,
         R"({"Settings": {"Title": {"@": "C"}}})",
         {},
         {}},
        {R"({"Settings": {"@": 1}})",
         "Settings",
         "Settings/@",
         0,
         {},
         true,
         R"({"Settings": {"@": "C"}})",
         {warning("Settings", "validation failed, resolving value from QVariant @")},
         {}},
        {R"({"Settings": {}})",
         "Settings",
         "Settings/@",
         0,
         {},
         true,
         R"({"Settings": {"@": "C"}})",
         {warning("Settings", "VALIDATOR: unresolved @"),
          warning("Settings", "validation failed, resolving value from QVariant @")},
         {unresolved("@", "Settings")}},
    };
    expectValueWrites(cases, QStringLiteral("C"));
}

// For a key the model lacks, a value that fits nothing takes the type of what stood there, as that
// type's empty value: 1 becomes 0, true becomes false, "x" becomes "". A plain double is kept as
// 2.75, and an object before makes the list an array.
TEST_F(GenericParserWritesTest, SetValueFallsBackToThePreviousType)
{
    struct PreviousCase
    {
        const char* before;
        QVariant value;
        const char* after;
    };
    const std::vector<PreviousCase> cases = {
        {R"({"Settings": {"Extra": 1}})", QVariantList{2, 3}, R"({"Settings": {"Extra": 0}})"},
        {R"({"Settings": {"Extra": true}})", QVariantList{2}, R"({"Settings": {"Extra": false}})"},
        {R"({"Settings": {"Extra": "x"}})", QVariantList{2}, R"({"Settings": {"Extra": ""}})"},
        {R"({"Settings": {"Extra": 1}})", 2.75, R"({"Settings": {"Extra": 2.75}})"},
        {R"({"Settings": {"Extra": {}}})", QVariantList{2}, R"({"Settings": {"Extra": [2]}})"},
    };
    for (const PreviousCase& test : cases) {
        SCOPED_TRACE(test.before);
        log.clear();
        QJsonObject data = json(test.before);
        parser.setValue(data, QStringLiteral("Settings"), QStringLiteral("Settings/Extra"), test.value, 0, nullptr);
        EXPECT_EQ(data, json(test.after));
    }
    log.clear();
    QJsonObject data = json(R"({"Settings": {"Extra": 1}})");
    // The fall-back to the previous JSON adds a third warning after the two about the model and
    // the variant, and the write still reports success.
    EXPECT_TRUE(parser.setValue(data, QStringLiteral("Settings"), QStringLiteral("Settings/Extra"), QVariantList{2}, 0,
                                nullptr));
    EXPECT_TRUE(testsupport::entriesMatch(
        log, {warning("Settings", "validation match failed Extra"),
              warning("Settings", "validation failed, resolving value from QVariant Extra"),
              warning("Settings", "validation failed, resolving value from previous JSON Extra")}));
    data = json(R"({"Settings": {"Extra": null}})");
    // With null before and an invalid value there is no type to fall back to, so nothing is stored
    // and the null stays.
    EXPECT_FALSE(
        parser.setValue(data, QStringLiteral("Settings"), QStringLiteral("Settings/Extra"), QVariant(), 0, nullptr));
    EXPECT_EQ(data, json(R"({"Settings": {"Extra": null}})"));
}

TEST_F(GenericParserWritesTest, SetValueStoresSimpleListsAsStrings)
{
    // A string list goes to '@' as an array of strings, whether created or replacing an existing
    // list.
    const std::vector<WriteCase> cases = {
        {"{}", "Settings", "Settings/Tag/@", 0, {}, true, R"({"Settings": {"Tag": {"@": ["a", "b"]}}})", {}, {}},
        {R"({"Settings": {"Tag": {"@": ["x"]}}})",
         "Settings",
         "Settings/Tag/@",
         0,
         {},
         true,
         R"({"Settings": {"Tag": {"@": ["a", "b"]}}})",
         {},
         {}},
    };
    expectValueWrites(cases, QStringList{QStringLiteral("a"), QStringLiteral("b")});
}

TEST_F(GenericParserWritesTest, SkippedLevelsComeFromTheDataAlone)
{
    // With root Material and one skipped level, _MaterialCollection is matched in the data only.
    // If it is an object, Material is walked or created inside it. If it is absent or an array,
    // the match fails and nothing is stored. Two skipped levels on a two-key path leave no key for
    // the model, so Name fails the match.
    const std::vector<WriteCase> cases = {
        {R"({"_MaterialCollection": {"Material": {"Name": "x"}}})",
         "Material",
         "_MaterialCollection/Material/Name",
         1,
         {},
         true,
         R"({"_MaterialCollection": {"Material": {"Name": "M"}}})",
         {},
         {}},
        {R"({"_MaterialCollection": {}})",
         "Material",
         "_MaterialCollection/Material/Name",
         1,
         {},
         true,
         R"({"_MaterialCollection": {"Material": {"Name": "M"}}})",
         {},
         {}},
        {"{}",
         "Material",
         "_MaterialCollection/Material/Name",
         1,
         {},
         false,
         "{}",
         {warning("", "tree match failed _MaterialCollection")},
         {missedKey("_MaterialCollection/Material/Name")}},
        // Only objects are walked as skipped levels: an array stays as it is.
        {R"({"_MaterialCollection": [{"Name": "x"}]})",
         "Material",
         "_MaterialCollection/Material/Name",
         1,
         {},
         false,
         R"({"_MaterialCollection": [{"Name": "x"}]})",
         {warning("", "tree match failed _MaterialCollection")},
         {missedKey("_MaterialCollection/Material/Name")}},
        // More skipped levels than keys store nothing.
        {R"({"_MaterialCollection": {"Name": "x"}})",
         "Material",
         "_MaterialCollection/Name",
         2,
         {},
         false,
         R"({"_MaterialCollection": {"Name": "x"}})",
         {warning("", "tree match failed Name")},
         {missedKey("_MaterialCollection/Name")}},
    };
    expectValueWrites(cases, QStringLiteral("M"));
}

TEST_F(GenericParserWritesTest, SetArrayStoresTheArrayWithWarningsWhereTheModelDisagrees)
{
    // The array is stored even where the model disagrees, as for the attribute Language or the
    // unknown key Extra, with warnings. An absent unknown key is refused. On one oven, index 1
    // appends a new oven holding Slot while index 2 is refused. A null or a string where Settings
    // should be an object is refused.
    const std::vector<WriteCase> cases = {
        {R"({"Settings": {"Oven": []}})",
         "Settings",
         "Settings/Oven",
         0,
         {},
         true,
         R"({"Settings": {"Oven": [{"Name": "N"}]}})",
         {},
         {}},
        {"{}", "Settings", "Settings/Oven", 0, {}, true, R"({"Settings": {"Oven": [{"Name": "N"}]}})", {}, {}},
        {R"({"Settings": {"Language": "de"}})",
         "Settings",
         "Settings/Language",
         0,
         {},
         true,
         R"({"Settings": {"Language": [{"Name": "N"}]}})",
         {warning("Settings", "validation match failed Language"),
          warning("Settings", "VALIDATOR: unresolved Language"),
          warning("Settings", "validation match failed Language")},
         {unresolved("Language", "Settings")}},
        {R"({"Settings": {"Extra": [1]}})",
         "Settings",
         "Settings/Extra",
         0,
         {},
         true,
         R"({"Settings": {"Extra": [{"Name": "N"}]}})",
         {warning("Settings", "validation match failedExtra"), warning("Settings", "VALIDATOR: unresolved Extra")},
         {unresolved("Extra", "Settings")}},
        {"{}",
         "Settings",
         "Settings/Language",
         0,
         {},
         true,
         R"({"Settings": {"Language": [{"Name": "N"}]}})",
         {warning("Settings", "VALIDATOR: unresolved Language")},
         {unresolved("Language", "Settings")}},
        {"{}",
         "Settings",
         "Settings/Extra",
         0,
         {},
         false,
         R"({"Settings": {}})",
         {warning("Settings", "VALIDATOR: unresolved Extra")},
         {unresolved("Extra", "Settings"), missedKey("Settings/Extra")}},
        {"{}",
         "Settings",
         "Settings/Language/Deeper",
         0,
         {},
         false,
         R"({"Settings": {}})",
         {warning("Settings", "VALIDATOR: unresolved Language")},
         {unresolved("Language", "Settings"), missedKey("Settings/Language/Deeper")}},
        {R"({"Settings": {"Oven": [{"Name": "A"}]}})",
         "Settings",
         "Settings/Oven/Slot",
         0,
         {1},
         true,
         R"({"Settings": {"Oven": [{"Name": "A"}, {"Slot": [{"Name": "N"}]}]}})",
         {},
         {}},
        {R"({"Settings": {"Oven": [{"Name": "A"}]}})",
         "Settings",
         "Settings/Oven/Slot",
         0,
         {2},
         false,
         R"({"Settings": {"Oven": [{"Name": "A"}]}})",
         {},
         {QStringLiteral("WRONG INDEX: 'Oven' [2] @ 1"), missedKey("Settings/Oven/Slot")}},
        {R"({"Settings": null})",
         "Settings",
         "Settings/Oven",
         0,
         {},
         false,
         R"({"Settings": null})",
         {warning("", "empty node Settings")},
         {QStringLiteral("EMPTY NODE: 'Settings' @ 0"), missedKey("Settings/Oven")}},
        {R"({"Settings": "text"})",
         "Settings",
         "Settings/Oven",
         0,
         {},
         false,
         R"({"Settings": "text"})",
         {warning("", "missed node (unexpected) Settings")},
         {QStringLiteral("MISSED NODE (UNEXPECTED): '' @ 0"), missedKey("Settings/Oven")}},
        {"{}",
         "Material",
         "_MaterialCollection/Material/Name",
         1,
         {},
         false,
         "{}",
         {warning("", "tree match failed _MaterialCollection")},
         {missedKey("_MaterialCollection/Material/Name")}},
    };
    // The value is one object inside an array, taken from a parsed document because the JSON form
    // is shorter to write.
    expectArrayWrites(cases, json(R"({"a": [{"Name": "N"}]})").value("a").toArray());
}

// Loads the model with true, in which Language is an element that keeps its text under '@'.
class GenericParserElementWritesTest : public PathAccessFixture
{
protected:
    void SetUp() override { loadSchema(settingsSchema(true)); }
};

TEST_F(GenericParserElementWritesTest, AnElementGetsItsObjectButNoValue)
{
    QJsonObject data;
    // Writing the element itself is refused, but the Settings object made on the way stays in the
    // document.
    EXPECT_FALSE(parser.setValue(data, QStringLiteral("Settings"), QStringLiteral("Settings/Language"),
                                 QStringLiteral("en"), 0, nullptr));
    EXPECT_EQ(data, json(R"({"Settings": {}})"));
    // Through '@' the text is stored in a new Language object, and neither write adds a log entry.
    EXPECT_TRUE(parser.setValue(data, QStringLiteral("Settings"), QStringLiteral("Settings/Language/@"),
                                QStringLiteral("en"), 0, nullptr));
    EXPECT_EQ(data, json(R"({"Settings": {"Language": {"@": "en"}}})"));
    EXPECT_TRUE(log.entries().isEmpty());
}

} // namespace
