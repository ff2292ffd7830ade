#pragma once

#include <cstdint>
#include <vector>

namespace OZR_BRX2 {

class CProgramPhase;
class ICoreCycleControl;
class ISetPointSource;
class SetPointState;

// The regulator set point of one program second. The program runner calls
// it once per second of a running phase (not in the heat-off seconds of a
// marked phase), after SetPointLookAhead::startProgram at program start and
// SetPointLookAhead::enterPhase at each phase entry:
//   1. the raw ramp and its kind (SetPointRamp); all three set points start
//      as the raw value;
//   2. the smoothing window near a target (SetPointSmoothing) replaces the
//      smoothed and the final set point;
//   3. the compensation of the active record (SetPointCompensation) is added
//      to the final set point;
//   4. "Calculated regulator temperature ..." is logged and the regulator is
//      set with (kind, final, smoothed, raw, start, stop, remaining seconds).
class SetPointCalculator
{
public:
    SetPointCalculator() = delete;

    // position addresses the running phase in phases, remainingSeconds is
    // what is left of it. Returns the result of setRegulator; the runner
    // logs a refusal. state keeps the three set points sent.
    static bool computeSecond(SetPointState& state, const std::vector<CProgramPhase>& phases, int position,
                              std::int32_t remainingSeconds, ISetPointSource& source, ICoreCycleControl& control);

private:
    static void logSetPoint(const SetPointState& state, std::int32_t remainingSeconds, std::uint16_t duration);
};

} // namespace OZR_BRX2
