// Module firmware: which file belongs to which module address (revision
// file and firmware folder), which modules get an update, and one update
// through the firmware-update device.
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/DeviceIo.h"
#include "platform/SystemPaths.h"

#include <QDir>

#include <algorithm>
#include <fcntl.h>

namespace {

const char* const mcszSourcePath = "module_if/Translation/Ozri2017BusinessLogicTranslation";
const unsigned mcuEmptyDescriptorLine = 475;
const unsigned mcuInvalidAddressLine = 509;
const unsigned mcuInvalidFolderAddressLine = 578;
const unsigned mcuUpdateErrorLine = 732;
const unsigned mcuUpdateStalledLine = 758;
// mcuStepMsecs is the short pause before the update device is opened. mcuUpdateWaitMsecs is both
// the interval between two state queries and the pause after a module's update ends, whether it
// succeeded or not.
const std::uint64_t mcuStepMsecs = 50;
const std::uint64_t mcuUpdateWaitMsecs = 500;
// How many consecutive repeats of one non-active state pollUpdate tolerates before it gives up on
// a module.
const int mciStallLimit = 10;
// Update states read back through mculUpdateGetState. The finished state ends polling with
// success. The active state never counts as a stall, however long it lasts.
const int mciUpdateFinished = 5;
const int mciUpdateActive = 3;
// Value of the factory's mIdentType that makes registerFirmware map NTPLO files, rather than NT
// files, onto the power module at 0x01.
const int mciSinteringOvenType = 5;

// Every character other than a digit, a letter or one of the six between
// 'Z' and 'a' separates two addresses.
const QRegularExpression mcreAddressSeparators(QStringLiteral("[^0-9a-zA-z]+"));

// Prints a fatal report tagged with one of the labels above and the source path. It only logs; the
// caller decides whether to go on.
void printFatal(unsigned line)
{
    ConsolePrintOut::printWarning("FATAL ERROR # %u @ %s\n", line, mcszSourcePath);
}

// Returns four consecutive module addresses from first on, e.g. 0x20 gives 0x20, 0x21, 0x22 and
// 0x23. These are the same four-address blocks that createModule accepts for each module kind.
std::vector<unsigned> addressRange(unsigned first)
{
    return {first, first + 1, first + 2, first + 3};
}

} // namespace

// Group 1 captures the module code from a firmware file name. The match is case-insensitive, so
// callers upper-case the capture before comparing it with the codes in registerFirmware and
// factoryAddressOf. PRS has no alternative here, so a press code can only come from the revision's
// code field.
const QRegularExpression
    Ozri2017BusinessLogicTranslation::mqreFWFile(QStringLiteral(".*OZR-17M-(MOT|NT|NTPLO|TMP|VAC).*\\.hex"),
                                                 QRegularExpression::CaseInsensitiveOption);

// ---------------------------------------------------------------- collecting

void Ozri2017BusinessLogicTranslation::collectFirmware()
{
    // Revision entries are registered before the folder is scanned, because scanFirmwareFolder
    // skips every address that already has a descriptor. The count is clamped so that a negative
    // or oversized mModuleCount never indexes past the revision lists.
    const int entries = std::clamp(mConfiguration.mRev.mModuleCount.value, 0, AutoGenIf_RevModule::kListCapacity);
    for (int index = 0; index < entries; ++index)
        registerRevisionEntry(index);
    scanFirmwareFolder();
}

void Ozri2017BusinessLogicTranslation::registerRevisionEntry(int index)
{
    const AutoGenIf_Rev& revision = mConfiguration.mRev;
    const QString fileName = revision.mName.value[index];
    // An explicit code wins. Only when it is empty is the code taken from the file name, e.g.
    // 'x_ozr-17m-tmp_2.hex' yields TMP.
    QString code = revision.mCode.value[index];
    if (code.isEmpty()) {
        const QRegularExpressionMatch match = mqreFWFile.match(fileName);
        if (match.hasMatch())
            code = match.captured(1).toUpper();
    }
    // A code without a file name, or a file name with no recognised code, still goes on; only an
    // entry with neither is dropped here. An empty code still reaches registerFirmware, which
    // stores it only for dedicated addresses.
    if (code.isEmpty() && fileName.isEmpty()) {
        printFatal(mcuEmptyDescriptorLine);
        ConsolePrintOut::printWarning("EMPTY FIRMWARE DESCRIPTOR\n");
        return;
    }
    FirmwareDescriptor descriptor;
    descriptor.major = static_cast<std::uint16_t>(revision.mMajor.value[index]);
    descriptor.minor = static_cast<std::uint16_t>(revision.mMinor.value[index]);
    descriptor.build = static_cast<std::uint16_t>(revision.mBuild.value[index]);
    // Without an address list the code decides the addresses. With one, each listed address is
    // stored as dedicated, and the code no longer matters for placement.
    const QString addressList = revision.mAddrList.value[index];
    if (addressList.isEmpty()) {
        registerFirmware(index, code, descriptor, fileName, false);
        return;
    }
    // Every '0x' is removed from each part and the rest is read as hexadecimal, e.g. '0x21;22'
    // gives 0x21 and 0x22. A part that doesn't parse is reported and skipped without stopping the
    // rest.
    for (QString part : addressList.split(mcreAddressSeparators, Qt::SkipEmptyParts)) {
        bool valid = false;
        const unsigned address = part.remove(QStringLiteral("0x")).toUInt(&valid, 16);
        if (!valid) {
            printFatal(mcuInvalidAddressLine);
            continue;
        }
        // Only the low byte is kept, e.g. '1A0' becomes 0xA0. The same descriptor is reused, with
        // its address overwritten for each part.
        descriptor.address = address & 0xFF;
        registerFirmware(index, code, descriptor, fileName, true);
    }
}

