/*
 * Tests how the update manager searches for an update file, on the stick folder and in the
 * download folder, and how it sends its update event to the oven state machines. The fixture
 * points the system root at a temporary folder, where put creates files with chosen permissions. A
 * fake value source answers the oven type that the search asks for and records each query. The
 * manager is one shared instance, so every table case empties the root before it builds its own
 * files. Teardown resets the debug flag and the root, then runs the queued deferred deletions.
 */
#include "panel/oven/KxUpdateManager.h"

#include "panel/DebugHelper.h"
#include "panel/oven/KxAbstractOvenState.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "platform/SystemPaths.h"
#include "tests/panel/oven/FakeOvenStateSource.h"
#include "tests/panel/oven/FakeOvenValueSource.h"
#include "tests/panel/oven/QStringPrinter.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <vector>

namespace {

// Both paths are relative to the system root and end in a slash, so a case builds a file path by
// appending the name.
const QString cStick = QStringLiteral("media/sda1/");
const QString cDownloads = QStringLiteral("data/downloads/zip/");

// Execute bits for owner, group and others; cNotExecutable has none of them, and the cases below
// expect such files to be passed over by both searches.
constexpr QFile::Permissions cExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
constexpr QFile::Permissions cNotExecutable =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

class KxUpdateManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::SystemPaths::setRoot(m_root.path()); }
    void TearDown() override
    {
        DebugHelper::instance()->setDebuggingActivated(false);
        platform::SystemPaths::setRoot(QString());
        // Objects scheduled with deleteLater during a test are deleted here, before the next test
        // starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A file below the root, executable for the panel unless told.
    void put(const QString& relative, QFile::Permissions permissions = cExecutable)
    {
        ASSERT_TRUE(m_root.write(relative, "image"));
        // The file is written first because permissions can only be set on a file that exists.
        ASSERT_TRUE(QFile::setPermissions(m_root.filePath(relative), permissions));
    }

    testsupport::TempDir m_root;
    // set chooses what the named getter returns, and reads lists every query made, each with its
    // oven number.
    FakeOvenValueSource m_ovens;
};

// One row of the search table; expected is the bare file name that must be found, or empty when
// nothing fits.
struct FileCase
{
    const char* what;
    int ovenType;
    // Files below the root: "name" executable, "-name" without any execute
    // permission, "name/" a folder.
    std::vector<QString> files;
    bool local;
    QString expected;
};

