#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows a firing of a "Sinter" program (RUN 4 and RECOVER 3) and its
// cooling, which it leaves for the cooling state.
class KxBurnSinterOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxBurnSinterOvenState(KxOvenStatemachine* machine);
};
