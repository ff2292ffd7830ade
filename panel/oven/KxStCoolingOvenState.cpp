/*
 * Builds the cooling state on the StCooling row of the transition table.
 */
#include "panel/oven/KxStCoolingOvenState.h"

KxStCoolingOvenState::KxStCoolingOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::StCooling)
{}
