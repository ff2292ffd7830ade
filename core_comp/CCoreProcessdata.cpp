/*
 * Writes a burn's process data to a main file in the runtime processdata folder, and also to an
 * extended file when the development level is nonzero, then uploads the files to the counterpart
 * at the end. The calls go in this order: startNewFile(), writeProgramHeader(), start(), then
 * writeCurrentPacketBlock() and addConnectionEvent() from the control side, and stopProcessData().
 * Rows are double-buffered: producers append to the active buffer under mBufferLock, and once a
 * second the thread swaps buffers when the active one is full and writes the full one outside the
 * lock. finalFlush() retires both buffers and writes what is left.
 */
#include "core_comp/CCoreProcessdata.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "DevelopmentLog/LogAdmin.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "core_comp/ICoreCaptureControl.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/OvenType.h"
#include "module_if/SysConfig.h"
#include "module_if/Translation/MonotonicMsecs.h"
#include "platform/SystemPaths.h"

#include <QByteArray>

#include <cstdio>
#include <ctime>
#include <regex>
#include <unistd.h>

namespace OZR_BRX2 {

const char* const CCoreProcessdata::mcszLocalSubFolder = "processdata";
const char* const CCoreProcessdata::mcszProcessDataPrefix = "processdata_";
const char* const CCoreProcessdata::mcszExtProcessDataPrefix = "ext_processdata_";
const char* const CCoreProcessdata::mcszAddOnDataPrefix = "addondata_";
const char* const CCoreProcessdata::mcszTimeStampFmt = "%G%m%d_%H%M%S";

namespace {
const char* const mcszSourcePath = "core_comp/CCoreProcessdata";
const char* const mcszRunnerSourcePath = "core_comp/CProgram";
// One fatal number for each buffer found full when the swap was due, and one for a row that
// arrives after the buffers were retired.
constexpr unsigned kFatalBothFullA = 390;
constexpr unsigned kFatalBothFullB = 403;
constexpr unsigned kFatalNoBuffer = 2533;
constexpr unsigned kExtendedUploadDelayMs = 50;
// Values of miActiveBuffer: 0 when no buffer takes rows, otherwise 1 or 2, which is the index into
// mBuffers plus one.
constexpr int kNoBuffer = 0;
constexpr int kBufferA = 1;
constexpr int kBufferB = 2;
constexpr int kCooldownPhase = CProgramPhase::PHASE_COOLDOWN;
// A joint above this value is written as 0 in the program lines.
constexpr int kMaxJoint = 2;

// The words of a main-file row after the seconds and the temperature, and
// the words of an extended row, by furnace kind.
using Words = std::vector<CCoreProcessdata::PacketWord>;
const Words kMainTailOther = {CCoreProcessdata::WORD_VACUUM_PERCENT, CCoreProcessdata::WORD_COMPRESSION,
                              CCoreProcessdata::WORD_COMPRESSION_WAY};
const Words kExtendedSintering = {CCoreProcessdata::WORD_PROGRAM_SECONDS,
                                  CCoreProcessdata::WORD_TEMPERATURE_AVERAGE,
                                  CCoreProcessdata::WORD_SET_POINT_RAW,
                                  CCoreProcessdata::WORD_ACTION,
                                  CCoreProcessdata::WORD_REGULATOR,
                                  CCoreProcessdata::WORD_TEMPERATURE_LATEST,
                                  CCoreProcessdata::WORD_PHASE_TYPE,
                                  CCoreProcessdata::WORD_PHASE_NUMBER,
                                  CCoreProcessdata::WORD_LIFT_POSITION,
                                  CCoreProcessdata::WORD_SET_POINT_REGULATED,
                                  CCoreProcessdata::WORD_SECOND_SENSOR_AVERAGE,
                                  CCoreProcessdata::WORD_SET_POINT_SMOOTHED};
const Words kExtendedOther = {CCoreProcessdata::WORD_PROGRAM_SECONDS,
                              CCoreProcessdata::WORD_TEMPERATURE_AVERAGE,
                              CCoreProcessdata::WORD_VACUUM_HPA,
                              CCoreProcessdata::WORD_COMPRESSION,
                              CCoreProcessdata::WORD_COMPRESSION_WAY,
                              CCoreProcessdata::WORD_SET_POINT_RAW,
                              CCoreProcessdata::WORD_ACTION,
                              CCoreProcessdata::WORD_REGULATOR,
                              CCoreProcessdata::WORD_TEMPERATURE_LATEST,
                              CCoreProcessdata::WORD_PHASE_TYPE,
                              CCoreProcessdata::WORD_PHASE_NUMBER,
                              CCoreProcessdata::WORD_LIFT_POSITION,
                              CCoreProcessdata::WORD_SET_POINT_REGULATED,
                              CCoreProcessdata::WORD_SECOND_SENSOR_AVERAGE,
                              CCoreProcessdata::WORD_SET_POINT_SMOOTHED};

struct ColumnLines
{
    const char* program;
    const char* mainProgress;
    const char* extendedProgress;
};
const ColumnLines kSinteringColumns = {
    "start_temp;stop_temp;duration;lift;type", "prg_seconds;temperature",
    "prg_seconds;Tmeas_av x 0.1;Tset x 0.1;action [0..100];controller;Tmeas x 0.1;phase type;phase number;"
    "lift x 0.1 mm;Tmod x 0.1;Tsec;Tsmooth x 0.1"};
const ColumnLines kOtherColumns = {
    "start_temp;stop_temp;duration;vacuum;lift;joint;type", "prg_seconds;temperature;pressure;compression;press_way",
    "prg_seconds;Tmeas_av x 0.1;vacuum hPa;comp;comp_type;Tset x 0.1;action [0..100];controller;Tmeas x 0.1;"
    "phase type;phase number;lift x 0.1 mm;Tmod x 0.1;Tsec;Tsmooth x 0.1"};

// The model names by oven type; other types are "unknown".
const std::map<int, const char*> kDeviceNames = {
    {0, "Brenvex 300 A"}, {1, "Brenvex 300 AP"}, {2, "Plorinax Extra"}, {3, "TOPAZ.GLOW"}, {5, "PLORINAX 310 AS"}};

// Joins the values with ';' and puts none before the first: {1, 2, 3} gives "1;2;3".
std::string joined(std::initializer_list<std::int32_t> values)
{
    std::string text;
    for (std::int32_t value : values)
        text += (text.empty() ? "" : ";") + std::to_string(value);
    return text;
}

// Appends each chosen word of the row, with a ';' before it unless the line is still empty.
void appendWords(std::string& line, const CCoreProcessdata::PacketBlock& row, const Words& words)
{
    for (CCoreProcessdata::PacketWord word : words)
        line += (line.empty() ? "" : ";") + std::to_string(row[word]);
}

std::string blockLine(const std::string& name)
{
    return "block;" + name;
}
} // namespace

CCoreProcessdata::CCoreProcessdata(SysConfig& sysConfig, ICoreCaptureControl* captureControl)
    : miActiveBuffer(kBufferA)
    , mbExtended(false)
    , miOvenType(0)
    , mbSintering(false)
    , mSysConfig(sysConfig)
    , mpCaptureControl(captureControl)
    , mulThreadId(0)
{}

CCoreProcessdata::~CCoreProcessdata()
{
    interrupt();
    join();
}

void CCoreProcessdata::startNewFile(bool restarted, bool firstStart)
{
    {
        ThreadMutexLocker locker(mBufferLock);
        // Each new file starts with buffer A active, also after finalFlush() left no buffer
        // active.
        miActiveBuffer = kBufferA;
    }
    const OvenConfiguration::SettingsBlock& settings = mSysConfig.getOvenConfiguration()->mSettings;
    // The settings are read again for each file, so a changed development level, counterpart or
    // oven type takes effect at the next file.
    mbExtended = settings.mDevelopmentLevel != 0;
    mCounterpartAddress = settings.mCounterpartAddress;
    mProcessDataFolder = processDataFolder();
    miOvenType = mSysConfig.getOvenConfiguration()->mFactory.mIdentType.value;
    mbSintering = OvenType::isSintering(miOvenType);
    cleanupFolder();

    std::string newest;
    LogAdmin::findFile(mProcessDataFolder, mcszProcessDataPrefix, nullptr, newest, 0);
    // The number follows on from the newest main file's number, plus one on the first start; with
    // no parsable file it is 0 or 1.
    const int number = numberOf(newest) + (firstStart ? 1 : 0);
    // After a restart the files left from before are uploaded; otherwise the console log and the
    // capture are reopened.
    if (restarted) {
        uploadLeftFiles();
    } else {
        ConsolePrintOut::reopenLogOutput();
        if (mpCaptureControl)
            mpCaptureControl->reopenCapture();
    }
    const std::string timeText = localTimeText();
    buildNames(timeText, number);
    ConsolePrintOut::printInfo("//Initialize new process data file '%s' ...\n", mMainFilePath.c_str());
    writeFirstLines(timeText);
}

void CCoreProcessdata::startBlock(const std::string& name, int file)
{
    appendText(blockLine(name) + "\n", file, "//Can't start new process data block\n");
}

void CCoreProcessdata::appendLine(const std::string& text, int file)
{
    appendText(text + "\n", file, "//Can't store process data\n");
}

void CCoreProcessdata::appendLines(const std::vector<std::string>& lines, int file)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    appendText(text, file, "//Can't store process data\n");
}

