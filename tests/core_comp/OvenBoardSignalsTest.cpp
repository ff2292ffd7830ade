/*
 * Tests the oven board's signal handlers, each inside a child process so that the installed
 * handlers and the static flags they set never reach the test runner. SIGTERM, SIGQUIT and SIGHUP
 * must each set the core application's, the threads' and the translation's termination markers,
 * and of these only SIGHUP may also request the update. SIGCONT must set only the continue flag.
 * The last test runs the update wait on a manual clock, ends it with a SIGCONT raised from another
 * thread, and counts the wait lines the wait printed. Each child reports through a ChildResult
 * exit code.
 */
#include "core_comp/OvenBoardSignals.h"

#include "core_comp/CoreApplication.h"
#include "core_comp/Thread.h"
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>

using OZR_BRX2::OvenBoardSignals;

namespace {

const int kChildTimeoutMs = testsupport::hangBoundMs();

// The child's exit code names the first check that failed; values from 10 up keep failures apart
// from Passed at 0.
enum ChildResult
{
    Passed = 0,
    NotInstalled = 10,
    WrongFlags,
    WrongWaitLines,
};

bool terminationFlagsSet()
{
    // The two atomics must be exactly 1, and all three markers must be set together.
    return OZR_BRX2::CoreApplication::miCoreAppTerminated.load() == 1 &&
           OZR_BRX2::Thread::miAllInterrupted.load() == 1 && Ozri2017BusinessLogicTranslation::mainProcTerminated();
}

} // namespace

TEST(OvenBoardSignalsTest, TerminatingSignalsSetTheFlagsAndOnlySighupRequestsTheUpdate)
{
    for (const int signalNumber : {SIGTERM, SIGQUIT, SIGHUP}) {
        const platform::ProcessResult result = testsupport::ChildProcess::run(
            [signalNumber]() -> int {
                // Without the handlers, the raise below would take the signal's default action
                // instead of reaching the checks.
                if (!OvenBoardSignals::install())
                    return NotInstalled;
                // std::raise returns only after the handler has run, so the flags can be read
                // straight after it.
                std::raise(signalNumber);
                const bool update = signalNumber == SIGHUP;
                if (!terminationFlagsSet() || OvenBoardSignals::isUpdateRequested() != update ||
                    OvenBoardSignals::isContinueRequested())
                    return WrongFlags;
                return Passed;
            },
            kChildTimeoutMs);
        EXPECT_EQ(result.exitCode, Passed) << "signal " << signalNumber;
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.constData();
    }
}

TEST(OvenBoardSignalsTest, SigcontOnlySetsTheContinueFlag)
{
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        []() -> int {
            if (!OvenBoardSignals::install())
                return NotInstalled;
            std::raise(SIGCONT);
            // Both counters must still be zero here, so SIGCONT is shown not to terminate
            // anything.
            const bool terminated = OZR_BRX2::CoreApplication::miCoreAppTerminated.load() != 0 ||
                                    OZR_BRX2::Thread::miAllInterrupted.load() != 0;
            return OvenBoardSignals::isContinueRequested() && !terminated ? Passed : WrongFlags;
        },
        kChildTimeoutMs);
    EXPECT_EQ(result.exitCode, Passed);
}

// One-second steps of the process clock; the wait line at the first step
// and every tenth after it.
TEST(OvenBoardSignalsTest, TheUpdateWaitLogsEveryTenthSecondUntilSigcont)
{
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        []() -> int {
            if (!OvenBoardSignals::install())
                return NotInstalled;
            testsupport::ManualClock clock;
            const std::uint64_t start = clock.nowMs();
            // SIGCONT is raised only once the clock reads 25 seconds past the start, so the wait
            // has run at least 25 one-second steps.
            std::thread continuer([&] {
                while (clock.nowMs() < start + 25000)
                    std::this_thread::yield();
                std::raise(SIGCONT);
            });
            OvenBoardSignals::waitForContinue();
            continuer.join();
            // The step count is printed so that the parent can derive the number of wait lines it
            // expects.
            const std::uint64_t steps = (clock.nowMs() - start) / 1000;
            std::printf("steps %llu\n", static_cast<unsigned long long>(steps));
            return steps >= 25 ? Passed : WrongWaitLines;
        },
        kChildTimeoutMs);
    ASSERT_EQ(result.exitCode, Passed) << result.output.constData();
    // The number starts 6 characters after "steps ".
    const int steps = result.output.mid(result.output.indexOf("steps ") + 6).trimmed().toInt();
    // The lines fall on step 1 and every tenth step after it; with 25 steps: (25 - 1) / 10 + 1 = 3
    // lines, at steps 1, 11 and 21.
    const int expectedLines = (steps - 1) / 10 + 1;
    EXPECT_EQ(result.output.count("=== UPDATE === WAIT BEFORE EXIT...\n"), expectedLines);
    EXPECT_LT(result.output.indexOf("=== UPDATE REQUEST DETECTED ===\n"),
              result.output.indexOf("=== UPDATE === WAIT BEFORE EXIT...\n"));
    // The continue line must come after every wait line, so the wait printed nothing once it saw
    // SIGCONT.
    EXPECT_GT(result.output.indexOf("=== CONTINUE REQUEST DETECTED ===\n"),
              result.output.lastIndexOf("=== UPDATE === WAIT BEFORE EXIT...\n"));
}
