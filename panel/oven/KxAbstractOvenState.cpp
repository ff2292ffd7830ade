/*
 * Holds the behaviour every oven state shares. Each poll first relays the oven's open box request
 * when the row asks for it. It then maps the oven's core state through the state's table row to
 * one action and carries it out. A switch only builds the new state object and records it; the
 * machine reads nextState() and makes the enter and exit calls. Events can force error or
 * shutdown, and update where the row allows it.
 */
#include "panel/oven/KxAbstractOvenState.h"

#include "panel/DebugHelper.h"

#include "panel/oven/IfBoxCom.h"
#include "panel/oven/KxBurnPressOvenState.h"
#include "panel/oven/KxBurnStateChoice.h"
#include "panel/oven/KxCalibrateOvenState.h"
#include "panel/oven/KxESMOvenState.h"
#include "panel/oven/KxErrorOvenState.h"
#include "panel/oven/KxHeatOvenState.h"
#include "panel/oven/KxInitOvenState.h"
#include "panel/oven/KxLiftRROvenState.h"
#include "panel/oven/KxModUpOvenState.h"
#include "panel/oven/KxOvenEvent.h"
#include "panel/oven/KxOvenStateSource.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "panel/oven/KxReadyOvenState.h"
#include "panel/oven/KxShutdownOvenState.h"
#include "panel/oven/KxStCoolingOvenState.h"
#include "panel/oven/KxStandbyOvenState.h"
#include "panel/oven/KxStoredProgramFile.h"
#include "panel/oven/KxUpdateOvenState.h"

#include <QDebug>

namespace {
// A request flag of the oven's status record that asks for the box.
const int mciRequested = 1;
} // namespace

// The next state starts as the object itself, which means stay. The row is held by reference, so
// the transition table must outlive the state.
KxAbstractOvenState::KxAbstractOvenState(KxOvenStatemachine* machine, KxOvenStateKind kind)
    : mpStatemachine(machine)
    , mpNextState(this)
    , mRow(KxOvenTransitionTable::row(kind))
{}

void KxAbstractOvenState::debugLine(const QString& text)
{
    if (DebugHelper::instance()->isDebuggingActivated())
        qDebug().noquote() << text;
}

void KxAbstractOvenState::poll()
{
    // Relaying runs before the table action, so a request is still passed on in a poll that
    // switches state.
    if (mRow.relay)
        relayBoxRequests();
    perform(KxOvenTransitionTable::action(mRow, mpStatemachine->getOvenMainState()));
}

void KxAbstractOvenState::enter()
{
    if (mRow.enterLine)
        debugLine(QStringLiteral("entering %1").arg(QLatin1String(metaObject()->className())));
    if (mRow.connectedOnEnter)
        source().emitConnectedOvenChaged();
    // The state's own entry work runs after the connection signal. The closing debug line is
    // written on every entry while debugging is on, whatever the row says.
    enterAction();
    debugLine(QStringLiteral("entering KxAbstractOvenState"));
}

void KxAbstractOvenState::exit()
{
    if (mRow.publishTypeOnExit)
        source().publishOvenType(ovenIndex());
}

bool KxAbstractOvenState::handleEvent(QEvent* event)
{
    // Every state takes error and shutdown events. An update event is taken only where the row's
    // takesUpdateEvent is set; otherwise it is reported as unhandled.
    switch (static_cast<int>(event->type())) {
    case KxOvenEvent::GoError:
        goError();
        return true;
    case KxOvenEvent::GoShutdown:
        goShutdown();
        return true;
    case KxOvenEvent::StartUpdate:
        if (!mRow.takesUpdateEvent)
            return false;
        goUpdate();
        return true;
    default:
        return false;
    }
}

