#include "platform/Clock.h"
#include "platform/MonotonicClock.h"
#include "platform/ScaledClock.h"
#include "tests/support/HangBound.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <thread>

namespace {

// A sleep of 30 ms on a busy machine lasts whatever the scheduler makes of
// it, so the length of a clock's sleep is judged against plain sleeps of the
// same 30 ms taken in turn with it: a clock that sleeps in the wrong unit is
// late by far more than ten times the plain sleep, every time.
constexpr int kRounds = 3;
constexpr std::int64_t kSlackFactor = 10;

std::int64_t realMsOf(const std::function<void()>& sleep)
{
    const auto before = std::chrono::steady_clock::now();
    sleep();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
}

struct SleepLengths
{
    std::int64_t shortestOfClock = 0;
    std::int64_t longestPlain = 0;
};

SleepLengths sleepInTurnWithPlainSleeps(const std::function<void()>& clockSleep)
{
    SleepLengths lengths{std::numeric_limits<std::int64_t>::max(), 0};
    for (int round = 0; round < kRounds; ++round) {
        lengths.shortestOfClock = std::min(lengths.shortestOfClock, realMsOf(clockSleep));
        lengths.longestPlain = std::max(
            lengths.longestPlain, realMsOf([] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }));
    }
    return lengths;
}

} // namespace

TEST(ClockTest, MonotonicSleepTakesRealTime)
{
    platform::MonotonicClock clock;
    const auto before = clock.nowMs();
    clock.sleepMs(30);
    EXPECT_GE(clock.nowMs() - before, 30u);
    const SleepLengths lengths = sleepInTurnWithPlainSleeps([&clock] { clock.sleepMs(30); });
    EXPECT_LT(lengths.shortestOfClock, kSlackFactor * lengths.longestPlain);
}

TEST(ClockTest, ScaledClockRunsFaster)
{
    platform::ScaledClock scaled(100.0);
    const auto scaledBefore = scaled.nowMs();
    scaled.sleepMs(3000); // 30 ms of real time
    EXPECT_GE(scaled.nowMs() - scaledBefore, 3000u);
    const SleepLengths lengths = sleepInTurnWithPlainSleeps([&scaled] { scaled.sleepMs(3000); });
    EXPECT_LT(lengths.shortestOfClock, kSlackFactor * lengths.longestPlain);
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
// times the scale: of a hundred steps between two readings, however the
// machine spaces the readings, the smallest is below a real millisecond's
// thousand.
TEST(ClockTest, ScaledClockCountsItsOwnMilliseconds)
{
    platform::ScaledClock scaled(1000.0);
    std::multiset<std::uint64_t> steps;
    std::uint64_t last = scaled.nowMs();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
    while (steps.size() < 100 && std::chrono::steady_clock::now() < end) {
        const std::uint64_t now = scaled.nowMs();
        if (now != last)
            steps.insert(now - last);
        last = now;
    }
    ASSERT_EQ(steps.size(), 100u);
    EXPECT_LT(*steps.begin(), 1000u);
}
