/*
 * Widens every sum and difference of ints to 64 bits and then saturates it back to int. Ramp
 * quotients stay in float and go through double into int, truncated and clamped to int's range.
 */
#include "panel/ProgramTime.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Truncates toward zero into the range of int; not-a-number reads as 0.
int truncateToInt(double value)
{
    // Tested first, since NaN compares false with both bounds below and casting NaN to int is
    // undefined.
    if (std::isnan(value)) {
        return 0;
    }
    // Casting a double outside int's range is undefined, so the bounds are tested before the cast;
    // an infinite quotient also ends here.
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

int saturate(std::int64_t value)
{
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// The temperature difference times 60, as the ramp functions need it.
std::int64_t degreeSeconds(int toTemp, int fromTemp)
{
    // Kept in 64 bits because a difference of two ints times 60 can exceed int, as with INT_MAX
    // minus INT_MIN.
    return (static_cast<std::int64_t>(toTemp) - fromTemp) * 60;
}

} // namespace

int calcTimeLeft(int total, int first, int second)
{
    const std::int64_t left = static_cast<std::int64_t>(total) - (static_cast<std::int64_t>(first) + second);
    return left < 0 ? 0 : saturate(left);
}

int calcRampTime(int toTemp, int fromTemp, float gradient)
{
    if (gradient == 0.0f) {
        return 0;
    }
    // The 64-bit product is narrowed to float before the division. This narrowing loses precision
    // only for very large differences.
    const float difference = static_cast<float>(static_cast<double>(degreeSeconds(toTemp, fromTemp)));
    const float quotient = difference / gradient;
    // The 0.5 rounds a positive quotient to the nearest second. Example: 900 from 500 at 7 gives
    // 24000 / 7 = 3428.57, which becomes 3429.
    return truncateToInt(static_cast<double>(quotient) + 0.5);
}

int calcGradientTime(int toTemp, int fromTemp, float gradient)
{
    return calcRampTime(toTemp, fromTemp, gradient);
}

int calcRampTimeLimited(int toTemp, int fromTemp, int limit, float gradient)
{
    if (gradient == 0.0f) {
        return 0;
    }
    const float quotient = static_cast<float>(degreeSeconds(toTemp, fromTemp)) / gradient;
    // Here there is no 0.5, so 3428.57 truncates to 3428. The cap comes after, so a negative time
    // always stays below a nonnegative limit.
    const int time = truncateToInt(static_cast<double>(quotient));
    return time < limit ? time : limit;
}

int calcRampEndTemp(int fromTemp, int seconds, int limitTemp, float gradient)
{
    const float degreeSecondsRun = static_cast<float>(seconds) * gradient;
    // Seconds times gradient gives degrees times 60. Example: 300 s at 60 per minute gives 18000 /
    // 60 = a rise of 300 degrees, and that end temperature is then capped at limitTemp.
    const int rise = truncateToInt(static_cast<double>(degreeSecondsRun) / 60.0);
    const int endTemp = saturate(static_cast<std::int64_t>(fromTemp) + rise);
    return endTemp < limitTemp ? endTemp : limitTemp;
}

int calcTimeAfterRamp(int total, int used, int toTemp, int fromTemp, float gradient)
{
    // Example: total 1000, used 200 and a ramp of 500 leave 300.
    const std::int64_t ramped = static_cast<std::int64_t>(used) + calcRampTime(toTemp, fromTemp, gradient);
    return ramped < total ? saturate(total - ramped) : 0;
}

int calcTimeWithRamp(int vacTime, int heatTime, int fromTemp, int toTemp, float gradient)
{
    const std::int64_t time = static_cast<std::int64_t>(vacTime) - heatTime + calcRampTime(toTemp, fromTemp, gradient);
    return time < 0 ? 0 : saturate(time);
}

int calcTimeBeforeRamp(int total, int vacTime, int toTemp, int fromTemp, float gradient, int heatTime)
{
    // With total 300 and a time with ramp of 360, the result is -60.
    return saturate(static_cast<std::int64_t>(total) - calcTimeWithRamp(vacTime, heatTime, fromTemp, toTemp, gradient));
}
