#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows a firing of a "Press" program (RUN 4 and RECOVER 3).
class KxBurnPressOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxBurnPressOvenState(KxOvenStatemachine* machine);
};