TEST_F(KxUpdateManagerTest, FindsTheGreatestFittingExecutableFileForTheOvenType)
{
    const QString vacFactory = QStringLiteral("update-mainboard-v1.2.3-factory-brenvex.bin");
    const QString sinterFactory = QStringLiteral("update-mainboard-v1.2.3-factory-plorinax.bin");
    const QString userFile = QStringLiteral("update-123456-user.furnace");
    const QString plainBoard = QStringLiteral("update-mainboard-v1.2.3-test.bin");
    // The rows cover several rules: names must be lower case with six digits, the greatest fitting
    // name wins, and each oven type accepts only its own patterns. For example, at type 1 the
    // names update-123456.vac and update-123457.vac give update-123457.vac. The plain main-board
    // file fits type 4 only, and a version string of seven characters fits no type.
    const std::vector<FileCase> cases = {
        {"no stick", 1, {}, false, ""},
        {"empty stick", 1, {cStick}, false, ""},
        {"two vacuum-oven files",
         1,
         {cStick + "update-123456.vac", cStick + "update-123457.vac"},
         false,
         "update-123457.vac"},
        {"missing oven reads as type 0", 0, {cStick + "update-123456.vac"}, false, "update-123456.vac"},
        {"capitals", 2, {cStick + "UPDATE-123457.VAC"}, false, ""},
        {"letter among the digits", 3, {cStick + "update-12345a.vac"}, false, ""},
        {"vacuum-oven file for type 4", 4, {cStick + "update-123456.vac"}, false, ""},
        {"plain main-board file, type 5", 5, {cStick + plainBoard}, false, ""},
        {"plain main-board file, type 4", 4, {cStick + plainBoard}, false, plainBoard},
        {"plain main-board file, type 6", 6, {cStick + plainBoard}, false, ""},
        {"main-board file for type 1", 1, {cStick + plainBoard}, false, ""},
        {"type 4 takes a factory file", 4, {cStick + userFile, cStick + sinterFactory}, false, sinterFactory},
        {"type 5", 5, {cStick + userFile, cStick + vacFactory, cStick + sinterFactory}, false, vacFactory},
        {"type 6", 6, {cStick + userFile, cStick + vacFactory}, false, userFile},
        {"type 5 user file", 5, {cStick + userFile, cStick + "update-123456.vac"}, false, userFile},
        {"six-character version",
         6,
         {cStick + "update-mainboard-v1.2.30-factory-plorinax.bin"},
         false,
         "update-mainboard-v1.2.30-factory-plorinax.bin"},
        {"seven-character version passes no filter",
         6,
         {cStick + "update-mainboard-v1.2.300-factory-plorinax.bin"},
         false,
         ""},
        {"folder named like an update file",
         1,
         {cStick + "update-123457.vac/", cStick + "update-123456.vac"},
         false,
         "update-123456.vac"},
        {"stick file not executable",
         1,
         {"-" + cStick + "update-123457.vac", cStick + "update-123456.vac"},
         false,
         "update-123456.vac"},
        {"download folder",
         1,
         {cDownloads + "update-123456.vac", cDownloads + "update-123457.vac"},
         true,
         "update-123457.vac"},
        {"download file not executable", 1, {"-" + cDownloads + "update-123456.vac"}, true, ""},
        {"greater download file not executable",
         5,
         {"-" + cDownloads + "update-123457-user.furnace", cDownloads + "update-123456-user.furnace"},
         true,
         "update-123456-user.furnace"},
        {"download search ignores the stick", 1, {cStick + "update-123456.vac"}, true, ""},
        {"stick search ignores the download folder", 1, {cDownloads + "update-123456.vac"}, false, ""},
    };
    for (const FileCase& c : cases) {
        // removeRecursively also deletes the root folder itself, which is why mkpath creates it
        // again. This keeps files from an earlier case from matching.
        QDir(m_root.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_root.path()));
        for (const QString& file : c.files) {
            // mid(1) strips the '-' marker before the file is created without execute permission.
            if (file.endsWith('/'))
                ASSERT_TRUE(QDir(m_root.path()).mkpath(file));
            else if (file.startsWith('-'))
                put(file.mid(1), cNotExecutable);
            else
                put(file);
        }
        m_ovens.set("getOvenType", c.ovenType);
        KxUpdateManager* manager = KxUpdateManager::instance();
        // findUpdateFileLocal searches the download folder and findUpdateFile searches the stick.
        // Each returns only the file name, not its path.
        const QString found = c.local ? manager->findUpdateFileLocal(2) : manager->findUpdateFile(2);
        EXPECT_EQ(found, c.expected) << c.what;
    }
    // Every call returns the same pointer, to a plain KxUpdateManager that has no parent object.
    EXPECT_EQ(KxUpdateManager::instance(), KxUpdateManager::instance());
    EXPECT_STREQ(KxUpdateManager::instance()->metaObject()->className(), "KxUpdateManager");
    EXPECT_EQ(KxUpdateManager::instance()->parent(), nullptr);
}

TEST_F(KxUpdateManagerTest, ReadsTheTypeOfTheAskedOvenFromTheFacade)
{
    put(cStick + "update-123456.vac");
    m_ovens.set("getOvenType", 1);
    // The search must ask for the type of the oven it was given, 3 here. Each recorded read names
    // oven 3 and no other oven.
    EXPECT_EQ(KxUpdateManager::instance()->findUpdateFile(3), "update-123456.vac");
    EXPECT_TRUE(m_ovens.reads().contains("getOvenType 3")) << m_ovens.reads().join('|').toStdString();
    for (const QString& read : m_ovens.reads())
        EXPECT_EQ(read, "getOvenType 3");
}

