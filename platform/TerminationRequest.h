#pragma once

namespace platform {

// The process-wide request to end the program, set once by the program's
// handler of its terminating signals and never cleared. The tool runs that
// wait on their caller's thread (ProcessRunner, the files service's wget and
// unzip) read it while their tool runs and kill the tool at once, so that a
// request is not held up until the tool's time limit ends.
class TerminationRequest
{
public:
    // Safe in a signal handler: one lock-free store, nothing else.
    static void set();
    static bool isSet();
};

} // namespace platform