void CCoreProcessdata::writeProgramHeader(bool recovered, const std::map<std::string, std::string>& taskData,
                                          const std::vector<CProgramPhase>& phases)
{
    // Both files get the same header lines: the recovery flag, the task data entries in key order,
    // then the program block.
    std::vector<std::string> lines{recovered ? "recover;yes" : "recover;no", blockLine("task_data")};
    for (const auto& entry : taskData)
        lines.push_back(entry.first + ";" + entry.second);
    const std::vector<std::string> program = programLines(phases);
    lines.insert(lines.end(), program.begin(), program.end());
    appendLines(lines, MAIN_FILE);
    if (mbExtended)
        appendLines(lines, EXTENDED_FILE);
}

void CCoreProcessdata::start()
{
    const ColumnLines& columns = mbSintering ? kSinteringColumns : kOtherColumns;
    startBlock("burn_progress", MAIN_FILE);
    appendLine(columns.mainProgress, MAIN_FILE);
    if (mbExtended) {
        startBlock("burn_progress", EXTENDED_FILE);
        appendLine(columns.extendedProgress, EXTENDED_FILE);
    }
    // The column lines are written before the thread runs, so they come before every row.
    Thread::start();
}

void CCoreProcessdata::run()
{
    mulThreadId = static_cast<unsigned long>(pthread_self());
    ConsolePrintOut::printInfo("//Start core processdate thread Now %lu at %p...\n", mulThreadId,
                               static_cast<void*>(this));
    // At most one buffer is written per second; when rows arrive faster, the active buffer grows
    // past mcRowsPerWrite until the next pass.
    while (!isInterrupted()) {
        flush();
        sleepSeconds(1);
    }
    // The rows left in both buffers are written once the thread has been interrupted.
    finalFlush();
}

