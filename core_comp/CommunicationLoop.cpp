/*
 * Drives the board's connection to the panel from the main thread, one pass after another, until
 * the shared termination flag is set. Each pass takes the transport from the board, starts its
 * thread and polls it every 100 ms until it stops, sending the connect and disconnect reports to
 * the hook. A pass whose end lies no more than one whole second after its start is followed by a
 * pause of 20 steps before the next one.
 */
#include "core_comp/CommunicationLoop.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/CTcpCoreCom.h"
#include "core_comp/CoreApplication.h"
#include "core_comp/OvenBoardAssembly.h"
#include "module_if/Translation/MonotonicMsecs.h"
#include "platform/Clock.h"

#include <utility>

namespace OZR_BRX2 {

CommunicationLoop::CommunicationLoop(OvenBoardAssembly& board, ConnectionEventHook connectionEvents)
    : mBoard(board)
    , mConnectionEvents(std::move(connectionEvents))
{}

int CommunicationLoop::run()
{
    // Zero, so the first pass starts without a pause.
    unsigned pendingSteps = 0;
    for (;;) {
        sleepSteps(pendingSteps);
        if (isTerminated()) {
            ConsolePrintOut::printInfo("TERMINATED FROM CONSOLE!\n");
            mBoard.releaseTransport();
            return 0;
        }
        // The length is measured in whole seconds, so the test is coarse: a pass from 4.9 s to 6.0
        // s counts as long (6 > 5), but one from 4.0 s to 5.9 s counts as short (5 is not > 5).
        pendingSteps = servePass() ? 0 : mcuReconnectSteps;
    }
}

void CommunicationLoop::sleepSteps(unsigned steps)
{
    // The flag is checked before each step, so termination is seen within one step of 100 ms.
    for (unsigned step = 0; step < steps && !isTerminated(); ++step)
        platform::Clock::instance().sleepMs(mcuStepMs);
}

bool CommunicationLoop::isTerminated()
{
    return CoreApplication::miCoreAppTerminated.load() != 0;
}

bool CommunicationLoop::servePass()
{
    CTcpCoreCom& transport = mBoard.prepareTransport();
    ConsolePrintOut::printInfo("//Start communication thread ...\n");
    const unsigned start = monotonicSeconds();
    transport.start();
    waitForPassEnd(transport);
    ConsolePrintOut::printInfo("//Communication shut down\n");
    if (monotonicSeconds() > start + 1)
        return true;
    ConsolePrintOut::printInfo("//delaying reconnect by %d\n", mciReconnectSeconds);
    return false;
}

// The thread is watched in 100 ms steps rather than joined at once, so that
// the connection can be reported when it comes up.
void CommunicationLoop::waitForPassEnd(CTcpCoreCom& transport)
{
    bool connected = false;
    while (transport.isRunning()) {
        if (!connected && transport.isConnected()) {
            connected = true;
            reportConnection(true);
        }
        platform::Clock::instance().sleepMs(mcuStepMs);
    }
    // The thread has stopped running here; joining it before the disconnect report ensures the
    // report and the next pass come after the old thread is finished.
    transport.join();
    if (connected)
        reportConnection(false);
}

void CommunicationLoop::reportConnection(bool connected) const
{
    if (mConnectionEvents)
        mConnectionEvents(connected);
}

unsigned CommunicationLoop::monotonicSeconds()
{
    return getMonotonicMsecs() / 1000;
}

} // namespace OZR_BRX2
