/*
 * Builds the module update state on the ModUp row of the transition table.
 */
#include "panel/oven/KxModUpOvenState.h"

KxModUpOvenState::KxModUpOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::ModUp)
{}
