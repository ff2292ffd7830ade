// The file transfer of one connection against a fake oven board: the
// requests as the board reads them, the pause before a file, the console
// trace, the checks of the board's replies and the refused sources.

#include "panel/CBrx2Core.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/TransferChecksum.h"
#include "platform/Clock.h"
#include "platform/MonotonicClock.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrame;
using OZR_BRX2::FileCloseRequest;
using OZR_BRX2::FileOpenRequest;
using OZR_BRX2::FileWriteRequest;
using testsupport::FakeOvenBoard;
using testsupport::StdStreamCapture;
using testsupport::TempDir;

namespace {

using Policy = FakeOvenBoard::ReplyPolicy;

const std::uint8_t kOpen = OZR_BRX2::D_COMU_CMD_FILE_OPEN;
const std::uint8_t kWrite = OZR_BRX2::D_COMU_CMD_FILE_WRITE;
const std::uint8_t kClose = OZR_BRX2::D_COMU_CMD_FILE_CLOSE;
const std::size_t kChunk = 64986;
const int kPauseMs = 150;
const int kTransferMs = testsupport::hangBoundMs();

// A reply to a full chunk may take a while on a loaded machine: the wait
// for it stays about a second.
CoreLinkTiming transferTiming(int pauseMs)
{
    CoreLinkTiming timing = LinkBench::shrunkTiming();
    timing.sendWaitStepMs = 10;
    timing.transferPauseMs = pauseMs;
    return timing;
}

// Bytes that differ from chunk to chunk, so that a lost or repeated chunk
// shows.
QByteArray content(std::size_t size)
{
    QByteArray bytes(static_cast<int>(size), '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[static_cast<int>(i)] = static_cast<char>((i * 7 + i / kChunk) & 0xFF);
    return bytes;
}

std::uint32_t statMode(const QString& path)
{
    struct stat status
    {
    };
    ::stat(path.toLocal8Bit().constData(), &status);
    return status.st_mode;
}

std::string text(const ByteVector& bytes, std::size_t from)
{
    return std::string(bytes.begin() + static_cast<long>(from), bytes.end());
}

// The transfer's requests in the order the board received them.
std::vector<ByteVector> fileFramesOf(const FakeOvenBoard& board)
{
    std::vector<ByteVector> frames;
    for (const FakeOvenBoard::ReceivedFrame& frame : board.received())
        if (frame.bytes[0] == kOpen || frame.bytes[0] == kWrite || frame.bytes[0] == kClose)
            frames.push_back(frame.bytes);
    return frames;
}

// The handler's last line comes when its thread leaves, which may be after
// the transfer is seen done.
std::string withoutExitLine(std::string trace)
{
    const std::string exitLine = "I/O handler exited";
    for (std::size_t at = trace.find(exitLine); at != std::string::npos; at = trace.find(exitLine))
        trace.erase(at, exitLine.size());
    return trace;
}

} // namespace

class CIoHandlerTest : public ::testing::Test
{
protected:
    explicit CIoHandlerTest(int pauseMs = kPauseMs)
        : mBench(std::make_unique<LinkBench>(transferTiming(pauseMs)))
    {}

    void SetUp() override
    {
        mBoard.setFileRoot(mBoardRoot.path());
        mCore = mBench->connect(mBoard, 0);
        ASSERT_TRUE(mCore);
        ASSERT_TRUE(mBoard.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, testsupport::hangBoundMs()));
        ASSERT_TRUE(LinkBench::waitUntil([&] { return mCore->lockedCode() == -1; }, testsupport::hangBoundMs()));
    }

    // A local file of that size and mode.
    QString source(const QString& name, std::size_t size, mode_t mode = 0644)
    {
        EXPECT_TRUE(mLocal.write(name, content(size)));
        const QString path = mLocal.filePath(name);
        ::chmod(path.toLocal8Bit().constData(), mode);
        return path;
    }

    // Runs a transfer until it is done or has failed; the highest progress
    // seen on the way.
    int transfer(const std::string& path, const std::string& folder)
    {
        int highest = 0;
        mCore->TransferFiles(path, folder);
        LinkBench::waitUntil(
            [&] {
                highest = std::max<int>(highest, mCore->GetTransferProgress());
                return highest == 1000 || mCore->GetTransferFailed() != 0;
            },
            kTransferMs);
        return highest;
    }

