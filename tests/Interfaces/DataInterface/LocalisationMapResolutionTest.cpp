/*
 * Checks how LocalisationMap's process-wide statics are resolved from a schema load, and how a map
 * behaves before that happens. The statics are the code key, the text key and the language list.
 * The fixture's SetUp asserts that this process is still unresolved, so every test that needs
 * resolution runs its body in a child process through expectInChild. There a Failures object
 * gathers mismatches as text lines, which the child prints and turns into its exit code. Schemas
 * are written into a SchemaFolder and loaded by an OZRIValidator and a TestParser sharing one
 * EventLog; the outcome is then read back through isResolved, keyLang, keyName and mqslEnum.
 */
#include "Interfaces/DataInterface/LocalisationMap.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "DataKeeping/Access/ValidatorNode.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "tests/Interfaces/DataInterface/DataInterfaceFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/HangBound.h"
#include "tests/support/SchemaFolder.h"
#include "tests/support/TestParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using datainterfacefixtures::jsonArray;
using datainterfacefixtures::localisationTypes;
using datainterfacefixtures::localisationWarning;
using datainterfacefixtures::writeRootSchema;
using testsupport::ExpectedEntry;
using testsupport::SchemaFolder;
using testsupport::TestParser;

namespace {

// The source every LocalisationMap report carries; the expected lines in the child tests are built
// with it.
const QString kSource = QStringLiteral("Interfaces/DataInterface/LocalisationMap");

// Serialises the array as one line of JSON without spaces, so arrays compare as strings, e.g.
// ["kept"].
QString compact(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString entryText(const EventLogEntry* entry)
{
    // Formats an entry as level, code, source, 'key' and 'hint', e.g. "W 33
    // Interfaces/DataInterface/LocalisationMap 'Lang' 'algorithmic fault'"; the level is a
    // character, hence fromLatin1.
    return QStringLiteral("%1 %2 %3 '%4' '%5'")
        .arg(QChar::fromLatin1(entry->level()))
        .arg(entry->code())
        .arg(entry->source(), entry->key(), entry->hint());
}

QStringList entryTexts(const EventLog& log)
{
    // The texts keep the log's order, so the expected lists also check the order of the reports.
    QStringList texts;
    for (const EventLogEntry* entry : log.entries())
        texts.append(entryText(entry));
    return texts;
}

// The failures a child process finds, one line each.
class Failures
{
public:
    void expect(bool condition, const QString& what)
    {
        // Only a failed condition adds a line; a child with no lines exits with 0.
        if (!condition)
            mLines.append(what);
    }
    void expectEqual(const QString& what, const QString& actual, const QString& expected)
    {
        // The line reads "what: 'actual', expected 'expected'", which is what the parent prints
        // when the child fails.
        expect(actual == expected,
               what + QStringLiteral(": '") + actual + QStringLiteral("', expected '") + expected + QLatin1Char('\''));
    }
    void expectEqual(const QString& what, const QStringList& actual, const QStringList& expected)
    {
        // Lists are compared as their '|'-joined text, so {"de", "en"} becomes "de|en"; an empty
        // list and a list holding one empty string both join to "" and so compare equal.
        expectEqual(what, actual.join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
    }
    const QStringList& lines() const { return mLines; }

private:
    // Failure lines in the order the checks ran.
    QStringList mLines;
};

// Runs body in a child process, which starts as unresolved as this process
// stays; the child's failures come back as its output.
void expectInChild(const std::function<void(Failures&)>& body)
{
    // The body runs in the child under the time bound from hangBoundMs; resolution done there
    // never reaches this process, which SetUp requires.
    const auto result = testsupport::ChildProcess::run(
        [&body] {
            Failures failures;
            body(failures);
            // Each failure goes to standard output, which the parent receives as result.output.
            for (const QString& line : failures.lines())
                std::printf("%s\n", line.toUtf8().constData());
            // A nonzero exit code is the child's only failure signal; the printed lines just
            // explain it.
            return failures.lines().isEmpty() ? 0 : 1;
        },
        testsupport::hangBoundMs());
    // On failure the child's lines are streamed into the parent's message, so they show up in the
    // test report.
    EXPECT_EQ(result.exitCode, 0) << result.output.constData();
}

void loadSchemas(const SchemaFolder& folder, EventLog& log)
{
    // The validator and the parser share the caller's log and live only for this load; the tests
    // show that the statics stay resolved after it returns.
    OZRIValidator validator(&log);
    TestParser parser(&log, &validator);
    parser.loadXsdCollection(folder.path());
}

// A user document whose identification name is of the type "Localisation"
// as types declares it, under the element loc.
void writeUserSchema(SchemaFolder& folder, const QString& types, const QString& loc)
{
    // The types text comes before the User root, and %1 is replaced by loc inside
    // IdentificationType's sequence; with kRepeatedLoc, Identification holds any number of Loc
    // elements.
    writeRootSchema(folder, QStringLiteral("User"),
                    types + QStringLiteral(R"(
<xs:element name="User" type="UserType"/>
<xs:complexType name="UserType">
  <xs:sequence><xs:element name="Identification" type="IdentificationType"/></xs:sequence>
</xs:complexType>
<xs:complexType name="IdentificationType"><xs:sequence>%1</xs:sequence></xs:complexType>)")
                                .arg(loc));
}

// Optional and unbounded, of the type named Localisation: the one element shape the tests below
// see resolve.
const QString kRepeatedLoc =
    QStringLiteral("<xs:element name=\"Loc\" type=\"Localisation\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>");

class LocalisationResolutionTest : public ::testing::Test
{
protected:
    // If anything earlier in this process had resolved the statics, the unresolved checks would
    // mean nothing, so the test stops here.
    void SetUp() override { ASSERT_FALSE(LocalisationMap::isResolved()) << "this process must stay unresolved"; }

    // One log per test, so matching starts from an empty log.
    EventLog mLog{false};
};

// ------------------------------------------------------------ unresolved

TEST_F(LocalisationResolutionTest, StartsWithTheDefaultKeyNamesAndNoLanguages)
{
    // Before any schema load the key names have these defaults and the language list is empty.
    EXPECT_EQ(LocalisationMap::keyLang(), "Lang");
    EXPECT_EQ(LocalisationMap::keyName(), "Name");
    EXPECT_TRUE(LocalisationMap::mqslEnum.isEmpty());
}

TEST_F(LocalisationResolutionTest, UnresolvedMapRefusesEveryLanguage)
{
    LocalisationMap map;
    EXPECT_FALSE(map.insert("en", "Cone", &mLog));
    map.fillFromJson(jsonArray(R"([{"Lang": "en", "Name": "Cone"}])"), &mLog);
    EXPECT_TRUE(map.entries().isEmpty());
    EXPECT_TRUE(map.hasError());
    QJsonArray array{QStringLiteral("kept")};
    map.fillJson(array, &mLog);
    EXPECT_EQ(compact(array), R"(["kept"])");
    EXPECT_TRUE(map.hasError());
    // Expected in order: the insert is refused because the empty language list holds no "en"; the
    // read reports both keys and a missing language; fillJson is refused. The array keeps its
    // "kept" element and the error flag stays set.
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {localisationWarning("en", "language code is not a valid enumeration"),
                                                 localisationWarning("Lang", "algorithmic fault"),
                                                 localisationWarning("Name", "algorithmic fault"),
                                                 localisationWarning("", "localisation enum missed"),
                                                 localisationWarning("fillJson", "algorithmic fault")}));
}

// Only a repeated element of the type named "Localisation" defines the
// localised name; a later load may still resolve.
TEST_F(LocalisationResolutionTest, OnlyARepeatedNodeOfTheNamedTypeResolves)
{
    expectInChild([](Failures& failures) {
        EventLog log(false);
        const QString types = localisationTypes({"de", "en"});
        // Only the type's name changes, so the second refused schema differs from the accepted one
        // only in that name.
        const QString otherTypes = QString(types).replace("\"Localisation\"", "\"Localisations\"");
        // Two shapes that must not resolve: the right type but a single element, and a repeated
        // element of the wrong type name.
        const QList<QPair<QString, QString>> refused = {
            {types, QStringLiteral("<xs:element name=\"Loc\" type=\"Localisation\"/>")},
            {otherTypes,
             QStringLiteral(
                 "<xs:element name=\"Loc\" type=\"Localisations\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>")}};
        // All loads write to one log, and each leaves the statics unresolved.
        for (const auto& schema : refused) {
            SchemaFolder folder;
            writeUserSchema(folder, schema.first, schema.second);
            loadSchemas(folder, log);
            failures.expect(!LocalisationMap::isResolved(), "resolved by " + schema.second);
        }
        SchemaFolder folder;
        // Loaded in the same child after the refusals, so an earlier refused load does not block a
        // later one.
        writeUserSchema(folder, types, kRepeatedLoc);
        loadSchemas(folder, log);
        failures.expect(LocalisationMap::isResolved(), "not resolved by the repeated Loc");
        failures.expectEqual("languages", LocalisationMap::mqslEnum, {"de", "en"});
        // None of the three loads may report anything.
        failures.expectEqual("reports", entryTexts(log), {});
    });
}

// ------------------------------------------------------------ resolved

// The part with the enumeration holds the code, the other the text, under
// whatever names the schema gives them; the languages keep schema order.
TEST_F(LocalisationResolutionTest, PartNamesAndLanguagesComeFromTheSchema)
{
    expectInChild([](Failures& failures) {
        SchemaFolder folder;
        // The code part is named Code and the text part Text; the languages are listed in the
        // order sv, de, en.
        writeUserSchema(folder, localisationTypes({"sv", "de", "en"}, "Code", "Text"), kRepeatedLoc);
        EventLog log(false);
        loadSchemas(folder, log);
        failures.expect(LocalisationMap::isResolved(), "not resolved");
        failures.expectEqual("code part", LocalisationMap::keyLang(), "Code");
        failures.expectEqual("text part", LocalisationMap::keyName(), "Text");
        failures.expectEqual("languages", LocalisationMap::mqslEnum, {"sv", "de", "en"});

        LocalisationMap map;
        // sv is accepted because it is in the resolved language list.
        failures.expect(map.insert("sv", "Kon", &log), "insert of sv refused");
        QJsonArray array;
        map.fillJson(array, &log);
        // Pairs are written under the schema's part names, not the defaults.
        failures.expectEqual("written", compact(array), R"([{"Code":"sv","Text":"Kon"}])");
        // The second object uses Lang and Name, which are no longer the key names: it is dropped,
        // with a report for each key plus a missing-language report with an empty key.
        map.fillFromJson(jsonArray(R"([{"Code": "de", "Text": "Kegel"}, {"Lang": "en", "Name": "Cone"}])"), &log);
        failures.expectEqual("read", map.get("de", &log), "Kegel");
        // The dropped object sets the error flag even though de was read.
        failures.expect(map.hasError(), "no error flag");
        failures.expectEqual("reports", entryTexts(log),
                             {"W 33 " + kSource + " 'Lang' 'algorithmic fault'",
                              "W 33 " + kSource + " 'Name' 'algorithmic fault'",
                              "W 33 " + kSource + " '' 'localisation enum missed'"});
    });
}

// A type of three parts is reported while the schema is read and resolved
// all the same: one of the two plain parts holds the text, the other is
// reported when it is read.
TEST_F(LocalisationResolutionTest, TypeOfThreePartsIsReportedAndResolved)
{
    expectInChild([](Failures& failures) {
        SchemaFolder folder;
        const QString types =
            QString(localisationTypes({"de", "en"}))
                .replace("</xs:complexType>", "<xs:attribute name=\"Note\" type=\"xs:string\"/></xs:complexType>");
        writeUserSchema(folder, types, kRepeatedLoc);
        EventLog log(false);
        loadSchemas(folder, log);
        // Exactly one report, code 43, keyed by the type name, comes while the schema is read.
        failures.expectEqual("schema reports", entryTexts(log),
                             {"W 43 " + kSource + " 'Localisation' 'fuzzy code and now a mistake may result'"});
        failures.expect(LocalisationMap::isResolved(), "not resolved");
        failures.expectEqual("code part", LocalisationMap::keyLang(), "Lang");
        const QString textPart = LocalisationMap::keyName();
        // Either plain part may be picked as the text part, so the test accepts both.
        failures.expect(textPart == "Name" || textPart == "Note", "text part " + textPart);
        // The plain part that was not picked; reading it later is reported.
        const QString otherPart = textPart == "Name" ? QStringLiteral("Note") : QStringLiteral("Name");

        // Cleared so that only the read's reports are compared below.
        log.clear();
        LocalisationMap map;
        QJsonObject pair{{"Lang", "de"}, {"Name", "name"}, {"Note", "note"}};
        map.fillFromJson(QJsonArray{pair}, &log);
        // The text comes from whichever part was picked, e.g. "note" if Note holds the text.
        failures.expectEqual("text", map.value("de"), pair.value(textPart).toString());
        // The unmatched part is reported but does not set the error flag.
        failures.expect(!map.hasError(), "error flag");
        failures.expectEqual("read reports", entryTexts(log),
                             {"W 33 " + kSource + " '" + otherPart + "' 'localisation match failed'"});
    });
}

// The validator offers the material root although its collection root was
// declared already.
TEST_F(LocalisationResolutionTest, ResolvedFromARootWhoseConversionFailed)
{
    expectInChild([](Failures& failures) {
        SchemaFolder folder;
        // The collection root is declared first, with an empty type, so that the Material root's
        // conversion fails after it.
        writeRootSchema(folder, "_MaterialCollection",
                        "<xs:element name=\"_MaterialCollection\" type=\"CollectionType\"/>"
                        "<xs:complexType name=\"CollectionType\"/>");
        writeRootSchema(folder, "Material",
                        localisationTypes({"de", "en"}) + QStringLiteral(R"(
<xs:element name="Material" type="MaterialType"/>
<xs:complexType name="MaterialType"><xs:sequence>%1</xs:sequence></xs:complexType>)")
                                                              .arg(kRepeatedLoc));
        EventLog log(false);
        loadSchemas(folder, log);
        // At least two entries, and the last one's hint is "conversion failed", showing the
        // failing path was taken.
        failures.expect(log.entries().size() > 1 && log.entries().last()->hint() == "conversion failed",
                        "no failed conversion");
        // Resolution still happens on that path.
        failures.expect(LocalisationMap::isResolved(), "not resolved");
        failures.expectEqual("languages", LocalisationMap::mqslEnum, {"de", "en"});
    });
}

// A localisation node without parts leaves the statics unresolved, and a
// later node with parts resolves them.
TEST_F(LocalisationResolutionTest, NodeWithoutPartsDoesNotResolve)
{
    expectInChild([](Failures& failures) {
        ValidatorNode root;
        ValidatorNode loc;
        loc.mDescriptor.mbAssigned = true;
        loc.mDescriptor.mbArray = true;
        loc.mDescriptor.mqsOrigType = QStringLiteral("Localisation");
        root.addChild("Loc", "User/Loc", loc);
        // A repeated node of the right type but with no child parts, resolved without a collector,
        // must leave the statics unresolved.
        LocalisationMap::resolveKeys(root, nullptr);
        failures.expect(!LocalisationMap::isResolved(), "resolved without parts");

        ValidatorNode code;
        // The part with an enumeration becomes the code key; the one without becomes the text key.
        code.mDescriptor.mbAssigned = true;
        code.mDescriptor.mqslEnumeration = QStringList{"fi"};
        ValidatorNode text;
        text.mDescriptor.mbAssigned = true;
        // The parts are added to the node held under root through mqhashChildren, not to the local
        // loc, so resolveKeys sees them.
        root.mqhashChildren["Loc"].addChild("Language", "User/Loc/Language", code);
        root.mqhashChildren["Loc"].addChild("Label", "User/Loc/Label", text);
        LocalisationMap::resolveKeys(root, nullptr);
        failures.expect(LocalisationMap::isResolved(), "not resolved with parts");
        failures.expectEqual("code part", LocalisationMap::keyLang(), "Language");
        failures.expectEqual("text part", LocalisationMap::keyName(), "Label");
        // The languages come from the code part's enumeration, here only fi.
        failures.expectEqual("languages", LocalisationMap::mqslEnum, {"fi"});
    });
}

} // namespace
