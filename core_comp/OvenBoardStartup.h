#pragma once

#include "module_if/OvenConfiguration/OvenConfiguration.h"

#include <cstdint>
#include <string>

namespace OZR_BRX2 {

class SysConfig;
struct SysConfigRecord;

// The start-up steps of the oven board between the command line and the
// signal handlers: the control-parameter report, the network report, the
// configuration, the old logs and the console log file. Folders of the
// settings block are taken below the system paths' root.
class OvenBoardStartup
{
public:
    static constexpr int mciKeptLogs = 4;
    static constexpr unsigned mcuUploadPauseMs = 100;
    // The oldest log index that is uploaded at start-up (index 0 is the
    // newest file).
    static constexpr int mciOldestUploadIndex = -3;

    explicit OvenBoardStartup(const OvenConfiguration::SettingsBlock& settings);

    // The banner with version and revision and the control parameters.
    void printControlParameters() const;
    // The board's network interfaces.
    static void reportNetwork();
    // Prepares the configuration files and loads them into the
    // system-configuration record; a file it needs that cannot be read ends
    // the process with status 1. Null (after the fatal lines) when there is
    // no record.
    static SysConfig* loadConfiguration(OvenConfiguration& store);
    // Removes old console logs and traffic captures (unless the logs are
    // kept) and uploads the newest ones to the counterpart.
    void handleOldLogs() const;
    // Opens the console log file for development levels above 1.
    void openConsoleLog(std::uint32_t startupNumber) const;
    static void logSoftwareRevision(const SysConfigRecord& record);

private:
    std::string consoleLogFolder() const;
    void uploadNewest(const std::string& folder, const char* prefix, const char* suffix, int index) const;
    static const char* developmentLevelText(int level);

    const OvenConfiguration::SettingsBlock& mSettings;
};

} // namespace OZR_BRX2
