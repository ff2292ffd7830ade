#pragma once

class QCoreApplication;

// Ends the panel on SIGQUIT or SIGTERM. The handler only sets the
// termination flag, the worker threads' all-interrupted flag and the
// process-wide termination request of the tool runs
// (platform::TerminationRequest, which ends a tool that runs on the GUI
// thread at once), resets its signal to the default action (a second signal
// of that kind ends the process at once) and writes a byte into a pipe; the
// GUI thread reads the pipe in its event loop and quits the loop there,
// since quitting from inside a signal handler can deadlock.
class TerminationSignal
{
public:
    // Creates the pipe and installs onTerminateSignal for SIGQUIT, then for
    // SIGTERM. On a failure it writes "Cannot setup SIGQUIT handler" or
    // "Cannot setup SIGTERM handler" to the debug log and returns false.
    static bool install();
    // Lets the application's event loop quit once a terminating signal came
    // (also one that came before the loop runs).
    static void quitOnSignal(QCoreApplication* application);
    // True once a terminating signal was handled.
    static bool wasTerminated();
    // Resets SIGTERM and then SIGQUIT to their default action.
    static void resetHandlers();

    // The handler: acts once on the first SIGQUIT or SIGTERM, ignores other
    // signals.
    static void onTerminateSignal(int signalNumber);
};
