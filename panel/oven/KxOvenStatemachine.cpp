/*
 * Keeps one machine per oven slot in a static array, each created on first use, and drives each
 * machine through its current state. initAll gives each machine a first shutdown state; pollAll
 * and event let the state act, then switchState puts in the state it chose. Old states are deleted
 * only later, through deleteLater.
 */
#include "panel/oven/KxOvenStatemachine.h"

#include "panel/oven/KxOvenStateSource.h"
#include "panel/oven/KxShutdownOvenState.h"

std::array<KxOvenStatemachine*, KxOvenStatemachine::mciOvenCount> KxOvenStatemachine::m_instances{};

KxOvenStatemachine::KxOvenStatemachine(int index)
    : mpCurrentState(nullptr)
    , mOvenIndex(index)
{}

KxOvenStatemachine* KxOvenStatemachine::getInstance(int index)
{
    if (index < 0 || index >= mciOvenCount)
        return nullptr;
    if (!m_instances[index])
        m_instances[index] = new KxOvenStatemachine(index);
    return m_instances[index];
}

void KxOvenStatemachine::initAll()
{
    for (int index = 0; index < mciOvenCount; ++index) {
        KxOvenStatemachine* machine = getInstance(index);
        // A machine that already has a state keeps it, so a second initAll does not replace a
        // running state.
        if (machine->mpCurrentState)
            continue;
        machine->mpCurrentState = new KxShutdownOvenState(machine);
        machine->mpCurrentState->enter();
    }
}

void KxOvenStatemachine::pollAll()
{
    for (int index = 0; index < mciOvenCount; ++index) {
        KxOvenStatemachine* machine = getInstance(index);
        if (!machine->mpCurrentState)
            continue;
        machine->mpCurrentState->poll();
        // The switch runs right after the poll, so a state chosen in this poll is entered in the
        // same round.
        machine->switchState();
    }
}

void KxOvenStatemachine::resetAll()
{
    for (KxOvenStatemachine* machine : m_instances) {
        if (!machine)
            continue;
        delete machine->mpCurrentState;
        machine->mpCurrentState = nullptr;
    }
}

bool KxOvenStatemachine::event(QEvent* event)
{
    // Before initAll there is no state, and the event is reported as not handled.
    if (!mpCurrentState)
        return false;
    const bool handled = mpCurrentState->handleEvent(event);
    switchState();
    return handled;
}

int KxOvenStatemachine::getOvenMainState() const
{
    return KxOvenStateSource::instance().getOvenMainState(mOvenIndex);
}

void KxOvenStatemachine::switchState()
{
    KxAbstractOvenState* next = mpCurrentState->nextState();
    // A state that stays returns itself from nextState; nothing is exited or entered then.
    if (next == mpCurrentState)
        return;
    mpCurrentState->exit();
    // The old object lives until the event loop deletes it, so its timers and queued slots can
    // still fire; exit must stop them.
    mpCurrentState->deleteLater();
    mpCurrentState = next;
    mpCurrentState->enter();
}
