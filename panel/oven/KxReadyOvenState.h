#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows the oven's READY (0), the idle state between firings. Entering it
// closes a firing on the panel side: the oven's stored running program is
// deleted, so that an ended firing is not restored after a restart.
class KxReadyOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxReadyOvenState(KxOvenStatemachine* machine);

protected:
    void enterAction() override;
};