void CCoreProcessdata::writeCurrentPacketBlock(const PacketBlock& block)
{
    ThreadMutexLocker locker(mBufferLock);
    // After finalFlush() a row has no buffer: the lock is let go, the row is reported as fatal and
    // dropped.
    if (miActiveBuffer == kNoBuffer) {
        locker.unlock();
        ConsolePrintOut::printWarning("FATAL: writeCurrentPacketBlock() failed\n");
        ConsolePrintOut::printFatal(kFatalNoBuffer, mcszRunnerSourcePath);
        return;
    }
    // miActiveBuffer is 1 or 2 here, so the index is 0 or 1.
    mBuffers[miActiveBuffer - 1].rows.push_back(block);
}

void CCoreProcessdata::addConnectionEvent(bool connected, const std::string& text)
{
    const std::uint32_t now = getMonotonicMsecs();
    ThreadMutexLocker locker(mBufferLock);
    // An event that arrives with no active buffer is dropped without a report. Example: 12345 ms
    // is stored as 12 s and 345000000 ns.
    if (miActiveBuffer != kNoBuffer)
        mBuffers[miActiveBuffer - 1].events.push_back({now / 1000u, (now % 1000u) * 1000000u, connected, text});
}

void CCoreProcessdata::stopProcessData()
{
    interrupt();
    join();
    // Rows handed over while the thread never ran are written here.
    finalFlush();
    ConsolePrintOut::printInfo("//Stop core process data thread %lu at %p...\n", mulThreadId, static_cast<void*>(this));
    // Without startNewFile() there is no file name, so nothing is uploaded.
    if (mMainFileName.empty())
        return;
    LogAdmin::uploadFile(mCounterpartAddress, mProcessDataFolder, mMainFileName);
    if (mbExtended) {
        // The extended upload waits 50 ms after the main one.
        sleepMilliseconds(kExtendedUploadDelayMs);
        LogAdmin::uploadFile(mCounterpartAddress, mProcessDataFolder, mExtFileName);
    }
}

std::string CCoreProcessdata::processDataFolder() const
{
    const OvenConfiguration::SettingsBlock& settings = mSysConfig.getOvenConfiguration()->mSettings;
    const std::string folder = settings.mRunTimeFolder + LogAdmin::mcharDelimiter + mcszLocalSubFolder;
    return platform::SystemPaths::map(QString::fromStdString(folder)).toLocal8Bit().toStdString();
}

