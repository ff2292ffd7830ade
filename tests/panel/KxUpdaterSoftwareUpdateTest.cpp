// The oven software update through the facade against a fake oven board on
// loopback: the target folder and the update command by oven type and file
// name, the progress, the pauses, the failures and the missing oven.

#include "panel/KxUpdater.h"

#include "core_comp/CoreProtocol.h"
#include "panel/CBrx2Core.h"
#include "platform/SystemPaths.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using testsupport::FakeOvenBoard;
using testsupport::QtMessageCapture;
using testsupport::TempDir;

namespace {

using Policy = FakeOvenBoard::ReplyPolicy;

const std::uint8_t kOpen = OZR_BRX2::D_COMU_CMD_FILE_OPEN;
const std::uint8_t kWrite = OZR_BRX2::D_COMU_CMD_FILE_WRITE;
const std::uint8_t kClose = OZR_BRX2::D_COMU_CMD_FILE_CLOSE;
const std::uint8_t kExecute = OZR_BRX2::D_COMU_CMD_EXECUTE;
const int kWaitMs = testsupport::hangBoundMs();
const int kStartPauseMs = 50;
// Longer than the start pause, so that the first poll sees the transfer
// waiting before its file.
const int kTransferPauseMs = 250;
const int kExecutePauseMs = 120;
const QString kStick = QStringLiteral("media/sda1/");
const QString kDownloads = QStringLiteral("data/downloads/zip/");
const QString kFailureWarning = QStringLiteral("Core 0 is not updated. File transfer failed!");

CoreLinkTiming updateTiming()
{
    CoreLinkTiming timing = LinkBench::shrunkTiming();
    // A reply to a full chunk may take a while on a loaded machine: the
    // wait for it stays about a second.
    timing.sendWaitStepMs = 10;
    timing.transferPauseMs = kTransferPauseMs;
    timing.updateStartPauseMs = kStartPauseMs;
    timing.updateExecutePauseMs = kExecutePauseMs;
    return timing;
}

// Bytes that differ along the file, a little over two chunks.
QByteArray image()
{
    QByteArray bytes(140000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 13 + i / 997) & 0xFF);
    return bytes;
}

std::vector<std::uint8_t> codesOf(const FakeOvenBoard& board)
{
    std::vector<std::uint8_t> codes;
    for (const FakeOvenBoard::ReceivedFrame& frame : board.received())
        if (frame.bytes[0] == kOpen || frame.bytes[0] == kWrite || frame.bytes[0] == kClose ||
            frame.bytes[0] == kExecute)
            codes.push_back(frame.bytes[0]);
    return codes;
}

std::chrono::steady_clock::time_point lastArrival(const FakeOvenBoard& board, std::uint8_t code)
{
    std::chrono::steady_clock::time_point at{};
    for (const FakeOvenBoard::ReceivedFrame& frame : board.received())
        if (frame.bytes[0] == code)
            at = frame.at;
    return at;
}

QVariantList progress(int percent, int state)
{
    return QVariantList{percent, state};
}

class KxUpdaterSoftwareUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(mPanelRoot.path());
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, updateTiming()));
        mFacade = KxUpdater::instance();
        mBoard.setFileRoot(mBoardRoot.path());
    }

    void TearDown() override
    {
        KxUpdater::destroyInstance();
        platform::SystemPaths::setRoot(QString());
    }

    // Connects the board as an oven of that type code and waits until the
    // facade reads the type (code + 1).
    void connectOven(int typeCode)
    {
        mBoard.setConfig(FakeOvenBoard::makeConfig("kiln", typeCode, 0));
        ASSERT_TRUE(mBoard.connect(CoreComManager::instance().boundPort()));
        ASSERT_TRUE(LinkBench::waitUntil([&] { return mFacade->getOvenType(0) == typeCode + 1; }, kWaitMs));
    }

    // Another oven type on the same connection.
    void retype(int typeCode)
    {
        mBoard.setConfig(FakeOvenBoard::makeConfig("kiln", typeCode, 0));
        ASSERT_TRUE(mFacade->loadActualConfig(0));
        ASSERT_TRUE(LinkBench::waitUntil([&] { return mFacade->getOvenType(0) == typeCode + 1; }, kWaitMs));
    }

    void put(const QString& relative) { ASSERT_TRUE(mPanelRoot.write(relative, image())); }

    // Starts the update and polls until the progress leaves the running
    // state; every result in order. Notes when the last poll began.
    std::vector<QVariantList> runUpdate(const QString& name, bool local)
    {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(local ? mFacade->startOvenUpdateLocal(0, name) : mFacade->startOvenUpdate(0, name), 2);
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kStartPauseMs));
        std::vector<QVariantList> results;
        LinkBench::waitUntil(
            [&] {
                mLastPollAt = std::chrono::steady_clock::now();
                results.push_back(mFacade->getUpdateProgress(0, name));
                return results.back().value(1).toInt() != 3;
            },
            kWaitMs);
        return results;
    }

    TempDir mPanelRoot;
    TempDir mBoardRoot;
    FakeOvenBoard mBoard{"127.0.0.2"};
    KxUpdater* mFacade = nullptr;
    std::chrono::steady_clock::time_point mLastPollAt;
};

struct CopyCase
{
    const char* what;
    int typeCode;
    QString name;
    bool local;
    const char* boardFolder;
    std::string command;
};

} // namespace

// The file goes into "/data" for the ovens of types 4 to 6 and into "/tmp"
// for the others; the running progress rises to 100 with state 4, and the
// update command, chosen by the file name, follows the pause after the
// close's reply, once per completed poll.
TEST_F(KxUpdaterSoftwareUpdateTest, CopiesIntoTheTypesFolderAndStartsTheUpdateByName)
{
    const QString mainBoard = QStringLiteral("update-mainboard-v1.2.3.bin");
    const std::vector<CopyCase> cases = {
        {"main-board image, type 5", 4, mainBoard, false, "data", "start-mainboard-update.sh"},
        {"main-board image, type 1", 0, mainBoard, false, "tmp", "start-mainboard-update.sh"},
        {"vacuum-oven file, type 2", 1, QStringLiteral("update-123456.vac"), false, "tmp", "/tmp/update-123456.vac"},
        {"user file from the downloads, type 6", 5, QStringLiteral("update-123456-user.furnace"), true, "data",
         "start-mainboard-update.sh"},
        {"factory image from the downloads, type 4", 3, QStringLiteral("update-mainboard-v2.0-factory-plorinax.bin"),
         true, "data", "start-mainboard-update.sh"},
    };
    connectOven(cases.front().typeCode);
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        retype(c.typeCode);
        put((c.local ? kDownloads : kStick) + c.name);
        const std::size_t executesBefore = mBoard.executeTexts().size();

        const std::vector<QVariantList> results = runUpdate(c.name, c.local);
        ASSERT_GE(results.size(), 2u);
        EXPECT_EQ(results.front(), progress(0, 3));
        EXPECT_EQ(results.back(), progress(100, 4));
        for (std::size_t i = 0; i + 1 < results.size(); ++i) {
            EXPECT_EQ(results[i].value(1).toInt(), 3);
            if (i > 0) {
                EXPECT_GE(results[i].value(0).toInt(), results[i - 1].value(0).toInt());
            }
        }
        EXPECT_EQ(mBoardRoot.read(QString::fromLatin1(c.boardFolder) + "/" + c.name), image());
        ASSERT_TRUE(mBoard.waitForFrames(kExecute, executesBefore + 1, kWaitMs));
        EXPECT_EQ(mBoard.executeTexts().back(), c.command);
        const std::vector<std::uint8_t> codes = codesOf(mBoard);
        ASSERT_GE(codes.size(), 2u);
        EXPECT_EQ(codes[codes.size() - 2], kClose);
        // The pause begins in the poll that reads the copy complete; the board
        // stamps the command when its reader takes it, never before it was
        // sent, however late on a busy machine.
        EXPECT_GE(lastArrival(mBoard, kExecute) - mLastPollAt, std::chrono::milliseconds(kExecutePauseMs));
    }
    // A further poll after the completion tells the oven again.
    const std::size_t executes = mBoard.executeTexts().size();
    EXPECT_EQ(mFacade->getUpdateProgress(0, cases.back().name), progress(100, 4));
    EXPECT_TRUE(mBoard.waitForFrames(kExecute, executes + 1, kWaitMs));
}