void Ozri2017BusinessLogicTranslation::registerFirmware(int index, const QString& code, FirmwareDescriptor descriptor,
                                                        const QString& fileName, bool dedicated)
{
    const int ovenType = mConfiguration.mFactory.mIdentType.value;
    ConsolePrintOut::printTo(stdout, "qsKEY: %s \n", qPrintable(code));
    ConsolePrintOut::printTo(stdout, "ovenType %i \n", ovenType);
    std::vector<unsigned> addresses;
    // NT and NTPLO both target the power module at 0x01, but each only on its own oven type. NT on
    // a sintering oven, or NTPLO on another oven, falls to the warning below and nothing is
    // stored.
    if (dedicated) {
        addresses.push_back(descriptor.address);
    } else if (code == QLatin1String("NT") && ovenType != mciSinteringOvenType) {
        ConsolePrintOut::printTo(stdout, "oven is NO plorinax");
        addresses.push_back(0x01);
    } else if (code == QLatin1String("NTPLO") && ovenType == mciSinteringOvenType) {
        ConsolePrintOut::printTo(stdout, "oven is modular plorinax");
        addresses.push_back(0x01);
    } else if (code == QLatin1String("VAC")) {
        addresses = addressRange(0x80);
    } else if (code == QLatin1String("MOT")) {
        addresses = addressRange(0x40);
    } else if (code == QLatin1String("TMP")) {
        addresses = addressRange(0x20);
    } else if (code == QLatin1String("PRS")) {
        addresses = addressRange(0xA0);
    } else {
        ConsolePrintOut::printWarning("EMPTY FIRMWARE DESCRIPTOR: [%s]\t'%s'\n", qPrintable(code),
                                      qPrintable(fileName));
        return;
    }
    ConsolePrintOut::printInfo("FIRMWARE VERSION: % 2d. [%s]\t%02u.%02u-%u\t'%s'\n", index + 1, qPrintable(code),
                               descriptor.major, descriptor.minor, descriptor.build, qPrintable(fileName));
    // When an address already holds a registration and this one is general, the earlier one stays.
    // storeFirmware's false result is not acted on.
    for (unsigned address : addresses)
        storeFirmware(static_cast<unsigned char>(address), descriptor, fileName, dedicated, code);
}

// A general registration never displaces an earlier one; a dedicated one
// replaces it.
bool Ozri2017BusinessLogicTranslation::storeFirmware(unsigned char address, const FirmwareDescriptor& descriptor,
                                                     const QString& fileName, bool dedicated, const QString& code)
{
    ThreadMutexLocker locker(mLock);
    // replaced is true when the address already has a descriptor from an earlier revision entry.
    // For example, a VAC entry followed by one with address list '81' leaves 0x80, 0x82 and 0x83
    // general and makes 0x81 dedicated.
    const bool replaced = mFirmwareDescriptors.count(address) != 0;
    if (replaced && !dedicated)
        return false;
    // An empty file name keeps whatever file an earlier registration stored for this address,
    // while the descriptor and its version are still replaced.
    if (!fileName.isEmpty())
        mFirmwareFiles[address] = fileName.toStdString();
    FirmwareDescriptor stored = descriptor;
    // The stored descriptor always carries the key's address, whatever address the descriptor
    // passed in held.
    stored.address = address;
    mFirmwareDescriptors[address] = stored;
    if (replaced)
        ConsolePrintOut::printInfo("\t[%s]\t0x%2.2X (dedicated)\n", qPrintable(code), address);
    else
        ConsolePrintOut::printInfo("\t[%s]\t0x%2.2X%s\n", qPrintable(code), address, dedicated ? " (dedicated)" : "");
    return true;
}

