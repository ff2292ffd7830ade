/*
 * Tests ThreadBase's life cycle. start runs virtualLoop on a new thread with the given argument
 * and priority, requestStop makes isRunning false, and join waits for the loop to end.
 * CountingThread counts its passes and records the policy and priority its thread got. BrokenMutex
 * plays a lock that failed to initialise. The priority tests accept both outcomes, raised or
 * refused, and one of them runs in a child process without the right to real-time priority to see
 * the refusal.
 */
#include "controlUnit/ThreadBase.h"
#include "controlUnit/MutexObject.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/ManualClock.h"
#include "tests/support/StdStreamCapture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Counts its passes and notes the scheduling it runs with.
class CountingThread : public ThreadBase
{
public:
    explicit CountingThread(IThreadMutex* mutex)
        : ThreadBase(mutex)
    {}
    // Joins before the members are destroyed, so the loop never touches freed counters.
    ~CountingThread() override { join(); }

    int virtualLoop(void* argument) override
    {
        // A null argument returns at once, so start(nullptr, ...) runs a thread that ends by
        // itself.
        if (!argument)
            return 0;
        sched_param parameter{};
        // Read inside the new thread, after start has applied the requested priority.
        pthread_getschedparam(pthread_self(), &policy, &parameter);
        priority = parameter.sched_priority;
        for (;;) {
            // With an argument, this is the only way out: the stop request makes isRunning false.
            if (!isRunning()) {
                ended = true;
                return 1;
            }
            ++passes;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Polls up to the hang bound and reports whether the count was reached, instead of blocking
    // forever.
    bool waitForPasses(int count) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
        while (passes.load() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return passes.load() >= count;
    }

    std::atomic<int> passes{0};
    std::atomic<bool> ended{false};
    int policy = -1;
    int priority = -1;
};

// A lock that could not be created.
class BrokenMutex : public IThreadMutex
{
public:
    bool isInitialised() const override { return false; }
    bool lock() override
    {
        // Counts lock calls, so a test can see that start never tried to lock.
        ++locks;
        return false;
    }
    void unlock() override {}
    int locks = 0;
};

// Wall time of the action in whole milliseconds, from the steady clock.
std::int64_t realMsOf(const std::function<void()>& action)
{
    const auto before = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
}

} // namespace

TEST(ThreadBaseTest, RunsTheLoopUntilJoinedAndStartsOnlyOnce)
{
    testsupport::ManualClock clock(0);
    MutexObject mutex;
    CountingThread thread(&mutex);
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    // A nonzero result means the thread started; a second call while it runs is refused with 0.
    EXPECT_NE(thread.start(&thread, 0), 0);
    EXPECT_EQ(thread.start(&thread, 0), 0);
    EXPECT_TRUE(thread.waitForPasses(3));
    EXPECT_TRUE(thread.isRunning());
    thread.requestStop();
    thread.join();
    // A second join on an ended thread returns without blocking.
    thread.join();
    EXPECT_TRUE(thread.ended.load());
    EXPECT_FALSE(thread.isRunning());
    // The start prints the old and new priority once, stamped by the clock at 0.
    EXPECT_EQ(out.text(), QByteArray("=000000.000 sched_priority: old 0, new 0\n"));
}

TEST(ThreadBaseTest, CanBeStartedAgainAfterJoin)
{
    MutexObject mutex;
    CountingThread thread(&mutex);
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    ASSERT_NE(thread.start(nullptr, 0), 0);
    thread.join();
    // Reset, so waiting for one pass proves that the new thread ran.
    thread.passes = 0;
    ASSERT_NE(thread.start(nullptr, 0), 0);
    EXPECT_TRUE(thread.waitForPasses(1));
}

// The idle loop notices the stop within a step of its own: a join lasts no
// more than a few plain sleeps of 10 ms taken in turn with it, however
// unevenly a busy machine delays either, in the best of three rounds.
TEST(ThreadBaseTest, BaseLoopIdlesUntilStopped)
{
    MutexObject mutex;
    ThreadBase thread(&mutex);
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    std::int64_t shortestJoinMs = std::numeric_limits<std::int64_t>::max();
    std::int64_t longestSleepMs = 0;
    for (int round = 0; round < 3; ++round) {
        ASSERT_NE(thread.start(nullptr, 0), 0);
        EXPECT_TRUE(thread.isRunning());
        longestSleepMs =
            std::max(longestSleepMs, realMsOf([] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }));
        // The shortest join of three rounds is compared with the longest 10 ms sleep, so a single
        // scheduling delay cannot fail the test.
        shortestJoinMs = std::min(shortestJoinMs, realMsOf([&thread] { thread.join(); }));
    }
    EXPECT_LT(shortestJoinMs, 10 * longestSleepMs);
    EXPECT_EQ(thread.virtualLoop(nullptr), 0);
}

