/*
 * Exercises the Thread base class through small subclasses. start runs run() once on a new thread,
 * interrupt sets a flag the body polls, and join waits for the body and clears that flag. The base
 * destructor also stops and waits for a running body. interruptAll is tried in a child process.
 * Error paths are checked through captured stderr text: an exception from run, a null entry
 * argument, a failed join, failed mutex calls and over-long sleeps.
 */
#include "core_comp/Thread.h"
#include "core_comp/CBrx2Exception.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/ManualClock.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/ThreadSanitizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using OZR_BRX2::Thread;

namespace {

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Counts its runs; loops until interrupted while asked to.
class CountingThread : public Thread
{
public:
    // Interrupts before joining, since a looping run() would otherwise keep join waiting forever.
    ~CountingThread() override
    {
        interrupt();
        join();
    }

    // runs counts entries into the body and returned shows that it came back; the interruptAll
    // test checks both.
    void run() override
    {
        ++runs;
        while (loop && !isInterrupted())
            pause(1);
        returned = true;
    }

    std::atomic<int> runs{0};
    std::atomic<bool> loop{false};
    std::atomic<bool> returned{false};
};

// Waits until the condition holds; the bound only guards against a hang.
bool waitFor(const std::function<bool()>& condition)
{
    // hangBoundMs only caps the wait. The condition is read once more at the end, so a result that
    // turns true right at the deadline still counts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
    while (!condition() && std::chrono::steady_clock::now() < end)
        pause(1);
    return condition();
}

TEST(ThreadTest, StartRunsTheBodyOnceAndClearsRunning)
{
    CountingThread thread;
    EXPECT_FALSE(thread.isRunning());
    thread.start();
    thread.join();
    EXPECT_EQ(thread.runs, 1);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(thread.isFinished());
}

TEST(ThreadTest, InterruptedBeforeStartStillRuns)
{
    CountingThread thread;
    thread.interrupt();
    EXPECT_TRUE(thread.isInterrupted());
    thread.start();
    thread.join();
    EXPECT_EQ(thread.runs, 1);
}

// Shows that join clears the interrupt flag, so the same object can be started again; with loop
// now false, the body runs a second time.
TEST(ThreadTest, InterruptEndsTheBodyAndIsClearedForARestart)
{
    CountingThread thread;
    thread.loop = true;
    thread.start();
    ASSERT_TRUE(waitFor([&] { return thread.runs == 1; }));
    EXPECT_TRUE(thread.isRunning());
    thread.interrupt();
    thread.interrupt();
    EXPECT_TRUE(thread.isInterrupted());
    thread.join();
    EXPECT_FALSE(thread.isInterrupted());
    EXPECT_FALSE(thread.isRunning());

    thread.loop = false;
    thread.start();
    thread.join();
    EXPECT_EQ(thread.runs, 2);
}

TEST(ThreadTest, StartWhileRunningStartsNoSecondBody)
{
    CountingThread thread;
    thread.loop = true;
    thread.start();
    ASSERT_TRUE(waitFor([&] { return thread.runs == 1; }));
    thread.start();
    thread.interrupt();
    thread.join();
    EXPECT_EQ(thread.runs, 1);
}

// Globals rather than members, because the test reads them after the object is destroyed.
std::atomic<bool> gBaseLoopEntered{false};
std::atomic<bool> gBaseLoopReturned{false};

// Relies on the base destructor alone to stop and join it.
class BaseStoppedThread : public Thread
{
public:
    void run() override
    {
        gBaseLoopEntered = true;
        while (!isInterrupted())
            pause(1);
        // The delay after the loop makes it visible whether the destructor really waited for the
        // body to return.
        pause(20);
        gBaseLoopReturned = true;
    }
};

TEST(ThreadTest, DestroyingARunningThreadWaitsForItsBody)
{
    auto thread = std::make_unique<BaseStoppedThread>();
    thread->start();
    ASSERT_TRUE(waitFor([&] { return gBaseLoopEntered.load(); }));
    thread.reset();
    EXPECT_TRUE(gBaseLoopReturned);
}

// interruptAll sets a process-wide flag that stays set (miAllInterrupted == 1). It therefore runs
// in a child process so the other tests keep working threads, and the child's exit code carries
// the result.
TEST(ThreadTest, InterruptAllStopsEveryThreadForGood)
{
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [] {
            CountingThread looping;
            looping.loop = true;
            looping.start();
            while (looping.runs == 0)
                pause(1);
            Thread::interruptAll();
            looping.join();
            CountingThread late;
            // Once everything is interrupted, a new thread counts as interrupted from the start
            // and its body never runs, so runs stays 0.
            late.start();
            late.join();
            const bool ok = looping.returned && late.runs == 0 && late.isInterrupted() && !late.isRunning() &&
                            Thread::miAllInterrupted.load() == 1;
            return ok ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0) << result.errors.constData();
}

class ThrowingThread : public Thread
{
public:
    ~ThrowingThread() override { join(); }
    void run() override { throw OZR_BRX2::CBrx2Exception("Can't create a new socket"); }
};

// The exception is reported on stderr with its text and as a fatal error tagged core_comp/Thread,
// and the thread no longer runs.
TEST(ThreadTest, AnExceptionEndsOnlyTheBody)
{
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    ThrowingThread thread;
    thread.start();
    thread.join();
    const std::string text = errors.text().toStdString();
    EXPECT_NE(text.find("ended by an exception: Can't create a new socket\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FATAL ERROR # "), std::string::npos);
    EXPECT_NE(text.find(" @ core_comp/Thread\n"), std::string::npos);
    EXPECT_FALSE(thread.isRunning());
}

TEST(ThreadTest, NullEntryArgumentIsRefused)
{
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    EXPECT_EQ(Thread::create(nullptr), nullptr);
    EXPECT_EQ(errors.text(), "Invalid thread pointer");
}

class SelfJoiningThread : public Thread
{
public:
    ~SelfJoiningThread() override { join(); }
    void run() override
    {
        while (!go)
            pause(1);
        // A body that joins its own thread makes that join fail, producing the report checked
        // below.
        join();
    }
    std::atomic<bool> go{false};
};

TEST(ThreadTest, JoinFailureIsReported)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << "the sanitizer stops a thread that joins itself";
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    {
        SelfJoiningThread thread;
        thread.start();
        thread.go = true;
        ASSERT_TRUE(waitFor([&] { return !thread.isRunning(); }));
    }
    // Exactly one report is expected, the one from the join inside the body.
    EXPECT_EQ(errors.text(), "Can't join thread. Error 35 occured 'Resource deadlock avoided'\n");
}

