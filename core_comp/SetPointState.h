#pragma once

#include "controlUnit/RegulatorRecord.h"
#include "core_comp/SetPointTargets.h"

#include <cstdint>
#include <vector>

namespace OZR_BRX2 {

// What the program runner keeps between the seconds of a program for its
// regulator set point: the values sent last, the smoothing records of the
// control unit, the compensation learned in the last hold and the phases
// the smoothing goes to and came from. The runner owns one instance and
// hands it to SetPointLookAhead at program start and phase entry and to
// SetPointCalculator once per second.
class SetPointState
{
public:
    // Smoothing seconds of a cleared record.
    static constexpr std::uint32_t kDefaultSmoothingSteps = 20;

    // Heat-off mark of one phase: whether it is one of the program's last
    // burn phases and for how many of its last seconds the runner leaves
    // the set point alone.
    struct HeatOffMark
    {
        std::uint8_t burnPhase = 0;
        std::uint16_t seconds = 0;
    };

    // Clears the three smoothing records (smoothing seconds 20, everything
    // else 0), the compensation, the gradient and both phase positions.
    void reset();

    // Tenths of a degree: with compensation, smoothed, raw ramp.
    std::int32_t finalSetPoint = 0;
    std::int32_t smoothedSetPoint = 0;
    std::int32_t rawSetPoint = 0;

    // Smoothing seconds and compensation of the phase being approached
    // (current), of the compensation in effect (active) and of the next
    // smoothing target (next).
    RegulatorRecord::Smoothing currentRecord = clearedRecord();
    RegulatorRecord::Smoothing activeRecord = clearedRecord();
    RegulatorRecord::Smoothing nextRecord = clearedRecord();

    // Compensation per second in degrees, and the gradient of the current
    // ramp in degrees per minute.
    double compensationPerSecond = 0.0;
    double gradient = 0.0;

    // Phase positions in the phase list (SetPointTargets::kNone for none).
    int nextTarget = SetPointTargets::kNone;
    int smoothingOrigin = SetPointTargets::kNone;

    // One entry per phase, filled by HeatOffProtection.
    std::vector<HeatOffMark> heatOffMarks;

private:
    static RegulatorRecord::Smoothing clearedRecord();
};

} // namespace OZR_BRX2
