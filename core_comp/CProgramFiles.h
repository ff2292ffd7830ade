#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CProgramPhase.h"
#include "core_comp/CProgramProgress.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"

#include <QByteArray>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace OZR_BRX2 {

// The run-time files of the running firing program in the program folder,
// kept so that the program can resume after a power failure: the program
// header (phase records and night-burn flag), the task data, the progress
// record with its wall-clock stamp and the interface-box marker. File names
// are fixed; nothing that the panel sends becomes part of a path. Results
// are 0 or -1; every failure is logged on the console.
class CProgramFiles
{
public:
    // The run-time folder of the settings followed by the program sub-folder.
    static std::string programFolder();
    static std::string programFolder(const OvenConfiguration::SettingsBlock& settings);

    // Builds the names and resolves a save of each file that was
    // interrupted between its rename and the removal of the temporary name.
    explicit CProgramFiles(const std::string& folder = programFolder());

    const std::string csPROGRAM_HEADER_FILE;
    const std::string csPROGRAM_TASKDATA_FILE;
    const std::string csPROGRAM_PROGRESS_FILE;
    const std::string csPROGRAM_IFBOX_FILE;

    // The most phases a download can carry.
    static constexpr std::size_t kMaxPhases = 255;

    bool programHeaderExists() const;
    bool ifboxFileExists() const;

    // The time stamp of the progress file.
    int restoreProgramLastTime(std::uint32_t& timeStamp) const;

    // The phase records in program order, then the night-burn word.
    int storeProgramHeader(const std::vector<CProgramPhase>& phases, bool nightBurn) const;
    // Per entry in key order: key, line feed, value, line feed.
    int storeTaskData(const std::map<std::string, std::string>& taskData) const;
    // The record with its time stamp set to the current wall-clock time.
    int storeProgress(const CProgramProgress& progress) const;
    // The single character "0".
    int storeIfbox() const;

    // Appends the header's phases to phases and sets nightBurn to 0 or 1.
    // A missing, damaged or truncated header changes neither.
    int restoreProgramFromDisk(std::vector<CProgramPhase>& phases, std::uint8_t& nightBurn) const;
    // The counters of the progress file; the time stamp is taken as well.
    // A missing or short file leaves progress unchanged.
    int restoreProgramProgressFromDisk(CProgramProgress& progress) const;

    // Header, task data and progress; the interface-box marker as well when
    // the vacuum module is in interface-box mode.
    void removeProgramFiles(bool ifboxMode) const;
    void removeIfboxAndHeader() const;

private:
    // The steps of a write through a temporary file, as far as it got.
    enum class WriteStep
    {
        Create,
        Write,
        Sync,
        Close,
        Rename,
        Done,
    };

    static WriteStep writeThroughTemporary(const std::string& name, const ByteVector& content);
    static ByteVector headerContent(const std::vector<CProgramPhase>& phases, bool nightBurn);
    static ByteVector taskDataContent(const std::map<std::string, std::string>& taskData);
    // The whole header when it is well formed.
    static int readHeader(const std::string& name, QByteArray& content);
    static void logRestoredPhase(std::size_t index, const CProgramPhase& phase);
    static int readProgress(const std::string& name, CProgramProgress& progress, const char* missing,
                            const char* invalid);
};

} // namespace OZR_BRX2