// Every byte has gone out but the board has not yet answered the close:
// the progress holds at 999 tenths, [99, 3], and the update command waits
// for the close's reply.
TEST_F(KxUpdaterSoftwareUpdateTest, ProgressHoldsBelowCompleteUntilTheCloseIsAnswered)
{
    connectOven(0);
    const QString name = QStringLiteral("update-123456.vac");
    put(kStick + name);
    mBoard.setReply(kClose, Policy::Delayed, 0, 600);
    ASSERT_EQ(mFacade->startOvenUpdate(0, name), 2);
    ASSERT_TRUE(LinkBench::waitUntil([&] { return mFacade->getUpdateProgress(0, name) == progress(99, 3); }, kWaitMs));
    EXPECT_TRUE(mBoard.executeTexts().empty());
    ASSERT_TRUE(LinkBench::waitUntil([&] { return mFacade->getUpdateProgress(0, name) == progress(100, 4); }, kWaitMs));
    ASSERT_TRUE(mBoard.waitForFrames(kExecute, 1, kWaitMs));
    EXPECT_EQ(mBoard.executeTexts(), std::vector<std::string>{"/tmp/update-123456.vac"});
}

// Without an oven in the slot the start gives 0 and sends nothing, and each
// poll gives [0, 0] without a warning; the same when the oven goes away
// during the transfer.
TEST_F(KxUpdaterSoftwareUpdateTest, AMissingOvenGivesZeroAndNoProgressOnEachPoll)
{
    const QString name = QStringLiteral("update-123456.vac");
    put(kStick + name);
    put(kDownloads + name);
    QtMessageCapture messages;
    for (const int oven : {0, 3, -1, 4}) {
        SCOPED_TRACE(oven);
        EXPECT_EQ(mFacade->startOvenUpdate(oven, name), 0);
        EXPECT_EQ(mFacade->startOvenUpdateLocal(oven, name), 0);
        EXPECT_EQ(mFacade->getUpdateProgress(oven, name), progress(0, 0));
        EXPECT_EQ(mFacade->getUpdateProgress(oven, name), progress(0, 0));
    }
    EXPECT_FALSE(messages.contains("not updated"));

    connectOven(0);
    mBoard.setReply(kWrite, Policy::None);
    ASSERT_EQ(mFacade->startOvenUpdate(0, name), 2);
    ASSERT_TRUE(mBoard.waitForFrames(kWrite, 1, kWaitMs));
    mBoard.close();
    ASSERT_TRUE(LinkBench::waitUntil([&] { return !mFacade->isOvenConnected(0); }, kWaitMs));
    EXPECT_EQ(mFacade->getUpdateProgress(0, name), progress(0, 0));
    EXPECT_EQ(mFacade->getUpdateProgress(0, name), progress(0, 0));
    EXPECT_TRUE(mBoard.executeTexts().empty());
}

struct FailureCase
{
    const char* what;
    int typeCode;
    QString name;
    // The board's answer to one request, or a local source that is refused.
    std::uint8_t code;
    Policy policy;
    std::uint8_t result;
    // The source on the stick is a symbolic link to a good file.
    bool link;
    // Whether any request of the transfer reaches the board.
    bool sent;
    // Whether the first poll sees the failure (the start refused the file).
    bool atOnce;
};

