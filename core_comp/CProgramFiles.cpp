/*
 * Stores and restores the run-time files of a firing program: the header of phase records plus a
 * night-burn word, the task data as key and value lines, the progress record and the interface-box
 * marker. Header and task data go through writeThroughTemporary, which writes a temporary name,
 * syncs and closes it, and renames it over the target only when every earlier step succeeded,
 * reporting how far it got. Progress and marker go through SaveFileAtomicHelper instead. Restores
 * check the size before parsing: readHeader accepts only whole phase records plus the word, and
 * readProgress only a full progress record. The constructor resolves interrupted saves of all four
 * names before any other member can read them.
 */
#include "core_comp/CProgramFiles.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "core_comp/RawRecordField.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "platform/SystemPaths.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace OZR_BRX2 {

namespace {

const char* const kSourcePath = "core_comp/CProgram";
const char* const kUnit = "CProgram";
// Numbers passed with kSourcePath when the header's sync, close or rename fails; a failed create
// or write of the header is only a warning.
const unsigned kFatalHeaderSync = 2248;
const unsigned kFatalHeaderClose = 2252;
const unsigned kFatalHeaderRename = 2257;

// The night-burn flag is one four-byte word at the end of the header, after the last phase record.
const std::size_t kNightBurnSize = 4;
// The largest header: kMaxPhases (255) phase records followed by the night-burn word.
const std::size_t kMaxHeaderSize = CProgramFiles::kMaxPhases * CProgramPhase::kHeaderRecordSize + kNightBurnSize;

std::string fileIn(const std::string& folder, const char* name)
{
    return folder + '/' + name;
}

QString qName(const std::string& name)
{
    return QString::fromLocal8Bit(name.c_str());
}

// A file that exists but cannot be opened for reading counts as absent; the QFile closes when it
// leaves scope.
bool canOpenForReading(const std::string& name)
{
    QFile file(qName(name));
    return file.open(QIODevice::ReadOnly);
}

void reportFatal(unsigned number)
{
    ConsolePrintOut::printFatal(number, kSourcePath);
}

// Phase records and the night-burn word, no more than a download holds.
bool isWellFormedHeader(qint64 size)
{
    // With record size R, a size of 4 is a header with no phases and 4 + 2R holds two phases; a
    // size below 4, above the maximum, or such as 4 + R + 1 is rejected.
    return size >= static_cast<qint64>(kNightBurnSize) && size <= static_cast<qint64>(kMaxHeaderSize) &&
           (size - kNightBurnSize) % CProgramPhase::kHeaderRecordSize == 0;
}

// The N bytes of content from offset; the caller has checked the size.
template <std::size_t N> std::array<std::uint8_t, N> recordAt(const QByteArray& content, std::size_t offset)
{
    // Filled completely by the copy of N bytes, so no element is left uninitialised.
    std::array<std::uint8_t, N> record;
    const char* begin = content.constData() + offset;
    std::copy(begin, begin + N, record.begin());
    return record;
}

} // namespace

std::string CProgramFiles::programFolder()
{
    return programFolder(OvenConfiguration::getSingleton()->mSettings);
}

std::string CProgramFiles::programFolder(const OvenConfiguration::SettingsBlock& settings)
{
    // The run-time folder and the program folder are joined as they stand, with no separator
    // added, then mapped by SystemPaths and converted back to local 8-bit text.
    return platform::SystemPaths::map(qName(settings.mRunTimeFolder + settings.mProgramFolder))
        .toLocal8Bit()
        .toStdString();
}

CProgramFiles::CProgramFiles(const std::string& folder)
    : csPROGRAM_HEADER_FILE(fileIn(folder, "program"))
    , csPROGRAM_TASKDATA_FILE(fileIn(folder, "taskdata"))
    , csPROGRAM_PROGRESS_FILE(fileIn(folder, "progress"))
    , csPROGRAM_IFBOX_FILE(fileIn(folder, "ifbox"))
{
    // Runs for each of the four names, so a save cut short on any of them is settled before the
    // first read.
    for (const std::string* name :
         {&csPROGRAM_HEADER_FILE, &csPROGRAM_TASKDATA_FILE, &csPROGRAM_PROGRESS_FILE, &csPROGRAM_IFBOX_FILE})
        ResolveAtomicConflictHelper(qName(*name));
}

bool CProgramFiles::programHeaderExists() const
{
    return canOpenForReading(csPROGRAM_HEADER_FILE);
}

bool CProgramFiles::ifboxFileExists() const
{
    return canOpenForReading(csPROGRAM_IFBOX_FILE);
}

int CProgramFiles::restoreProgramLastTime(std::uint32_t& timeStamp) const
{
    CProgramProgress progress;
    // On a missing or short progress file timeStamp is left unchanged and -1 is returned.
    if (readProgress(csPROGRAM_PROGRESS_FILE, progress,
                     "restoreProgramLastTime() Can't restore program header from disk\n",
                     "restoreProgramLastTime() Invalid program header\n") != 0)
        return -1;
    timeStamp = progress.timeStamp;
    ConsolePrintOut::printInfo("restoreProgramLastTime() 0x%8.8X\n", timeStamp);
    return 0;
}

