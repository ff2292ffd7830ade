/*
 * Writes JSON documents to XML with the parser's serialiser, imports them again and checks what
 * comes back. Whole documents must return equal once context members are dropped. The writer's
 * text must match a fixed canonical file byte for byte, and that file read and written again must
 * not change. Collection entries written one file each must gather back in order. Single values
 * with awkward characters must return as given, or minus the characters the writer reports leaving
 * out. Each test gets a fresh XmlRoundTripTest with its own LoadedEngine. readBack always
 * overwrites round.xml and imports it with an empty GatheringImportRule.
 */
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "tests/DataKeeping/Access/SchemaLoadingFixtures.h"
#include "tests/DataKeeping/Access/XmlDataFixtures.h"
#include "tests/support/GatheringImportRule.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using testsupport::GatheringImportRule;
using xmldatafixtures::jsonObject;
using xmldatafixtures::LoadedEngine;

namespace {

// Key of the array the gathering rule fills from Material roots.
const QString kMaterialCollection = QStringLiteral("_MaterialCollection");
// Hint of the log entry the writer adds when it drops characters; roundTrip compares hints with it
// exactly.
const QString kLeftOut = QStringLiteral("characters not allowed in XML left out");

// The file the writer makes of the settings document; %1 stands for the namespace lines.
const char kCanonicalSettings[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<!-- YZ Serialiser -->\n"
                                  "<ns:Settings%1>\n"
                                  "\t<Active>true</Active>\n"
                                  "\t<Count>7</Count>\n"
                                  "\t<Display Brightness=\"80\" Dimmed=\"false\" Gamma=\"2.500000\" Mode=\"auto\" />\n"
                                  "\t<Entry Id=\"1\">\n"
                                  "\t\t<Label>first</Label>\n"
                                  "\t</Entry>\n"
                                  "\t<Entry Id=\"-2\" />\n"
                                  "\t<Extra>\n"
                                  "\t\t<Inner>in</Inner>\n"
                                  "\t</Extra>\n"
                                  "\t<Factor>1.500000</Factor>\n"
                                  "\t<Factor>2.000000</Factor>\n"
                                  "\t<Factor>-0.125000</Factor>\n"
                                  "\t<Flag>true</Flag>\n"
                                  "\t<Flag>false</Flag>\n"
                                  "\t<Limits>\n"
                                  "\t\t<Range High=\"9\" Low=\"1\">\n"
                                  "\t\t\t<Unit>K</Unit>\n"
                                  "\t\t</Range>\n"
                                  "\t</Limits>\n"
                                  "\t<Marker>m</Marker>\n"
                                  "\t<Name>Kiln</Name>\n"
                                  "\t<Note Lang=\"de\">Hallo</Note>\n"
                                  "\t<Payment>\n"
                                  "\t\t<Card>visa</Card>\n"
                                  "\t</Payment>\n"
                                  "\t<Ratio>0.250000</Ratio>\n"
                                  "\t<Value>1</Value>\n"
                                  "\t<Value>2</Value>\n"
                                  "\t<Value>3</Value>\n"
                                  "\t<Word>a</Word>\n"
                                  "\t<Word>b c</Word>\n"
                                  "</ns:Settings>";

// The document without the members that say where it came from.
QJsonObject withoutContext(QJsonObject document)
{
    // keys() returns a copy, so removing members inside the loop does not disturb the iteration.
    // Keys beginning with "@Context" go, and "@schema" only as an exact match.
    for (const QString& key : document.keys()) {
        if (key.startsWith(QLatin1String("@Context")) || key == QLatin1String("@schema"))
            document.remove(key);
    }
    return document;
}

class XmlRoundTripTest : public ::testing::Test
{
protected:
    // Writes data[rootKey] to a file and imports it again.
    QJsonObject writeAndRead(const QJsonObject& data, const QString& rootKey)
    {
        QString text;
        // EXPECT rather than ASSERT, so a failed serialise still goes on to read back whatever
        // text was made.
        EXPECT_TRUE(engine.parser.iterateSerialise(text, data, rootKey));
        return readBack(text, rootKey);
    }

    QJsonObject readBack(const QString& text, const QString& rootKey)
    {
        engine.writeData(QStringLiteral("round.xml"), text.toUtf8());
        QJsonObject target;
        GatheringImportRule rule({});
        engine.parser.importXmlFile(target, engine.data.path(), QStringLiteral("round.xml"), rule, QString());
        // An import that yields no member under rootKey comes back as an empty object.
        return target.value(rootKey).toObject();
    }

    // Puts the schema's root attributes for Settings in place of %1, each on its own line after a
    // tab: attributes a and b give "<ns:Settings\n\ta\n\tb>".
    QString canonicalSettings() const
    {
        QString namespaces;
        for (const QString& attribute : engine.validator.rootAttributes().value(QStringLiteral("Settings")))
            namespaces += QStringLiteral("\n\t") + attribute;
        return QString::fromLatin1(kCanonicalSettings).arg(namespaces);
    }

    LoadedEngine engine;
};

TEST_F(XmlRoundTripTest, SettingsWrittenAndReadBackAreEqual)
{
    const QJsonObject settings = xmldatafixtures::settingsDocument();
    // Only the side that was read back is filtered; the fixture itself is compared whole.
    EXPECT_EQ(withoutContext(writeAndRead({{"Settings", settings}}, "Settings")), settings);
}

TEST_F(XmlRoundTripTest, WriterGivesTheCanonicalFile)
{
    QString text;
    ASSERT_TRUE(engine.parser.iterateSerialise(text, {{"Settings", xmldatafixtures::settingsDocument()}}, "Settings"));
    // Exact text comparison, so element and attribute order, indentation and the six-decimal
    // numbers all count.
    EXPECT_EQ(text, canonicalSettings());
}

TEST_F(XmlRoundTripTest, CanonicalFileReadAndWrittenAgainIsByteIdentical)
{
    const QString canonical = canonicalSettings();
    // The document is written again unfiltered, so the test also checks that the context members
    // gained on reading leave the written text unchanged.
    const QJsonObject settings = readBack(canonical, "Settings");
    QString text;
    ASSERT_TRUE(engine.parser.iterateSerialise(text, {{"Settings", settings}}, "Settings"));
    EXPECT_EQ(text.toUtf8(), canonical.toUtf8());
}

// Two materials, the second with two steps, each written to its own file m0.xml or m1.xml. Both
// are imported into one target with one rule and must come back as two entries in index order.
TEST_F(XmlRoundTripTest, CollectionEntriesWrittenAndGatheredAgainAreEqual)
{
    const QJsonArray materials{jsonObject(R"({"Step": [{"Temp": {"@": 850}}]})"),
                               jsonObject(R"({"Step": [{"Temp": {"@": 900}}, {"Temp": {"@": -5}}]})")};
    const QJsonObject data{{kMaterialCollection, materials}};
    GatheringImportRule rule({{QStringLiteral("Material"), kMaterialCollection}});
    QJsonObject target;
    for (int index = 0; index < materials.size(); ++index) {
        QString text;
        ASSERT_TRUE(engine.parser.iterateSerialiseEntry(text, data, "Material", kMaterialCollection, index));
        const QString file = QStringLiteral("m%1.xml").arg(index);
        engine.writeData(file, text.toUtf8());
        engine.parser.importXmlFile(target, engine.data.path(), file, rule, QString());
    }
    // finish runs once after the last import, before the gathered array is read.
    rule.finish(target);
    const QJsonArray gathered = target.value(kMaterialCollection).toArray();
    ASSERT_EQ(gathered.size(), materials.size());
    for (int index = 0; index < materials.size(); ++index)
        EXPECT_EQ(withoutContext(gathered.at(index).toObject()), materials.at(index).toObject()) << index;
}

// The root's start tag holds the namespace declarations; whatever else stands
// there comes back only as it was written, untyped, under "@schema", and
// never as a member of the document.
TEST_F(XmlRoundTripTest, RootStartTagAttributesStandOnlyUnderSchema)
{
    // Title is written onto the root start tag. The document read back must lack it, and "@schema"
    // must hold it as the number 7.
    const QJsonObject material = jsonObject(R"({"Title": "7", "Step": [{"Temp": {"@": 850}}]})");
    QString text;
    ASSERT_TRUE(engine.parser.iterateSerialise(text, {{"Material", material}}, "Material"));
    ASSERT_TRUE(text.contains(QStringLiteral(" Title=\"7\">")));
    const QJsonObject read = readBack(text, "Material");
    EXPECT_EQ(withoutContext(read), jsonObject(R"({"Step": [{"Temp": {"@": 850}}]})"));
    EXPECT_EQ(read.value("@schema").toObject().value("Title"), QJsonValue(7));
}

struct CharacterCase
{
    // Used as the test instance name and as the printed parameter.
    const char* name;
    QString value;
    // Equals value unless the writer drops characters; roundTrip's leftOut must be true exactly
    // when the two differ.
    QString expected; // what comes back
};

// gtest prints only the case name, not the values, which can hold control characters.
void PrintTo(const CharacterCase& c, std::ostream* os)
{
    *os << c.name;
}

class XmlRoundTripCharacterTest : public XmlRoundTripTest, public ::testing::WithParamInterface<CharacterCase>
{
protected:
    // Writes settings with the value in one place and reads it back; also
    // tells whether the writer reported characters left out.
    QJsonObject roundTrip(const QString& path, bool& leftOut)
    {
        QJsonObject settings = xmldatafixtures::settingsDocument();
        const QJsonValue value(GetParam().value);
        if (path == "attribute") {
            QJsonObject note = settings.value("Note").toObject();
            note.insert("Lang", value);
            settings.insert("Note", note);
        } else if (path == "text") {
            settings.insert("Name", QJsonObject{{"@", value}});
        } else {
            settings.insert("Word", QJsonObject{{"@", QJsonArray{value}}});
        }
        QString text;
        EXPECT_TRUE(engine.parser.iterateSerialise(text, {{"Settings", settings}}, "Settings"));
        leftOut = false;
        for (const EventLogEntry* entry : engine.log.entries())
            leftOut = leftOut || entry->hint() == kLeftOut;
        engine.log.clear();
        return readBack(text, "Settings");
    }
};

TEST_P(XmlRoundTripCharacterTest, AttributeValueComesBack)
{
    bool leftOut = false;
    const QJsonObject back = roundTrip("attribute", leftOut);
    EXPECT_EQ(back.value("Note").toObject().value("Lang").toString(), GetParam().expected);
    // ControlCharacters writes "a\x01b\x1fc\x7fd" and expects "abc\x7fd": \x01 and \x1f are
    // dropped and reported, while \x7f stays.
    EXPECT_EQ(leftOut, GetParam().expected != GetParam().value);
}

TEST_P(XmlRoundTripCharacterTest, ElementTextComesBack)
{
    bool leftOut = false;
    const QJsonObject back = roundTrip("text", leftOut);
    EXPECT_EQ(back.value("Name").toObject().value("@").toString(), GetParam().expected);
    EXPECT_EQ(leftOut, GetParam().expected != GetParam().value);
}

TEST_P(XmlRoundTripCharacterTest, SimpleListItemComesBack)
{
    bool leftOut = false;
    const QJsonObject back = roundTrip("list", leftOut);
    const QJsonArray items = back.value("Word").toObject().value("@").toArray();
    // An item that comes back empty is not written at all.
    EXPECT_EQ(items, GetParam().expected.isEmpty() ? QJsonArray() : QJsonArray{GetParam().expected});
    EXPECT_EQ(leftOut, GetParam().expected != GetParam().value);
}

// OnlyControlCharacters expects an empty string, so the list test expects no item at all. Each
// name becomes the suffix of its test instance.
INSTANTIATE_TEST_SUITE_P(
    Characters, XmlRoundTripCharacterTest,
    ::testing::Values(CharacterCase{"XmlSpecials", "a<b & c>d", "a<b & c>d"},
                      CharacterCase{"Quotes", "say \"hi\" it's", "say \"hi\" it's"},
                      CharacterCase{"EntityLookalike", "&amp; &#10; &lt;", "&amp; &#10; &lt;"},
                      CharacterCase{"LineFeed", "one\ntwo", "one\ntwo"},
                      CharacterCase{"CarriageReturn", "one\rtwo", "one\rtwo"},
                      CharacterCase{"CrLf", "one\r\ntwo", "one\r\ntwo"}, CharacterCase{"Tab", "one\ttwo", "one\ttwo"},
                      CharacterCase{"LeadingAndTrailingBlanks", " padded ", " padded "},
                      CharacterCase{"NonAscii",
                                    QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                                      "e \xe2\x98\x83 \xf0\x9d\x84\x9e"),
                                    QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                                      "e \xe2\x98\x83 \xf0\x9d\x84\x9e")},
                      CharacterCase{"ControlCharacters",
                                    QString::fromLatin1("a\x01"
                                                        "b\x1f"
                                                        "c\x7f"
                                                        "d"),
                                    QString::fromLatin1("abc\x7f"
                                                        "d")},
                      CharacterCase{"OnlyControlCharacters", QString::fromLatin1("\x02\x03"), QString()}),
    [](const ::testing::TestParamInfo<CharacterCase>& info) { return std::string(info.param.name); });

} // namespace
