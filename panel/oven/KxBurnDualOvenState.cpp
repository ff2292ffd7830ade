#include "panel/oven/KxBurnDualOvenState.h"

KxBurnDualOvenState::KxBurnDualOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Burn)
{}
