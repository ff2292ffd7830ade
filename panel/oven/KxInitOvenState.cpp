/*
 * Builds the init state on the Init row of the transition table.
 */
#include "panel/oven/KxInitOvenState.h"

KxInitOvenState::KxInitOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Init)
{}