// A refused, echoed or unanswered request, an unsafe name, a symbolic link
// and a name that an oven of type 4 to 6 does not take: [0, 1] on the first
// poll that sees it (with the warning, on every such poll) and never an
// update command.
TEST_F(KxUpdaterSoftwareUpdateTest, FailedTransfersReportStateOneAndNeverStartTheUpdate)
{
    const QString vac = QStringLiteral("update-123456.vac");
    const std::vector<FailureCase> cases = {
        {"write answered 140", 0, vac, kWrite, Policy::Standard, 140, false, true, false},
        {"write answered 132", 0, vac, kWrite, Policy::Standard, 132, false, true, false},
        {"write answered 136", 4, QStringLiteral("update-123456-user.furnace"), kWrite, Policy::Standard, 136, false,
         true, false},
        {"open echoed", 0, vac, kOpen, Policy::Echo, 0, false, true, false},
        {"open unanswered", 0, vac, kOpen, Policy::None, 0, false, true, false},
        {"close answered 137", 0, vac, kClose, Policy::Standard, 137, false, true, false},
        {"name with ';'", 0, QStringLiteral("update-1;reboot.vac"), kOpen, Policy::Standard, 0, false, false, true},
        {"symbolic link", 0, vac, kOpen, Policy::Standard, 0, true, false, false},
        {"no update file of a type 4 oven", 3, vac, kOpen, Policy::Standard, 0, false, false, true},
        {"no update file of a type 6 oven", 5, QStringLiteral("update-mainboard-v1.bin.old"), kOpen, Policy::Standard,
         0, false, false, true},
    };
    connectOven(0);
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        retype(c.typeCode);
        if (c.link) {
            put(QStringLiteral("elsewhere/") + c.name);
            QFile::remove(mPanelRoot.filePath(kStick + c.name));
            ASSERT_TRUE(QFile::link(mPanelRoot.filePath(QStringLiteral("elsewhere/") + c.name),
                                    mPanelRoot.filePath(kStick + c.name)));
        } else {
            put(kStick + c.name);
        }
        mBoard.setReply(c.code, c.policy, c.result);
        const std::size_t framesBefore = codesOf(mBoard).size();

        QtMessageCapture messages;
        const std::vector<QVariantList> results = runUpdate(c.name, false);
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back(), progress(0, 1));
        if (c.atOnce) {
            EXPECT_EQ(results.size(), 1u);
        }
        EXPECT_EQ(mFacade->getUpdateProgress(0, c.name), progress(0, 1));
        EXPECT_EQ(messages.count(kFailureWarning), 2);

        EXPECT_EQ(codesOf(mBoard).size() > framesBefore, c.sent);
        EXPECT_TRUE(mBoard.executeTexts().empty());
        mBoard.setReply(c.code, Policy::Standard, 0);
        QFile::remove(mPanelRoot.filePath(kStick + c.name));
    }
}

// A poll that finds the copy complete under a name that could not have
// been copied (the stick's file gone, say) does not paste it into the
// update command.
TEST_F(KxUpdaterSoftwareUpdateTest, ACompletedCopyUnderAnUnsafeNameStartsNothing)
{
    connectOven(0);
    const QString name = QStringLiteral("update-123456.vac");
    put(kStick + name);
    const std::vector<QVariantList> results = runUpdate(name, false);
    ASSERT_EQ(results.back(), progress(100, 4));
    ASSERT_TRUE(mBoard.waitForFrames(kExecute, 1, kWaitMs));
    for (const QString& unsafe : {QString(), QStringLiteral("x;reboot"), QStringLiteral("-rf")}) {
        SCOPED_TRACE(unsafe.toStdString());
        EXPECT_EQ(mFacade->getUpdateProgress(0, unsafe), progress(0, 1));
    }
    EXPECT_EQ(mBoard.executeTexts().size(), 1u);
}

TEST(KxUpdaterSoftwareUpdateTiming, ProductionPausesAreOneAndThreeSeconds)
{
    EXPECT_EQ(CoreLinkTiming().updateStartPauseMs, 1000);
    EXPECT_EQ(CoreLinkTiming().updateExecutePauseMs, 3000);
}
