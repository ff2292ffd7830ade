/*
 * Prepares the board at start-up from one settings block held by reference. It prints the banner
 * and control parameters, reports the network and creates the configuration singleton after its
 * files are prepared. It also prunes and uploads old console logs and traffic captures, and opens
 * the console log file. Cleanup, uploads and the new log file all use mConsoleLogFolder mapped
 * through platform::SystemPaths.
 */
#include "core_comp/OvenBoardStartup.h"

#include "DevelopmentLog/ConsoleLogControl.h"
#include "DevelopmentLog/ConsolePrintOut.h"
#include "DevelopmentLog/LogAdmin.h"
#include "DevelopmentLog/PacketCaptureControl.h"
#include "module_if/Net/NetworkConfiguration.h"
#include "module_if/SysConfig.h"
#include "core_comp/SysConfigRecord.h"
#include "platform/Clock.h"
#include "platform/SystemPaths.h"

#include <cstdio>

namespace OZR_BRX2 {

namespace {

// Source tag passed with fatal number 592 when no configuration instance exists.
const char* const mcszSourcePath = "main";
const unsigned mcuNoConfigurationFatal = 592;

} // namespace

// Only a reference is kept, so the settings block must outlive this object.
OvenBoardStartup::OvenBoardStartup(const OvenConfiguration::SettingsBlock& settings)
    : mSettings(settings)
{}

void OvenBoardStartup::printControlParameters() const
{
    ConsolePrintOut::printInfo("OMB APPLICATION _EXT_DEVELOPMENT_LOG (dedicated target)\n%s\n%s\n\n",
                               mSettings.mVersionText.c_str(), mSettings.mBspText.c_str());
    ConsolePrintOut::printInfo("Control parameters:\n");
    std::printf("\tConfiguration           %s\n", mSettings.mSystemFolder.c_str());
    std::printf("\tRun time                %s\n", mSettings.mRunTimeFolder.c_str());
    std::printf("\tApplication read only   %s\n", mSettings.mAppReadOnlyFolder.c_str());
    std::printf("\tFirmware                %s\n", mSettings.mFirmwareFolder.c_str());
    std::printf("\tConsole/Traffic log     %s\n", mSettings.mConsoleLogFolder.c_str());
    std::printf("\tIP address              %s\n", mSettings.mCounterpartAddress.c_str());
    std::printf("\tIP port                 %u\n", mSettings.mCounterpartPort);
    std::printf("\tRetries                 %u\n", mSettings.mRetries);
    std::printf("\tRetry secs              %u\n", mSettings.mPace);
    std::printf("\tNetwork recovery        %s\n", mSettings.mNetworkRecovery ? "true" : "false");
    std::printf("\tExtended data log       %s\n", developmentLevelText(mSettings.mDevelopmentLevel));
}

const char* OvenBoardStartup::developmentLevelText(int level)
{
    static const char* const texts[] = {"LOG OFF", "LOG PROCESS", "LOG PROCESS + CONSOLE",
                                        "LOG PROCESS + CONSOLE + TRAFFIC"};
    // Levels 0 to 3 index the table, so 2 gives "LOG PROCESS + CONSOLE"; a negative or larger
    // level prints "LOG <unknown>" instead of reading past the array.
    return level >= 0 && level <= 3 ? texts[level] : "LOG <unknown>";
}

void OvenBoardStartup::reportNetwork()
{
    NetworkConfiguration::RetrieveIf();
    NetworkConfiguration::RetrieveIfConfig();
}

SysConfig* OvenBoardStartup::loadConfiguration(OvenConfiguration& store)
{
    // The files are prepared before the singleton is requested; a null instance is reported with
    // fatal number 592 and returned, so the caller has to test it.
    store.initFiles();
    SysConfig* sysConfig = SysConfig::getSingleton();
    if (sysConfig)
        return sysConfig;
    ConsolePrintOut::printWarning("FATAL: Application aborted, no configuration instance could be created!\n");
    ConsolePrintOut::printFatal(mcuNoConfigurationFatal, mcszSourcePath);
    return nullptr;
}

void OvenBoardStartup::handleOldLogs() const
{
    const std::string folder = consoleLogFolder();
    // With mKeepLog set nothing is deleted, but the uploads below still run.
    if (mSettings.mKeepLog) {
        ConsolePrintOut::printInfo("=== DEDICATED CONFORMANCE TEST (NON-PRODUCTION OPTION) ===\n");
    } else {
        LogAdmin::cleanupFiles(folder, ConsoleLogControl::mcszConsoleLogFilePrefix,
                               ConsoleLogControl::mcszConsoleLogFileSuffix, true, mciKeptLogs);
        LogAdmin::cleanupFiles(folder, PacketCaptureControl::mcszCapFilePrefix, PacketCaptureControl::mcszCapFileSuffix,
                               true, mciKeptLogs);
    }
    // Indices run from -3 to 0, so up to four files of each kind are uploaded, oldest first;
    // captures are searched without a suffix, unlike in the cleanup above.
    for (int index = mciOldestUploadIndex; index <= 0; ++index) {
        uploadNewest(folder, ConsoleLogControl::mcszConsoleLogFilePrefix, ConsoleLogControl::mcszConsoleLogFileSuffix,
                     index);
        uploadNewest(folder, PacketCaptureControl::mcszCapFilePrefix, nullptr, index);
    }
}

void OvenBoardStartup::uploadNewest(const std::string& folder, const char* prefix, const char* suffix, int index) const
{
    std::string name;
    // No file at this index means no upload and no pause.
    if (!LogAdmin::findFile(folder, prefix, suffix, name, index))
        return;
    LogAdmin::uploadFile(mSettings.mCounterpartAddress, folder, name);
    // Eight found files add 800 ms to start-up.
    platform::Clock::instance().sleepMs(mcuUploadPauseMs);
}

void OvenBoardStartup::openConsoleLog(std::uint32_t startupNumber) const
{
    // Only levels 2 and 3 open a log file.
    if (mSettings.mDevelopmentLevel > 1)
        ConsolePrintOut::createLogOutput(consoleLogFolder(), startupNumber, mSettings.mCounterpartAddress);
}

// The revision as the record keeps it: major in bits 32 to 39, minor in 24
// to 31, build in 0 to 23.
void OvenBoardStartup::logSoftwareRevision(const SysConfigRecord& record)
{
    // Example: major 2, minor 5 and build 17, stored as (2 << 32) | (5 << 24) | 17, print
    // "02.05.17"; bits 40 to 63 are not shown.
    const std::uint64_t revision = record.bsp_revision;
    ConsolePrintOut::printInfo("OMB SW REVISION: %02u.%02u.%u\n", static_cast<unsigned>((revision >> 32) & 0xFF),
                               static_cast<unsigned>((revision >> 24) & 0xFF),
                               static_cast<unsigned>(revision & 0xFFFFFF));
}

std::string OvenBoardStartup::consoleLogFolder() const
{
    return platform::SystemPaths::map(QString::fromStdString(mSettings.mConsoleLogFolder)).toStdString();
}

} // namespace OZR_BRX2
