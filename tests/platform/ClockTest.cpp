#include "platform/Clock.h"
#include "platform/MonotonicClock.h"
#include "platform/ScaledClock.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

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
