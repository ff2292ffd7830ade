/*
 * Exercises GlobalProtection through GenericProtectedSection, whose constructor tries to take the
 * lock and whose destructor gives it back. The holding thread re-enters at once. Another thread
 * makes kAttempts tries of attemptTimeout milliseconds each, then gives up, logs the failure and
 * runs its work without the lock. The attempt timeout is set on the class, so the fixture lowers
 * it and restores the default for later tests.
 */
#include "SystemAccess/FSLib/GlobalProtection.h"
#include "SystemAccess/FSLib/GenericProtectedSection.h"
#include "tests/support/QtMessageCapture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

class GlobalProtectionTest : public ::testing::Test
{
protected:
    // At 10 ms per attempt the 31 attempts take about 310 ms instead of about 15.5 s.
    void SetUp() override { GlobalProtection::setAttemptTimeout(10); }
    void TearDown() override { GlobalProtection::setAttemptTimeout(GlobalProtection::kDefaultAttemptMs); }
};

TEST(GlobalProtectionDefaults, ThirtyOneAttemptsOfHalfASecond)
{
    EXPECT_EQ(GlobalProtection::kAttempts, 31u);
    EXPECT_EQ(GlobalProtection::attemptTimeout(), 500);
}

TEST_F(GlobalProtectionTest, HolderReentersAtOnce)
{
    GlobalProtection lock;
    GenericProtectedSection outer(lock, 10, "outer.cpp");
    GenericProtectedSection inner(lock, 11, "inner.cpp");
    EXPECT_TRUE(outer.locked());
    EXPECT_TRUE(inner.locked());
    // These static fields hold the latest section's line and source, so the inner section's 11 and
    // inner.cpp replace the outer's.
    EXPECT_EQ(GenericProtectedSection::m_uLockLine, 11u);
    EXPECT_STREQ(GenericProtectedSection::m_pcszLockSource, "inner.cpp");
}

TEST_F(GlobalProtectionTest, SecondThreadGivesUpAndRunsUnprotected)
{
    GlobalProtection lock;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        GenericProtectedSection section(lock, 5, "holder.cpp");
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // Waits until the holder owns the lock, so the section below really contends.
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    testsupport::QtMessageCapture capture;
    QElapsedTimer elapsed;
    elapsed.start();
    bool workRan = false;
    {
        GenericProtectedSection section(lock, 77, "/src/Jobs/ArchiveJob.cpp");
        EXPECT_FALSE(section.locked());
        EXPECT_TRUE(section.failed());
        workRan = true;
    }
    const qint64 spent = elapsed.elapsed();
    release = true;
    holder.join();

    EXPECT_TRUE(workRan);
    // 31 attempts of 10 ms give 310 ms; the 5 ms slack allows for timer granularity.
    EXPECT_GE(spent, 31 * 10 - 5);
    const QStringList messages = capture.messages();
    ASSERT_EQ(messages.size(), 4) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith("DD: Lock() failed at line "));
    EXPECT_TRUE(messages[0].endsWith(" of GlobalProtection.cpp"));
    // This text is fixed and does not follow the shortened timeout.
    EXPECT_EQ(messages[1], "Lock() has failed after 15 seconds! (to verify whether critical fault)");
    EXPECT_TRUE(messages[2].startsWith("DD: PerfDump (GlobalProtection::Lock()):  "));
    EXPECT_TRUE(messages[2].endsWith(" msecs"));
    EXPECT_EQ(messages[3], "DD: Failed to protect: 77 @ /src/Jobs/ArchiveJob.cpp");
}

TEST_F(GlobalProtectionTest, LockIsFreeAgainAfterTheSection)
{
    GlobalProtection lock;
    {
        GenericProtectedSection section(lock, 1, "a.cpp");
    }
    std::atomic<bool> taken{false};
    std::thread other([&] {
        GenericProtectedSection section(lock, 2, "b.cpp");
        taken = section.locked();
    });
    other.join();
    EXPECT_TRUE(taken);
}

TEST(GenericProtectedSectionTest, ReportNeedsLineAndSource)
{
    testsupport::QtMessageCapture capture;
    GenericProtectedSection::ReportLockFailure(0, "x.cpp");
    GenericProtectedSection::ReportLockFailure(3, nullptr);
    EXPECT_TRUE(capture.messages().isEmpty());
}
