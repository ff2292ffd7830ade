/*
 * Tests LocalisationMap after the statics are resolved: SetUpTestSuite loads the store schemas
 * once, so the key names are Lang and Name and the languages are fixtureLanguages. ReadTest,
 * GetTest and ChangeTest run one table row each through fillFromJson, get, or insert and remove,
 * and compare the entries as sorted text, the error flag and the logged reports. Other tests cover
 * a second read, writing back, equality with the error flag, assignment, dump output, a null
 * collector and passing the type through QVariant.
 */
#include "Interfaces/DataInterface/LocalisationMap.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "tests/Interfaces/DataInterface/DataInterfaceFixtures.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/SchemaFolder.h"
#include "tests/support/TestParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <initializer_list>

using datainterfacefixtures::fixtureLanguages;
using datainterfacefixtures::jsonArray;
using datainterfacefixtures::localisationWarning;
using testsupport::ExpectedEntry;
using testsupport::QtMessageCapture;
using testsupport::SchemaFolder;
using testsupport::TestParser;

namespace {

// The entries as one sorted text, "de=Kegel, en=Cone".
std::string entriesText(const LocalisationMap& map)
{
    // The pairs are sorted, so the text does not depend on the map's iteration order.
    QStringList parts;
    for (auto it = map.entries().constBegin(); it != map.entries().constEnd(); ++it)
        parts.append(it.key() + QLatin1Char('=') + it.value());
    parts.sort();
    return parts.join(QStringLiteral(", ")).toStdString();
}

// Loads a schema set as the data store does, with its validator.
void loadSchemas(const SchemaFolder& folder, EventLog& log)
{
    OZRIValidator validator(&log);
    TestParser parser(&log, &validator);
    // The validator lives only for this call; the statics it sets remain for the whole process.
    parser.loadXsdCollection(folder.path());
}

// Inserts with no collector; EXPECT_TRUE fails the calling test if a code is not in the resolved
// language list.
LocalisationMap mapOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    LocalisationMap map;
    // A repeated code replaces the earlier text, as insertReplaces shows.
    for (const auto& entry : entries)
        EXPECT_TRUE(map.insert(QString::fromUtf8(entry.first), QString::fromUtf8(entry.second), nullptr));
    return map;
}

// The statics are set by the first schema load of the process; every test
// here runs after it.
class LocalisationMapTest : public ::testing::Test
{
protected:
    // Runs once before the suite's first test; the folder and log are local, and only the statics
    // outlive the call.
    static void SetUpTestSuite()
    {
        SchemaFolder folder;
        datainterfacefixtures::writeStoreSchemas(folder);
        EventLog log(false);
        loadSchemas(folder, log);
    }

    // A fresh, empty log for each test, so expected report lists are complete.
    EventLog mLog{false};
};

// ------------------------------------------------------------ resolution

TEST_F(LocalisationMapTest, KeyNamesAndLanguagesComeFromTheSchema)
{
    // Unlike the unresolved process, this one is resolved and uses the fixture's languages.
    EXPECT_TRUE(LocalisationMap::isResolved());
    EXPECT_EQ(LocalisationMap::keyLang(), "Lang");
    EXPECT_EQ(LocalisationMap::keyName(), "Name");
    EXPECT_EQ(LocalisationMap::mqslEnum, fixtureLanguages());
}

