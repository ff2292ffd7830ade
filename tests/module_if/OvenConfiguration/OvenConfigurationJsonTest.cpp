#include "module_if/OvenConfiguration/OvenConfiguration.h"

#include "module_if/OvenConfiguration/SimpleJSON.h"
#include "platform/SystemPaths.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/BoardFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

const QJsonObject kHeld{{"Held", QJsonObject{{"Value", 7}}}};

class OvenConfigurationJsonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(dir.path());
        testsupport::makeBoardFolders(dir);
        store = std::make_unique<OvenConfiguration>();
        testsupport::useBoardFolders(store->mSettings);
    }

    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    // A store that has read the shipped press oven's factory file and the
    // control-unit file, so that its trees hold lists and fractions.
    void loadShippedFiles()
    {
        for (const auto& file : {std::make_pair("system/factory.press.xml", "system/factory.xml"),
                                 std::make_pair("etc/cu.xml", "etc/cu.xml")}) {
            QFile shipped(QStringLiteral(KILN_OVENBOARD_DATA "/") + file.first);
            ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << file.first;
            ASSERT_TRUE(dir.write(file.second, shipped.readAll()));
        }
        store->initFiles();
        ASSERT_TRUE(store->retrieveFactoryConfig());
        ASSERT_TRUE(store->retrieveCUConfig());
        ASSERT_TRUE(store->retrieveRunTimeOperation());
        ASSERT_TRUE(store->retrieveUserConfig());
        store->mOp.mUp.value = 12;
        store->mUser.mName.value = QStringLiteral("Brenvex in room 2");
        ASSERT_TRUE(store->saveRunTimeOperation());
        ASSERT_TRUE(store->saveUserConfig());
    }

    testsupport::TempDir dir;
    std::unique_ptr<OvenConfiguration> store;
};

// Every group written as JSON and read back gives its tree unchanged, and
// the file is what the writer makes of the tree.
TEST_F(OvenConfigurationJsonTest, EveryGroupSurvivesASaveAndARetrieve)
{
    loadShippedFiles();
    if (HasFatalFailure())
        return;
    const struct
    {
        const char* file;
        const QJsonObject& tree;
    } groups[] = {{"factory.json", store->mFactory.mTree}, {"rto.json", store->mOp.mTree},
                  {"extRto.json", store->mExtOp.mTree},    {"user.json", store->mUser.mTree},
                  {"cu.json", store->mCU.mTree},           {"revision.json", store->mRev.mTree}};
    for (const auto& group : groups) {
        SCOPED_TRACE(group.file);
        const QString path = dir.filePath(QStringLiteral("system/") + group.file);
        ASSERT_TRUE(OvenConfiguration::saveJSON(path, group.tree));
        QString text;
        SimpleJSON::writeJsonText(text, group.tree, false);
        EXPECT_EQ(dir.read(QStringLiteral("system/") + group.file), text.toUtf8());
        QJsonObject read{{"Earlier", 1}};
        ASSERT_TRUE(OvenConfiguration::retrieveJSON(path, read));
        EXPECT_EQ(read, group.tree);
    }
    EXPECT_TRUE(dir.read("system/factory.json").contains("\"PressModule\""));
    EXPECT_TRUE(dir.read("system/user.json").contains("\"Name\": \"Brenvex in room 2\""));
    EXPECT_TRUE(dir.read("system/cu.json").contains("\"A1\": 0.500000"));
}

// A file that is missing, empty or no JSON document is refused with the
// report; the caller's tree and the file stay as they were.
TEST_F(OvenConfigurationJsonTest, AFileThatIsNoJsonDocumentIsRefused)
{
    const struct
    {
        const char* name;
        const char* content; // nullptr: no file
    } cases[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"cut short", "{\n \"Held\": {\n  \"Value\": 7,\n"},
        {"trailing comma", "{\"Held\": {\"Value\": 7,}}"},
        {"xml", "<?xml version=\"1.0\"?><Held Value=\"7\"/>"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const QString relative = QStringLiteral("system/") + entry.name + ".json";
        if (entry.content) {
            ASSERT_TRUE(dir.write(relative, entry.content));
        }
        QJsonObject tree = kHeld;
        testsupport::QtMessageCapture debug;
        testsupport::StdStreamCapture err(2);
        EXPECT_FALSE(OvenConfiguration::retrieveJSON(dir.filePath(relative), tree));
        EXPECT_TRUE(err.text().contains("ERROR: retrieveJSON('" + dir.localPath(relative) + "') has failed!\n"));
        EXPECT_EQ(tree, kHeld);
        EXPECT_EQ(dir.exists(relative), entry.content != nullptr);
        if (entry.content) {
            EXPECT_EQ(dir.read(relative), QByteArray(entry.content));
        }
    }
}

