#include "platform/Clock.h"
#include "platform/MonotonicClock.h"
#include "platform/ScaledClock.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>

TEST(ClockTest, MonotonicSleepTakesRealTime)
{
    platform::MonotonicClock clock;
    const auto before = clock.nowMs();
    clock.sleepMs(30);
    const auto elapsed = clock.nowMs() - before;
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 1000u);
}

TEST(ClockTest, ScaledClockRunsFaster)
{
    platform::MonotonicClock real;
    platform::ScaledClock scaled(100.0);
    const auto realBefore = real.nowMs();
    const auto scaledBefore = scaled.nowMs();
    scaled.sleepMs(3000); // 30 ms of real time
    const auto realElapsed = real.nowMs() - realBefore;
    const auto scaledElapsed = scaled.nowMs() - scaledBefore;
    EXPECT_GE(scaledElapsed, 3000u);
    EXPECT_LT(realElapsed, 1000u);
}

TEST(ClockTest, InstalledClockReplacesTheProcessClock)
{
    {
        testsupport::ManualClock manual(5000);
        EXPECT_EQ(platform::Clock::instance().nowMs(), 5000u);
        platform::Clock::instance().sleepMs(250);
        EXPECT_EQ(platform::Clock::instance().nowMs(), 5250u);
    }
    EXPECT_NE(platform::Clock::instance().nowMs(), 5250u);
}

TEST(ClockTest, ScaledClockChangesItsScaleWithoutAJump)
{
    platform::MonotonicClock real;
    platform::ScaledClock scaled(100.0);
    scaled.sleepMs(3000); // 30 ms of real time
    const auto before = scaled.nowMs();
    scaled.setScale(0.0);
    scaled.setScale(1.0);
    EXPECT_DOUBLE_EQ(scaled.scale(), 1.0);
    const auto realStart = real.nowMs();
    const auto after = scaled.nowMs();
    EXPECT_GE(after, before);
    scaled.sleepMs(30); // now 30 ms of real time as well
    const auto scaledEnd = scaled.nowMs();
    const auto realEnd = real.nowMs();
    EXPECT_GE(realEnd - realStart, 30u);
    EXPECT_GE(scaledEnd - after, 30u);
    EXPECT_LE(scaledEnd - after, realEnd - realStart + 1);
}

// At a high scale a millisecond of the scaled clock is a fraction of a real
// one: every sleep lasts its whole scaled time, however little real time
// that is.
TEST(ClockTest, ScaledSleepIsNeverShorterThanAsked)
{
    platform::ScaledClock scaled(1000.0);
    const auto realBefore = std::chrono::steady_clock::now();
    const auto scaledBefore = scaled.nowMs();
    for (int sleep = 0; sleep < 10; ++sleep)
        scaled.sleepMs(1999); // just under 2 ms of real time
    const auto realElapsed = std::chrono::steady_clock::now() - realBefore;
    EXPECT_GE(scaled.nowMs() - scaledBefore, 19990u);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(realElapsed).count(), 19990);
}

// The scaled clock counts its own milliseconds, not whole real milliseconds
// times the scale.
TEST(ClockTest, ScaledClockCountsItsOwnMilliseconds)
{
    platform::ScaledClock scaled(1000.0);
    std::set<std::uint64_t> steps;
    std::uint64_t last = scaled.nowMs();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (std::chrono::steady_clock::now() < end) {
        const std::uint64_t now = scaled.nowMs();
        if (now != last)
            steps.insert(now - last);
        last = now;
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_LT(*steps.begin(), 1000u);
}