TEST_F(LocalisationMapTest, LaterSchemaLoadChangesNothing)
{
    SchemaFolder other;
    datainterfacefixtures::writeRootSchema(
        other, QStringLiteral("User"),
        datainterfacefixtures::localisationTypes({"xx", "yy", "zz"}, QStringLiteral("Code"), QStringLiteral("Text")) +
            QStringLiteral(R"(
<xs:element name="User" type="UserType"/>
<xs:complexType name="UserType">
  <xs:sequence><xs:element name="Loc" type="Localisation" minOccurs="0" maxOccurs="unbounded"/></xs:sequence>
</xs:complexType>)"));
    // A second schema with other key names and languages xx, yy, zz neither reports nor changes
    // the statics.
    loadSchemas(other, mLog);
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
    EXPECT_EQ(LocalisationMap::keyLang(), "Lang");
    EXPECT_EQ(LocalisationMap::keyName(), "Name");
    EXPECT_EQ(LocalisationMap::mqslEnum, fixtureLanguages());
}

// ------------------------------------------------------------ reading

struct ReadCase
{
    // Used as the generated test's name, so it must be a valid, unique identifier.
    const char* label;
    const char* array;
    // Expected entries in entriesText form, sorted by code.
    const char* entries;
    // Expected hasError after the read.
    bool error;
    QList<ExpectedEntry> reports;
};

// Notes on the rows: a missing text reads as empty with no error; a missing or non-string code is
// reported with an empty key and flags an error; codes are matched case-sensitively, so EN is
// refused; a duplicate keeps the first text; non-objects and a foreign key are reported but leave
// the flag clear.
const ReadCase kReadCases[] = {
    {"pairs", R"([{"Lang": "de", "Name": "Kegel"}, {"Name": "Cone", "Lang": "en"}])", "de=Kegel, en=Cone", false, {}},
    {"empty", "[]", "", false, {}},
    {"withoutLanguage",
     R"([{"Name": "Kegel"}, {"Lang": "en", "Name": "Cone"}])",
     "en=Cone",
     true,
     {localisationWarning("", "localisation enum missed")}},
    {"withoutText", R"([{"Lang": "fr"}])", "fr=", false, {}},
    {"duplicate",
     R"([{"Lang": "de", "Name": "Erster"}, {"Lang": "de", "Name": "Zweiter"}])",
     "de=Erster",
     true,
     {localisationWarning("de", "localisation duplicate")}},
    {"unknownLanguage",
     R"([{"Lang": "xx", "Name": "?"}, {"Lang": "it", "Name": "Cono"}])",
     "it=Cono",
     true,
     {localisationWarning("xx", "localisation enum missed")}},
    {"languageInOtherCase",
     R"([{"Lang": "EN", "Name": "Cone"}])",
     "",
     true,
     {localisationWarning("EN", "localisation enum missed")}},
    {"languageNotAString",
     R"([{"Lang": 7, "Name": "Cone"}])",
     "",
     true,
     {localisationWarning("", "localisation enum missed")}},
    {"notAnObject",
     R"(["de", 3, {"Lang": "de", "Name": "Kegel"}, null])",
     "de=Kegel",
     false,
     {localisationWarning("fillFromJson", "localisation invalid object"),
      localisationWarning("fillFromJson", "localisation invalid object"),
      localisationWarning("fillFromJson", "localisation invalid object")}},
    {"foreignKey",
     R"([{"Lang": "de", "Note": "x", "Name": "Kegel"}])",
     "de=Kegel",
     false,
     {localisationWarning("Note", "algorithmic fault")}},
};

// Inherits SetUpTestSuite, so the schemas are loaded again for this suite; a repeated load leaves
// the statics as they are.
class ReadTest : public LocalisationMapTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(ReadTest, PairsAreReadOrReported)
{
    const ReadCase& c = GetParam();
    LocalisationMap map;
    map.fillFromJson(jsonArray(c.array), &mLog);
    EXPECT_EQ(entriesText(map), c.entries);
    EXPECT_EQ(map.hasError(), c.error);
    EXPECT_TRUE(testsupport::entriesMatch(mLog, c.reports));
}

// The label becomes the test name, e.g. ReadTest.PairsAreReadOrReported/duplicate.
INSTANTIATE_TEST_SUITE_P(Cases, ReadTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.label; });

TEST_F(LocalisationMapTest, ReadReplacesTheEntriesButKeepsTheErrorFlag)
{
    LocalisationMap map;
    // xx is not a language, so this read sets the error flag; de and fr are still read.
    map.fillFromJson(jsonArray(R"([{"Lang": "xx"}, {"Lang": "de", "Name": "Alt"}, {"Lang": "fr", "Name": "Vieux"}])"),
                     &mLog);
    ASSERT_TRUE(map.hasError());
    // The second read drops fr and Alt completely, but the flag from the first read stays set.
    map.fillFromJson(jsonArray(R"([{"Lang": "de", "Name": "Neu"}])"), &mLog);
    EXPECT_EQ(entriesText(map), "de=Neu");
    EXPECT_TRUE(map.hasError());
}

