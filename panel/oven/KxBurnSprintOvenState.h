#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows a firing of a "Dry" program (RUN 4 and RECOVER 3).
class KxBurnSprintOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxBurnSprintOvenState(KxOvenStatemachine* machine);
};
