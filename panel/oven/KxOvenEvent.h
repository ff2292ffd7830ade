#pragma once

#include <QEvent>

// An event for an oven state machine; only its type number is used.
class KxOvenEvent : public QEvent
{
public:
    enum EventType
    {
        GoError = 6001,
        GoShutdown = 6002,
        LiftStop = 6014,
        StartUpdate = 6015,
        StopHeating = 6030,
        TempReached = 6059,
        LiftOpen = 6060,
        LiftOpened = 6061,
    };

    explicit KxOvenEvent(int type);
};
