/*
 * Checks how the parser imports a single XML file into a JSON target object, and how an import
 * rule takes part. Each test writes a file into the data folder of a LoadedEngine and calls
 * importXmlFile with a GatheringImportRule. That rule records every offered root and gathers the
 * Material roots. The tests then inspect the target, the rule and the engine's event log.
 * Parameterised suites cover files that cannot be read, which leave the target untouched, and the
 * collector of difficulties, which is printed as Qt messages and emptied after each file. The raw
 * import, which keeps the untyped document, is checked last.
 */
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "tests/DataKeeping/Access/SchemaLoadingFixtures.h"
#include "tests/DataKeeping/Access/XmlDataFixtures.h"
#include "tests/support/GatheringImportRule.h"
#include "tests/support/QtMessageCapture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using schemafixtures::dumpedEntry;
using schemafixtures::withoutNumbers;
using testsupport::GatheringImportRule;
using testsupport::QtMessageCapture;
using xmldatafixtures::jsonObject;
using xmldatafixtures::kReaderSource;
using xmldatafixtures::LoadedEngine;

namespace {

// Key under which the gathering rule writes the Material documents it took, once finish is called;
// the import itself never stores them there.
const QString kMaterialCollection = QStringLiteral("_MaterialCollection");
// Mark key handed to the import; below it ends up true only on an object the rule took from an
// import that passed it.
const QString kDesktopMark = QStringLiteral("@ContextDesktop");

class XmlImportTest : public ::testing::Test
{
protected:
    // The content is written into the engine's data folder first, because importXmlFile reads the
    // file by folder and name; the default markKey is empty, and a file imported with it gets no
    // mark.
    void import(const QString& file, const QByteArray& content, const QString& markKey = QString())
    {
        engine.writeData(file, content);
        engine.parser.importXmlFile(target, engine.data.path(), file, rule, markKey);
    }

    // Absolute form expected in "@ContextPath": the data folder, a slash, then the file name.
    QString pathOf(const QString& file) const { return engine.data.path() + '/' + file; }

