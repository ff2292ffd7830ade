/*
 * An energy-saving state driven only by the ESM row.
 */
#include "panel/oven/KxESMOvenState.h"

KxESMOvenState::KxESMOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::ESM)
{}