    std::vector<ByteVector> fileFrames() const { return fileFramesOf(mBoard); }

    std::unique_ptr<LinkBench> mBench;
    FakeOvenBoard mBoard;
    TempDir mBoardRoot;
    TempDir mLocal;
    CoreComManager::Connection mCore;
};

struct LayoutCase
{
    std::size_t size;
    mode_t mode;
    std::vector<std::size_t> chunks;
};

// Files around the chunk size: the open with the size and mode, the write
// requests with their sequence numbers and data, the close; the pause comes
// first; the board verifies every checksum and gets the file under its name
// with its mode; the console trace of the whole transfer.
TEST_F(CIoHandlerTest, FilesAroundTheChunkSizeTravelAsOpenWritesAndClose)
{
    const std::vector<LayoutCase> cases = {
        {64987, 0640, {kChunk, 1}},
        {64986, 0755, {kChunk, 0}},
        {3, 0600, {3}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string name = "update-" + std::to_string(c.size) + ".bin";
        const QString path = source(QString::fromStdString(name), c.size, c.mode);
        const std::size_t before = fileFrames().size();
        const auto started = std::chrono::steady_clock::now();
        StdStreamCapture out(STDOUT_FILENO);
        EXPECT_EQ(transfer(path.toStdString(), "/tmp"), 1000);
        const std::string trace = withoutExitLine(out.text().toStdString());
        EXPECT_EQ(mCore->GetTransferFailed(), 0);

        const std::vector<ByteVector> all = fileFrames();
        const std::vector<ByteVector> frames(all.begin() + static_cast<long>(before), all.end());
        ASSERT_EQ(frames.size(), c.chunks.size() + 2);
        const ByteVector& open = frames.front();
        const std::string target = "/tmp/" + name;
        EXPECT_EQ(open[0], kOpen);
        EXPECT_EQ(CoreFrame::lengthField(open), 17 + target.size());
        EXPECT_EQ(open[FileOpenRequest::kAccess], 0);
        const ByteVector size(open.begin() + FileOpenRequest::kFileSize, open.begin() + FileOpenRequest::kFileMode);
        EXPECT_EQ(size, (ByteVector{0, static_cast<std::uint8_t>(c.size >> 16), static_cast<std::uint8_t>(c.size >> 8),
                                    static_cast<std::uint8_t>(c.size)}));
        EXPECT_EQ(CoreFrame::u32(open, FileOpenRequest::kFileMode), statMode(path));
        EXPECT_EQ(text(open, FileOpenRequest::kPath), target);
        const auto transferId = CoreFrame::u32(open, FileOpenRequest::kTransferId);

        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            const ByteVector& write = frames[i + 1];
            EXPECT_EQ(write[0], kWrite);
            EXPECT_EQ(CoreFrame::lengthField(write), 14 + c.chunks[i]);
            EXPECT_EQ(CoreFrame::u16(write, FileWriteRequest::kSequence), i + 1);
            EXPECT_EQ(CoreFrame::u32(write, FileWriteRequest::kTransferId), transferId);
        }
        const ByteVector& close = frames.back();
        EXPECT_EQ(close[0], kClose);
        EXPECT_EQ(CoreFrame::lengthField(close), 9 + target.size());
        EXPECT_EQ(close[FileCloseRequest::kAction], 0);
        EXPECT_EQ(CoreFrame::u32(close, FileCloseRequest::kTransferId), transferId);
        EXPECT_EQ(text(close, FileCloseRequest::kPath), target);

        const auto received = mBoard.received();
        const auto firstOpen =
            std::find_if(received.begin(), received.end(), [&](const auto& frame) { return frame.bytes == open; });
        ASSERT_NE(firstOpen, received.end());
        EXPECT_GE(firstOpen->at - started, std::chrono::milliseconds(kPauseMs));

        EXPECT_EQ(mBoard.damagedWrites(), 0u);
        EXPECT_EQ(mBoardRoot.read(QString::fromStdString("tmp/" + name)), content(c.size));
        EXPECT_EQ(statMode(mBoardRoot.filePath(QString::fromStdString("tmp/" + name))) & 07777, c.mode);
        EXPECT_FALSE(mBoardRoot.exists(QString::fromStdString("tmp/" + name + ".part")));

        std::string reads;
        for (const std::size_t chunk : c.chunks)
            reads += std::to_string(chunk) + " byte(s) read from file\n";
        const std::string local = path.toStdString();
        EXPECT_EQ(trace, "Perform I/O operation ...Calculate transfer volume" + std::to_string(c.size) +
                             " byte(s) to transfer\nSend file '" + local +
                             "' to core at directory '/tmp'\nInitialize file transfer ...Send file content ..." +
                             reads + "... file sentFile '" + local + "' sent to core at directory '/tmp'\n");
    }
    EXPECT_EQ(mBoard.intactWrites(), 5u);
}

