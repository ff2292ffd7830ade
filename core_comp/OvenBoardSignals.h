#pragma once

#include <atomic>

namespace OZR_BRX2 {

// The process's signal handling: SIGHUP (an update of the board's software
// was started), SIGQUIT and SIGTERM end the board; SIGCONT lets a board that
// stopped for an update exit. The handler only sets atomic flags: no output,
// no lock, no allocation.
class OvenBoardSignals
{
public:
    OvenBoardSignals() = delete;

    // Installs the handler for SIGCONT, SIGHUP, SIGQUIT and SIGTERM in this
    // order; false (after the failure line) when one cannot be installed.
    static bool install();
    // Back to default handling for SIGTERM, SIGQUIT and SIGHUP.
    static void resetTerminationSignals();
    // Back to default handling for SIGCONT.
    static void resetContinueSignal();

    static bool isUpdateRequested();
    static bool isContinueRequested();

    // After an update request: sleeps in steps of one second on the process
    // clock until SIGCONT arrived, with the log lines of the wait.
    static void waitForContinue();

    static void handle(int signalNumber);

private:
    static bool installFor(int signalNumber, const char* failure);
    static void setOnce(std::atomic<int>& flag);

    static std::atomic<int> miUpdateRequested;
    static std::atomic<int> miContinueRequested;
};

} // namespace OZR_BRX2
