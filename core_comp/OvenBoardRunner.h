#pragma once

#include "core_comp/CProgram.h"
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

    // The board's own runner over the assembled parts, its process-data
    // logger bound to the hook.
    static OvenBoardRunner makeProgram(const CProgram::Parts& parts);
};

// Builds the runner from the parts of the assembled board; called once the
// devices exist, before the core.
using OvenBoardRunnerFactory = std::function<OvenBoardRunner(const CProgram::Parts& parts)>;

} // namespace OZR_BRX2
