/*
 * Builds the standby state on the Standby row of the transition table.
 */
#include "panel/oven/KxStandbyOvenState.h"

KxStandbyOvenState::KxStandbyOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Standby)
{}
