/*
 * Decides from phase type, duration and execute flag which phases the set point is smoothed
 * towards, and finds the next phase after a position that can carry smoothing. Positions are plain
 * ints checked against the list size, so kNone (-1) and any position past the end both read as no
 * phase.
 */
#include "core_comp/SetPointTargets.h"

#include "core_comp/CProgramPhase.h"

namespace OZR_BRX2 {

bool SetPointTargets::isSmoothingTarget(const CProgramPhase& phase)
{
    switch (phase.getPhaseType()) {
    case CProgramPhase::PHASE_BRAND:
    case CProgramPhase::PHASE_BRAND_VAC:
    case CProgramPhase::PHASE_PLATEAU:
    case CProgramPhase::PHASE_PLATEAU_VAC:
    case CProgramPhase::PHASE_PLOR_PLATEAU1:
    case CProgramPhase::PHASE_PLOR_BRAND:
        // A listed hold or plateau with zero duration or a cleared execute flag is not a target.
        return phase.getDuration() != 0 && phase.getExecute() != 0;
    default:
        return false;
    }
}

int SetPointTargets::findNextSmoothingPhase(const std::vector<CProgramPhase>& phases, int position)
{
    // The loop stops at the list's end, so kNone as position starts the search at phase 0.
    for (int next = position + 1; isPhase(phases, next); ++next) {
        const CProgramPhase& phase = phases[static_cast<std::size_t>(next)];
        if (canCarrySmoothing(phase.getPhaseType()) && phase.getDuration() != 0 && phase.getExecute() != 0)
            return next;
    }
    return kNone;
}

bool SetPointTargets::isPhase(const std::vector<CProgramPhase>& phases, int position)
{
    return position >= 0 && static_cast<std::size_t>(position) < phases.size();
}

const CProgramPhase& SetPointTargets::phaseAt(const std::vector<CProgramPhase>& phases, int position)
{
    return phases[static_cast<std::size_t>(position)];
}

bool SetPointTargets::canCarrySmoothing(std::int32_t phaseType)
{
    // These ranges depend on the numeric order of the CProgramPhase type constants, so a type
    // inserted inside a range would start carrying smoothing.
    return (phaseType >= CProgramPhase::PHASE_PREDRY_LIFT1 && phaseType <= CProgramPhase::PHASE_BRAND_VAC) ||
           (phaseType >= CProgramPhase::PHASE_COMPRESSION && phaseType <= CProgramPhase::PHASE_COMPRESSION2) ||
           (phaseType >= CProgramPhase::PHASE_PLOR_HEATING1 && phaseType <= CProgramPhase::PHASE_PLOR_HEATING_TURBO2) ||
           (phaseType >= CProgramPhase::PHASE_PLOR_HEATING3 && phaseType <= CProgramPhase::PHASE_PLOR_BRAND) ||
           phaseType == CProgramPhase::PHASE_PLOR_PREDRY;
}

} // namespace OZR_BRX2
