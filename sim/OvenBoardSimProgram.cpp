// ovenboard-sim: the oven board's program on the simulated oven. Every path,
// device file and tool of the board lies below the simulation root, and the
// system clock is only recorded, so the host is never changed.

#include "core_comp/OvenBoardMain.h"
#include "platform/SystemPaths.h"
#include "sim/SimCommandLine.h"
#include "sim/SimSystemClock.h"
#include "sim/SimulationSession.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

namespace {

int refuse(const std::string& reason)
{
    std::fprintf(stderr, "ovenboard-sim: %s\n", reason.c_str());
    return 1;
}

int runBoard(const sim::SimCommandLine& commandLine)
{
    return OZR_BRX2::runOvenBoard(commandLine.getBoardArgc(), commandLine.getBoardArgv(),
                                  OZR_BRX2::OvenBoardRunner::makeProgram, sim::SimCommandLine::usageText());
}

void switchTimeScale(int)
{
    sim::SimulationSession::requestTimeScaleSwitch();
}

} // namespace

int main(int argc, char* argv[])
{
    // The console goes out line by line also into a file or a pipe, so that
    // whoever follows a simulated firing sees each line when it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    const sim::SimCommandLine commandLine(argc, argv);
    if (commandLine.asksOnlyForText()) {
        // The revision that the version text shows is the root's, as in a run.
        if (commandLine.hasRoot())
            platform::SystemPaths::setRoot(commandLine.getOptions().root);
        return runBoard(commandLine);
    }
    if (!commandLine.isValid())
        return refuse(commandLine.getError());
    if (!commandLine.hasRoot())
        return refuse("no simulation root: --sim-root=<folder> is needed");
    std::string error;
    const std::unique_ptr<sim::SimulationSession> session =
        sim::SimulationSession::create(commandLine.getOptions(), &error);
    if (!session)
        return refuse(error);
    if (commandLine.getOptions().usr1TimeScale > 0.0)
        std::signal(SIGUSR1, switchTimeScale);
    const sim::SimSystemClock clock(commandLine.getOptions().root);
    return runBoard(commandLine);
}
