#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows the oven's lift reference run (LIFT_RR 10).
class KxLiftRROvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxLiftRROvenState(KxOvenStatemachine* machine);
};
