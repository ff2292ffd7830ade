/*
 * A dry-program burn state driven only by the shared Burn row.
 */
#include "panel/oven/KxBurnSprintOvenState.h"

KxBurnSprintOvenState::KxBurnSprintOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Burn)
{}
