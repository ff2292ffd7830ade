/*
 * Drives Com's send path through CBrx2Core, connected by LinkBench to a FakeOvenBoard, and reads
 * its stdout lines and timings. The tests cover several cases: a send queued behind a locked
 * request that gets no reply, a reply that releases the lock, a 60000-byte frame sent to a slow
 * reader, a board that stops reading, a peer that is already closed, and a failed send made while
 * the record lock is held. waitBehindUnansweredLock is shared by the first two tests and returns
 * the captured text and two elapsed times.
 */
#include "panel/Com.h"

#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/CoreProtocol.h"
#include "panel/CBrx2Core.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using OZR_BRX2::ByteVector;
using testsupport::FakeOvenBoard;
using testsupport::StdStreamCapture;

namespace {

using Policy = FakeOvenBoard::ReplyPolicy;

// Resumes each search just past the previous match, so matches never overlap: "aaaa" with "aa"
// counts 2.
std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// What a sender waiting behind an unanswered lock printed, how long it
// waited, and how long a thread beside it took meanwhile for as many sleeps
// of a wait step: the wait's length on this machine just then.
struct LockWait
{
    std::string text;
    std::chrono::milliseconds waited;
    std::chrono::milliseconds paced;
};

// duration_cast truncates, so 2.9 ms elapsed reads as 2.
std::chrono::milliseconds msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Sends a locked request that the board never answers, then another
// request.
LockWait waitBehindUnansweredLock(const CoreLinkTiming& timing)
{
    LinkBench bench(timing);
    FakeOvenBoard board;
    // With Policy::None the board never answers CLEAR_LAST_ERROR, so the lock taken below is never
    // released by a reply.
    board.setReply(OZR_BRX2::D_COMU_CMD_CLEAR_LAST_ERROR, Policy::None);
    auto core = bench.connect(board, 0);
    EXPECT_TRUE(core);
    if (!core)
        return {};
    // Waits until no lock is held, so the locked request below is the only one pending.
    EXPECT_TRUE(LinkBench::waitUntil([&] { return core->lockedCode() == -1; }, testsupport::hangBoundMs()));
    EXPECT_TRUE(core->sendCMDLocked(OZR_BRX2::D_COMU_CMD_CLEAR_LAST_ERROR));
    EXPECT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_CLEAR_LAST_ERROR, 1, testsupport::hangBoundMs()));
    // A frame of another code does not release the lock.
    EXPECT_TRUE(board.pushStatus());
    // Capturing starts here, after the connect, so the text holds only the lines printed by the
    // blocked send below.
    StdStreamCapture capture(1);
    LockWait result;
    const auto start = std::chrono::steady_clock::now();
    // Sleeps the same number of steps as the send's wait, giving a baseline for how much this
    // machine oversleeps at that moment.
    std::thread pacer([&] {
        for (int step = 0; step < timing.sendWaitSteps; ++step)
            std::this_thread::sleep_for(std::chrono::milliseconds(timing.sendWaitStepMs));
        result.paced = msSince(start);
    });
    // Blocks through every wait step until the lock is forced open, then sends.
    EXPECT_TRUE(core->sendCMD(OZR_BRX2::D_COMU_CMD_STOP_PROGRAM));
    result.waited = msSince(start);
    pacer.join();
    // Shows that the STOP frame really left once the lock was forced open.
    EXPECT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_STOP_PROGRAM, 1, testsupport::hangBoundMs()));
    result.text = capture.text().toStdString();
    return result;
}

} // namespace

TEST(ComSend, UnansweredLockIsForcedOpenAfter101Waits)
{
    const LockWait wait = waitBehindUnansweredLock(LinkBench::shrunkTiming());
    const std::string& text = wait.text;
    // Exactly 101 waiting lines, with the first and the last present, means the send gave up after
    // its 101st wait.
    EXPECT_EQ(countOf(text, "bool Com::send(OZR_BRX2::ByteVector&, bool): waiting for unlock of message ("), 101u);
    EXPECT_NE(text.find("bool Com::send(OZR_BRX2::ByteVector&, bool): waiting for unlock of message (1 times)8\n"),
              std::string::npos);
    EXPECT_NE(text.find("bool Com::send(OZR_BRX2::ByteVector&, bool): waiting for unlock of message (101 times)8\n"),
              std::string::npos);
    // 101 waits of at least 2 ms each set a 202 ms floor.
    EXPECT_GE(wait.waited.count(), 101 * 2);
}

// About five seconds: at least the 101 steps of 50 ms, and not much longer
// than the same steps slept beside the wait took.
TEST(ComSend, UnansweredLockWaitsAboutFiveSecondsWithTheRealTiming)
{
    CoreLinkTiming timing;
    // Only the listener wait is shortened; the send wait keeps its default step and count.
    timing.listenerWaitMs = 20;
    const LockWait wait = waitBehindUnansweredLock(timing);
    EXPECT_EQ(countOf(wait.text, "waiting for unlock of message ("), 101u);
    // 101 steps × 50 ms = 5050 ms.
    EXPECT_GE(wait.waited.count(), 5050);
    // Allows 1950 ms above the paced baseline before the wait counts as too long.
    EXPECT_LT(wait.waited.count(), wait.paced.count() + 1950)
        << "the steps beside it took " << wait.paced.count() << " ms";
}

