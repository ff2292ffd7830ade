#include "panel/oven/KxBurnOvenState.h"

KxBurnOvenState::KxBurnOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Burn)
{}
