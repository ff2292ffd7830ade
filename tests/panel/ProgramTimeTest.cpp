/*
 * Pins the program-time helpers to exact integer results. Each case is a named lambda run through
 * one shared loop, so a mismatch prints the case's name. The first table fixes rounding,
 * truncation, limits and gradient 0 on ordinary values. The second feeds int extremes, tiny or
 * huge gradients and NaN, and expects results held inside the int range.
 */
#include "panel/ProgramTime.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace {

// The int extremes make every difference in the second table overflow int, so only a saturating
// calculation can give the expected values.
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();
// A quiet NaN gradient; the ramp time it gives is expected to be 0, the same as gradient 0.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// One named case; call is deferred so each calculation runs inside the loop, where the name labels
// its failure.
struct TimeCase
{
    const char* name;
    std::function<int()> call;
    int expected;
};

} // namespace

TEST(ProgramTimeTest, FunctionsGiveTheirTimesAndTemperatures)
{
    // Ramp times are seconds from a difference in K and a gradient in K/min: 600 - 500 = 100 K at
    // 7 K/min is 100 / 7 * 60 = 857.1, kept as 857. At 9 K/min, 666.7 becomes 667 from
    // calcRampTime but 666 from calcRampTimeLimited. A falling 100 K ramp gives -99 from
    // calcRampTime, as adding 0.5 then truncating toward zero yields, but -100 from the limited
    // form. The limited form also caps at its limit: 400 K at 60 K/min is 400 s, cut to 360. End
    // temperature runs the other way: 550 + 190 s * 90 / 60 = 835, or 820 when that is the limit.
    const std::vector<TimeCase> cases = {
        {"ramp 100 K at 7 K/min", [] { return calcRampTime(600, 500, 7.0f); }, 857},
        {"ramp 98.0 plus 0.5 truncated", [] { return calcRampTime(550, 403, 90.0f); }, 98},
        {"falling ramp truncated toward zero", [] { return calcRampTime(400, 500, 60.0f); }, -99},
        {"ramp at gradient 0", [] { return calcRampTime(600, 500, 0.0f); }, 0},
        {"ramp quotient in single precision", [] { return calcRampTime(280, 0, 0.001f); }, 16800000},
        {"gradient time 857", [] { return calcGradientTime(600, 500, 7.0f); }, 857},
        {"gradient time 98", [] { return calcGradientTime(550, 403, 90.0f); }, 98},
        {"gradient time -99", [] { return calcGradientTime(400, 500, 60.0f); }, -99},
        {"gradient time at gradient 0", [] { return calcGradientTime(600, 500, 0.0f); }, 0},
        {"limited ramp below its limit", [] { return calcRampTimeLimited(820, 550, 190, 90.0f); }, 180},
        {"limited ramp at its limit", [] { return calcRampTimeLimited(900, 500, 360, 60.0f); }, 360},
        {"ramp rounded", [] { return calcRampTime(600, 500, 9.0f); }, 667},
        {"limited ramp truncated, not rounded", [] { return calcRampTimeLimited(600, 500, 1000, 9.0f); }, 666},
        {"limited ramp falling", [] { return calcRampTimeLimited(400, 500, 1000, 60.0f); }, -100},
        {"limited ramp in single precision", [] { return calcRampTimeLimited(100, 0, 100000, 0.1f); }, 60000},
        {"limited ramp at gradient 0", [] { return calcRampTimeLimited(900, 500, 360, 0.0f); }, 0},
        {"end temperature below the limit", [] { return calcRampEndTemp(550, 190, 900, 90.0f); }, 835},
        {"end temperature capped", [] { return calcRampEndTemp(550, 190, 820, 90.0f); }, 820},
        {"end temperature in single precision", [] { return calcRampEndTemp(0, 600, 1000, 0.7f); }, 7},
        {"end temperature at gradient 0", [] { return calcRampEndTemp(500, 360, 900, 0.0f); }, 500},
        {"end temperature at gradient 0 capped", [] { return calcRampEndTemp(950, 360, 900, 0.0f); }, 900},
        {"time left", [] { return calcTimeLeft(360, 120, 100); }, 140},
        {"no time left", [] { return calcTimeLeft(240, 120, 120); }, 0},
        {"negative time left is 0", [] { return calcTimeLeft(200, 120, 120); }, 0},
        {"time after ramp", [] { return calcTimeAfterRamp(600, 300, 600, 400, 50.0f); }, 60},
        {"time after ramp used up", [] { return calcTimeAfterRamp(540, 300, 600, 400, 50.0f); }, 0},
        {"time after ramp overrun", [] { return calcTimeAfterRamp(480, 300, 600, 400, 50.0f); }, 0},
        {"time with ramp", [] { return calcTimeWithRamp(300, 480, 400, 600, 50.0f); }, 60},
        {"time with ramp from fromTemp to toTemp", [] { return calcTimeWithRamp(300, 200, 400, 600, 50.0f); }, 340},
        {"negative time with ramp is 0", [] { return calcTimeWithRamp(300, 200, 600, 400, 50.0f); }, 0},
        {"time before ramp", [] { return calcTimeBeforeRamp(100, 300, 600, 400, 50.0f, 480); }, 40},
        {"time before ramp may be negative", [] { return calcTimeBeforeRamp(10, 300, 600, 400, 50.0f, 200); }, -330},
    };
    // All cases share this one expectation line, so the streamed name is the only thing telling
    // which case failed.
    for (const TimeCase& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.name;
    }
}

// Values far outside any program give saturated results, never undefined
// arithmetic.
TEST(ProgramTimeTest, ExtremeValuesSaturate)
{
    // kMax - kMin over 1e-30 K/min is far past int, so the rising ramp must stop at kMax and the
    // falling one at kMin. Likewise kMax - kMin - kMin for the time left must give kMax.
    const std::vector<TimeCase> cases = {
        {"ramp at a tiny gradient", [] { return calcRampTime(kMax, kMin, 1e-30f); }, kMax},
        {"falling ramp at a tiny gradient", [] { return calcRampTime(kMin, kMax, 1e-30f); }, kMin},
        {"ramp at a not-a-number gradient", [] { return calcRampTime(600, 500, kNaN); }, 0},
        {"limited ramp at a tiny gradient", [] { return calcRampTimeLimited(kMax, kMin, 50, 1e-30f); }, 50},
        {"end temperature at a huge gradient", [] { return calcRampEndTemp(kMax, kMax, kMax, 1e30f); }, kMax},
        {"time left beyond int", [] { return calcTimeLeft(kMax, kMin, kMin); }, kMax},
        {"time left below int", [] { return calcTimeLeft(kMin, kMax, kMax); }, 0},
        {"time after ramp beyond int", [] { return calcTimeAfterRamp(kMax, kMin, 0, 0, 1.0f); }, kMax},
        {"time with ramp beyond int", [] { return calcTimeWithRamp(kMax, kMin, 0, 0, 1.0f); }, kMax},
        {"time before ramp below int", [] { return calcTimeBeforeRamp(kMin, kMax, 0, 0, 1.0f, 0); }, kMin},
    };
    for (const TimeCase& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.name;
    }
}
