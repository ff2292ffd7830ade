/*
 * Produces one second's regulator set point by running ramp, smoothing and compensation over a
 * single SetPointState, then hands the three values to the control unit. The state carries the
 * raw, smoothed and final set points between the stages, so each stage sees what the one before it
 * wrote.
 */
#include "core_comp/SetPointCalculator.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/CProgramPhase.h"
#include "core_comp/ICoreCycleControl.h"
#include "core_comp/ISetPointSource.h"
#include "core_comp/SetPointCompensation.h"
#include "core_comp/SetPointRamp.h"
#include "core_comp/SetPointSmoothing.h"
#include "core_comp/SetPointState.h"

#include <cstdlib>

namespace OZR_BRX2 {

bool SetPointCalculator::computeSecond(SetPointState& state, const std::vector<CProgramPhase>& phases, int position,
                                       std::int32_t remainingSeconds, ISetPointSource& source,
                                       ICoreCycleControl& control)
{
    // at() throws std::out_of_range for a position outside phases, including a negative one.
    const CProgramPhase& phase = phases.at(static_cast<std::size_t>(position));
    const SetPointRamp::Value ramp = SetPointRamp::compute(phase, remainingSeconds);
    // Raw stays the ramp value; smoothing may overwrite smoothed and final, and compensation
    // changes only final.
    state.finalSetPoint = state.smoothedSetPoint = state.rawSetPoint = ramp.tenths;
    if (const auto smoothed = SetPointSmoothing::smooth(state, phases, position, remainingSeconds, ramp.kind))
        state.finalSetPoint = state.smoothedSetPoint = *smoothed;
    // The gradient table and the compensation switch are read from the source again every second.
    const SetPointCompensation::Loop loop{source.getGradientRatio(), source.isCompensationSwitchOn()};
    SetPointCompensation::apply(state, phases, position, remainingSeconds, ramp.kind, loop);
    logSetPoint(state, remainingSeconds, phase.getDuration());
    return control.setRegulator(ramp.kind, state.finalSetPoint, state.smoothedSetPoint, state.rawSetPoint,
                                phase.getStartTemperature(), phase.getStopTemperature(), remainingSeconds);
}

void SetPointCalculator::logSetPoint(const SetPointState& state, std::int32_t remainingSeconds, std::uint16_t duration)
{
    // Tenths are split into degrees and one decimal, so 1234 prints 123.4.
    ConsolePrintOut::printInfo("Calculated regulator temperature %d.%d°C (%d.%d°C) @ %u of %u\n",
                               state.finalSetPoint / 10, std::abs(state.finalSetPoint % 10), state.rawSetPoint / 10,
                               std::abs(state.rawSetPoint % 10), static_cast<unsigned>(remainingSeconds),
                               static_cast<unsigned>(duration));
}

} // namespace OZR_BRX2