TEST(ThreadTest, LockFailuresAreReportedAndIgnored)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << "the sanitizer reports the double lock and the unlock of an unlocked mutex";
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // An error-checking mutex makes the second lock and the unlock of an unlocked mutex return
    // errors instead of deadlocking. This lets Thread::lock and unlock be seen reporting the
    // errors and carrying on.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_t mutex;
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);

    testsupport::StdStreamCapture errors(STDERR_FILENO);
    Thread::lock(&mutex);
    Thread::lock(&mutex);
    Thread::unlock(&mutex);
    Thread::unlock(&mutex);
    EXPECT_EQ(errors.text(), "Can't lock mutex. Error 35 occured 'Resource deadlock avoided'\n"
                             "Can't unlock mutex. Error 1 occured\n");
    pthread_mutex_destroy(&mutex);
}

// Finished is set only by setFinished; a body that ends leaves it false.
TEST(ThreadTest, FinishedFlagIsSetOnlyOnRequest)
{
    CountingThread thread;
    thread.start();
    thread.join();
    EXPECT_FALSE(thread.isFinished());
    thread.setFinished();
    EXPECT_TRUE(thread.isFinished());
}

struct SleepCase
{
    const char* name;
    std::function<void()> sleep;
    std::uint64_t advancedMs;
    const char* warning;
};

// Each case starts a ManualClock at 0, and the clock's advance shows how long the sleep lasted.
// Requests of one second or more are cut to 999 ms or 999999 us with a warning, while sleepSeconds
// is not cut.
TEST(ThreadSleepTest, SleepsAreCutBelowOneSecond)
{
    const SleepCase cases[] = {
        {"999 ms", [] { Thread::sleepMilliseconds(999); }, 999, ""},
        {"1000 ms", [] { Thread::sleepMilliseconds(1000); }, 999, "Sleep timer greater than 1000ms! Cut to 999ms\n"},
        {"999999 us", [] { Thread::sleepMicroseconds(999999); }, 999, ""},
        {"1000000 us", [] { Thread::sleepMicroseconds(1000000); }, 999,
         "Sleep timer greater than 1000000us! Cut to 999999us\n"},
        {"3 s", [] { Thread::sleepSeconds(3); }, 3000, ""},
    };
    for (const SleepCase& sample : cases) {
        testsupport::ManualClock clock(0);
        testsupport::StdStreamCapture errors(STDERR_FILENO);
        sample.sleep();
        EXPECT_EQ(clock.nowMs(), sample.advancedMs) << sample.name;
        EXPECT_EQ(errors.text().toStdString(), sample.warning) << sample.name;
    }
}

} // namespace