void KxAbstractOvenState::perform(KxOvenAction action)
{
    switch (action) {
    // Stay and RunningStep change nothing here; the burn and heat states override perform to act
    // on the running step.
    case KxOvenAction::Stay:
    case KxOvenAction::RunningStep:
    // The restore, the time-out and the error registry belong to the
    // shutdown and error states, which perform them themselves.
    case KxOvenAction::Restore:
    case KxOvenAction::RestoreRecover:
    case KxOvenAction::ShutdownTimeOut:
    case KxOvenAction::ErrorRegistry:
        break;
    case KxOvenAction::Ready:
        goReady();
        break;
    case KxOvenAction::Standby:
        setNextState(new KxStandbyOvenState(mpStatemachine));
        break;
    case KxOvenAction::Error:
        goError();
        break;
    case KxOvenAction::Shutdown:
        goShutdown();
        break;
    case KxOvenAction::Calibrate:
        setNextState(new KxCalibrateOvenState(mpStatemachine));
        break;
    case KxOvenAction::Heat:
        setNextState(new KxHeatOvenState(mpStatemachine));
        break;
    case KxOvenAction::StCooling:
        setNextState(new KxStCoolingOvenState(mpStatemachine));
        break;
    case KxOvenAction::Init:
        setNextState(new KxInitOvenState(mpStatemachine));
        break;
    case KxOvenAction::LiftRR:
        setNextState(new KxLiftRROvenState(mpStatemachine));
        break;
    case KxOvenAction::ModUp:
        setNextState(new KxModUpOvenState(mpStatemachine));
        break;
    case KxOvenAction::ESM:
        setNextState(new KxESMOvenState(mpStatemachine));
        break;
    case KxOvenAction::BurnPress:
        setNextState(new KxBurnPressOvenState(mpStatemachine));
        break;
    case KxOvenAction::Burn:
    // Both pick the burn state of the running program's kind; with no program or an unknown kind
    // the state stays.
    case KxOvenAction::Recover:
        goBurn();
        break;
    case KxOvenAction::DeleteThenReady:
        // The stored program file is deleted before the switch is recorded.
        KxStoredProgramFile::remove(ovenIndex());
        goReady();
        break;
    case KxOvenAction::DeleteThenError:
        KxStoredProgramFile::remove(ovenIndex());
        goError();
        break;
    case KxOvenAction::BoxReadyThenReady:
        // Message 5 goes to the box, its acknowledgement unchecked, before the switch to ready.
        sendBoxMessage(5);
        goReady();
        break;
    }
}

void KxAbstractOvenState::goError()
{
    setNextState(new KxErrorOvenState(mpStatemachine));
}

void KxAbstractOvenState::goShutdown()
{
    setNextState(new KxShutdownOvenState(mpStatemachine));
}

void KxAbstractOvenState::goReady()
{
    setNextState(new KxReadyOvenState(mpStatemachine));
}

void KxAbstractOvenState::goUpdate()
{
    setNextState(new KxUpdateOvenState(mpStatemachine));
}

void KxAbstractOvenState::goBurn()
{
    // An oven without an entry gives an empty map, and the state stays.
    const QVariantMap map = source().getRunningPrograms().value(ovenIndex());
    if (map.isEmpty())
        return;
    // The map normally holds one key; the first in key order names the kind.
    goBurnOfKind(map.firstKey());
}

bool KxAbstractOvenState::goBurnOfKind(const QString& kind)
{
    KxAbstractOvenState* burn = KxBurnStateChoice::create(kind, mpStatemachine);
    if (!burn)
        return false;
    setNextState(burn);
    return true;
}

int KxAbstractOvenState::ovenIndex() const
{
    return mpStatemachine->getOvenIndex();
}

KxOvenStateSource& KxAbstractOvenState::source() const
{
    return KxOvenStateSource::instance();
}

void KxAbstractOvenState::sendBoxMessage(int type)
{
    // The answer is discarded.
    int answer = 0;
    askBox(type, answer);
}

// At most one request per poll, vacuum first. The oven gets its command only
// when the box acknowledged the request; an unacknowledged one is tried
// again on the next poll while the oven keeps its flag set.
void KxAbstractOvenState::relayBoxRequests()
{
    const int oven = ovenIndex();
    KxOvenStateSource& ovens = source();
    int answer = 0;
    if (ovens.getOvenVacuumStart(oven) == mciRequested) {
        // Only an answer other than 0 lets the oven start its vacuum.
        if (askBox(N_COMMAND_VACUUM_REQUEST, answer) && answer != 0)
            ovens.startVacuum(oven);
    } else if (ovens.getOvenFloodingStart(oven) == mciRequested) {
        // The oven starts flooding only after the announcement was acknowledged; the box is then
        // told it is done, and that second acknowledgement is not checked.
        if (askBox(N_COMMAND_FLOODING_ANNOUNCE, answer)) {
            ovens.startFlooding(oven);
            askBox(N_COMMAND_FLOODING_DONE, answer);
        }
    } else if (ovens.getOvenFastCoolDownStart(oven) == mciRequested) {
        if (askBox(N_COMMAND_FAST_COOLDOWN_START, answer)) {
            // The box's own fast cool-down flag is set (1 here, 0 on stop) before the oven gets
            // its command.
            IfBoxCom::GetInstance()->SetFastCoolDown(oven, 1);
            ovens.startFastCoolDown(oven);
        }
    } else if (ovens.getOvenFastCoolDownStop(oven) == mciRequested) {
        if (askBox(N_COMMAND_FAST_COOLDOWN_STOP, answer)) {
            IfBoxCom::GetInstance()->SetFastCoolDown(oven, 0);
            ovens.stopFastCoolDown(oven);
        }
    }
}

bool KxAbstractOvenState::askBox(int type, int& answer)
{
    return IfBoxCom::GetInstance()->RunCommand(type, ovenIndex(), answer);
}

void KxAbstractOvenState::setNextState(KxAbstractOvenState* next)
{
    // The current state is never deleted here. A candidate recorded earlier and not yet taken is
    // deleted, so when two switches are recorded the last one wins.
    if (mpNextState != this)
        delete mpNextState;
    mpNextState = next;
}
