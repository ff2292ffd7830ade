// Files read ahead on a worker thread and imported in order: the same
// documents, reports and debug lines as importXmlFile of each file in turn.
#include "DataKeeping/Access/XmlReadAhead.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "DataKeeping/Access/XmlJsonReader.h"
#include "panel/DebugHelper.h"
#include "tests/DataKeeping/Access/XmlDataFixtures.h"
#include "tests/support/QtMessageCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QVector>

#include <gtest/gtest.h>

using testsupport::QtMessageCapture;
using xmldatafixtures::LoadedEngine;

namespace {

// The single file name each folder holds; both the writer and the two import paths use it, so they
// look for the same file.
const QString kFile = QStringLiteral("data.xml");

// A clean file, one with reports and skipped insertions (debug lines), one
// not well-formed, one refused, a folder without the file and a second
// document root; three times over, so that the worker reads several.
const QVector<QByteArray> kContents = {
    "<Settings><Name>a</Name></Settings>",
    "<Settings><Display Foo=\"1\"/><Bogus/><Extra><!--c--></Extra></Settings>",
    "<Settings><Name>x</Settings>",
    "<!DOCTYPE Settings [<!ENTITY e \"x\">]><Settings>&e;</Settings>",
    QByteArray(),
    "<Material><Step><Temp>2</Temp></Step></Material>",
};

// The folders f00, f01, ... below the engine's data folder, each with its
// file of kContents (none for a null content).
QStringList writeFolders(const LoadedEngine& engine, int rounds)
{
    // With three rounds of six contents this makes 18 folders, f00 to f17; arg pads the index to
    // two digits, so index 7 gives "f07".
    QStringList dirs;
    for (int index = 0; index < rounds * kContents.size(); ++index) {
        const QString dir = engine.data.path() + QStringLiteral("/f%1").arg(index, 2, 10, QLatin1Char('0'));
        // mkpath runs even for the null content, so the missing-file case is a folder that exists
        // but holds no data.xml.
        EXPECT_TRUE(QDir().mkpath(dir));
        // index % size repeats the contents each round: folders f04, f10 and f16 get the null
        // QByteArray and stay without a file.
        const QByteArray& content = kContents.at(index % kContents.size());
        QFile file(dir + QLatin1Char('/') + kFile);
        if (!content.isNull()) {
            EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        dirs.append(dir);
    }
    return dirs;
}

// The documents, the messages, and what each import left in the collector.
struct Imports
{
    // One document per folder, in folder order, each imported into a fresh empty object.
    QVector<QJsonObject> targets;
    // All Qt messages captured over the whole run, in order, so a reordered debug line or report
    // also counts as a difference.
    QStringList messages;
    // Size of engine.log after each import; the test expects zero after every one.
    QVector<int> leftEntries;
};

// Builds the reference result: each folder is imported straight from disk, one after another,
// sharing one rule.
Imports importOneByOne(LoadedEngine& engine, const QStringList& dirs)
{
    Imports imports;
    XConstraintRule rule;
    QtMessageCapture capture;
    for (const QString& dir : dirs) {
        QJsonObject target;
        engine.parser.importXmlFile(target, dir, kFile, rule, QString());
        imports.targets.append(target);
        imports.leftEntries.append(engine.log.entries().size());
    }
    imports.messages = capture.messages();
    return imports;
}

// readXmlFilesAhead gets the whole folder list at once. importXmlFile then takes an index into
// that object instead of a folder, and indices follow dirs, so results line up with importOneByOne
// entry for entry.
Imports importReadAhead(LoadedEngine& engine, const QStringList& dirs)
{
    Imports imports;
    XConstraintRule rule;
    QtMessageCapture capture;
    // The unique_ptr keeps the read-ahead object alive until the function returns, after the last
    // import.
    const std::unique_ptr<XmlReadAhead> ahead = engine.parser.readXmlFilesAhead(dirs, kFile);
    for (int index = 0; index < dirs.size(); ++index) {
        QJsonObject target;
        engine.parser.importXmlFile(target, *ahead, index, rule, QString());
        imports.targets.append(target);
        imports.leftEntries.append(engine.log.entries().size());
    }
    imports.messages = capture.messages();
    return imports;
}

// The parameter is the debug flag; TearDown switches it off again because DebugHelper is a shared
// instance that would otherwise carry the setting into later tests.
class XmlReadAheadTest : public ::testing::TestWithParam<bool>
{
protected:
    void TearDown() override { DebugHelper::instance()->setDebuggingActivated(false); }
};

TEST_P(XmlReadAheadTest, ImportsAsTheFileByFileImportDoes)
{
    // Set before any import, so both runs produce the same debug lines.
    DebugHelper::instance()->setDebuggingActivated(GetParam());
    LoadedEngine engine;
    const QStringList dirs = writeFolders(engine, 3);
    // Both runs use one engine and the same folders, so schema, parser and log are shared between
    // them.
    const Imports expected = importOneByOne(engine, dirs);
    const Imports imports = importReadAhead(engine, dirs);
    EXPECT_EQ(imports.targets, expected.targets);
    EXPECT_EQ(imports.messages, expected.messages);
    EXPECT_EQ(imports.leftEntries, expected.leftEntries);
    // No import, read ahead or not, leaves an entry in the log.
    EXPECT_EQ(expected.leftEntries, QVector<int>(dirs.size(), 0));
    // What the table is meant to reach.
    EXPECT_TRUE(expected.targets.at(0).contains(QStringLiteral("Settings")));
    // Index 2 holds the file that is not well-formed; its import yields an empty object.
    EXPECT_TRUE(expected.targets.at(2).isEmpty());
    // Index 5 holds the second root, Material, which is imported under its own name.
    EXPECT_TRUE(expected.targets.at(5).contains(QStringLiteral("Material")));
    // The contents repeat identically three times, so six fault messages mean two per round.
    EXPECT_EQ(expected.messages.filter(QStringLiteral("Fault while reading")).size(), 6);
    EXPECT_EQ(expected.messages.filter(QStringLiteral("Foo is an unexpected attribute")).size(), 3);
    // The skipped-node lines appear only with debugging on, three in all, one per round.
    EXPECT_EQ(expected.messages.filter(QStringLiteral("skipped node size 0")).size(), GetParam() ? 3 : 0);
}

// Runs the suite once with false and once with true; the name generator gives the instances "Off"
// and "On" in place of numbers.
INSTANTIATE_TEST_SUITE_P(DebugFlag, XmlReadAheadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "On" : "Off");
                         });

