#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows the oven's vacuum calibration (VAC_CALIBRATE 6) until the oven is
// READY again, passing COOLING on the way.
class KxCalibrateOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxCalibrateOvenState(KxOvenStatemachine* machine);
};
