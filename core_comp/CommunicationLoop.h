#pragma once

#include <functional>

namespace OZR_BRX2 {

class CTcpCoreCom;
class OvenBoardAssembly;

// The main thread's loop over the connection to the panel: one pass starts
// the transport's thread (which connects with its own retries and serves
// the connection) and waits for it to end; a pass of at most one second is
// followed by a pause of 2 s before the next one. The loop ends when the
// process is asked to terminate. The monitor thread was started by the
// assembly.
class CommunicationLoop
{
public:
    // Receives a connect (true) after a connection came up and a disconnect
    // (false) when the pass that had it ends; bound to the program runner's
    // process-data logger, which records them only while a program runs.
    using ConnectionEventHook = std::function<void(bool connected)>;

    static constexpr unsigned mcuStepMs = 100;
    // The pause after a short pass, in steps (2 s).
    static constexpr unsigned mcuReconnectSteps = 20;
    static constexpr int mciReconnectSeconds = 2;

    CommunicationLoop(OvenBoardAssembly& board, ConnectionEventHook connectionEvents);

    // Runs until the termination flag is set; releases the transport and
    // returns 0.
    int run();

private:
    // Sleeps the steps in 100 ms pieces; stops early on termination.
    static void sleepSteps(unsigned steps);
    static bool isTerminated();
    // One pass of the transport; false when it took at most one second.
    bool servePass();
    // Waits for the transport's thread, reporting the connection when it
    // comes up.
    void waitForPassEnd(CTcpCoreCom& transport);
    void reportConnection(bool connected) const;
    static unsigned monotonicSeconds();

    OvenBoardAssembly& mBoard;
    const ConnectionEventHook mConnectionEvents;
};

} // namespace OZR_BRX2