TEST_F(KxUpdateManagerTest, OnlyTheStickSearchOfTheSinteringLineLogsWhatItTests)
{
    // Listed greatest first; the capital name passes the folder's filter.
    put(cStick + "update-mainboard-v1.2.3-factory-brenvex.bin");
    put(cStick + "update-123456-user.furnace");
    put(cStick + "UPDATE-999999-USER.FURNACE");
    put(cDownloads + "update-123456-user.furnace");
    const QString list =
        "list: update-mainboard-v1.2.3-factory-brenvex.bin, update-123456-user.furnace, UPDATE-999999-USER.FURNACE";
    testsupport::QtMessageCapture capture;

    m_ovens.set("getOvenType", 6);
    EXPECT_EQ(KxUpdateManager::instance()->findUpdateFile(0), "update-123456-user.furnace");
    // For type 6 the stick search writes the folder listing twice and then the chosen file. The
    // capital name is listed but not chosen.
    EXPECT_EQ(capture.messages(), (QStringList{list, list, "file! update-123456-user.furnace"}));

    capture.clear();
    // The download search, the type 5 stick search and the type 5 search with debugging on all
    // write nothing. The lines therefore depend on the oven type and the search, not on the debug
    // flag.
    EXPECT_EQ(KxUpdateManager::instance()->findUpdateFileLocal(0), "update-123456-user.furnace");
    m_ovens.set("getOvenType", 5);
    EXPECT_EQ(KxUpdateManager::instance()->findUpdateFile(0), "update-mainboard-v1.2.3-factory-brenvex.bin");
    DebugHelper::instance()->setDebuggingActivated(true);
    EXPECT_EQ(KxUpdateManager::instance()->findUpdateFile(0), "update-mainboard-v1.2.3-factory-brenvex.bin");
    EXPECT_EQ(capture.messages(), QStringList());
}

TEST_F(KxUpdateManagerTest, UpdateEventMovesOnlyWaitingOvensIntoTheUpdateState)
{
    paneltest::FakeOvenStateSource states;
    // initAll builds the machines, and the fake state source supplies the core state that each
    // pollAll reads.
    KxOvenStatemachine::initAll();
    const auto currentClass = [] {
        return QString::fromLatin1(KxOvenStatemachine::getInstance(1)->currentState()->metaObject()->className());
    };
    const struct
    {
        int coreState;
        const char* before;
        const char* after;
    } cases[] = {
        {0, "KxReadyOvenState", "KxUpdateOvenState"},        {1, "KxStandbyOvenState", "KxUpdateOvenState"},
        {2, "KxErrorOvenState", "KxUpdateOvenState"},        {9, "KxInitOvenState", "KxUpdateOvenState"},
        {8, "KxStCoolingOvenState", "KxStCoolingOvenState"}, {10, "KxLiftRROvenState", "KxLiftRROvenState"},
        {5, "KxShutdownOvenState", "KxShutdownOvenState"},
    };
    for (const auto& c : cases) {
        // Core state 5 first puts oven 1 into the shutdown state. Every case then starts from that
        // same state before its own core state is polled in.
        states.mainState[1] = 5;
        KxOvenStatemachine::pollAll();
        states.mainState[1] = c.coreState;
        KxOvenStatemachine::pollAll();
        ASSERT_EQ(currentClass(), c.before) << c.coreState;
        // Ready, standby, error and init move to the update state; cooling, lift and shutdown keep
        // their state.
        KxUpdateManager::instance()->sendUpdateEvent(1);
        EXPECT_EQ(currentClass(), c.after) << c.coreState;
    }
    // Other ovens keep their state; numbers outside 0 to 3 are ignored.
    EXPECT_EQ(QString::fromLatin1(KxOvenStatemachine::getInstance(0)->currentState()->metaObject()->className()),
              "KxShutdownOvenState");
    // Nothing is asserted after these calls; they only have to return.
    KxUpdateManager::instance()->sendUpdateEvent(-1);
    KxUpdateManager::instance()->sendUpdateEvent(4);
}

} // namespace
