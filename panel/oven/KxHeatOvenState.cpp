#include "panel/oven/KxHeatOvenState.h"

KxHeatOvenState::KxHeatOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Heat)
{}
