#pragma once

#include <cstdint>

namespace OZR_BRX2 {

class CProgramPhase;

// The set temperature the status record shows while a phase runs: the
// phase's ramp in whole-degree steps (the final set point on a hold), pulled
// towards the measured temperature when the two lie 10 degrees or more
// apart, so that the operator does not see a set point the oven cannot
// follow.
class DisplayedSetTemperature
{
public:
    DisplayedSetTemperature() = delete;

    // Tenths of a degree, for the phase after elapsedSeconds, with the final
    // set point of this second and the measured temperature.
    static std::int32_t compute(const CProgramPhase& phase, std::int32_t elapsedSeconds, std::int32_t finalSetPoint,
                                std::int32_t measured);
    // value pulled towards measured: unchanged below 10.0 degrees of
    // difference, by 3/10 of it below 15.0, by 6/10 below 20.0, else the
    // measured value.
    static std::int32_t pullTowards(std::int32_t value, std::int32_t measured);

private:
    static std::int32_t rampValue(const CProgramPhase& phase, std::int32_t elapsedSeconds);
};

} // namespace OZR_BRX2
