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
    // A file transfer pauses this long before each file.
    int transferPauseMs = 3000;

    // The facade polls the ovens at this pace.
    int pollIntervalMs = 1000;

    // While a press oven preheats with its lift opened, the heat state ends
    // the preheating at this pace.
    int heatStopIntervalMs = 300000;
    // A started program's start command follows its download after this
    // pause.
    int startPauseMs = 1000;
    // An oven shut down from the panel has its connection dropped this long
    // after its lift has opened.
    int shutdownReconnectPauseMs = 3000;
    // The start of an oven software update returns this long after the
    // transfer was started; the update command follows this long after the
    // progress first reads the copy complete.
    int updateStartPauseMs = 1000;
    int updateExecutePauseMs = 3000;

    // The interface box. Before each exchange the line is drained for
    // ifBoxDrainMs; a request is written within ifBoxWriteTimeoutMs, its
    // reply is read ifBoxReplyPauseMs later, the first six characters within
    // ifBoxReplyHeadMs and the rest within ifBoxReplyRestMs.
    int ifBoxDrainMs = 250;
    int ifBoxWriteTimeoutMs = 500;
    int ifBoxReplyPauseMs = 5;
    int ifBoxReplyHeadMs = 200;
    int ifBoxReplyRestMs = 100;
    // A request tries to take the box's channel ifBoxChannelAttempts times,
    // ifBoxChannelStepMs apart; the status loop tries once per step.
    int ifBoxChannelStepMs = 10;
    int ifBoxChannelAttempts = 100;
    // The status loop pauses this long after each exchange.
    int ifBoxLoopPauseMs = 1000;
    // The oven list looks for a box at this pace until it finds one.
    int ifBoxDetectionIntervalMs = 3000;
};
