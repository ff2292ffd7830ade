/*
 * Computes the set temperature shown while a phase runs. A hold phase uses the final set point,
 * and any other phase uses a linear ramp in whole degrees scaled to tenths. Either value is then
 * pulled toward the measured temperature in distance bands.
 */
#include "core_comp/DisplayedSetTemperature.h"

#include "core_comp/CProgramPhase.h"

#include <cstdlib>

namespace OZR_BRX2 {

namespace {
constexpr std::int32_t kPullFrom = 100;
constexpr std::int32_t kPullMore = 150;
constexpr std::int32_t kFollow = 200;
} // namespace

std::int32_t DisplayedSetTemperature::compute(const CProgramPhase& phase, std::int32_t elapsedSeconds,
                                              std::int32_t finalSetPoint, std::int32_t measured)
{
    // A phase whose start and stop temperatures are equal counts as a hold.
    const bool hold = phase.getStartTemperature() == phase.getStopTemperature();
    return pullTowards(hold ? finalSetPoint : rampValue(phase, elapsedSeconds), measured);
}

std::int32_t DisplayedSetTemperature::pullTowards(std::int32_t value, std::int32_t measured)
{
    const std::int32_t difference = measured - value;
    const std::int32_t distance = std::abs(difference);
    if (distance < kPullFrom)
        return value;
    // For example, value 8000 and measured 8120 give a distance of 120, so the result is 8000 +
    // 120*3/10 = 8036.
    if (distance < kPullMore)
        return value + difference * 3 / 10;
    // A negative difference truncates toward zero, so a difference of -175 gives 8000 - 105 =
    // 7895.
    if (distance < kFollow)
        return value + difference * 6 / 10;
    return measured;
}

std::int32_t DisplayedSetTemperature::rampValue(const CProgramPhase& phase, std::int32_t elapsedSeconds)
{
    const std::int64_t start = phase.getStartTemperature();
    const std::int64_t duration = phase.getDuration();
    // A phase of 0 seconds has reached its stop temperature at once.
    if (duration == 0)
        return phase.getStopTemperature() * 10;
    const std::int64_t rise = phase.getStopTemperature() - start;
    // The 64-bit arithmetic keeps rise * elapsedSeconds from overflowing. For example, start 500,
    // stop 900, duration 400 and 100 s elapsed give 500 + 400*100/400 = 600, which is returned as
    // 6000.
    return static_cast<std::int32_t>((start + rise * elapsedSeconds / duration) * 10);
}

} // namespace OZR_BRX2
