#pragma once

#include "core_comp/CommunicationLoop.h"

#include <functional>
#include <memory>

namespace OZR_BRX2 {

class ICoreProgramRunner;

// The program runner that the board is built with, and the hook through
// which the communication loop reports the panel's connects and disconnects
// to it (may be empty).
struct OvenBoardRunner
{
    std::unique_ptr<ICoreProgramRunner> runner;
    CommunicationLoop::ConnectionEventHook connectionEvents;
};

// Called once the configuration is loaded, before the board is built.
using OvenBoardRunnerFactory = std::function<OvenBoardRunner()>;

// The oven board's whole program: command line, configuration, logs,
// signal handlers, the assembled board with the runner of the factory, the
// communication loop, clean-up and the wait of an update. Returns the exit
// code: 0 after a normal end; 1 for "help", "version", a missing system
// configuration or a failed signal set-up; -1 out of memory; -2 a
// CBrx2Exception; -3 any other exception (the translation layer's integer
// throw included).
int runOvenBoard(int argc, const char* const* argv, const OvenBoardRunnerFactory& runnerFactory);

} // namespace OZR_BRX2
