/*
 * Tests MutexObject. One thread may lock it twice, and a second thread waits until both locks are
 * released. A failing call, here unlocking without holding the lock, prints an error line and a
 * fatal line to stderr, stamped by the manual clock at 0.
 */
#include "controlUnit/MutexObject.h"

#include "tests/support/ManualClock.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/ThreadSanitizer.h"

#include <atomic>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(MutexObjectTest, IsRecursiveAndExcludesOtherThreads)
{
    MutexObject mutex;
    ASSERT_TRUE(mutex.isInitialised());
    ASSERT_TRUE(mutex.lock());
    ASSERT_TRUE(mutex.lock());
    std::atomic<bool> taken{false};
    std::thread other([&] {
        mutex.lock();
        taken = true;
        mutex.unlock();
    });
    // After one of the two unlocks the lock is still held, so the other thread must not have taken
    // it within the 20 ms sleep.
    mutex.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken.load());
    mutex.unlock();
    other.join();
    EXPECT_TRUE(taken.load());
}

TEST(MutexObjectTest, FailingCallIsReportedAsFatal)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << "the sanitizer reports the unlock of a mutex this thread does not hold";
    testsupport::ManualClock clock(0);
    MutexObject mutex;
    testsupport::StdStreamCapture err(STDERR_FILENO);
    mutex.unlock(); // not held by this thread
    const QByteArray text = err.text();
    EXPECT_TRUE(text.startsWith("!000000.000 Error 1 @ MutexObject # "));
    EXPECT_TRUE(text.endsWith("\n!000000.000 FATAL ERROR # 91 @ controlUnit/MutexObject\n"));
    // Exactly two lines: the error report and the fatal report.
    EXPECT_EQ(text.count('\n'), 2);
}
