#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows the oven's INIT (9); it does not leave on READY, RUN or ESM.
class KxInitOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxInitOvenState(KxOvenStatemachine* machine);
};
