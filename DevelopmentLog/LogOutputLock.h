#pragma once

// Orders the users of the console log file against its creation and removal.
// Any number of threads may use the file at once (Shared, re-entrant within
// a thread); installing or removing it (Exclusive) waits until they are done
// and holds new users off meanwhile. The lock is never destroyed, so threads
// that still log while the process exits keep a valid lock.
class LogOutputLock
{
public:
    enum Mode
    {
        Shared,
        Exclusive
    };

    explicit LogOutputLock(Mode mode);
    ~LogOutputLock();

    LogOutputLock(const LogOutputLock&) = delete;
    LogOutputLock& operator=(const LogOutputLock&) = delete;

private:
    Mode mMode;
    bool mOutermost;
};
