#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows a firing of a "Double" program (RUN 4 and RECOVER 3).
class KxBurnDualOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxBurnDualOvenState(KxOvenStatemachine* machine);
};