// A source path without '/' names the file by its whole path, into a
// target folder of its own.
TEST_F(CIoHandlerTest, APathWithoutSlashKeepsItsWholeName)
{
    source(QStringLiteral("plain.bin"), 1000);
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(mLocal.path().toLocal8Bit().constData()), 0);
    {
        StdStreamCapture out(STDOUT_FILENO);
        EXPECT_EQ(transfer("plain.bin", "/data"), 1000);
    }
    EXPECT_EQ(::chdir(previous), 0);
    std::free(previous);
    ASSERT_FALSE(fileFrames().empty());
    EXPECT_EQ(text(fileFrames().front(), FileOpenRequest::kPath), "/data/plain.bin");
    EXPECT_EQ(mBoardRoot.read(QStringLiteral("data/plain.bin")), content(1000));
}

// An empty file is refused after the pause with its line; nothing is sent.
TEST_F(CIoHandlerTest, AnEmptyFileIsRefusedAndNothingIsSent)
{
    const QString path = source(QStringLiteral("empty.bin"), 0);
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_EQ(transfer(path.toStdString(), "/tmp"), 0);
    EXPECT_EQ(err.text().toStdString(), "Can't transfer empty file '" + path.toStdString() + "'. Abort transfer\n");
    EXPECT_EQ(mCore->GetTransferFailed(), 1);
    EXPECT_EQ(mCore->GetTransferProgress(), 0);
    EXPECT_TRUE(fileFrames().empty());
}

struct RefusalCase
{
    const char* what;
    std::uint8_t code;
    Policy policy;
    std::uint8_t result;
    std::vector<int> sent;
    const char* line;
};

// Every request waits for its reply; an echo, a result other than 0 or no
// reply ends the transfer with the failure flag, nothing follows the
// refused request, the progress never reads 1000, the board keeps no file
// under its name and the request's lock is open again.
TEST_F(CIoHandlerTest, ARefusedOrUnansweredRequestFailsTheTransfer)
{
    const std::vector<RefusalCase> cases = {
        {"write with 140", kWrite, Policy::Standard, 140, {kOpen, kWrite}, "request 19 of '%s' with result 140"},
        {"write with 132", kWrite, Policy::Standard, 132, {kOpen, kWrite}, "request 19 of '%s' with result 132"},
        {"write with 136", kWrite, Policy::Standard, 136, {kOpen, kWrite}, "request 19 of '%s' with result 136"},
        {"silent write", kWrite, Policy::None, 0, {kOpen, kWrite}, "No reply of core to request 19 of '%s'"},
        {"echoed open", kOpen, Policy::Echo, 0, {kOpen}, "request 17 of '%s' echoed"},
        {"open with 136", kOpen, Policy::Standard, 136, {kOpen}, "request 17 of '%s' with result 136"},
        {"close with 137",
         kClose,
         Policy::Standard,
         137,
         {kOpen, kWrite, kWrite, kWrite, kClose},
         "request 18 of '%s' with result 137"},
    };
    const QString path = source(QStringLiteral("update.bin"), 2 * kChunk + 100);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeOvenBoard board("127.0.0.3");
        TempDir root;
        board.setFileRoot(root.path());
        board.setReply(c.code, c.policy, c.result);
        board.setConfig(FakeOvenBoard::makeConfig("Refusing", 1, 1));
        const CoreComManager::Connection core = mBench->connect(board, 1);
        ASSERT_TRUE(core);
        ASSERT_TRUE(LinkBench::waitUntil([&] { return core->lockedCode() == -1; }, testsupport::hangBoundMs()));

        StdStreamCapture out(STDOUT_FILENO);
        StdStreamCapture err(STDERR_FILENO);
        int highest = 0;
        core->TransferFiles(path.toStdString(), "/tmp");
        ASSERT_TRUE(LinkBench::waitUntil(
            [&] {
                highest = std::max<int>(highest, core->GetTransferProgress());
                return core->GetTransferFailed() != 0;
            },
            kTransferMs));
        LinkBench::waitUntil([&] { return core->lockedCode() == -1; }, 1000);
        const std::string errors = err.text().toStdString();
        out.text();

        std::vector<int> sent;
        for (const ByteVector& frame : fileFramesOf(board))
            sent.push_back(frame[0]);
        EXPECT_EQ(sent, c.sent);
        EXPECT_LT(highest, 1000);
        EXPECT_LT(core->GetTransferProgress(), 1000);
        EXPECT_EQ(core->GetTransferFailed(), 1);
        EXPECT_EQ(core->lockedCode(), -1);
        EXPECT_FALSE(root.exists(QStringLiteral("tmp/update.bin")));
        char line[256];
        std::snprintf(line, sizeof line, c.line, path.toLocal8Bit().constData());
        EXPECT_NE(errors.find(line), std::string::npos) << errors;
        board.close();
        ASSERT_TRUE(LinkBench::waitUntil([&] { return !mBench->manager().getCore(1); }, testsupport::hangBoundMs()));
    }
}

