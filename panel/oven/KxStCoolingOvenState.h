/*
 * Declares a state that has only a constructor; all its behaviour comes from the base class and
 * its table row.
 */
#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows the oven's COOLING (8).
class KxStCoolingOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxStCoolingOvenState(KxOvenStatemachine* machine);
};
