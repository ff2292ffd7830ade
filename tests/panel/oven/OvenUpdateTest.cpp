// The software update of a QML oven object over a recording value source:
// the start's results, and what each progress state reports and ends.
#include "panel/oven/Oven.h"

#include "FakeOvenValueSource.h"
#include "platform/SystemPaths.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <utility>
#include <vector>

namespace {

const QString kFile = QStringLiteral("update-123456.vac");
using Report = std::pair<int, Oven::OvenUpdateStates>;

class OvenUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(mRoot.path());
        oven.setOvenNumber(2);
        QObject::connect(&oven, &Oven::qmlOvenProgressChanged, &oven,
                         [this](int percent, Oven::OvenUpdateStates state) { reports.emplace_back(percent, state); });
    }

    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    // An update file that the oven's type (0 in the source) takes.
    void putFile(const QString& folder)
    {
        const QString relative = folder + kFile;
        ASSERT_TRUE(mRoot.write(relative, "image"));
        ASSERT_TRUE(
            QFile::setPermissions(mRoot.filePath(relative), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // The number of progress polls that one second's signal makes.
    int pollsOnSignal()
    {
        source.clear();
        emit source.statusHasToBeCollected();
        return source.sent().filter(QStringLiteral("getUpdateProgress")).size();
    }

    testsupport::TempDir mRoot;
    FakeOvenValueSource source;
    Oven oven{nullptr};
    std::vector<Report> reports;
};

struct StartCase
{
    const char* what;
    bool local;
    bool file;
    int facadeResult;
    Oven::OvenUpdateStates expected;
    QStringList sent;
    int polls;
};

struct ProgressCase
{
    const char* what;
    QVariantList progress;
    std::vector<Report> reports;
    // Whether the next second polls again.
    bool pollsAgain;
    bool dropsConnection;
};

} // namespace

// The start takes the file found for the oven; without one the facade is
// not asked. Only a started transfer (2) connects the progress, which then
// asks the facade with the file found again.
TEST_F(OvenUpdateTest, StartReportsTheFacadesResultAndConnectsTheProgressOnlyWhenStarted)
{
    const std::vector<StartCase> cases = {
        {"no file on the stick", false, false, 2, Oven::OUS_NoUpFile, {}, 0},
        {"no file in the downloads", true, false, 2, Oven::OUS_NoUpFile, {}, 0},
        {"oven not connected", false, true, 0, Oven::OUS_NoOven, {"startOvenUpdate 2 " + kFile}, 0},
        {"other result", true, true, 1, Oven::OUS_Invalid, {"startOvenUpdateLocal 2 " + kFile}, 0},
        {"started from the stick", false, true, 2, Oven::OUS_TransferStarted, {"startOvenUpdate 2 " + kFile}, 1},
        {"started from the downloads",
         true,
         true,
         2,
         Oven::OUS_TransferStarted,
         {"startOvenUpdateLocal 2 " + kFile},
         1},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        Oven fresh(nullptr);
        fresh.setOvenNumber(2);
        if (c.file)
            putFile(c.local ? "data/downloads/zip/" : "media/sda1/");
        source.set(c.local ? "startOvenUpdateLocal" : "startOvenUpdate", c.facadeResult);
        source.set("getUpdateProgress", QVariantList{0, 3});
        source.clear();

        EXPECT_EQ(c.local ? fresh.startOvenUpdateLocal() : fresh.startOvenUpdate(), c.expected);
        EXPECT_EQ(source.sent().filter("OvenUpdate"), c.sent);
        source.clear();
        emit source.statusHasToBeCollected();
        EXPECT_EQ(source.sent().filter("getUpdateProgress"),
                  c.polls ? QStringList{"getUpdateProgress 2 " + kFile} : QStringList());
        QFile::remove(mRoot.filePath("media/sda1/" + kFile));
        QFile::remove(mRoot.filePath("data/downloads/zip/" + kFile));
    }
}

// State 3 reports the running percent, 1 the failure and 4 the success,
// each once; 1 and 4 end the polling, and 4 drops the oven's connection a
// second later. State 0 (no oven) reports nothing and keeps polling.
TEST_F(OvenUpdateTest, EachProgressStateReportsAndEndsAsItSays)
{
    const std::vector<ProgressCase> cases = {
        {"no oven", {0, 0}, {}, true, false},
        {"running", {37, 3}, {{37, Oven::OUS_TransferRunning}}, true, false},
        {"failed", {0, 1}, {{0, Oven::OUS_TransferFailed}}, false, false},
        {"done", {100, 4}, {{100, Oven::OUS_Success}}, false, true},
    };
    putFile("media/sda1/");
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.what);
        source.set("startOvenUpdate", 2);
        ASSERT_EQ(oven.startOvenUpdate(), Oven::OUS_TransferStarted);
        source.set("getUpdateProgress", c.progress);
        reports.clear();
        EXPECT_EQ(pollsOnSignal(), 1);
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(pollsOnSignal(), c.pollsAgain ? 1 : 0);
        if (c.pollsAgain)
            source.set("getUpdateProgress", QVariantList{0, 1});
        pollsOnSignal();

        source.clear();
        QElapsedTimer clock;
        clock.start();
        // A drop is waited for up to a hang bound; one that must not come
        // is looked for a short while.
        const int waitMs = c.dropsConnection ? testsupport::hangBoundMs() : 50;
        while (clock.elapsed() < waitMs && !source.sent().contains("reconnectOven 2"))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        EXPECT_EQ(source.sent().contains("reconnectOven 2"), c.dropsConnection);
        if (c.dropsConnection) {
            EXPECT_GE(clock.elapsed(), 900);
        }
    }
}

// Started twice, the progress is handled twice a second until the end,
// which is reported once.
TEST_F(OvenUpdateTest, ASecondStartDoublesThePollsButTheEndIsReportedOnce)
{
    putFile("media/sda1/");
    source.set("startOvenUpdate", 2);
    ASSERT_EQ(oven.startOvenUpdate(), Oven::OUS_TransferStarted);
    ASSERT_EQ(oven.startOvenUpdate(), Oven::OUS_TransferStarted);
    source.set("getUpdateProgress", QVariantList{50, 3});
    EXPECT_EQ(pollsOnSignal(), 2);
    source.set("getUpdateProgress", QVariantList{100, 4});
    reports.clear();
    EXPECT_EQ(pollsOnSignal(), 1);
    EXPECT_EQ(reports, (std::vector<Report>{{100, Oven::OUS_Success}}));
    EXPECT_EQ(pollsOnSignal(), 0);
}
