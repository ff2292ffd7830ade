#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// The panel transfers a software update to the oven; left only on ERROR or
// SHUTDOWN (the panel drops the connection at the end of a transfer).
class KxUpdateOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxUpdateOvenState(KxOvenStatemachine* machine);

    void exit() override;
};
