#include "panel/oven/KxShutdownOvenState.h"

#include "panel/KxDataModel.h"

KxShutdownOvenState::KxShutdownOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Shutdown)
    , m_timeOutCount(0)
    , m_timeOutArmed(false)
{}

void KxShutdownOvenState::perform(KxOvenAction action)
{
    if (action == KxOvenAction::ShutdownTimeOut)
        countShutdownTimeOut();
    else
        KxAbstractOvenState::perform(action);
}

void KxShutdownOvenState::enterAction()
{
    if (m_timeOutArmed)
        return;
    m_timeOutCount = 0;
    m_timeOutArmed = true;
}

// The test is for equality: a time-out lowered below the count already
// reached is not met again during this stay.
void KxShutdownOvenState::countShutdownTimeOut()
{
    if (!m_timeOutArmed)
        return;
    KxDataModel* model = KxDataModel::instance();
    if (m_timeOutCount == model->getShutdownTimeOut()) {
        model->setOvenStatesInx(ovenIndex(), 0);
        model->setOvenTypesInx(ovenIndex(), 0);
        m_timeOutArmed = false;
    }
    ++m_timeOutCount;
}
