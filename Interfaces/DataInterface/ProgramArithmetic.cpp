/*
 * Computes the gradients, durations and temperature differences of the program checks with
 * single-precision rounding: each quotient is formed in float and widened to double only
 * afterwards. truncated turns a double into an int, NaN into 0 and out-of-range values into int's
 * limits; minus and plus saturate the same way.
 */
#include "Interfaces/DataInterface/ProgramArithmetic.h"

#include "panel/ProgramTime.h"

#include <cmath>
#include <cstdint>
#include <limits>

// The roundings below rely on strict IEEE evaluation.
#ifdef __FAST_MATH__
#error "the program checks must not be compiled with fast-math"
#endif

namespace ProgramArithmetic {

namespace {

// delta x 60, exact, then in single precision.
float degreeSeconds(int delta)
{
    // The product is formed in 64 bits, so a large delta cannot overflow int before the cast.
    return static_cast<float>(static_cast<std::int64_t>(delta) * 60);
}

int saturated(std::int64_t value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

double gradientFromDuration(int delta, int duration)
{
    const float quotient = degreeSeconds(delta) / static_cast<float>(duration);
    return static_cast<double>(quotient);
}

int durationFromGradientTruncating(int delta, double gradient)
{
    const float quotient = degreeSeconds(delta) / static_cast<float>(gradient);
    return truncated(static_cast<double>(quotient));
}

int durationFromGradientRounding(int delta, double gradient)
{
    const float quotient = degreeSeconds(delta) / static_cast<float>(gradient);
    // Adding 0.5 before truncating rounds a positive halfway quotient up. With delta 1 and
    // gradient 8, 60 / 8 = 7.5 gives 8 here and 7 when truncating.
    return truncated(static_cast<double>(quotient) + 0.5);
}

int durationFromGradientSinterCooling(int delta, double gradient)
{
    // Only delta and gradient are rounded to float here, and the product and quotient are done in
    // double; the quotient is rounded to float only afterwards.
    const double quotient =
        static_cast<double>(static_cast<float>(delta)) * 60.0 / static_cast<double>(static_cast<float>(gradient));
    return truncated(static_cast<double>(static_cast<float>(quotient)) + 0.5);
}

bool isPositiveGradient(double gradient)
{
    // The test is on the float value, so a gradient too small to survive the cast, such as 1e-50,
    // counts as zero and not as positive.
    return static_cast<float>(gradient) > 0.0f;
}

bool isZeroGradient(double gradient)
{
    return static_cast<float>(gradient) == 0.0f;
}

double changeOverMinimumTime(int minimumDuration, double gradient)
{
    return static_cast<double>(minimumDuration) / 60.0 * gradient;
}

int minus(int a, int b)
{
    return saturated(static_cast<std::int64_t>(a) - b);
}

int plus(int a, int b)
{
    return saturated(static_cast<std::int64_t>(a) + b);
}

int truncated(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int rampTime(int burnTemp, int vacuumTemp, double gradient)
{
    return calcGradientTime(burnTemp, vacuumTemp, static_cast<float>(gradient));
}

} // namespace ProgramArithmetic