// ------------------------------------------------------------ writing

TEST_F(LocalisationMapTest, WriteAppendsOnePairPerEntryAndClearsTheErrorFlag)
{
    LocalisationMap map;
    // The second de is a duplicate: the first text stays and the flag is set.
    map.fillFromJson(jsonArray(R"([{"Lang": "de", "Name": "Kegel"}, {"Lang": "de", "Name": "x"},
                                   {"Lang": "en", "Name": "Cone"}])"),
                     &mLog);
    ASSERT_TRUE(map.hasError());
    mLog.clear();
    // The existing element shows that fillJson appends rather than replaces.
    QJsonArray array{QStringLiteral("kept")};
    map.fillJson(array, &mLog);
    // Writing clears the error flag without reporting.
    EXPECT_FALSE(map.hasError());
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array.at(0).toString(), "kept");
    QStringList pairs;
    // The written pairs start after "kept" and are sorted, since their order is not fixed.
    for (int i = 1; i < array.size(); ++i)
        pairs.append(QString::fromUtf8(QJsonDocument(array.at(i).toObject()).toJson(QJsonDocument::Compact)));
    pairs.sort();
    EXPECT_EQ(pairs, QStringList({R"({"Lang":"de","Name":"Kegel"})", R"({"Lang":"en","Name":"Cone"})"}));

    LocalisationMap reread;
    // The leading string is removed first, so reading back sees only pairs and reports nothing.
    array.removeFirst();
    reread.fillFromJson(array, &mLog);
    // With a clean flag on both sides, the round trip compares equal.
    EXPECT_TRUE(reread == map);
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
}

TEST_F(LocalisationMapTest, EmptyMapWritesNothing)
{
    LocalisationMap map;
    // The only pair is refused, so the map is empty and flagged.
    map.fillFromJson(jsonArray(R"([{"Lang": "xx"}])"), &mLog);
    QJsonArray array;
    map.fillJson(array, &mLog);
    // Nothing is appended, and writing still clears the flag.
    EXPECT_TRUE(array.isEmpty());
    EXPECT_FALSE(map.hasError());
}

// ------------------------------------------------------------ lookups

struct GetCase
{
    const char* label;
    const char* lang;
    const char* text;
    QList<ExpectedEntry> reports;
};

// A missing code falls back to en even when the code is not a language at all, and reports
// nothing; only an empty code is reported, under the key get.
const GetCase kGetCases[] = {
    {"present", "de", "Kegel", {}},
    {"englishFallback", "it", "Cone", {}},
    {"invalidCodeFallsBackToo", "xx", "Cone", {}},
    {"emptyCode", "", "", {localisationWarning("get", "empty key passed")}},
};

class GetTest : public LocalisationMapTest, public ::testing::WithParamInterface<GetCase>
{
};

TEST_P(GetTest, TextOrEnglishOrReport)
{
    const GetCase& c = GetParam();
    const LocalisationMap map = mapOf({{"de", "Kegel"}, {"en", "Cone"}});
    EXPECT_EQ(map.get(QString::fromUtf8(c.lang), &mLog), QString::fromUtf8(c.text));
    EXPECT_TRUE(testsupport::entriesMatch(mLog, c.reports));
}

INSTANTIATE_TEST_SUITE_P(Cases, GetTest, ::testing::ValuesIn(kGetCases),
                         [](const ::testing::TestParamInfo<GetCase>& info) { return info.param.label; });

TEST_F(LocalisationMapTest, GetWithoutEnglishReportsOnceWithTheRequestedCode)
{
    const LocalisationMap map = mapOf({{"de", "Kegel"}});
    // Without an en entry there is nothing to fall back on: get returns empty and reports once per
    // call, under the code that was asked for.
    EXPECT_EQ(map.get("en", &mLog), "");
    EXPECT_EQ(map.get("fr", &mLog), "");
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {localisationWarning("en", "language code is missing in the map"),
                                                 localisationWarning("fr", "language code is missing in the map")}));
}