// Only the first of twelve read-ahead files is imported. The test checks that destroying the
// object with the other eleven undelivered adds nothing to the log.
TEST(XmlReadAheadLifetimeTest, FilesLeftUnimportedAreDroppedWithTheObject)
{
    LoadedEngine engine;
    const QStringList dirs = writeFolders(engine, 2);
    {
        QtMessageCapture capture;
        XConstraintRule rule;
        const std::unique_ptr<XmlReadAhead> ahead = engine.parser.readXmlFilesAhead(dirs, kFile);
        QJsonObject target;
        engine.parser.importXmlFile(target, *ahead, 0, rule, QString());
        EXPECT_TRUE(target.contains(QStringLiteral("Settings")));
        // size() counts every folder handed in, not only the ones imported so far.
        EXPECT_EQ(ahead->size(), dirs.size());
    }
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

// readHeld keeps its reports back: the log stays empty until deliver(). It returns true for the
// file with reports, which then gives two entries, and false for the refused file, which gives
// one.
TEST(XmlReadHeldTest, ReportsWaitForDelivery)
{
    LoadedEngine engine;
    const QString path = engine.writeData(kFile, kContents.at(1));
    const QString refused = engine.writeData(QStringLiteral("refused.xml"), kContents.at(3));
    const QHash<QString, XValueDescriptor>& arrays = engine.validator.arrayDescriptors();
    for (const QString& file : {path, refused}) {
        // A fresh reader per file, so held reports from one file cannot reach the other's
        // delivery.
        XmlJsonReader reader(&arrays, &engine.log, true, true);
        QJsonObject out;
        QString rootName;
        QtMessageCapture capture;
        EXPECT_EQ(reader.readHeld(out, engine.validator.root(), rootName, file), file == path);
        EXPECT_TRUE(engine.log.entries().isEmpty());
        reader.deliver();
        EXPECT_EQ(engine.log.entries().size(), file == path ? 2 : 1);
        // Clearing between files keeps each file's entry count separate.
        engine.log.clear();
    }
}

} // namespace
