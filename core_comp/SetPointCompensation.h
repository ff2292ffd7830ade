#pragma once

#include "controlUnit/RegulatorRecord.h"

#include <cstdint>
#include <vector>

namespace OZR_BRX2 {

class CProgramPhase;
class SetPointState;

// Adds the oven's learned compensation to the final set point: towards the
// end of a ramp into a hold, an offset and the hold compensation
// F(x) = a0 + a1 * x + a2 * x^2 (bounded to [ymin, ymax]) scaled by the
// control loop's gradient-ratio table; inside the hold, the compensation per
// second taken over from the ramp.
class SetPointCompensation
{
public:
    // What the control loop contributes.
    struct Loop
    {
        // Gradient-ratio table of the control unit (may be empty).
        std::vector<double> gradientRatio;
        // The control unit's compensation switch; when it is off the offset
        // goes into the gradient.
        bool compensationSwitch = false;
    };

    SetPointCompensation() = delete;

    // Applies the active compensation record of state to its final set point
    // for the second with remainingSeconds left of the phase at position
    // (kind as sent to the regulator). Approaching the next target it
    // records the current phase as the phase the smoothing came from;
    // outside a target a gradient phase takes the next record as active.
    static void apply(SetPointState& state, const std::vector<CProgramPhase>& phases, int position,
                      std::int32_t remainingSeconds, int kind, const Loop& loop);

    // F(x) bounded to [bottomLimit, topLimit].
    static double evaluate(const RegulatorRecord::Smoothing& record, double x);
    // The entry of the gradient-ratio table for a gradient in degrees per
    // minute; 1.0 for an empty table.
    static double gradientFactor(const std::vector<double>& table, double gradient);
    // Degrees (per minute of a D-second ramp from start to stop) plus the
    // offset when the switch is off; 60.0 for a phase of 0 seconds.
    static double rampGradient(const CProgramPhase& phase, double offset, bool compensationSwitch);
    // A compensation in degrees as tenths, rounded half up.
    static std::int32_t toTenths(double degrees);

private:
    static void approachTarget(SetPointState& state, const CProgramPhase& current, std::int64_t remainingSeconds,
                               double factor);
    static void insideTarget(SetPointState& state, const CProgramPhase& current, std::int64_t remainingSeconds,
                             double factor);
};

} // namespace OZR_BRX2
