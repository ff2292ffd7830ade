#pragma once

#include <QByteArray>

namespace platform {

// What a finished (or abandoned) child process left behind.
struct ProcessResult
{
    bool started = false;        // the program could be started at all
    bool timedOut = false;       // killed after the time limit
    bool outputExceeded = false; // killed after writing more than the output limit
    int exitCode = -1;           // exit status when it exited normally
    int signal = 0;              // the terminating signal, 0 when it exited
    QByteArray output;           // what it wrote to stdout, up to the output limit
    QByteArray errors;           // what it wrote to stderr, up to the output limit

    bool succeeded() const { return started && !timedOut && !outputExceeded && signal == 0 && exitCode == 0; }
};

} // namespace platform
