// The conversions of the program checks, on cases where single- and
// double-precision evaluation give different results. The cases were found
// once by a search over temperature differences and gradients in steps of
// 0.1, evaluating each conversion both ways.
#include "Interfaces/DataInterface/ProgramArithmetic.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using namespace ProgramArithmetic;

// A pointer to the conversion lets one table mix the three duration functions.
struct DurationCase
{
    int (*convert)(int delta, double gradient);
    const char* name;
    int delta;
    double gradient;
    int expected;
};

void expectDurations(const std::vector<DurationCase>& cases)
{
    for (const DurationCase& c : cases) {
        // The trace names the conversion, the temperature difference and the gradient, because
        // several cases share a name.
        SCOPED_TRACE(testing::Message() << c.name << ' ' << c.delta << " at " << c.gradient);
        EXPECT_EQ(c.convert(c.delta, c.gradient), c.expected);
    }
}

// Each duration is delta·60/gradient in whole steps: 100·60/33 = 181.8 truncates to 181, 500·60/70
// = 428.57 rounds to 429, and -530·60/-25 gives 1272.
TEST(ProgramArithmeticTest, DurationsFromGradients)
{
    expectDurations({
        {durationFromGradientTruncating, "truncating", 100, 33.0, 181},
        {durationFromGradientRounding, "rounding", 500, 60.0, 500},
        {durationFromGradientRounding, "rounding", 500, 70.0, 429},
        {durationFromGradientSinterCooling, "cooling", -530, -25.0, 1272},
        {durationFromGradientSinterCooling, "cooling", -530, -30.0, 1060},
    });
}

// Each of these gives one more in double precision (500, 125, 63, 213, 63,
// 13).
TEST(ProgramArithmeticTest, DurationsFromGradientsRoundInSinglePrecision)
{
    expectDurations({
        {durationFromGradientTruncating, "truncating", 10, 1.2, 499},
        {durationFromGradientTruncating, "truncating", 10, 4.8, 124},
        {durationFromGradientRounding, "rounding", 10, 9.6, 62},
        {durationFromGradientRounding, "rounding", 17, 4.8, 212},
        {durationFromGradientSinterCooling, "cooling", -10, -9.6, 62},
        {durationFromGradientSinterCooling, "cooling", -16, -76.8, 12},
    });
}

TEST(ProgramArithmeticTest, GradientIsTheSinglePrecisionQuotientWidened)
{
    // 6000/181 is computed in single precision and then widened, so the result differs from the
    // double quotient.
    EXPECT_EQ(gradientFromDuration(100, 181), static_cast<double>(33.149169921875f));
    EXPECT_NE(gradientFromDuration(100, 181), 6000.0 / 181.0);
    // Quotients that are exact in both precisions, such as 20 and -26.5, compare equal.
    EXPECT_EQ(gradientFromDuration(100, 300), 20.0);
    EXPECT_EQ(gradientFromDuration(-530, 1200), -26.5);
}

TEST(ProgramArithmeticTest, GradientTestsLookAtTheSinglePrecisionValue)
{
    EXPECT_TRUE(isPositiveGradient(0.5));
    // 1e-50 becomes zero in single precision, so it counts as neither positive nor nonzero, and
    // -1e-50 counts as zero.
    EXPECT_FALSE(isPositiveGradient(1e-50));
    EXPECT_FALSE(isPositiveGradient(-1.0));
    EXPECT_TRUE(isZeroGradient(-1e-50));
    EXPECT_FALSE(isZeroGradient(-1.0));
}

TEST(ProgramArithmeticTest, ChangeOverMinimumTimeAndTruncationTowardZero)
{
    // The gradient is scaled by the time over 60: -30·180/60 = -90, and 40.7 at 60 stays 40.7.
    EXPECT_DOUBLE_EQ(changeOverMinimumTime(180, -30.0), -90.0);
    EXPECT_DOUBLE_EQ(changeOverMinimumTime(60, 40.7), 40.7);
    // Truncation goes toward zero in both signs, saturates 1e30 at the largest int and turns NaN
    // into 0.
    EXPECT_EQ(truncated(1489.3), 1489);
    EXPECT_EQ(truncated(-1489.7), -1489);
    EXPECT_EQ(truncated(1e30), std::numeric_limits<int>::max());
    EXPECT_EQ(truncated(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ProgramArithmeticTest, RampTimeIsCalcGradientTimeWithTheSinglePrecisionGradient)
{
    // (900 - 500)·60/60 = 400 and (820 - 550)·60/90 = 180; a zero gradient gives 0.
    EXPECT_EQ(rampTime(900, 500, 60.0), 400);
    EXPECT_EQ(rampTime(820, 550, 90.0), 180);
    EXPECT_EQ(rampTime(900, 950, 60.0), -49);
    EXPECT_EQ(rampTime(900, 500, 0.0), 0);
    EXPECT_EQ(rampTime(510, 500, 9.6), 62); // 63 in double precision
}

} // namespace

namespace {

// Both operations clamp to the int limits instead of wrapping, for example high minus low gives
// high.
TEST(ProgramArithmeticTest, DifferencesAndSumsSaturate)
{
    const int high = std::numeric_limits<int>::max();
    const int low = std::numeric_limits<int>::min();
    EXPECT_EQ(ProgramArithmetic::minus(900, 890), 10);
    EXPECT_EQ(ProgramArithmetic::minus(high, low), high);
    EXPECT_EQ(ProgramArithmetic::minus(low, 10), low);
    EXPECT_EQ(ProgramArithmetic::plus(180, 400), 580);
    EXPECT_EQ(ProgramArithmetic::plus(high, 1), high);
    EXPECT_EQ(ProgramArithmetic::plus(low, low), low);
}

} // namespace