void Ozri2017BusinessLogicTranslation::scanFirmwareFolder()
{
    const std::string& configured = mConfiguration.mSettings.mFirmwareFolder;
    // Without a configured folder no file is added here, and revision entries are the only source
    // of update files.
    if (configured.empty())
        return;
    const QString folder = platform::SystemPaths::map(QString::fromStdString(configured));
    // Only regular files are listed, with no symbolic links, sorted by name. Since an address
    // already known is skipped, the first name in this order wins when two files resolve to one
    // address.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = mqreFWFile.match(name);
        if (!match.hasMatch())
            continue;
        const QString code = match.captured(1).toUpper();
        bool valid = false;
        // The address comes from the factory configuration, not from the file: it is the first
        // configured module of the kind named by the code. With no such module the text is empty,
        // fails to parse, and the file is reported and skipped.
        const unsigned value = factoryAddressOf(code).remove(QStringLiteral("0x")).toUInt(&valid, 16);
        if (!valid) {
            printFatal(mcuInvalidFolderAddressLine);
            continue;
        }
        const unsigned char address = static_cast<unsigned char>(value & 0xFF);
        // The lock is taken per file and released at the end of each pass, so other threads are
        // held off only while one entry is checked and stored.
        ThreadMutexLocker locker(mLock);
        if (mFirmwareDescriptors.count(address) != 0)
            continue;
        ConsolePrintOut::printInfo("FIRMWARE VERSION: [%s]\t0x%2.2X\t%02u.%02u-%u\t'%s'\n", qPrintable(code), address,
                                   0u, 0u, 0u, qPrintable(name));
        // A file found only in the folder gets version 00.00-0, as the log line shows, since no
        // revision entry describes it.
        FirmwareDescriptor descriptor;
        descriptor.address = address;
        mFirmwareDescriptors[address] = descriptor;
        mFirmwareFiles[address] = name.toStdString();
    }
}

// The factory's address text for the modules of a firmware code, empty when
// the factory configuration lists none of them.
QString Ozri2017BusinessLogicTranslation::factoryAddressOf(const QString& code)
{
    const AutoGenIf_Factory& factory = mConfiguration.mFactory;
    if (code == QLatin1String("MOT"))
        return factory.mLiftModuleCount.value > 0 ? factory.mLiftModuleAddr.value[0] : QString();
    if (code == QLatin1String("NT") || code == QLatin1String("NTPLO"))
        return factory.mPowerModuleCount.value > 0 ? factory.mPowerModuleAddr.value : QString();
    if (code == QLatin1String("TMP"))
        return factory.mTemperatureModuleCount.value > 0 ? factory.mTemperatureModuleAddr.value[0] : QString();
    if (code == QLatin1String("VAC"))
        return factory.mVacuumModuleCount.value > 0 ? factory.mVacuumModuleAddr.value[0] : QString();
    return QString();
}

// ---------------------------------------------------------------- deciding

bool Ozri2017BusinessLogicTranslation::preparePendingUpdates(const std::set<unsigned char>& updateRequired)
{
    ThreadMutexLocker locker(mLock);
    // The pending set is rebuilt on every call, so an earlier list that was not worked off is
    // discarded.
    mPendingUpdates.clear();
    // Only addresses that have a file and are in updateRequired are queued. A required address
    // without a file is dropped without a log line, and a file for an address not required is
    // logged as ignored.
    for (const auto& file : mFirmwareFiles) {
        if (updateRequired.count(file.first) != 0) {
            mPendingUpdates[file.first] = file.second;
            ConsolePrintOut::printInfo("MODULE FIRMWARE: [%2.2X]\t'%s'\n", file.first, file.second.c_str());
        } else {
            ConsolePrintOut::printInfo("FIRMWARE FILE IGNORED: [%2.2X]\t'%s'\n", file.first, file.second.c_str());
        }
    }
    // Returns true when at least one update is queued; runNextUpdate then works these off one
    // module per call.
    return !mPendingUpdates.empty();
}

// ---------------------------------------------------------------- updating

bool Ozri2017BusinessLogicTranslation::runNextUpdate()
{
    bool taken = false;
    unsigned char address = 0xFF;
    std::string fileName;
    {
        // The entry is read under the lock, but the lock is released before the update. The update
        // blocks for at least one wait interval and often many, so other users of mLock are not
        // held for all of it.
        ThreadMutexLocker locker(mLock);
        if (!mPendingUpdates.empty()) {
            taken = true;
            address = mPendingUpdates.begin()->first;
            fileName = mPendingUpdates.begin()->second;
        }
    }
    // An entry with an empty file name is removed below without an update being tried.
    if (taken && !fileName.empty()) {
        // The full path only appears in the warning; updateModule gets the bare file name.
        const std::string path = mConfiguration.mSettings.mFirmwareFolder + "/" + fileName;
        if (!updateModule(address, fileName.c_str()))
            ConsolePrintOut::printWarning("WARNING: Trouble while updating firmware '%s'\n", path.c_str());
    }
    ThreadMutexLocker locker(mLock);
    // The entry is removed whether the update worked or not, so later calls don't retry a failed
    // module. updatePending is cleared once the queue is empty, also when this call found nothing
    // to do. The result is true while modules still wait, so a caller repeats until false.
    if (taken)
        mPendingUpdates.erase(address);
    if (mPendingUpdates.empty())
        updatePending = false;
    return !mPendingUpdates.empty();
}