TEST(ComSend, ReplyReleasesTheLock)
{
    LinkBench bench;
    FakeOvenBoard board;
    // The reply comes after a delay, so the send waits some steps, but fewer than 101.
    board.setReply(OZR_BRX2::D_COMU_CMD_CLEAR_LAST_ERROR, Policy::Delayed, 0, 100);
    auto core = bench.connect(board, 0);
    ASSERT_TRUE(core);
    ASSERT_TRUE(LinkBench::waitUntil([&] { return core->lockedCode() == -1; }, testsupport::hangBoundMs()));
    ASSERT_TRUE(core->sendCMDLocked(OZR_BRX2::D_COMU_CMD_CLEAR_LAST_ERROR));
    EXPECT_EQ(core->lockedCode(), OZR_BRX2::D_COMU_CMD_CLEAR_LAST_ERROR);
    StdStreamCapture capture(1);
    ASSERT_TRUE(core->sendCMD(OZR_BRX2::D_COMU_CMD_STOP_PROGRAM));
    const std::string text = capture.text().toStdString();
    EXPECT_GT(countOf(text, "waiting for unlock of message ("), 0u);
    EXPECT_EQ(text.find("(101 times)"), std::string::npos);
    // The reply has already released the lock, so this returns at once.
    EXPECT_TRUE(core->waitForUnlock(OZR_BRX2::D_COMU_CMD_CLEAR_LAST_ERROR));
}

TEST(ComSend, LargeFrameArrivesWholeAtASlowReader)
{
    // The write waits for the slow reader up to a hang bound.
    CoreLinkTiming timing = LinkBench::shrunkTiming();
    timing.sendTimeoutMs = testsupport::hangBoundMs();
    LinkBench bench(timing);
    FakeOvenBoard board;
    // A 4096-byte buffer and a read pause make the board take the frame in many small reads, so
    // the send must write in parts.
    board.setReceiveBufferSize(4096);
    board.setReadPause(3);
    auto core = bench.connect(board, 0);
    ASSERT_TRUE(core);
    // The payload size is chosen so that header plus payload comes to exactly 60000 bytes, which
    // the check below confirms.
    ByteVector payload(60000 - OZR_BRX2::kFrameHeaderSize);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7);
    ByteVector frame = OZR_BRX2::CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_FILE_WRITE).bytes(payload).frame();
    ASSERT_EQ(frame.size(), 60000u);

    EXPECT_TRUE(core->send(frame, false));
    ASSERT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_FILE_WRITE, 1, testsupport::hangBoundMs()));
    EXPECT_EQ(board.framesWithCode(OZR_BRX2::D_COMU_CMD_FILE_WRITE).front(), frame);
    EXPECT_TRUE(core->isConnected());
}

TEST(ComSend, BoardThatStopsReadingEndsTheConnection)
{
    LinkBench bench;
    FakeOvenBoard board;
    board.setReceiveBufferSize(4096);
    auto core = bench.connect(board, 0);
    ASSERT_TRUE(core);
    ASSERT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, testsupport::hangBoundMs()));
    // Once the greeting's SET_TIME has arrived, the board stops reading, so the socket buffers
    // fill and the large write cannot finish.
    board.setReading(false);
    ByteVector frame = OZR_BRX2::CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_FILE_WRITE).bytes(ByteVector(59996)).frame();

    EXPECT_FALSE(core->send(frame, false));
    EXPECT_FALSE(core->isConnected());
    // A failed send also removes the connection from the manager's table.
    EXPECT_EQ(bench.manager().getCore(0), nullptr);
    EXPECT_EQ(bench.manager().countOvens(), 0u);
}

TEST(ComSend, SendToAClosedPeerFailsWithoutKillingTheProcess)
{
    CoreComManager manager;
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    // The peer end is closed before any send, so the write below meets a closed socket; by default
    // that raises SIGPIPE, which would end the test process.
    auto core = std::make_shared<OZR_BRX2::CBrx2Core>(sockets[0], "local", manager);
    ::close(sockets[1]);

    EXPECT_FALSE(core->sendCMD(OZR_BRX2::D_COMU_CMD_GET_SYSINFO));
    EXPECT_FALSE(core->isConnected());
    EXPECT_TRUE(core->isFinished());
    // A closed connection refuses at once.
    EXPECT_FALSE(core->sendCMD(OZR_BRX2::D_COMU_CMD_GET_SYSINFO));
}

// A sender that holds the record lock must not take the table lock: the
// failed send only closes the socket and the receive loop frees the slot.
TEST(ComSend, FailedSendUnderTheRecordLockFreesTheSlotThroughTheReceiveLoop)
{
    LinkBench bench;
    FakeOvenBoard board;
    board.setReceiveBufferSize(4096);
    auto core = bench.connect(board, 0);
    ASSERT_TRUE(core);
    ASSERT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, testsupport::hangBoundMs()));
    board.setReading(false);
    ByteVector frame = OZR_BRX2::CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_FILE_WRITE).bytes(ByteVector(59996)).frame();
    {
        // The record lock is held across the failing send.
        LinkMutex::Guard guard(core->recordLock());
        EXPECT_FALSE(core->send(frame, false));
        EXPECT_FALSE(core->isConnected());
    }
    // The slot is freed later by the receive loop, so the test polls instead of checking at once.
    EXPECT_TRUE(LinkBench::waitUntil([&] { return bench.manager().countOvens() == 0; }, testsupport::hangBoundMs()));
    EXPECT_TRUE(LinkBench::waitUntil([&] { return core->isFinished(); }, testsupport::hangBoundMs()));
}
