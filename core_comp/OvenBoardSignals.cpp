/*
 * Handles process signals with one handler that only sets atomic flags and interrupts threads.
 * SIGHUP, SIGQUIT and SIGTERM request termination, and SIGHUP also requests an update. SIGCONT
 * requests the continue that waitForContinue polls for once the board has stopped. The main
 * program installs the handlers after start-up and restores the defaults once the board is gone.
 */
#include "core_comp/OvenBoardSignals.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/CoreApplication.h"
#include "core_comp/Thread.h"
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"
#include "platform/Clock.h"

#include <csignal>

namespace OZR_BRX2 {

namespace {

const unsigned mcuWaitStepMs = 1000;
// The wait line is repeated every this many steps.
const unsigned mcuWaitLineSteps = 10;

} // namespace

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free flags");

std::atomic<int> OvenBoardSignals::miUpdateRequested{0};
std::atomic<int> OvenBoardSignals::miContinueRequested{0};

bool OvenBoardSignals::install()
{
    // The && chain stops at the first failed installation, leaving the later signals with their
    // previous handlers.
    return installFor(SIGCONT, "Cannot setup SIGHUP handler\n") &&
           installFor(SIGHUP, "Cannot setup SIGHUP handler\n") &&
           installFor(SIGQUIT, "Cannot setup SIGQUIT handler\n") &&
           installFor(SIGTERM, "Cannot setup SIGTERM handler\n");
}

bool OvenBoardSignals::installFor(int signalNumber, const char* failure)
{
    // Zeroed, so sa_flags is 0: no SA_RESTART, and the handler stays installed after it runs.
    struct sigaction action = {};
    action.sa_handler = &OvenBoardSignals::handle;
    sigemptyset(&action.sa_mask);
    if (sigaction(signalNumber, &action, nullptr) == 0)
        return true;
    ConsolePrintOut::printWarning("%s", failure);
    return false;
}

void OvenBoardSignals::resetTerminationSignals()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGQUIT, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

void OvenBoardSignals::resetContinueSignal()
{
    std::signal(SIGCONT, SIG_DFL);
}

bool OvenBoardSignals::isUpdateRequested()
{
    return miUpdateRequested.load() != 0;
}

bool OvenBoardSignals::isContinueRequested()
{
    return miContinueRequested.load() != 0;
}

void OvenBoardSignals::waitForContinue()
{
    ConsolePrintOut::printInfo("=== UPDATE REQUEST DETECTED ===\n");
    // With one-second steps, the wait line appears immediately and then once every ten seconds
    // until SIGCONT arrives.
    for (unsigned step = 0; !isContinueRequested(); ++step) {
        if (step % mcuWaitLineSteps == 0)
            ConsolePrintOut::printInfo("=== UPDATE === WAIT BEFORE EXIT...\n");
        platform::Clock::instance().sleepMs(mcuWaitStepMs);
    }
    ConsolePrintOut::printInfo("=== CONTINUE REQUEST DETECTED ===\n");
}

// SIGHUP, SIGQUIT and SIGTERM end every thread through the process-wide
// flags they poll; SIGHUP also marks the update.
void OvenBoardSignals::handle(int signalNumber)
{
    if (signalNumber == SIGCONT) {
        setOnce(miContinueRequested);
        return;
    }
    if (signalNumber == SIGHUP)
        setOnce(miUpdateRequested);
    setOnce(CoreApplication::miCoreAppTerminated);
    Thread::interruptAll();
    Ozri2017BusinessLogicTranslation::setMainProcTerminated();
}

void OvenBoardSignals::setOnce(std::atomic<int>& flag)
{
    int expected = 0;
    // Only a 0 becomes 1; a flag that is already set is left as it is, so repeated signals change
    // nothing.
    flag.compare_exchange_strong(expected, 1);
}

} // namespace OZR_BRX2