bool Ozri2017BusinessLogicTranslation::updateModule(unsigned char address, const char* fileName)
{
    ConsolePrintOut::printInfo("MODULE FIRMWARE UPDATE:\n\t0x%2.2X\n\t'%s'\n\tsingle wait %d msecs, non-active step "
                               "limit %d\n",
                               address, fileName ? fileName : "(null)", static_cast<int>(mcuUpdateWaitMsecs),
                               mciStallLimit);
    // A null or empty file name and the addresses 0x00 and 0xFF are refused before the device is
    // touched.
    if (!fileName || fileName[0] == '\0' || address == 0x00 || address == 0xFF)
        return failUpdate(address);
    sleepMs(mcuStepMsecs);
    DeviceIo& io = DeviceIo::instance();
    // The device is opened read-only at the path mapped by SystemPaths::mapLocal. A failed open
    // needs no close.
    const int handle = io.open(platform::SystemPaths::mapLocal(mcszUpdateDevicePath).constData(), O_RDONLY);
    if (handle == -1)
        return failUpdate(address);
    // The start request code is the base plus the module address, e.g. address 0x41 gives
    // mculUpdateStartBase + 0x41. The file name's address is passed as the argument. The result is
    // only logged; polling decides whether the update took effect.
    const int started = io.ioctl(handle, mculUpdateStartBase + address, reinterpret_cast<std::intptr_t>(fileName));
    ConsolePrintOut::printInfo("Init module 0x%2.2X update: ioctl == %d\n", address, started);
    // failUpdate always returns false and runs only when polling failed. It adds the failure log
    // line and the closing wait.
    return pollUpdate(handle, address) || failUpdate(address);
}

// Closes the device in every case; true when the module reported success.
bool Ozri2017BusinessLogicTranslation::pollUpdate(int handle, unsigned char address)
{
    DeviceIo& io = DeviceIo::instance();
    int previous = 0;
    int stalls = 0;
    for (;;) {
        // Termination is checked before each query, so a shutdown ends the update without waiting
        // for the module. The caller then reports the update as failed.
        if (mainProcTerminated()) {
            io.close(handle);
            return false;
        }
        std::int32_t state = 0;
        const int result = io.ioctl(handle, mculUpdateGetState, reinterpret_cast<std::intptr_t>(&state));
        // A failed ioctl or a negative state ends the update at once.
        if (result == -1 || state < 0) {
            ConsolePrintOut::printWarning("ERROR: Module 0x%2.2X update ioctl %d state %d!\n", address, result, state);
            printFatal(mcuUpdateErrorLine);
            io.close(handle);
            return false;
        }
        if (state == mciUpdateFinished) {
            io.close(handle);
            ConsolePrintOut::printInfo("MODULE (0x%2.2X) UPDATE HAS BEEN SUCCESSFUL!\n", address);
            sleepMs(mcuUpdateWaitMsecs);
            return true;
        }
        ConsolePrintOut::printInfo("Module 0x%2.2X update ioctl result %d state %d\n", address, result, state);
        // A stall is a repeat of the previous state other than the active one, and any change
        // resets the count. previous starts at 0, so a module reporting 0 on its first query
        // already counts one. Trace for state 2 repeated: the first read resets, reads two to
        // twelve count 1 to 11, and the twelfth fails after eleven waits of 500 ms.
        if (state == previous && previous != mciUpdateActive) {
            if (++stalls > mciStallLimit) {
                ConsolePrintOut::printWarning("Module 0x%2.2X update stalled %d steps at state %d\n", address, stalls,
                                              state);
                printFatal(mcuUpdateStalledLine);
                io.close(handle);
                return false;
            }
        } else {
            stalls = 0;
        }
        sleepMs(mcuUpdateWaitMsecs);
        takeCaptureTimestamp();
        previous = state;
    }
}

// Logs the failure, waits one interval and always returns false, so callers can return its result
// directly.
bool Ozri2017BusinessLogicTranslation::failUpdate(unsigned char address)
{
    ConsolePrintOut::printWarning("ERROR: MODULE (0x%2.2X) UPDATE HAS FAILED!\n", address);
    sleepMs(mcuUpdateWaitMsecs);
    return false;
}
