#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows the oven's PREHEAT (7), the preheating of a press oven before a
// press firing; on RUN it goes to the press burn state whatever the kind.
class KxHeatOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxHeatOvenState(KxOvenStatemachine* machine);
};
