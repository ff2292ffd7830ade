#pragma once

#include "controlUnit/MutexObject.h"
#include "core_comp/CProgramPhase.h"
#include "core_comp/Thread.h"

#include <array>
#include <cstdint>
#include <map>
#include <pthread.h>
#include <string>
#include <vector>

namespace OZR_BRX2 {

class ICoreCaptureControl;
class SysConfig;

// The process-data files of a firing program in the run-time folder's
// "processdata" folder: a header, the task data, the program and one row per
// program second; with a development level above 0 also a wider file with
// the regulator's inner values. The program runner hands over one row per
// second; the logger thread writes them in blocks of ten or more while the
// runner fills the other buffer, so the runner never waits for the disk.
// Stopping writes the rest and uploads the finished files to the panel.
class CCoreProcessdata : public Thread
{
public:
    // The words of a row, filled by the program runner each second.
    enum PacketWord
    {
        WORD_VACUUM_HPA,
        WORD_VACUUM_PERCENT,
        WORD_TEMPERATURE_AVERAGE,
        WORD_TEMPERATURE_LATEST,
        WORD_COMPRESSION,
        WORD_COMPRESSION_WAY,
        WORD_PROGRAM_SECONDS,
        WORD_SET_POINT_RAW,
        WORD_SET_POINT_REGULATED,
        WORD_SET_POINT_SMOOTHED,
        WORD_ACTION,
        WORD_PHASE_TYPE,
        WORD_PHASE_NUMBER,
        WORD_LIFT_POSITION,
        WORD_REGULATOR,
        WORD_SECOND_SENSOR_AVERAGE,
        WORD_SECOND_SENSOR_LATEST,
        PACKET_WORDS
    };
    using PacketBlock = std::array<std::int32_t, PACKET_WORDS>;

    // Which file a header line goes to.
    enum FileSelector
    {
        MAIN_FILE = 0,
        EXTENDED_FILE = 1,
    };

    static const char* const mcszLocalSubFolder;
    static const char* const mcszProcessDataPrefix;
    static const char* const mcszExtProcessDataPrefix;
    static const char* const mcszAddOnDataPrefix;
    static const char* const mcszTimeStampFmt;

    // Rows a buffer collects before the logger thread writes it.
    static constexpr std::size_t mcRowsPerWrite = 10;

    // The capture control may be null (no bus captures to rotate).
    CCoreProcessdata(SysConfig& sysConfig, ICoreCaptureControl* captureControl);
    ~CCoreProcessdata() override;

    // Cleans the folder, numbers and names the new files and writes their
    // first lines. A restarted program (after a power failure) keeps the
    // number of the newest file and uploads the files left from before;
    // otherwise a first start takes the next number and the console log
    // and the bus captures move to new files.
    void startNewFile(bool restarted, bool firstStart);

    void startBlock(const std::string& name, int file);
    void appendLine(const std::string& text, int file);
    void appendLines(const std::vector<std::string>& lines, int file);

    // The header blocks between the first lines and the progress block:
    // recover line, task data in key order and the program's phases, into
    // both files.
    void writeProgramHeader(bool recovered, const std::map<std::string, std::string>& taskData,
                            const std::vector<CProgramPhase>& phases);

    // Writes the progress block's header, then starts the logger thread.
    void start() override;
    void run() override;

    // Under the buffer lock into the active buffer; refused (and reported)
    // after the logger has stopped.
    void writeCurrentPacketBlock(const PacketBlock& block);
    // A connect or disconnect of the panel, stamped with the monotonic
    // clock; written after the rows of its buffer.
    void addConnectionEvent(bool connected, const std::string& text);

    // Stops the thread, writes what is left and uploads the files.
    void stopProcessData();

    const std::string& getMainFilePath() const { return mMainFilePath; }
    const std::string& getExtendedFilePath() const { return mExtFilePath; }
    const std::string& getProcessDataFolder() const { return mProcessDataFolder; }

private:
    struct ConnectionEvent
    {
        std::uint32_t seconds;
        std::uint32_t nanoseconds;
        bool connected;
        std::string text;
    };

    struct PacketBuffer
    {
        std::vector<ConnectionEvent> events;
        std::vector<PacketBlock> rows;
    };

    std::string processDataFolder() const;
    static int numberOf(const std::string& fileName);
    static std::string localTimeText();
    static std::string deviceName(int ovenType);

    void cleanupFolder() const;
    void uploadLeftFiles() const;
    void buildNames(const std::string& timeText, int number);
    void writeFirstLines(const std::string& timeText);
    std::vector<std::string> identityLines(const std::string& timeText) const;
    std::vector<std::string> programLines(const std::vector<CProgramPhase>& phases) const;
    std::string versionText() const;
    const std::string& pathOf(int file) const;
    void appendText(const std::string& text, int file, const char* failure);

    void flush();
    void finalFlush();
    void writeBuffer(PacketBuffer& buffer);
    std::string mainRows(const PacketBuffer& buffer) const;
    std::string extendedRows(const PacketBuffer& buffer) const;

    MutexObject mBufferLock;
    int miActiveBuffer;
    PacketBuffer mBuffers[2];
    bool mbExtended;
    std::string mMainFilePath;
    std::string mMainFileName;
    std::string mExtFilePath;
    std::string mExtFileName;
    std::string mCounterpartAddress;
    std::string mProcessDataFolder;
    // The factory's oven type: the record's copy is filled only when the
    // panel asks for it, which a resumed program does not wait for.
    int miOvenType;
    bool mbSintering;
    SysConfig& mSysConfig;
    ICoreCaptureControl* mpCaptureControl;
    unsigned long mulThreadId;
};

} // namespace OZR_BRX2