    LoadedEngine engine;
    // Maps the root name Material to kMaterialCollection; every root is still offered to the rule,
    // and offeredRoots records each one in import order.
    GatheringImportRule rule{{{QStringLiteral("Material"), kMaterialCollection}}};
    QJsonObject target;
};

TEST_F(XmlImportTest, StoresTheDocumentUnderItsRootNameWithItsContext)
{
    import("settings.xml", "<Settings><Name>oven</Name></Settings>");
    const QJsonObject settings = target.value("Settings").toObject();
    EXPECT_EQ(target.keys(), QStringList{"Settings"});
    // The text content of an element is kept under the key "@" of an object of its own.
    EXPECT_EQ(settings.value("Name"), QJsonValue(jsonObject(R"({"@": "oven"})")));
    EXPECT_EQ(settings.value("@ContextFile"), "settings.xml");
    EXPECT_EQ(settings.value("@ContextPath"), pathOf("settings.xml"));
    EXPECT_EQ(settings.value("@ContextFileRemoved"), false);
    EXPECT_EQ(rule.offeredRoots(), QStringList{"Settings"});
}

TEST_F(XmlImportTest, LaterFileOfTheSameRootReplacesTheEarlierOne)
{
    import("a.xml", "<Settings><Name>a</Name></Settings>");
    import("b.xml", "<Settings><Name>b</Name></Settings>");
    // Both files have the root Settings, so the second import overwrites the whole object, context
    // keys included.
    EXPECT_EQ(target.value("Settings").toObject().value("@ContextFile"), "b.xml");
    EXPECT_EQ(target.value("Settings").toObject().value("Name"), QJsonValue(jsonObject(R"({"@": "b"})")));
}

// The data store later saves each document to its "@ContextPath": whatever
// the file holds, the context keys name the file that was read.
TEST_F(XmlImportTest, FileCannotChooseItsOwnContext)
{
    import("own.xml", "<ns:Settings xmlns:ns=\"urn:kiln:data\" ContextPath=\"/etc/passwd\" ContextFile=\"passwd\""
                      " ContextFileRemoved=\"true\"><Name>x</Name></ns:Settings>");
    const QJsonObject settings = target.value("Settings").toObject();
    EXPECT_EQ(settings.value("@ContextPath"), pathOf("own.xml"));
    EXPECT_EQ(settings.value("@ContextFile"), "own.xml");
    EXPECT_EQ(settings.value("@ContextFileRemoved"), false);
    // Attributes of the root land under "@schema", so the file's ContextPath is kept there while
    // the context keys above come from the import itself.
    EXPECT_EQ(settings.value("@schema").toObject().value("ContextPath"), "/etc/passwd");
}

TEST_F(XmlImportTest, RuleTakesItsObjectsAndWritesThemWhenFinished)
{
    import("m1.xml", "<Material Title=\"A\"><Step><Temp>1</Temp></Step></Material>", kDesktopMark);
    import("s.xml", "<Settings/>", kDesktopMark);
    import("m2.xml", "<Material><Step><Temp>2</Temp></Step><Step><Temp>3</Temp></Step></Material>");
    // Both Material documents were taken by the rule, so before finish only Settings is in the
    // target, and the mark is not added to a root the rule did not take.
    EXPECT_EQ(target.keys(), QStringList{"Settings"});
    EXPECT_EQ(rule.offeredRoots(), (QStringList{"Material", "Settings", "Material"}));
    EXPECT_FALSE(target.value("Settings").toObject().contains(kDesktopMark));

    // finish writes the gathered objects as an array in the order they were taken: m1 first, then
    // m2.
    rule.finish(target);
    const QJsonArray materials = target.value(kMaterialCollection).toArray();
    ASSERT_EQ(materials.size(), 2);
    const QJsonObject first = materials.at(0).toObject();
    EXPECT_EQ(first.value(kDesktopMark), true);
    EXPECT_EQ(first.value("@ContextFile"), "m1.xml");
    // A single Step still becomes a one-element array, and the text 1 is stored as the number 1.
    EXPECT_EQ(first.value("Step"), QJsonValue(QJsonArray{jsonObject(R"({"Temp": {"@": 1}})")}));
    const QJsonObject second = materials.at(1).toObject();
    EXPECT_FALSE(second.contains(kDesktopMark));
    EXPECT_EQ(second.value("Step").toArray().size(), 2);
}

TEST_F(XmlImportTest, BaseRuleTakesNothing)
{
    // The base rule takes no root, so Material stays under its own name and the mark key is not
    // applied to it.
    XConstraintRule base;
    engine.writeData("m.xml", "<Material><Step><Temp>1</Temp></Step></Material>");
    engine.parser.importXmlFile(target, engine.data.path(), "m.xml", base, kDesktopMark);
    base.finish(target);
    EXPECT_EQ(target.keys(), QStringList{"Material"});
    EXPECT_FALSE(target.value("Material").toObject().contains(kDesktopMark));
}

struct UnreadableCase
{
    const char* name;
    QByteArray content; // null: no file at all
    bool reported;
};

// Lets googletest name a case by its name instead of dumping its bytes.
void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

class XmlImportUnreadableTest : public XmlImportTest, public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(XmlImportUnreadableTest, StoresNothingAndOffersNothingToTheRule)
{
    const UnreadableCase& c = GetParam();
    // A null array means no file is written (Missing), while the empty but non-null literal of the
    // Empty case writes a file with no bytes.
    if (!c.content.isNull())
        engine.writeData("bad.xml", c.content);
    QtMessageCapture capture;
    engine.parser.importXmlFile(target, engine.data.path(), "bad.xml", rule, kDesktopMark);
    EXPECT_TRUE(target.isEmpty());
    EXPECT_TRUE(rule.offeredRoots().isEmpty());
    // The log stays empty because the difficulties are dumped to Qt messages and then cleared.
    EXPECT_TRUE(engine.log.entries().isEmpty());
    // Only a file that exists but fails to parse is reported; a missing file produces neither
    // message.
    EXPECT_EQ(capture.has("Difficulties detected: 'bad.xml'"), c.reported);
    EXPECT_EQ(capture.contains("Fault while reading"), c.reported);
}

TEST_P(XmlImportUnreadableTest, RawImportStoresAnEmptyObjectUnderTheEmptyName)
{
    const UnreadableCase& c = GetParam();
    if (!c.content.isNull())
        engine.writeData("bad.xml", c.content);
    engine.parser.importXmlFileRaw(target, pathOf("bad.xml"));
    // Unlike importXmlFile, the raw import stores something even on failure: an empty object under
    // the empty key.
    EXPECT_EQ(target, QJsonObject({{"", QJsonObject()}}));
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

// Besides missing, malformed and empty files, a DOCTYPE that declares an entity and 300 nested
// elements under Settings are each treated as unreadable.
INSTANTIATE_TEST_SUITE_P(
    Unreadable, XmlImportUnreadableTest,
    ::testing::Values(
        UnreadableCase{"Missing", QByteArray(), false},
        UnreadableCase{"NotWellFormed", "<Settings><Name>x</Settings>", true}, UnreadableCase{"Empty", "", true},
        UnreadableCase{"Doctype", "<!DOCTYPE Settings [<!ENTITY e \"x\">]><Settings>&e;</Settings>", true},
        UnreadableCase{
            "DeepNesting",
            "<Settings>" + QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300) + "</Settings>", true}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

struct CollectorCase
{
    const char* name;
    QByteArray content;
    bool earlierEntry;
    QStringList dumped; // the dumped entries, in order, numbers starred
};

void PrintTo(const CollectorCase& c, std::ostream* os)
{
    *os << c.name;
}

class XmlImportCollectorTest : public XmlImportTest, public ::testing::WithParamInterface<CollectorCase>
{
};

TEST_P(XmlImportCollectorTest, CollectorIsDumpedAndEmptiedAfterEachFile)
{
    const CollectorCase& c = GetParam();
    // A warning already in the log before the import is dumped together with the file's own
    // entries, so it is reported under data.xml.
    if (c.earlierEntry)
        engine.log.addWarning(9, "earlier", 1, "key", "left over");
    QtMessageCapture capture;
    import("data.xml", c.content);
    EXPECT_TRUE(engine.log.entries().isEmpty());
    QStringList expected;
    // The header line naming the file appears only when there is at least one entry to dump.
    if (!c.dumped.isEmpty())
        expected = QStringList{"Difficulties detected: 'data.xml'"} + c.dumped;
    EXPECT_EQ(withoutNumbers(capture.complaints()), expected);
}

// In the Reports case, an unexpected attribute gives a warning keyed by its path Settings/Display
// and an unknown element gives an error keyed only by Bogus, both at level 4.
INSTANTIATE_TEST_SUITE_P(
    Collector, XmlImportCollectorTest,
    ::testing::Values(
        CollectorCase{"Clean", "<Settings/>", false, {}},
        CollectorCase{"Reports",
                      "<Settings><Display Foo=\"1\"/><Bogus/></Settings>",
                      false,
                      {dumpedEntry('W', 4, kReaderSource, "Settings/Display", "Foo is an unexpected attribute"),
                       dumpedEntry('E', 4, kReaderSource, "Bogus", "Fault while matching validator")}},
        CollectorCase{"EarlierEntry", "<Settings/>", true, {dumpedEntry('W', 9, "earlier", "key", "left over")}}),
    [](const ::testing::TestParamInfo<CollectorCase>& info) { return std::string(info.param.name); });

TEST_F(XmlImportTest, RawImportStoresTheUntypedDocumentUnderItsRootName)
{
    engine.writeData("old.xml", "<old:Program xmlns:old=\"urn:old\" Version=\"3\"><Step T=\"850\"/><Step T=\"900\"/>"
                                "</old:Program>");
    engine.parser.importXmlFileRaw(target, pathOf("old.xml"));
    // The raw import drops the namespace prefix from the root name and puts the root's attributes,
    // the xmlns declaration included, under "@schema". It also turns numeric text into numbers and
    // makes the repeated Step elements an array of flat objects.
    EXPECT_EQ(target, jsonObject(R"({"Program": {"@schema": {"xmlns:old": "urn:old", "Version": 3},
                                                  "Step": [{"T": 850}, {"T": 900}]}})"));
}

} // namespace
