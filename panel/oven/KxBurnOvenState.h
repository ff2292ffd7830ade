#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows a firing of a "Single" program (RUN 4 and RECOVER 3).
class KxBurnOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxBurnOvenState(KxOvenStatemachine* machine);
};
