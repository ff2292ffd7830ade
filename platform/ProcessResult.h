#pragma once

#include <QByteArray>

namespace platform {

// What a finished (or abandoned) child process left behind.
struct ProcessResult
{
    bool started = false;  // the program could be started at all
    bool timedOut = false; // killed after the time limit
    int exitCode = -1;     // exit status when it exited normally
    int signal = 0;        // the terminating signal, 0 when it exited
    QByteArray output;     // everything written to stdout
    QByteArray errors;     // everything written to stderr

    bool succeeded() const { return started && !timedOut && signal == 0 && exitCode == 0; }
};

} // namespace platform