TEST_F(LocalisationMapTest, ValueHasNoFallbackAndNoReport)
{
    const LocalisationMap map = mapOf({{"de", "Kegel"}, {"en", "Cone"}});
    // value reads the stored text directly: no English fallback, no report, and an empty code
    // gives empty.
    EXPECT_EQ(map.value("de"), "Kegel");
    EXPECT_EQ(map.value("it"), "");
    EXPECT_EQ(map.value(""), "");
}

// ------------------------------------------------------------ changes

struct ChangeCase
{
    const char* label;
    // true runs insert with the text "new"; false runs remove.
    bool insert; // else remove
    const char* lang;
    // The expected return value of insert or remove.
    bool result;
    const char* entries;
    QList<ExpectedEntry> reports;
};

// Inserting a held code replaces its text; unknown or differently cased codes are refused with a
// report and leave the map unchanged. Removing a missing code returns false and reports it.
const ChangeCase kChangeCases[] = {
    {"insertNew", true, "fr", true, "de=Kegel, fr=new", {}},
    {"insertReplaces", true, "de", true, "de=new", {}},
    {"insertEmptyCode", true, "", false, "de=Kegel", {localisationWarning("insert", "empty key passed")}},
    {"insertUnknownCode",
     true,
     "xx",
     false,
     "de=Kegel",
     {localisationWarning("xx", "language code is not a valid enumeration")}},
    {"insertCodeInOtherCase",
     true,
     "DE",
     false,
     "de=Kegel",
     {localisationWarning("DE", "language code is not a valid enumeration")}},
    {"removePresent", false, "de", true, "", {}},
    {"removeMissing",
     false,
     "fr",
     false,
     "de=Kegel",
     {localisationWarning("fr", "language code is missing in the map")}},
    {"removeEmptyCode", false, "", false, "de=Kegel", {localisationWarning("remove", "empty key passed")}},
};

class ChangeTest : public LocalisationMapTest, public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P(ChangeTest, InsertAndRemove)
{
    const ChangeCase& c = GetParam();
    LocalisationMap map = mapOf({{"de", "Kegel"}});
    const QString lang = QString::fromUtf8(c.lang);
    // Each row starts from de=Kegel, so the expected entries show the change or its absence.
    const bool result = c.insert ? map.insert(lang, QStringLiteral("new"), &mLog) : map.remove(lang, &mLog);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(entriesText(map), c.entries);
    EXPECT_TRUE(testsupport::entriesMatch(mLog, c.reports));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeTest, ::testing::ValuesIn(kChangeCases),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.label; });

TEST_F(LocalisationMapTest, LanguageListFollowsTheEntries)
{
    LocalisationMap map = mapOf({{"de", "Kegel"}, {"en", "Cone"}});
    QStringList keys = map.getLocKeys();
    // The key list is sorted before comparing, since its order is not fixed.
    keys.sort();
    EXPECT_EQ(keys, QStringList({"de", "en"}));
    // The list follows the entries after a remove and an insert.
    map.remove("de", &mLog);
    map.insert("it", "Cono", &mLog);
    keys = map.getLocKeys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"en", "it"}));
}

// ------------------------------------------------------------ comparison

TEST_F(LocalisationMapTest, EqualWhenTheSameCodesHaveTheSameTexts)
{
    const LocalisationMap map = mapOf({{"de", "Kegel"}, {"en", "Cone"}});
    // Equality ignores insertion order but compares text case-sensitively, e.g. Cone against cone,
    // and both size and content.
    EXPECT_TRUE(map == mapOf({{"en", "Cone"}, {"de", "Kegel"}}));
    EXPECT_TRUE(map == map);
    // Two empty maps with clear flags compare equal.
    EXPECT_TRUE(LocalisationMap() == LocalisationMap());
    EXPECT_FALSE(map == mapOf({{"de", "Kegel"}, {"en", "cone"}}));
    EXPECT_FALSE(map == mapOf({{"de", "Kegel"}}));
    EXPECT_FALSE(map == mapOf({{"de", "Kegel"}, {"en", "Cone"}, {"fr", "Cône"}}));
}

