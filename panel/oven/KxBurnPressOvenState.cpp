#include "panel/oven/KxBurnPressOvenState.h"

KxBurnPressOvenState::KxBurnPressOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Burn)
{}