struct UnsafeCase
{
    const char* name;
    // 0 regular file, 1 symbolic link to one, 2 folder, 3 named pipe, 4
    // missing, 5 a sparse file of the size limit.
    int kind;
    const char* line;
};

// Names the board could take for shell syntax, and sources that are no
// regular file of a sendable size, are refused: failure flag, nothing sent.
TEST_F(CIoHandlerTest, UnsafeNamesAndSourcesAreRefused)
{
    const std::vector<UnsafeCase> cases = {
        {"up;reboot.bin", 0, "with this name"},
        {"-rf", 0, "with this name"},
        {"up date.bin", 0, "with this name"},
        {"up$(id).bin", 0, "with this name"},
        {"link.bin", 1, "Can't transfer symbolic link"},
        {"folder.bin", 2, "it is no regular file"},
        {"pipe.bin", 3, "it is no regular file"},
        {"missing.bin", 4, "Can't open file"},
        {"huge.bin", 5, "the limit is 268435456"},
    };
    source(QStringLiteral("real.bin"), 10);
    for (const UnsafeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = mLocal.filePath(QString::fromUtf8(c.name));
        const QByteArray local = path.toLocal8Bit();
        int made = 0;
        if (c.kind == 0)
            source(QString::fromUtf8(c.name), 10);
        else if (c.kind == 1)
            made = ::symlink(mLocal.localPath(QStringLiteral("real.bin")).constData(), local.constData());
        else if (c.kind == 2)
            made = ::mkdir(local.constData(), 0755);
        else if (c.kind == 3)
            made = ::mkfifo(local.constData(), 0644);
        else if (c.kind == 5)
            made = ::truncate(source(QString::fromUtf8(c.name), 1).toLocal8Bit().constData(), 256 << 20);
        ASSERT_EQ(made, 0);

        StdStreamCapture out(STDOUT_FILENO);
        StdStreamCapture err(STDERR_FILENO);
        EXPECT_EQ(transfer(path.toStdString(), "/tmp"), 0);
        const std::string errors = err.text().toStdString();
        out.text();
        EXPECT_EQ(mCore->GetTransferFailed(), 1);
        EXPECT_NE(errors.find(c.line), std::string::npos) << errors;
        EXPECT_NE(errors.find(local.constData()), std::string::npos) << errors;
        EXPECT_TRUE(fileFrames().empty());
    }
}

// A transfer started again after one ended reads 0 until its own chunks go
// out, not the 1000 of the one before.
TEST_F(CIoHandlerTest, ASecondTransferStartsItsProgressAtZero)
{
    const QString path = source(QStringLiteral("again.bin"), 5000);
    StdStreamCapture out(STDOUT_FILENO);
    ASSERT_EQ(transfer(path.toStdString(), "/tmp"), 1000);
    mCore->TransferFiles(path.toStdString(), "/data");
    EXPECT_EQ(mCore->GetTransferProgress(), 0);
    EXPECT_EQ(mCore->GetTransferFailed(), 0);
    ASSERT_TRUE(LinkBench::waitUntil([&] { return mCore->GetTransferProgress() == 1000; }, kTransferMs));
    EXPECT_EQ(mBoardRoot.read(QStringLiteral("data/again.bin")), content(5000));
}