int CCoreProcessdata::numberOf(const std::string& fileName)
{
    // Example: "processdata_1_2_7" gives 7; a name that does not match, the empty name included,
    // gives 0.
    static const std::regex pattern(std::string("^") + mcszProcessDataPrefix + "\\d+_\\d+_(\\d+)$");
    std::smatch match;
    if (!std::regex_match(fileName, match, pattern))
        return 0;
    // The pattern admits only digits, so stoi can fail only by range, and that case also gives 0.
    try {
        return std::stoi(match[1].str());
    } catch (const std::out_of_range&) {
        return 0;
    }
}

std::string CCoreProcessdata::localTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    std::strftime(text, sizeof text, mcszTimeStampFmt, &local);
    return text;
}

std::string CCoreProcessdata::deviceName(int ovenType)
{
    const auto found = kDeviceNames.find(ovenType);
    return found == kDeviceNames.end() ? "unknown" : found->second;
}

void CCoreProcessdata::cleanupFolder() const
{
    for (const char* prefix : {mcszProcessDataPrefix, mcszExtProcessDataPrefix, mcszAddOnDataPrefix})
        LogAdmin::cleanupFiles(mProcessDataFolder, prefix, nullptr, true, 1);
}

void CCoreProcessdata::uploadLeftFiles() const
{
    for (const char* prefix : {mcszProcessDataPrefix, mcszExtProcessDataPrefix}) {
        std::string name;
        if (LogAdmin::findFile(mProcessDataFolder, prefix, nullptr, name, 0))
            LogAdmin::uploadFile(mCounterpartAddress, mProcessDataFolder, name);
    }
}

void CCoreProcessdata::buildNames(const std::string& timeText, int number)
{
    mMainFileName = mcszProcessDataPrefix + timeText + "_" + std::to_string(number);
    // The extended name carries the debug tag where the main name carries the number.
    mExtFileName = mcszExtProcessDataPrefix + timeText + ConsolePrintOut::getDebugTag(true);
    mMainFilePath = mProcessDataFolder + LogAdmin::mcharDelimiter + mMainFileName;
    mExtFilePath = mProcessDataFolder + LogAdmin::mcharDelimiter + mExtFileName;
}

void CCoreProcessdata::writeFirstLines(const std::string& timeText)
{
    startBlock("core" + versionText(), MAIN_FILE);
    appendLines(identityLines(timeText), MAIN_FILE);
    if (!mbExtended)
        return;
    // The extended file starts with the debug tag and the version, ahead of its own core block.
    appendLine(ConsolePrintOut::getDebugTag(false) + versionText(), EXTENDED_FILE);
    startBlock("core", EXTENDED_FILE);
    appendLines(identityLines(timeText), EXTENDED_FILE);
}

std::vector<std::string> CCoreProcessdata::identityLines(const std::string& timeText) const
{
    const SysConfigRecord& record = *mSysConfig.getRecord();
    return {std::string("serial_number;") + record.serial_number, "processdata_version=3", "date_time;" + timeText,
            "device;" + deviceName(miOvenType)};
}

std::vector<std::string> CCoreProcessdata::programLines(const std::vector<CProgramPhase>& phases) const
{
    std::vector<std::string> lines{blockLine("burn_program"),
                                   (mbSintering ? kSinteringColumns : kOtherColumns).program};
    for (const CProgramPhase& phase : phases) {
        const bool executed = phase.getExecute() != 0;
        // Sintering programs list only executed phases, in five columns.
        if (mbSintering) {
            if (executed)
                lines.push_back(joined({phase.getStartTemperature(), phase.getStopTemperature(), phase.getDuration(),
                                        phase.getLiftPosition(), phase.getPhaseType()}));
            continue;
        }
        // For other furnaces a cooldown phase is listed only when executed; any other phase is
        // listed when executed or when its duration is nonzero.
        const bool listed = phase.getPhaseType() == kCooldownPhase ? executed : executed || phase.getDuration() != 0;
        if (listed)
            lines.push_back(joined({phase.getStartTemperature(), phase.getStopTemperature(), phase.getDuration(),
                                    phase.getVacuum(), phase.getLiftPosition(),
                                    phase.getJoint() > kMaxJoint ? 0 : phase.getJoint(), phase.getPhaseType()}));
    }
    return lines;
}

std::string CCoreProcessdata::versionText() const
{
    const OvenConfiguration::SettingsBlock& settings = mSysConfig.getOvenConfiguration()->mSettings;
    return " (OMB SW: " + settings.mVersionText + ", Build: " + settings.mBspText + ")";
}

