/*
 * Follows preheating through phases held in the state: heating, temperature reached, lift opening
 * and lift open. Each poll runs the base table action, then one phase step. A lift-open event
 * lowers the lift and starts a repeating timer that keeps sending stop-heating, then moves to lift
 * opening. From lift opening, a lift position of 0 steps on to lift open, and leaving the state
 * stops the timer.
 */
#include "panel/oven/KxHeatOvenState.h"

#include "panel/oven/KxOvenEvent.h"
#include "panel/oven/KxOvenStateSource.h"

namespace {

enum HeatPhase
{
    Heating = 0,
    TempReached = 1,
    LiftOpening = 2,
    LiftOpen = 3,
};

// The step count starts at -1, so the first stepTowards switches at once (count 0), and later ones
// switch only at counts 4, 8 and so on.
const int mciStepsPerPhase = 4;

} // namespace

KxHeatOvenState::KxHeatOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Heat)
    , m_timer()
    , m_stepCount(-1)
    , m_heatPhase(Heating)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &KxHeatOvenState::stopHeat);
}

void KxHeatOvenState::perform(KxOvenAction action)
{
    KxAbstractOvenState::perform(action);
    // An error or a lost oven ends the preheating at once; READY and RUN
    // still take the step of this poll.
    if (action != KxOvenAction::DeleteThenError && action != KxOvenAction::Shutdown)
        heatPhaseStep();
}

void KxHeatOvenState::heatPhaseStep()
{
    switch (m_heatPhase) {
    // Heating takes no step and changes no phase.
    case Heating:
        debugLine(QStringLiteral("Heating"));
        break;
    case TempReached:
        debugLine(QStringLiteral("TempReached"));
        // Stepping towards the phase it is already in only advances the count.
        stepTowards(TempReached);
        break;
    case LiftOpening:
        debugLine(QStringLiteral("LiftOpening"));
        // A step towards LiftOpen is counted only while the lift position reads 0.
        if (source().getOvenLiftPos(ovenIndex()) == 0)
            stepTowards(LiftOpen);
        break;
    default:
        debugLine(QStringLiteral("LiftOpening"));
        stepTowards(LiftOpen);
        break;
    }
}

void KxHeatOvenState::stepTowards(int phase)
{
    ++m_stepCount;
    if (m_stepCount % mciStepsPerPhase == 0)
        m_heatPhase = phase;
}

bool KxHeatOvenState::handleEvent(QEvent* event)
{
    switch (static_cast<int>(event->type())) {
    case KxOvenEvent::LiftStop:
        source().ovenLiftStop(ovenIndex());
        return true;
    case KxOvenEvent::StopHeating:
        source().stopHeating(ovenIndex());
        return true;
    case KxOvenEvent::TempReached:
        return true;
    case KxOvenEvent::LiftOpen:
        openLift();
        return true;
    case KxOvenEvent::LiftOpened:
        // This event counts a step too, so it shares the count with polls.
        stepTowards(LiftOpen);
        return true;
    default:
        return KxAbstractOvenState::handleEvent(event);
    }
}

void KxHeatOvenState::exit()
{
    // The timer stops before the base exit, so no stop-heating command follows the switch.
    m_timer.stop();
    KxAbstractOvenState::exit();
}

void KxHeatOvenState::openLift()
{
    source().ovenLiftDown(ovenIndex());
    // The interval comes from the source; the timer repeats until exit, sending stop-heating on
    // every timeout.
    m_timer.start(source().heatStopIntervalMs());
    m_heatPhase = LiftOpening;
}

void KxHeatOvenState::stopHeat()
{
    source().stopHeating(ovenIndex());
}