int CProgramFiles::storeProgramHeader(const std::vector<CProgramPhase>& phases, bool nightBurn) const
{
    // Every failed step gives -1; create and write failures are warnings, while sync, close and
    // rename failures are reported as fatal.
    switch (writeThroughTemporary(csPROGRAM_HEADER_FILE, headerContent(phases, nightBurn))) {
    case WriteStep::Create:
        ConsolePrintOut::printWarning("//Can't store programm header at disk\n");
        return -1;
    case WriteStep::Write:
        ConsolePrintOut::printWarning("//Error while writing program header to disk\n");
        return -1;
    case WriteStep::Sync:
        reportFatal(kFatalHeaderSync);
        return -1;
    case WriteStep::Close:
        reportFatal(kFatalHeaderClose);
        return -1;
    case WriteStep::Rename:
        reportFatal(kFatalHeaderRename);
        return -1;
    case WriteStep::Done:
        break;
    }
    return 0;
}

int CProgramFiles::storeTaskData(const std::map<std::string, std::string>& taskData) const
{
    const WriteStep reached = writeThroughTemporary(csPROGRAM_TASKDATA_FILE, taskDataContent(taskData));
    // A failed sync, close or rename gives -1 without a console line of its own here.
    if (reached == WriteStep::Create || reached == WriteStep::Write)
        ConsolePrintOut::printWarning("//Can't store programm task data at disk\n");
    return reached == WriteStep::Done ? 0 : -1;
}

int CProgramFiles::storeProgress(const CProgramProgress& progress) const
{
    // The stamp is set on a copy, so the caller's record keeps its own; the wall-clock seconds are
    // cut to 32 bits.
    CProgramProgress stamped = progress;
    stamped.timeStamp = static_cast<std::uint32_t>(std::time(nullptr));
    const CProgramProgress::Record record = stamped.toRecord();
    if (SaveFileAtomicHelper(qName(csPROGRAM_PROGRESS_FILE), reinterpret_cast<const char*>(record.data()),
                             static_cast<int>(record.size()), false) == 0)
        return 0;
    ConsolePrintOut::printWarning("//Error while writing program progress to disk\n");
    return -1;
}

int CProgramFiles::storeIfbox() const
{
    // Only the marker's existence is later tested by ifboxFileExists, so its single byte carries
    // no meaning of its own.
    if (SaveFileAtomicHelper(qName(csPROGRAM_IFBOX_FILE), "0", 1, false) == 0)
        return 0;
    ConsolePrintOut::printWarning("//Can't store ifbox at disk\n");
    return -1;
}

int CProgramFiles::restoreProgramFromDisk(std::vector<CProgramPhase>& phases, std::uint8_t& nightBurn) const
{
    QByteArray content;
    // readHeader fails before anything is appended, so phases and nightBurn stay as they were.
    if (readHeader(csPROGRAM_HEADER_FILE, content) != 0)
        return -1;
    // Example: with record size R, a content of 4 + 3R bytes gives a count of 3.
    const std::size_t count = (content.size() - kNightBurnSize) / CProgramPhase::kHeaderRecordSize;
    for (std::size_t index = 0; index < count; ++index) {
        // Phases are appended after whatever phases already holds; nothing is cleared.
        phases.push_back(CProgramPhase::fromHeaderRecord(
            recordAt<CProgramPhase::kHeaderRecordSize>(content, index * CProgramPhase::kHeaderRecordSize)));
        logRestoredPhase(index, phases.back());
    }
    ConsolePrintOut::printInfo("//%u phase(s) restored\n\n", static_cast<unsigned>(count));
    std::uint32_t word = 0;
    // The word is the last four bytes; any non-zero value counts as night burn.
    getRawField(recordAt<kNightBurnSize>(content, content.size() - kNightBurnSize), 0, word);
    nightBurn = word != 0 ? 1 : 0;
    return 0;
}

int CProgramFiles::restoreProgramProgressFromDisk(CProgramProgress& progress) const
{
    // Reading into a temporary keeps progress unchanged when the read fails.
    CProgramProgress restored;
    if (readProgress(csPROGRAM_PROGRESS_FILE, restored, "//Can't restore program header from disk\n",
                     "//Invalid program header\n") != 0)
        return -1;
    progress = restored;
    ConsolePrintOut::printInfo("restoreProgramProgressFromDisk(): P=%d #%u Tt=%u Rt=%u Et=%u PRt=%u PEt=%u VRt=%u "
                               "VEt=%u UT=%d FPP=%u\n",
                               progress.phaseType, progress.phaseNumber, progress.totalTime, progress.remainingTime,
                               progress.elapsedTime, progress.phaseRemainingTime, progress.phaseElapsedTime,
                               progress.vacuumRemainingTime, progress.vacuumElapsedTime, progress.regulatorTemperature,
                               progress.firstProgramPhase);
    return 0;
}

