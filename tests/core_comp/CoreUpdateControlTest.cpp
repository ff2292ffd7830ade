/*
 * Tests the log clean-up and the termination request of the update control. terminateLogs calls
 * the close callback once before deleting the console logs and the bus-traffic captures, leaving
 * other files of the log folder alone. requestTermination raises SIGHUP at the process itself.
 */
#include "core_comp/CoreUpdateControl.h"

#include "platform/SystemPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace {

// Atomic because the signal handler increments it.
std::atomic<int> g_hangUps{0};

void countHangUp(int)
{
    ++g_hangUps;
}

} // namespace

// The console logs and the bus-traffic captures go, after the captures were
// closed; other files of the log folder stay.
TEST(CoreUpdateControlTest, TerminatingTheLogsClosesTheCapturesAndDeletesTheKeptLogs)
{
    testsupport::TempDir dir;
    for (const char* name : {"data/console_3_1.log", "data/console_4_1.log", "data/uart3_4_1.pcap",
                             "data/update-mainboard-v2.tar", "data/firmware/OZR-17M-MOT.hex"})
        ASSERT_TRUE(dir.write(name, "x"));
    // Maps the "/data" folder passed below into the temporary directory; the root is reset right
    // after the call.
    platform::SystemPaths::setRoot(dir.path());
    int closed = 0;
    OZR_BRX2::CoreUpdateControl update([&closed] { ++closed; }, "/data");
    update.terminateLogs();
    platform::SystemPaths::setRoot(QString());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(dir.exists("data/console_3_1.log"));
    EXPECT_FALSE(dir.exists("data/console_4_1.log"));
    EXPECT_FALSE(dir.exists("data/uart3_4_1.pcap"));
    EXPECT_TRUE(dir.exists("data/update-mainboard-v2.tar"));
    EXPECT_TRUE(dir.exists("data/firmware/OZR-17M-MOT.hex"));
}

// The termination request is a SIGHUP to the process itself.
TEST(CoreUpdateControlTest, RequestingTerminationRaisesSighup)
{
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [] {
            // The handler is installed inside the function run by ChildProcess, within the hang
            // bound.
            std::signal(SIGHUP, countHangUp);
            OZR_BRX2::CoreUpdateControl update(nullptr, "/data");
            // Succeeds only if requestTermination returns 0 and the handler has run exactly once
            // by then.
            return update.requestTermination() == 0 && g_hangUps == 1 ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_TRUE(result.succeeded()) << result.errors.constData();
}
