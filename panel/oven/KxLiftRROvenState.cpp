/*
 * Builds the lift reference state on the LiftRR row of the transition table.
 */
#include "panel/oven/KxLiftRROvenState.h"

KxLiftRROvenState::KxLiftRROvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::LiftRR)
{}
