#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows the update of the oven's bus modules (MOD_UPDATE 11).
class KxModUpOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxModUpOvenState(KxOvenStatemachine* machine);
};