void CProgramFiles::removeProgramFiles(bool ifboxMode) const
{
    // Results of std::remove are ignored, so a file that is already gone is no error.
    std::remove(csPROGRAM_HEADER_FILE.c_str());
    std::remove(csPROGRAM_TASKDATA_FILE.c_str());
    std::remove(csPROGRAM_PROGRESS_FILE.c_str());
    // Outside interface-box mode the marker file is left in place.
    if (ifboxMode)
        std::remove(csPROGRAM_IFBOX_FILE.c_str());
}

void CProgramFiles::removeIfboxAndHeader() const
{
    std::remove(csPROGRAM_IFBOX_FILE.c_str());
    std::remove(csPROGRAM_HEADER_FILE.c_str());
}

CProgramFiles::WriteStep CProgramFiles::writeThroughTemporary(const std::string& name, const ByteVector& content)
{
    const QByteArray target = QByteArray::fromStdString(name);
    const QByteArray temp = target + GetAtomicTmpSuffix();
    const int fd = OpenAtomicTemporary(temp, target, kUnit);
    if (fd < 0)
        return WriteStep::Create;
    WriteStep reached = WriteStep::Done;
    // A failed write skips the sync, but the descriptor is still closed below.
    if (!WriteAtomicContent(fd, reinterpret_cast<const char*>(content.data()), static_cast<int>(content.size()), false,
                            kUnit))
        reached = WriteStep::Write;
    else if (::fdatasync(fd) != 0)
        reached = WriteStep::Sync;
    // Close is always attempted; its failure is recorded only when no earlier step failed, so the
    // first failing step is the one reported.
    if (::close(fd) != 0 && reached == WriteStep::Done)
        reached = WriteStep::Close;
    // The final name is replaced only by content that reached the medium.
    if (reached == WriteStep::Done && !RenameReplacing(QFile::decodeName(temp), QFile::decodeName(target)))
        reached = WriteStep::Rename;
    // Runs after every outcome once the temporary was opened, including a successful rename.
    RemoveAtomicTemporary(temp, kUnit);
    return reached;
}

ByteVector CProgramFiles::headerContent(const std::vector<CProgramPhase>& phases, bool nightBurn)
{
    ByteVector content;
    content.reserve(phases.size() * CProgramPhase::kHeaderRecordSize + kNightBurnSize);
    for (const CProgramPhase& phase : phases) {
        const CProgramPhase::HeaderRecord record = phase.toHeaderRecord();
        content.insert(content.end(), record.begin(), record.end());
    }
    std::array<std::uint8_t, kNightBurnSize> word{};
    // Stored as a 32-bit 1 or 0 so restoreProgramFromDisk can read it back as a whole word.
    putRawField(word, 0, static_cast<std::int32_t>(nightBurn ? 1 : 0));
    content.insert(content.end(), word.begin(), word.end());
    return content;
}

ByteVector CProgramFiles::taskDataContent(const std::map<std::string, std::string>& taskData)
{
    ByteVector content;
    // std::map yields keys in sorted order, so the same task data always produces the same bytes.
    for (const auto& entry : taskData) {
        content.insert(content.end(), entry.first.begin(), entry.first.end());
        content.push_back('\n');
        content.insert(content.end(), entry.second.begin(), entry.second.end());
        content.push_back('\n');
    }
    return content;
}

void CProgramFiles::logRestoredPhase(std::size_t index, const CProgramPhase& phase)
{
    ConsolePrintOut::printInfo("//Phase %d restored:\n"
                               "   start temp.   = %d °C\n"
                               "   stop temp.    = %d °C\n"
                               "   duration      = %d seconds\n"
                               "   vacuum        = %d %%\n"
                               "   lift position = %d %%\n"
                               "   phase type    = %d\n",
                               static_cast<int>(index), phase.getStartTemperature(), phase.getStopTemperature(),
                               phase.getDuration(), phase.getVacuum(), phase.getLiftPosition(), phase.getPhaseType());
}

int CProgramFiles::readHeader(const std::string& name, QByteArray& content)
{
    QFile file(qName(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ConsolePrintOut::printWarning("//Can't restore program progress from disk\n");
        return -1;
    }
    const qint64 size = file.size();
    // The file is read only when its size is plausible; otherwise content stays empty and the
    // check below rejects it. Example: a 3-byte file reads nothing, a short read of a well-formed
    // size gives content.size() != size, and both return -1.
    if (isWellFormedHeader(size))
        content = file.read(size);
    if (content.size() != size || !isWellFormedHeader(content.size())) {
        ConsolePrintOut::printWarning("//Invalid program header\n");
        return -1;
    }
    return 0;
}

int CProgramFiles::readProgress(const std::string& name, CProgramProgress& progress, const char* missing,
                                const char* invalid)
{
    QFile file(qName(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ConsolePrintOut::printWarning("%s", missing);
        return -1;
    }
    // At most one record is read; a longer file is accepted and its trailing bytes are ignored.
    const QByteArray content = file.read(CProgramProgress::kRecordSize);
    if (content.size() != static_cast<int>(CProgramProgress::kRecordSize)) {
        ConsolePrintOut::printWarning("%s", invalid);
        return -1;
    }
    progress = CProgramProgress::fromRecord(recordAt<CProgramProgress::kRecordSize>(content, 0));
    return 0;
}

} // namespace OZR_BRX2
