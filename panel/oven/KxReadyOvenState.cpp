/*
 * Does the ready state's entry work through KxStoredProgramFile, for this machine's oven index.
 */
#include "panel/oven/KxReadyOvenState.h"

#include "panel/oven/KxStoredProgramFile.h"

KxReadyOvenState::KxReadyOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Ready)
{}

void KxReadyOvenState::enterAction()
{
    KxStoredProgramFile::remove(ovenIndex());
}
