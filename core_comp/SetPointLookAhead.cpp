/*
 * Keeps SetPointState.nextTarget one smoothing phase ahead of the running phase and loads that
 * target's record, so smoothing and compensation know which phase and coefficients come next.
 */
#include "core_comp/SetPointLookAhead.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/CProgramPhase.h"
#include "core_comp/ISetPointSource.h"
#include "core_comp/SetPointState.h"
#include "core_comp/SetPointTargets.h"

namespace OZR_BRX2 {

void SetPointLookAhead::startProgram(SetPointState& state, const std::vector<CProgramPhase>& phases, int position,
                                     ISetPointSource& source)
{
    // Reset first, so records and positions of an earlier run cannot carry into the new
    // look-ahead.
    state.reset();
    lookAhead(state, phases, position, source);
}

bool SetPointLookAhead::enterPhase(SetPointState& state, const std::vector<CProgramPhase>& phases, int position,
                                   ISetPointSource& source)
{
    // Once no target remains, later phase entries never look ahead again; only startProgram does.
    if (state.nextTarget == SetPointTargets::kNone || position < state.nextTarget)
        return false;
    lookAhead(state, phases, position, source);
    return true;
}

void SetPointLookAhead::lookAhead(SetPointState& state, const std::vector<CProgramPhase>& phases, int position,
                                  ISetPointSource& source)
{
    state.nextTarget = SetPointTargets::findNextSmoothingPhase(phases, position);
    if (state.nextTarget == SetPointTargets::kNone)
        return;
    const CProgramPhase& target = phases[static_cast<std::size_t>(state.nextTarget)];
    // A target that cannot be smoothed keeps its position but leaves both records unchanged.
    if (!SetPointTargets::isSmoothingTarget(target))
        return;
    state.nextRecord = source.findSmoothing(target.getStartTemperature());
    // The active compensation record is not changed here; it changes later, in
    // SetPointCompensation::apply.
    state.currentRecord = state.nextRecord;
    ConsolePrintOut::printInfo("=== NEXT SMOOTHING WILL BE %u compensation '%s'\n", state.nextRecord.smoothingSteps,
                               state.nextRecord.hasCompensation() ? "true" : "false");
}

} // namespace OZR_BRX2