// The text ends at the first zero byte; what follows it is not read.
TEST_F(OvenConfigurationJsonTest, TheTextEndsAtItsFirstZeroByte)
{
    ASSERT_TRUE(dir.write("system/zero.json", QByteArray("{\"Held\": {\"Value\": 7}}\0{broken", 30)));
    QJsonObject tree;
    EXPECT_TRUE(OvenConfiguration::retrieveJSON(dir.filePath("system/zero.json"), tree));
    EXPECT_EQ(tree, kHeld);
}

// What an interrupted save leaves: the temporary file still sharing the
// target's inode (the rename was cut between its two names), or a partly
// written temporary file beside the complete old one. Either way the old
// file is read, the shared name is removed and the next save succeeds.
TEST_F(OvenConfigurationJsonTest, AnInterruptedSaveIsRepaired)
{
    const QString path = dir.filePath("system/held.json");
    const QString temporary = path + QLatin1String(".tmp");
    const struct
    {
        const char* name;
        std::function<bool()> interrupt;
        bool temporaryRemains;
    } cases[] = {
        {"rename cut short", [&] { return ::link(qPrintable(path), qPrintable(temporary)) == 0; }, false},
        {"write cut short", [&] { return dir.write("system/held.json.tmp", "{\n \"Held\": {"); }, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        QFile::remove(temporary);
        ASSERT_TRUE(OvenConfiguration::saveJSON(path, kHeld));
        ASSERT_TRUE(entry.interrupt());
        testsupport::QtMessageCapture debug;
        QJsonObject tree;
        EXPECT_TRUE(OvenConfiguration::retrieveJSON(path, tree));
        EXPECT_EQ(tree, kHeld);
        EXPECT_EQ(QFile::exists(temporary), entry.temporaryRemains);

        const QJsonObject next{{"Held", QJsonObject{{"Value", 8}}}};
        ASSERT_TRUE(OvenConfiguration::saveJSON(path, next));
        EXPECT_FALSE(QFile::exists(temporary));
        ASSERT_TRUE(OvenConfiguration::retrieveJSON(path, tree));
        EXPECT_EQ(tree, next);
    }
}

// A save that cannot replace the file reports it and keeps the old file.
TEST_F(OvenConfigurationJsonTest, AFailedSaveKeepsThePreviousFile)
{
    const QString path = dir.filePath("system/held.json");
    ASSERT_TRUE(OvenConfiguration::saveJSON(path, kHeld));
    const QByteArray before = dir.read("system/held.json");
    ASSERT_TRUE(QDir().mkpath(path + QLatin1String(".tmp")));
    testsupport::QtMessageCapture debug;
    testsupport::StdStreamCapture err(2);
    EXPECT_FALSE(OvenConfiguration::saveJSON(path, QJsonObject{{"Other", 1}}));
    EXPECT_TRUE(err.text().contains("ERROR: saveJSON('" + dir.localPath("system/held.json") + "') has failed!\n"));
    EXPECT_EQ(dir.read("system/held.json"), before);
}

// The dump prints the text a save would write.
TEST_F(OvenConfigurationJsonTest, TheDumpPrintsTheSavedText)
{
    const QString path = dir.filePath("system/held.json");
    ASSERT_TRUE(OvenConfiguration::saveJSON(path, store->mOp.mTree));
    testsupport::QtMessageCapture debug;
    OvenConfiguration::dumpJSON(store->mOp.mTree);
    EXPECT_TRUE(debug.has(QString::fromUtf8(dir.read("system/held.json"))))
        << debug.messages().join('\n').toStdString();
}

} // namespace
