#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace OZR_BRX2 {

class CProgramPhase;
class SetPointState;

// Smooths the set point across the boundary between a ramp and the hold it
// leads to: in the last seconds before a smoothing target and the first
// seconds inside it, the set point is the moving average of the raw ramp
// values over a window of 2N + 1 seconds that spans both phases, N being the
// smoothing seconds of the current smoothing record.
class SetPointSmoothing
{
public:
    SetPointSmoothing() = delete;

    // The smoothed set point (tenths) of the second with remainingSeconds
    // left of the phase at position, or nothing when no window applies.
    // Approaching the next target it records the current phase as the
    // phase the smoothing came from; outside every window a gradient phase
    // (kind EN_CU_PHASE_TYPE_GRADIENT) takes the next record as current.
    static std::optional<std::int32_t> smooth(SetPointState& state, const std::vector<CProgramPhase>& phases,
                                              int position, std::int32_t remainingSeconds, int kind);

    // N limited to half the shorter of the two phases when either is
    // shorter than the window of 2N + 1 seconds.
    static std::int64_t limitWindow(std::int64_t seconds, std::int64_t durationA, std::int64_t durationB);

    // The mean over the current phase's ramp from elapsed - N to its end and
    // the target's first seconds from 1 on, 2N + 1 values at most.
    static std::int32_t approachMean(const CProgramPhase& current, const CProgramPhase& target,
                                     std::int64_t elapsedSeconds, std::int64_t seconds, int position);
    // The mean over the current phase's ramp from 0 to elapsed + N and the
    // previous phase's last seconds, 2N + 1 values at most.
    static std::int32_t insideMean(const CProgramPhase& current, const CProgramPhase& previous,
                                   std::int64_t elapsedSeconds, std::int64_t seconds, int position);

private:
    static std::optional<std::int32_t> approach(SetPointState& state, const std::vector<CProgramPhase>& phases,
                                                int position, std::int64_t remainingSeconds, std::int64_t seconds);
    static std::optional<std::int32_t> inside(const SetPointState& state, const std::vector<CProgramPhase>& phases,
                                              int position, std::int64_t remainingSeconds, std::int64_t seconds);
    // Sum plus half the count, divided by the count.
    static std::int32_t roundedMean(std::int64_t sum, std::int64_t count);
    // The fatal pair of a window that reaches before a phase's begin.
    static void reportWindowFault(unsigned number, int position);
};

} // namespace OZR_BRX2
