#pragma once

#include <cstdint>

namespace OZR_BRX2 {

class CProgramPhase;

// The raw set point of a phase: its linear ramp from the start to the stop
// temperature, in tenths of a degree, and the kind of regulation
// (EN_CU_PHASE_TYPE_*) the control loop is asked for.
class SetPointRamp
{
public:
    struct Value
    {
        std::int32_t tenths = 0;
        int kind = 0;
    };

    SetPointRamp() = delete;

    // Heating ramps and holds; the others (pre-drying, cooling, press) are
    // regulated as standby.
    static bool isHeatingOrHold(std::int32_t phaseType);

    // The set point and kind of the second with remainingSeconds left of the
    // phase. A heating or hold phase with equal start and stop temperature is
    // a HOLD at the start temperature.
    static Value compute(const CProgramPhase& phase, std::int32_t remainingSeconds);

    // The ramp value after elapsedSeconds of the phase, rounded to the
    // nearest tenth (half a second of the duration added before dividing).
    // A phase of 0 seconds or without a slope gives the mean of start and
    // stop temperature.
    static std::int32_t valueAt(const CProgramPhase& phase, std::int32_t elapsedSeconds);
};

} // namespace OZR_BRX2