// A map read with a fault differs from every map, itself included, until
// it is written again.
TEST_F(LocalisationMapTest, FaultyMapIsUnequalUntilWritten)
{
    LocalisationMap faulty;
    // xx is refused, so the map holds de=Kegel with the error flag set.
    faulty.fillFromJson(jsonArray(R"([{"Lang": "de", "Name": "Kegel"}, {"Lang": "xx", "Name": "?"}])"), &mLog);
    const LocalisationMap same = mapOf({{"de", "Kegel"}});
    EXPECT_FALSE(faulty == same);
    EXPECT_FALSE(same == faulty);
    // While the flag is set, the map is unequal even to itself.
    EXPECT_FALSE(faulty == faulty);
    QJsonArray array;
    // Writing clears the flag, after which the same entries compare equal.
    faulty.fillJson(array, &mLog);
    EXPECT_TRUE(faulty == same);
    EXPECT_TRUE(faulty == faulty);
}

TEST_F(LocalisationMapTest, AssignmentTakesTheEntriesAndTheErrorFlag)
{
    LocalisationMap faulty;
    // The duplicate en sets the flag and keeps Cone.
    faulty.fillFromJson(jsonArray(R"([{"Lang": "en", "Name": "Cone"}, {"Lang": "en", "Name": "x"}])"), &mLog);
    LocalisationMap target = mapOf({{"de", "Kegel"}, {"en", "old"}});
    // Assignment takes both the entries and the flag; the target's own de and en texts are gone.
    target = faulty;
    EXPECT_EQ(entriesText(target), "en=Cone");
    EXPECT_TRUE(target.hasError());
    // Assigning a clean map clears the flag again.
    target = mapOf({{"it", "Cono"}});
    EXPECT_EQ(entriesText(target), "it=Cono");
    EXPECT_FALSE(target.hasError());
    LocalisationMap& self = target;
    // Self-assignment through a reference leaves the entries unchanged.
    target = self;
    EXPECT_EQ(entriesText(target), "it=Cono");
}

// ------------------------------------------------------------ debug listing

TEST_F(LocalisationMapTest, DumpListsTheKeyPairLanguagesAndEntries)
{
    const LocalisationMap map = mapOf({{"fr", "Cône"}});
    QtMessageCapture capture;
    // One Qt message per line: a header with the path, the key pair, the resolved languages joined
    // by '|', then a tab-indented line per entry.
    map.dump(QStringLiteral("User/Identification/Loc"));
    EXPECT_EQ(capture.messages(),
              QStringList({"LocalisationMap:\t[User/Identification/Loc]", "JSON key pair:\t'Lang', 'Name'",
                           "Valid language keys:\t[de|en|fr|it]", "\t[fr]\t\"Cône\""}));
}

// Without a collector the refusals are the same, only unreported.
TEST_F(LocalisationMapTest, RefusalsWithoutACollector)
{
    // The same refusals as with a log, only unreported: get returns empty, insert and remove
    // return false.
    LocalisationMap map = mapOf({{"de", "Kegel"}});
    EXPECT_EQ(map.get("", nullptr), "");
    EXPECT_EQ(map.get("fr", nullptr), "");
    EXPECT_FALSE(map.insert("xx", "?", nullptr));
    EXPECT_FALSE(map.remove("fr", nullptr));
    // 3 is not an object and xx is not a language, so only en is read; the old de entry is
    // replaced and the flag is set.
    map.fillFromJson(jsonArray(R"([3, {"Lang": "xx", "Note": "?"}, {"Lang": "en", "Name": "Cone"}])"), nullptr);
    EXPECT_EQ(entriesText(map), "en=Cone");
    EXPECT_TRUE(map.hasError());
}

// ------------------------------------------------------------ QML

TEST_F(LocalisationMapTest, PassesThroughVariantsByName)
{
    // The type must be registered with the Qt meta-type system under the name LocalisationMap to
    // pass through QVariant.
    EXPECT_NE(QMetaType::type("LocalisationMap"), static_cast<int>(QMetaType::UnknownType));
    const QVariant variant = QVariant::fromValue(mapOf({{"de", "Kegel"}}));
    EXPECT_EQ(variant.typeName(), QByteArray("LocalisationMap"));
    // The value taken back out of the variant holds the same entries.
    EXPECT_EQ(entriesText(variant.value<LocalisationMap>()), "de=Kegel");
}

} // namespace
