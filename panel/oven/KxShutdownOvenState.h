#pragma once

#include "panel/oven/KxAbstractOvenState.h"
#include "panel/oven/KxWaitTimeExchange.h"

// The initial state of every machine and the state of an oven that is shut
// down, missing or not connected (all read as SHUTDOWN 5). While the oven
// stays away it counts polls and then, once per entry, resets the oven's
// state and type in the data model to 0. An oven found running a program
// (RUN or RECOVER, after a panel restart or a lost connection) gets the
// program the data store stored for it as its running program, and the
// machine continues in the burn state of its kind.
class KxShutdownOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxShutdownOvenState(KxOvenStatemachine* machine);

    // The restore's wait-time exchange, with the state's own members.
    void sendVacRequest(int oven);

protected:
    void perform(KxOvenAction action) override;
    void enterAction() override;

private:
    void countShutdownTimeOut();
    // Takes up the oven's running firing from its stored program.
    void goRestore();
    // The same on RECOVER, announcing the connection first.
    void goRestoreRecover();

    int m_timeOutCount;
    bool m_timeOutArmed;
    KxWaitTimeExchange m_waitTime;
};