// The fake board records the text of the execute request and never runs it.
TEST_F(CIoHandlerTest, TheFakeBoardRecordsTheExecuteTextWithoutRunningIt)
{
    const std::string command = "touch " + mLocal.filePath(QStringLiteral("ran")).toStdString();
    ASSERT_TRUE(mCore->Execute(command));
    ASSERT_TRUE(mBoard.waitForFrames(OZR_BRX2::D_COMU_CMD_EXECUTE, 1, testsupport::hangBoundMs()));
    EXPECT_EQ(mBoard.executeTexts(), std::vector<std::string>{command});
    EXPECT_FALSE(mLocal.exists(QStringLiteral("ran")));
}

// A clock that reads the real monotonic time in whole ticks of its own, as
// a clock may count in any unit: a reading lies up to a tick before the
// moment it is taken.
class TickingClock : public platform::Clock
{
public:
    explicit TickingClock(std::uint64_t tickMs)
        : mTickMs(tickMs)
    {}

    std::uint64_t nowMs() const override { return mReal.nowMs() / mTickMs * mTickMs; }
    void sleepMs(std::uint64_t ms) const override { mReal.sleepMs(ms); }

    // Returns half a tick after the next tick, when the reading is half a
    // tick old.
    void waitForMidTick() const
    {
        const std::uint64_t reading = nowMs();
        while (nowMs() == reading)
            mReal.sleepMs(1);
        mReal.sleepMs(mTickMs / 2);
    }

private:
    const std::uint64_t mTickMs;
    platform::MonotonicClock mReal;
};

// A pause of one tick on a clock that counts whole ticks.
const int kTickMs = 400;

// The ticking clock is the process clock during the test. It is never
// destroyed: the connection's threads may still read it as they end.
class CIoHandlerTickingClockTest : public CIoHandlerTest
{
protected:
    CIoHandlerTickingClockTest()
        : CIoHandlerTest(kTickMs)
    {}

    void TearDown() override { platform::Clock::setInstance(nullptr); }

    static TickingClock& clock()
    {
        static TickingClock* const ticking = new TickingClock(kTickMs);
        return *ticking;
    }
};

// The pause counts from a clock reading taken after the transfer starts,
// half a tick into the tick: it lasts its whole length in real time all the
// same.
TEST_F(CIoHandlerTickingClockTest, ThePauseIsNeverShorterThanItsLength)
{
    const QString path = source(QStringLiteral("ticking.bin"), 100);
    StdStreamCapture out(STDOUT_FILENO);
    platform::Clock::setInstance(&clock());
    clock().waitForMidTick();
    const auto started = std::chrono::steady_clock::now();
    const int progress = transfer(path.toStdString(), "/tmp");
    out.text();
    ASSERT_EQ(progress, 1000);
    const auto received = mBoard.received();
    const auto firstOpen =
        std::find_if(received.begin(), received.end(), [](const auto& frame) { return frame.bytes[0] == kOpen; });
    ASSERT_NE(firstOpen, received.end());
    const auto pausedMs = std::chrono::duration_cast<std::chrono::milliseconds>(firstOpen->at - started).count();
    EXPECT_GE(pausedMs, kTickMs);
}

// A pause as long as a hang bound: a link that waited for its end would
// hold the test for all of it.
const int kLongPauseMs = testsupport::hangBoundMs();

class CIoHandlerLongPauseTest : public CIoHandlerTest
{
protected:
    CIoHandlerLongPauseTest()
        : CIoHandlerTest(kLongPauseMs)
    {}
};

// The pause before a file is cut short when the link ends: the connection
// goes before the pause is over and nothing is sent.
TEST_F(CIoHandlerLongPauseTest, EndingTheLinkCutsThePauseShort)
{
    const QString path = source(QStringLiteral("late.bin"), 100);
    StdStreamCapture out(STDOUT_FILENO);
    mCore->TransferFiles(path.toStdString(), "/tmp");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mCore.reset();
    const auto started = std::chrono::steady_clock::now();
    mBench.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kLongPauseMs));
    EXPECT_TRUE(fileFrames().empty());
}
