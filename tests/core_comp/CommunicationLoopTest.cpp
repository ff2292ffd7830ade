#include "core_comp/CommunicationLoop.h"

#include "core_comp/CoreApplication.h"
#include "core_comp/OvenBoardAssembly.h"
#include "core_comp/Thread.h"
#include "platform/Clock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/LatenessProbe.h"
#include "tests/support/board/SimOvenBoard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using boardtest::SimOvenBoard;
using OZR_BRX2::CommunicationLoop;

namespace {

const int kChildTimeoutMs = testsupport::hangBoundMs();
const int kAcceptMs = testsupport::hangBoundMs();
// Real time a reconnect takes beyond the delay on an idle machine.
const std::int64_t kReconnectMs = 1000;

// Failures of the child, as its exit code.
enum ChildResult
{
    Passed = 0,
    BoardNotBuilt = 10,
    FirstConnectionMissing,
    SecondConnectionMissing,
    WrongDelay,
    WrongLoopResult,
    WrongEvents,
};

// The board on the simulated oven with its communication loop on a thread
// of its own; the loop ends when the process is asked to terminate.
class LoopRig
{
public:
    explicit LoopRig(double timeScale)
        : board(options(timeScale))
    {}

    ~LoopRig()
    {
        if (mLoop.joinable()) {
            OZR_BRX2::CoreApplication::miCoreAppTerminated = 1;
            OZR_BRX2::Thread::interruptAll();
            mLoop.join();
        }
    }

    bool start()
    {
        if (!board.start())
            return false;
        mLoop = std::thread([this] {
            CommunicationLoop loop(*board.board, [this](bool connected) {
                std::lock_guard<std::mutex> guard(mMutex);
                mEvents.push_back(connected);
            });
            mResult = loop.run();
        });
        return true;
    }

    // Ends the loop as a terminating signal does.
    int terminate()
    {
        OZR_BRX2::CoreApplication::miCoreAppTerminated = 1;
        OZR_BRX2::Thread::interruptAll();
        mLoop.join();
        return mResult;
    }

    std::vector<bool> events() const
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mEvents;
    }

    static std::uint64_t ovenMs() { return platform::Clock::instance().nowMs(); }

    SimOvenBoard board;

private:
    static SimOvenBoard::Options options(double timeScale)
    {
        SimOvenBoard::Options options;
        options.timeScale = timeScale;
        return options;
    }

    std::thread mLoop;
    int mResult = -1;
    mutable std::mutex mMutex;
    std::vector<bool> mEvents;
};

void holdFor(std::uint64_t ovenMs)
{
    const std::uint64_t start = LoopRig::ovenMs();
    while (LoopRig::ovenMs() < start + ovenMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The oven milliseconds between a closed connection and the next one, and
// the most they may be beyond a delay at the lateness the machine showed
// meanwhile; both connections are held for holdOvenMs.
int reconnectAfterClose(double timeScale, std::uint64_t holdOvenMs, std::uint64_t& gapMs, std::uint64_t& slackMs,
                        std::vector<bool>& events)
{
    LoopRig rig(timeScale);
    if (!rig.start())
        return BoardNotBuilt;
    if (!rig.board.peer.acceptBoard(kAcceptMs))
        return FirstConnectionMissing;
    holdFor(holdOvenMs);
    const testsupport::LatenessProbe lateness;
    const std::uint64_t closed = LoopRig::ovenMs();
    rig.board.peer.closeBoard();
    if (!rig.board.peer.acceptBoard(kAcceptMs))
        return SecondConnectionMissing;
    gapMs = LoopRig::ovenMs() - closed;
    slackMs = static_cast<std::uint64_t>(timeScale * static_cast<double>(lateness.widened(kReconnectMs).count()));
    holdFor(holdOvenMs);
    events = rig.events();
    return rig.terminate() == 0 ? Passed : WrongLoopResult;
}

} // namespace

// A connection that ends at once is followed by the next one only after 2 s
// of oven time, and not much later than the machine's lateness explains.
TEST(CommunicationLoopTest, AConnectionClosedAtOnceIsRetriedAfterTwoSeconds)
{
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        []() -> int {
            std::uint64_t gapMs = 0;
            std::uint64_t slackMs = 0;
            std::vector<bool> events;
            const int outcome = reconnectAfterClose(4.0, 0, gapMs, slackMs, events);
            std::printf("gap %llu ms, slack %llu ms\n", static_cast<unsigned long long>(gapMs),
                        static_cast<unsigned long long>(slackMs));
            if (outcome != Passed)
                return outcome;
            return gapMs >= 2000 && gapMs < 2000 + slackMs ? Passed : WrongDelay;
        },
        kChildTimeoutMs);
    EXPECT_EQ(result.exitCode, Passed) << result.output.constData() << result.errors.constData();
    EXPECT_TRUE(result.output.contains("//Start communication thread ...\n"));
    EXPECT_TRUE(result.output.contains("//Communication shut down\n"));
    EXPECT_TRUE(result.output.contains("//delaying reconnect by 2\n"));
    EXPECT_TRUE(result.output.contains("TERMINATED FROM CONSOLE!\n"));
}

// A connection that lasted 10 s is retried at once (the loop does not
// announce a delay); the hook saw it come and go. At this time scale the
// measured gap is only printed: on a loaded machine the reconnect alone can
// take longer than the 2 s of oven time a delay would add.
TEST(CommunicationLoopTest, ALongConnectionIsRetriedAtOnceAndReportedToTheHook)
{
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        []() -> int {
            std::uint64_t gapMs = 0;
            std::uint64_t slackMs = 0;
            std::vector<bool> events;
            const int outcome = reconnectAfterClose(10.0, 10000, gapMs, slackMs, events);
            std::printf("gap %llu ms, %zu events\n", static_cast<unsigned long long>(gapMs), events.size());
            if (outcome != Passed)
                return outcome;
            return events == std::vector<bool>{true, false, true} ? Passed : WrongEvents;
        },
        kChildTimeoutMs);
    EXPECT_EQ(result.exitCode, Passed) << result.output.constData() << result.errors.constData();
    EXPECT_FALSE(result.output.contains("//delaying reconnect"));
}
