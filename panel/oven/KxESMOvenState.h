#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows the oven's energy-saving mode (ESM 12).
class KxESMOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxESMOvenState(KxOvenStatemachine* machine);
};
