/*
 * Follows a double-program firing. On each running step it reads the elapsed section time and the
 * phase. In the first second of any phase from 0 to 6 it runs this object's own wait-time
 * exchange; other actions go to the base state.
 */
#include "panel/oven/KxBurnDualOvenState.h"

#include "panel/oven/KxOvenStateSource.h"

namespace {
// Pre-drying runs in phases 0 to 3, heating in 4 to 6.
const int mciLastExchangePhase = 6;
} // namespace

KxBurnDualOvenState::KxBurnDualOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Burn)
{}

void KxBurnDualOvenState::sendVacRequest(int oven)
{
    m_waitTime.sendVacRequest(oven);
}

void KxBurnDualOvenState::perform(KxOvenAction action)
{
    if (action == KxOvenAction::RunningStep)
        runningStep();
    else
        KxAbstractOvenState::perform(action);
}

void KxBurnDualOvenState::runningStep()
{
    const int elapsed = source().getOvenElapsedSectionTime(ovenIndex());
    const int phase = source().getOvenCurrentPhaseNumber(ovenIndex());
    // Elapsed 0 marks a phase's first poll: phase 5 at 0 sends, while phase 7, or elapsed 1, does
    // not.
    if (phase >= 0 && phase <= mciLastExchangePhase && elapsed == 0)
        sendVacRequest(ovenIndex());
}
