/*
 * Turns the running step of a single-program firing into a wait-time exchange at the start of each
 * pre-drying or heating phase; other actions go to the base state.
 */
#include "panel/oven/KxBurnOvenState.h"

#include "panel/oven/KxOvenStateSource.h"

namespace {
const int mciLastPredryingPhase = 3;
const int mciLastHeatingPhase = 6;
} // namespace

KxBurnOvenState::KxBurnOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Burn)
{}

void KxBurnOvenState::sendVacRequest(int oven)
{
    m_waitTime.sendVacRequest(oven);
}

void KxBurnOvenState::perform(KxOvenAction action)
{
    if (action == KxOvenAction::RunningStep)
        runningStep();
    else
        KxAbstractOvenState::perform(action);
}

void KxBurnOvenState::runningStep()
{
    const int elapsed = source().getOvenElapsedSectionTime(ovenIndex());
    const int phase = source().getOvenCurrentPhaseNumber(ovenIndex());
    // Phase 2 goes to pre-drying and phase 5 to heating; a negative phase or one above 6 does
    // nothing.
    if (phase >= 0 && phase <= mciLastPredryingPhase)
        onPredrying(elapsed);
    else if (phase > mciLastPredryingPhase && phase <= mciLastHeatingPhase)
        onHeating(elapsed);
}

void KxBurnOvenState::onPredrying(int elapsed)
{
    // This line is written on every poll of a pre-drying phase; the send line only when the
    // exchange happens.
    debugLine(QStringLiteral("KxBurnOvenState processing event: Predrying"));
    if (elapsed != 0)
        return;
    debugLine(QStringLiteral("Predrying send vacRequest "));
    sendVacRequest(ovenIndex());
}

void KxBurnOvenState::onHeating(int elapsed)
{
    if (elapsed != 0)
        return;
    debugLine(QStringLiteral("Heating send vacRequest "));
    sendVacRequest(ovenIndex());
}
