/*
 * On leaving the update state, has the state source announce a changed connected oven, then runs
 * the base exit.
 */
#include "panel/oven/KxUpdateOvenState.h"

#include "panel/oven/KxOvenStateSource.h"

KxUpdateOvenState::KxUpdateOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Update)
{}

void KxUpdateOvenState::exit()
{
    debugLine(QStringLiteral("exiting KxUpdateOvenState"));
    source().emitConnectedOvenChaged();
    KxAbstractOvenState::exit();
}
