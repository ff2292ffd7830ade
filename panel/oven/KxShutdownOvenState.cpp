#include "panel/oven/KxShutdownOvenState.h"

#include "panel/KxDataModel.h"
#include "panel/oven/KxOvenStateSource.h"
#include "panel/oven/KxStoredProgramSource.h"

#include <QDebug>
#include <QJsonObject>

KxShutdownOvenState::KxShutdownOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Shutdown)
    , m_timeOutCount(0)
    , m_timeOutArmed(false)
    , m_waitTime(KxWaitTimeExchange::Trace::Always)
{}

void KxShutdownOvenState::sendVacRequest(int oven)
{
    m_waitTime.sendVacRequest(oven);
}

void KxShutdownOvenState::perform(KxOvenAction action)
{
    switch (action) {
    case KxOvenAction::ShutdownTimeOut:
        countShutdownTimeOut();
        break;
    case KxOvenAction::Restore:
        goRestore();
        break;
    case KxOvenAction::RestoreRecover:
        goRestoreRecover();
        break;
    default:
        KxAbstractOvenState::perform(action);
        break;
    }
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

void KxShutdownOvenState::goRestoreRecover()
{
    source().emitConnectedOvenChaged();
    goRestore();
}

// A stored program of one of the five kinds becomes the running program and
// the machine goes to its burn state in the same poll. Any other name (the
// empty one of an oven without a stored program among them) still sets the
// running program {name: {}} and the machine stays, trying again on the
// next poll; a program without a loaded curve changes nothing.
void KxShutdownOvenState::goRestore()
{
    if (!KxStoredProgramSource::isAvailable()) {
        qDebug().noquote() << QStringLiteral("Datastoreaccess is null: -----------------------------------------> !!!");
        return;
    }
    const int oven = ovenIndex();
    const QString name = KxStoredProgramSource::curveName(oven);
    // Before the running program changes, so the box gets the curve of the
    // program the facade held until now.
    sendVacRequest(oven);
    if (name.isNull())
        return;
    QJsonObject object;
    if (goBurnOfKind(name))
        object = KxStoredProgramSource::curveObject(oven, name);
    source().setRunningProgram(oven, QJsonObject{{name, object}}.toVariantMap());
}
