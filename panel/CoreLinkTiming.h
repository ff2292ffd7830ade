#pragma once

// The timing of the oven link. The defaults are the production values; tests
// shrink them to keep the time-outs short.
struct CoreLinkTiming
{
    // The listener waits this long for a connection before it reaps.
    int listenerWaitMs = 500;
    // A connection silent for this long counts one stall.
    int receiveWaitMs = 5000;
    // The stall that ends a connection (counted over its whole life).
    int stallLimit = 3;
    // A send waits in steps of sendWaitStepMs while a locked request is
    // outstanding and forces the lock open after sendWaitSteps steps.
    int sendWaitStepMs = 50;
    int sendWaitSteps = 101;
    // A write that makes no progress for this long fails.
    int sendTimeoutMs = 1000;
    // While the greeting is pending the request for the configuration
    // record is repeated at this pace.
    int greetingRepeatMs = 5000;
    // Renumbering waits this long before it drops the connection.
    int renumberWaitMs = 1000;

    // While a press oven preheats with its lift opened, the heat state ends
    // the preheating at this pace.
    int heatStopIntervalMs = 300000;
    // A started program's start command follows its download after this
    // pause.
    int startPauseMs = 1000;
    // An oven shut down from the panel has its connection dropped this long
    // after its lift has opened.
    int shutdownReconnectPauseMs = 3000;
};
