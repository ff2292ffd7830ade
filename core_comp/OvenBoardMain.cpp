/*
 * Runs the board program in three phases. startUp fills and checks the settings, loads the system
 * configuration and installs the signal handlers. runCoreApplication builds the board and runs the
 * communication loop, mapping any exception to an exit code. cleanUp destroys the translation
 * layer's instance. The board object lives only inside serveBoard, so it is gone before cleanUp
 * removes the instance it refers to.
 */
#include "core_comp/OvenBoardMain.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/BoardSupportRevision.h"
#include "core_comp/CBrx2Exception.h"
#include "core_comp/CoreComConfig.h"
#include "core_comp/OvenBoardAssembly.h"
#include "core_comp/OvenBoardCommandLine.h"
#include "core_comp/OvenBoardSignals.h"
#include "core_comp/OvenBoardStartup.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/SysConfig.h"
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"

#include <new>

namespace OZR_BRX2 {

namespace {

const int mciExitOutOfMemory = -1;
const int mciExitBoardException = -2;
const int mciExitOtherException = -3;

CoreComConfig comConfigOf(const OvenConfiguration::SettingsBlock& settings)
{
    CoreComConfig config;
    config.address = settings.mCounterpartAddress;
    config.port = settings.mCounterpartPort;
    config.retries = settings.mRetries;
    config.pace = settings.mPace;
    // Any non-zero recovery setting counts as enabled.
    config.networkRecovery = settings.mNetworkRecovery != 0;
    return config;
}

// Command line and configuration up to the signal handlers; false when the
// program ends here with exit code 1.
bool startUp(int argc, const char* const* argv, const std::string& usageAppendix, OvenConfiguration& store)
{
    OvenConfiguration::SettingsBlock& settings = store.mSettings;
    // The order matters: presets first, then the board's revision over the preset one, then the
    // command line over the rest.
    OvenBoardCommandLine::presetSettings(settings);
    const BoardSupportRevision revision = BoardSupportRevision::read();
    settings.mBspRevision = revision.number;
    settings.mBspText = revision.text;
    if (OvenBoardCommandLine(settings, usageAppendix).parse(argc, argv) == OvenBoardCommandLine::Outcome::Exit)
        return false;
    const OvenBoardStartup startup(settings);
    startup.printControlParameters();
    OvenBoardStartup::reportNetwork();
    // A null configuration ends the program with exit code 1 before any log is opened.
    SysConfig* sysConfig = OvenBoardStartup::loadConfiguration(store);
    if (!sysConfig)
        return false;
    startup.handleOldLogs();
    startup.openConsoleLog(static_cast<std::uint32_t>(store.mOp.mUp.value));
    OvenBoardStartup::logSoftwareRevision(*sysConfig->getRecord());
    // Signal handlers are installed last, so a termination signal during the earlier steps keeps
    // its default action.
    return OvenBoardSignals::install();
}

// The translation layer's instance comes first: its creation opens the bus
// and starts the modules and the control loop.
int serveBoard(const CoreComConfig& comConfig, const OvenBoardRunnerFactory& runnerFactory)
{
    // The returned pointer is not needed; the call only creates the instance before the assembly
    // looks it up.
    Ozri2017BusinessLogicTranslation::getSingleton();
    OvenBoardAssembly board(comConfig, runnerFactory);
    const int result = CommunicationLoop(board, board.getConnectionEvents()).run();
    ConsolePrintOut::printInfo("//Core application exited with %d\n", result);
    return result;
}

int runCoreApplication(const CoreComConfig& comConfig, const OvenBoardRunnerFactory& runnerFactory)
{
    try {
        return serveBoard(comConfig, runnerFactory);
    } catch (const std::bad_alloc&) {
        ConsolePrintOut::printInfo("//Core application aborted. Out of memory!\n");
        return mciExitOutOfMemory;
    } catch (const CBrx2Exception& exception) {
        ConsolePrintOut::printInfo("//Core application aborted. %s.\n", exception.what());
        return mciExitBoardException;
    } catch (...) {
        ConsolePrintOut::printInfo("//Core application aborted. Unknown exception occured!\n");
        return mciExitOtherException;
    }
}

void cleanUp()
{
    ConsolePrintOut::printInfo("CLEANUP\n");
    Ozri2017BusinessLogicTranslation::destroySingleton();
    ConsolePrintOut::printInfo("FINISHED\n");
    OvenBoardSignals::resetTerminationSignals();
}

} // namespace

int runOvenBoard(int argc, const char* const* argv, const OvenBoardRunnerFactory& runnerFactory,
                 const std::string& usageAppendix)
{
    OvenConfiguration* store = OvenConfiguration::getSingleton();
    // The early exit skips cleanUp, because the translation layer's instance is first created in
    // serveBoard.
    if (!startUp(argc, argv, usageAppendix, *store))
        return 1;
    const int result = runCoreApplication(comConfigOf(store->mSettings), runnerFactory);
    // cleanUp runs after failures too and restores the default actions of SIGTERM, SIGQUIT and
    // SIGHUP, so any of those signals ends the process directly during the wait below.
    cleanUp();
    // Only a normal end after a SIGHUP waits for SIGCONT before returning.
    if (result == 0 && OvenBoardSignals::isUpdateRequested())
        OvenBoardSignals::waitForContinue();
    OvenBoardSignals::resetContinueSignal();
    return result;
}

} // namespace OZR_BRX2
