/*
 * A sinter burn state whose switches come only from the BurnSinter row.
 */
#include "panel/oven/KxBurnSinterOvenState.h"

KxBurnSinterOvenState::KxBurnSinterOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::BurnSinter)
{}
