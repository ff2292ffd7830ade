/*
 * Tests the PerformanceDumper scope timer. A block is timed against a manual clock while Qt
 * messages are captured. When the block lasts longer than 15 ms, the timer prints one line built
 * from its label and detail; it prints nothing when suppressed. The TimeResolver statics are
 * checked as they stand after static initialisation. Clearing their validity flag is done only
 * inside a child process, because the flags are shared by the whole process and changing them in
 * the parent would affect later tests.
 */
#include "SystemAccess/FSLib/PerformanceDumper.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/ManualClock.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

namespace {
// Times one block of ms milliseconds and returns the lines it printed. The timer lives in the
// inner braces, so it is destroyed while the clock and the capture still exist. Its destructor
// therefore reads the advanced clock, and the line it prints is caught.
QStringList timeBlock(const char* label, const char* detail, std::uint64_t ms, bool suppressed = false)
{
    testsupport::QtMessageCapture capture;
    // A start of 12345678 ms appears in the printed line as "00012345.678": eight digits of
    // seconds, a dot, then the milliseconds.
    testsupport::ManualClock clock(12345678);
    {
        PerformanceDumper timer(label, detail);
        timer.setSuppressed(suppressed);
        clock.advance(ms);
    }
    return capture.messages();
}
} // namespace

TEST(PerformanceDumperTest, ThresholdIsFifteenMilliseconds)
{
    // 15 ms prints nothing and 16 ms prints one line, so a block must last more than 15 ms to be
    // reported.
    EXPECT_TRUE(timeBlock("label", "detail", 15).isEmpty());
    EXPECT_EQ(timeBlock("label", "detail", 16).size(), 1);
}

TEST(PerformanceDumperTest, LineFormsByLabelAndDetail)
{
    // A label with a detail is printed as "label::detail" in parentheses. A label alone appears in
    // the parentheses by itself. With neither, the parentheses go away and only one space stands
    // before the timestamp instead of two.
    EXPECT_EQ(timeBlock("@@@ SaveFileAtomicHelper", "/data/x.xml", 40),
              QStringList({"DD: PerfDump (@@@ SaveFileAtomicHelper::/data/x.xml):  00012345.678 + 40 msecs"}));
    EXPECT_EQ(timeBlock("GlobalProtection::Lock()", nullptr, 100),
              QStringList({"DD: PerfDump (GlobalProtection::Lock()):  00012345.678 + 100 msecs"}));
    EXPECT_EQ(timeBlock(nullptr, nullptr, 17), QStringList({"DD: PerfDump: 00012345.678 + 17 msecs"}));
}

TEST(PerformanceDumperTest, SuppressedTimerPrintsNothing)
{
    EXPECT_TRUE(timeBlock("label", nullptr, 1000, true).isEmpty());
}

TEST(PerformanceDumperTest, ClockIsValidAfterStaticInitialisation)
{
    EXPECT_TRUE(TimeResolver::m_bValid);
    EXPECT_GT(TimeResolver::GetMilliseconds(), 0u);
    // GetSeconds must be the whole seconds of GetMilliseconds. For example, 12345678 ms gives
    // 12345 s.
    EXPECT_EQ(static_cast<std::uint64_t>(TimeResolver::GetSeconds()), TimeResolver::GetMilliseconds() / 1000u);
}

TEST(PerformanceDumperTest, InvalidClockMeasuresZero)
{
    // The statics are process-wide: change them in a child only.
    const auto result = testsupport::ChildProcess::run(
        [] {
            // Cleared before the timer is made, so the timer starts against an invalid clock.
            TimeResolver::m_bValid = false;
            testsupport::QtMessageCapture capture;
            {
                PerformanceDumper timer("label");
                testsupport::ManualClock clock;
                clock.advance(5000);
            }
            // The child exits 0 only when the invalid clock reads zero and the 5000 ms advance
            // produced no line. Any other outcome exits 1, which the parent sees as a non-zero
            // exit code.
            return (TimeResolver::GetMilliseconds() == 0 && capture.messages().isEmpty()) ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0);
}
