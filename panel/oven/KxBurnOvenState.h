#pragma once

#include "panel/oven/KxAbstractOvenState.h"
#include "panel/oven/KxWaitTimeExchange.h"

// Follows a firing of a "Single" program (RUN 4 and RECOVER 3). In the first
// second of a pre-drying (phases 0 to 3) or heating phase (4 to 6) it
// exchanges the wait time with the interface box.
class KxBurnOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxBurnOvenState(KxOvenStatemachine* machine);

    // The wait-time exchange of this state object.
    void sendVacRequest(int oven);

protected:
    void perform(KxOvenAction action) override;

private:
    void runningStep();
    void onPredrying(int elapsed);
    void onHeating(int elapsed);

    KxWaitTimeExchange m_waitTime;
};