const std::string& CCoreProcessdata::pathOf(int file) const
{
    return file == EXTENDED_FILE ? mExtFilePath : mMainFilePath;
}

void CCoreProcessdata::appendText(const std::string& text, int file, const char* failure)
{
    // Each append opens, writes and closes the file, so no handle stays open between writes.
    const int fd = OpenAppendFile(QByteArray::fromStdString(pathOf(file)));
    std::FILE* stream = fd < 0 ? nullptr : ::fdopen(fd, "a");
    if (!stream) {
        // When fdopen fails, the descriptor is still open and is closed here.
        if (fd >= 0)
            ::close(fd);
        ConsolePrintOut::printWarning("%s", failure);
        return;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // A short write and a failing close both print the failure text.
    if (std::fclose(stream) != 0 || !written)
        ConsolePrintOut::printWarning("%s", failure);
}

void CCoreProcessdata::flush()
{
    ThreadMutexLocker locker(mBufferLock);
    if (miActiveBuffer == kNoBuffer)
        return;
    const int full = miActiveBuffer;
    const int other = full == kBufferA ? kBufferB : kBufferA;
    // The swap waits until the active buffer holds mcRowsPerWrite rows; a buffer with fewer rows
    // keeps gathering.
    if (mBuffers[full - 1].rows.size() < mcRowsPerWrite)
        return;
    // The other buffer must be empty to take over. Otherwise the swap is refused and reported as
    // fatal, and the active buffer keeps gathering rows.
    if (!mBuffers[other - 1].rows.empty()) {
        locker.unlock();
        ConsolePrintOut::printWarning("FATAL: Ooops!\n");
        ConsolePrintOut::printFatal(full == kBufferA ? kFatalBothFullA : kFatalBothFullB, mcszSourcePath);
        return;
    }
    // The swap happens under the lock, so producers append to the new buffer from here on and this
    // thread has the full one to itself.
    miActiveBuffer = other;
    locker.unlock();
    writeBuffer(mBuffers[full - 1]);
}

void CCoreProcessdata::finalFlush()
{
    {
        ThreadMutexLocker locker(mBufferLock);
        // From here on writeCurrentPacketBlock() reports fatal and addConnectionEvent() drops its
        // event.
        miActiveBuffer = kNoBuffer;
    }
    // A buffer that holds only events is written too.
    for (PacketBuffer& buffer : mBuffers)
        if (!buffer.rows.empty() || !buffer.events.empty())
            writeBuffer(buffer);
}

// The buffer is no longer the active one: only this thread touches it until
// it is emptied under the lock.
void CCoreProcessdata::writeBuffer(PacketBuffer& buffer)
{
    appendText(mainRows(buffer), MAIN_FILE, "//Can't store process data\n");
    if (mbExtended)
        appendText(extendedRows(buffer), EXTENDED_FILE, "//Can't store process data\n");
    // The buffer is cleared under the lock, so flush() never tests its emptiness while it is being
    // cleared.
    ThreadMutexLocker locker(mBufferLock);
    buffer.rows.clear();
    buffer.events.clear();
}

std::string CCoreProcessdata::mainRows(const PacketBuffer& buffer) const
{
    std::string text;
    for (const PacketBlock& row : buffer.rows) {
        // The average temperature, given in tenths, is rounded to whole degrees: 8534 gives 853
        // and 8535 gives 854.
        std::string line = joined({row[WORD_PROGRAM_SECONDS], (row[WORD_TEMPERATURE_AVERAGE] + 5) / 10});
        if (!mbSintering)
            appendWords(line, row, kMainTailOther);
        text += line + "\n";
    }
    // Connection events follow the rows of their buffer and are not merged with them in time
    // order; only the main file gets them.
    for (const ConnectionEvent& event : buffer.events) {
        char stamp[64];
        // Example: 12 s and 345600000 ns print as "00012.346;connect", because nanoseconds are
        // rounded to milliseconds.
        std::snprintf(stamp, sizeof stamp, "%05u.%03u;%sconnect\n", event.seconds,
                      (event.nanoseconds + 500000u) / 1000000u, event.connected ? "" : "dis");
        text += stamp;
        if (!event.connected && !event.text.empty())
            text += event.text + "\n";
    }
    return text;
}

std::string CCoreProcessdata::extendedRows(const PacketBuffer& buffer) const
{
    std::string text;
    for (const PacketBlock& row : buffer.rows) {
        std::string line;
        // Extended rows hold the packet words unscaled, and no connection events.
        appendWords(line, row, mbSintering ? kExtendedSintering : kExtendedOther);
        text += line + "\n";
    }
    return text;
}

} // namespace OZR_BRX2
