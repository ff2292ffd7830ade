/*
 * Declares a state that has only a constructor; all its behaviour comes from the base class and
 * its table row.
 */
#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows the oven's STANDBY (1).
class KxStandbyOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxStandbyOvenState(KxOvenStatemachine* machine);
};
