#pragma once

#include "core_comp/OvenBoardRunner.h"

#include <string>

namespace OZR_BRX2 {

// The oven board's whole program: command line, configuration, logs,
// signal handlers, the assembled board with the runner of the factory, the
// communication loop, clean-up and the wait of an update. usageAppendix
// follows the usage text of "help" (the options of a variant of the
// program). Returns the exit
// code: 0 after a normal end; 1 for "help", "version", a missing system
// configuration or a failed signal set-up; -1 out of memory; -2 a
// CBrx2Exception; -3 any other exception (the translation layer's integer
// throw included).
int runOvenBoard(int argc, const char* const* argv, const OvenBoardRunnerFactory& runnerFactory,
                 const std::string& usageAppendix = std::string());

} // namespace OZR_BRX2