TEST(ThreadBaseTest, UninitialisedLockPreventsTheStart)
{
    BrokenMutex mutex;
    CountingThread thread(&mutex);
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    EXPECT_EQ(thread.start(&thread, 0), 0);
    // The uninitialised lock is rejected before any lock call and without output.
    EXPECT_EQ(mutex.locks, 0);
    EXPECT_EQ(out.text(), QByteArray());
    thread.join();
}

TEST(ThreadBaseTest, NullArgumentEndsTheLoopAtOnce)
{
    MutexObject mutex;
    CountingThread thread(&mutex);
    EXPECT_EQ(thread.virtualLoop(nullptr), 0);
    // The static entry point also returns nullptr for a null argument.
    EXPECT_EQ(ThreadBase::EntryPoint(nullptr), nullptr);
}

TEST(ThreadBaseTest, PriorityRunsTheLoopWithOrWithoutPermission)
{
    MutexObject mutex;
    CountingThread thread(&mutex);
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    testsupport::StdStreamCapture err(STDERR_FILENO);
    ASSERT_NE(thread.start(&thread, 10), 0);
    EXPECT_TRUE(thread.waitForPasses(1));
    thread.join();
    EXPECT_TRUE(out.text().endsWith(" sched_priority: old 0, new 10\n"));
    // Without permission the thread keeps its old policy and a refusal goes to stderr; with
    // permission it runs SCHED_FIFO at 10.
    if (err.text().contains("refused"))
        EXPECT_NE(thread.policy, SCHED_FIFO);
    else
        EXPECT_TRUE(thread.policy == SCHED_FIFO && thread.priority == 10);
}

// Without the right to raise priorities every loop still runs, and the
// refusal is reported once for the whole process.
TEST(ThreadBaseTest, RefusedPriorityIsReportedOnce)
{
    // Exit codes 10 to 13 name the step that failed in the child, and the child's stderr is shown
    // with them.
    const auto result = testsupport::ChildProcess::run(
        [] {
            // A hard limit of 0 for real-time priority makes any raise fail in the child.
            const rlimit none{0, 0};
            if (setrlimit(RLIMIT_RTPRIO, &none) != 0)
                return 10;
            // Root is exempt from that limit, so a child running as root first switches to an
            // unprivileged user.
            if (geteuid() == 0 && setuid(65534) != 0)
                return 11;
            MutexObject mutex;
            CountingThread first(&mutex);
            CountingThread second(&mutex);
            if (first.start(&first, 20) == 0 || second.start(&second, 20) == 0)
                return 12;
            const bool ran = first.waitForPasses(2) && second.waitForPasses(2);
            return ran && first.policy == SCHED_OTHER ? 0 : 13;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0) << result.errors.constData();
    // Two threads are refused but only one message is printed: the refusal is reported once per
    // process.
    EXPECT_EQ(result.errors.count("ThreadBase: scheduling priority 20 refused (Operation not permitted), threads run "
                                  "with the inherited priority\n"),
              1);
    EXPECT_FALSE(result.errors.contains("Error "));
}
