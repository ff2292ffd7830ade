// The bus system's preparation at start-up: relay test, bus reset, bus
// lines, module objects from the factory configuration and their
// cross-check.
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/A5_GPIO_Control.h"
#include "module_if/Translation/TransClassLift.h"
#include "module_if/Translation/TransClassPress.h"
#include "module_if/Translation/TransClassTemperature.h"
#include "module_if/Translation/TransClassVacuum.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

const char* const mcszSourcePath = "module_if/Translation/Ozri2017BusinessLogicTranslation";
// Settling pause after the bus reset, after the bus devices are initialised, and before net
// devices are mapped.
const std::uint64_t mcuStepMsecs = 50;
// Name printed when a second temperature module raises the development level to at least 1.
const char* const mcszLogProcessLevel = "LOG PROCESS";

// Labels passed to printFatal, one per check, so that fatal reports can be told apart in the log.
enum FatalLine : unsigned
{
    mcuRelayFault = 1711,
    mcuInvalidAddress = 1941,
    mcuCreationException = 1948,
    mcuLiftMismatch = 1998,
    mcuVacuumMismatch = 2012,
    mcuPressMismatch = 2026,
    mcuTemperatureMismatch = 2039,
    mcuNoTemperature = 2054,
    mcuNoLift = 2066,
    mcuNoVacuum = 2078,
    mcuAllocationException = 2106,
};

// Indexes into the per-kind counters that mapNetDevices passes to createModule.
enum ModuleKind
{
    KIND_TEMPERATURE = 0,
    KIND_LIFT = 1,
    KIND_VACUUM = 2,
    KIND_PRESS = 3,
};

const QRegularExpression mcreSeparators(QStringLiteral("[,; \\t]+"));
const QRegularExpression mcreLinePart(QStringLiteral("(\\d+):(.+)"));

void printFatal(unsigned line)
{
    ConsolePrintOut::printWarning("FATAL ERROR # %u @ %s\n", line, mcszSourcePath);
}

QStringList splitParts(const QString& list)
{
    return list.split(mcreSeparators, Qt::SkipEmptyParts);
}

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}

// Builds a node identity with only the address set. The placeholders built in allocatePlaceHolders
// use a default identity instead.
NodeIdentity identityOf(unsigned char address)
{
    NodeIdentity identity;
    identity.address = address;
    return identity;
}

const char* const mcszBanner = "\t===============================\n";

} // namespace

// The steps run in a fixed order: relay test, module reset, local device open, link names, closing
// every line, line set-up, then net addresses. A failed step skips the later bus steps through ok,
// but the reset, link mapping and closing run regardless.
bool Ozri2017BusinessLogicTranslation::preloadBusSystem()
{
    bool ok = testSecurityRelay();
    resetBusSystem();
    if (ok && !motcLocal.openDevice(0)) {
        ConsolePrintOut::printWarning("motcLocal.openDevice() has failed\n");
        ok = false;
    }
    mapBusLinks();
    // All lines, used or not, are closed before setUpBusLines initialises the in-use ones.
    for (BusDeviceSetup& line : moBus)
        line.closeBusDevice();
    ok = ok && setUpBusLines();
    if (ok) {
        sleepMs(mcuStepMsecs);
        // Modules are created from the net device list only after the lines are set up. Each
        // in-use line then registers the addresses collected for it, and the loop stops at the
        // first line that fails.
        mapNetDevices();
        for (int index = 0; index < mciBusLineCount && ok; ++index) {
            if (moBus[index].isInUse() && !moBus[index].registerNetAddresses()) {
                ConsolePrintOut::printWarning("moBus[%d].registerNetAddresses() has failed\n", index);
                ok = false;
            }
        }
    }
    // crossCheckModules is called first, so it runs even after an earlier failure. It fills every
    // module list with at least a placeholder, which assignSensorsAndPartners relies on through
    // front().
    ok = crossCheckModules() && ok;
    // Sensors and partners are assigned only after complete success.
    if (ok)
        assignSensorsAndPartners();
    ConsolePrintOut::printInfo("preloadBusSystem() RESULT = %s\n", yesNo(ok));
    return ok;
}

bool Ozri2017BusinessLogicTranslation::testSecurityRelay()
{
    ConsolePrintOut::printInfo("Ozri2017BusinessLogicTranslation::preloadBusSystem()\n%s\t=== SECURITY RELAY OFF TEST "
                               "===\n%s",
                               mcszBanner, mcszBanner);
    // The relay output itself: the control unit does not run yet and the
    // power module is not open, so its switch request could not be carried
    // out; its relay state starts off.
    if (A5_GPIO_Control::switchSecurityRelay(false))
        return true;
    ConsolePrintOut::printWarning("FATAL: FAILED TO RESET SECURITY RELAY!\n");
    printFatal(mcuRelayFault);
    return false;
}

void Ozri2017BusinessLogicTranslation::resetBusSystem()
{
    ConsolePrintOut::printInfo("%s\t=== BUS SYSTEM RESET ===\n%s", mcszBanner, mcszBanner);
    // The module reset pulse is followed by a short pause before anything else touches the bus.
    A5_GPIO_Control::pulseModuleReset();
    sleepMs(mcuStepMsecs);
}

// ---------------------------------------------------------------- bus links

void Ozri2017BusinessLogicTranslation::mapBusLinks()
{
    const QString list = mConfiguration.mFactory.mBusL2List.value;
    if (list.isEmpty())
        return;
    ConsolePrintOut::printInfo("BUS LINKS: '%s'\n", qPrintable(list));
    for (const QString& part : splitParts(list))
        mapBusLink(part);
}

void Ozri2017BusinessLogicTranslation::mapBusLink(const QString& part)
{
    const QRegularExpressionMatch match = mcreLinePart.match(part);
    // Parts without the 'digits:text' form are skipped without a log line.
    if (!match.hasMatch())
        return;
    bool numeric = false;
    const int line = match.captured(1).toInt(&numeric);
    const QString path = match.captured(2);
    // Line numbers come from digits only, so they can't be negative. The upper bound
    // mciBusLineCount keeps them inside moBus.
    if (!numeric)
        ConsolePrintOut::printWarning("ERROR MAPPING LINK DEVICE: '%s'\n", qPrintable(part));
    else if (line >= mciBusLineCount)
        ConsolePrintOut::printWarning("ERROR MAPPING LINK DEVICE: '%s' %d\n", qPrintable(part), line);
    else if (path.isEmpty())
        ConsolePrintOut::printWarning("ERROR MAPPING LINK DEVICE: %d name missing\n", line);
    else
        moBus[line].setDeviceName(path.toLocal8Bit().constData());
}

BusCaptureSettings Ozri2017BusinessLogicTranslation::captureSettings() const
{
    BusCaptureSettings settings;
    // Settings handed to every in-use line's configureBusDevice. mUp is narrowed to 32 bits as the
    // startup number.
    settings.developmentLevel = mConfiguration.mSettings.mDevelopmentLevel;
    settings.consoleLogFolder = mConfiguration.mSettings.mConsoleLogFolder;
    settings.startupNumber = static_cast<std::uint32_t>(mConfiguration.mOp.mUp.value);
    settings.counterpartAddress = mConfiguration.mSettings.mCounterpartAddress;
    return settings;
}

bool Ozri2017BusinessLogicTranslation::setUpBusLines()
{
    // All in-use lines are initialised before any is configured, with a pause between the two
    // passes. The first failure ends set-up and leaves later lines untouched.
    for (int index = 0; index < mciBusLineCount; ++index) {
        if (moBus[index].isInUse() && !BusDeviceSetup::initBusDevice(moBus[index].getDeviceName())) {
            ConsolePrintOut::printWarning("moBus[%d].initBusDevice() has failed\n", index);
            return false;
        }
    }
    sleepMs(mcuStepMsecs);
    const BusCaptureSettings settings = captureSettings();
    for (int index = 0; index < mciBusLineCount; ++index) {
        if (moBus[index].isInUse() && !moBus[index].configureBusDevice(settings, true)) {
            ConsolePrintOut::printWarning("moBus[%d].configureBusDevice() has failed\n", index);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- net devices

void Ozri2017BusinessLogicTranslation::mapNetDevices()
{
    const QString list = mConfiguration.mFactory.mBusL3List.value;
    if (list.isEmpty())
        return;
    ConsolePrintOut::printInfo("BUS NET DEVICES: '%s'\n", qPrintable(list));
    // Per-kind counters indexed by ModuleKind. They number the modules of each kind in the order
    // the list names them.
    int indexes[4] = {0, 0, 0, 0};
    for (const QString& part : splitParts(list)) {
        const QRegularExpressionMatch match = mcreLinePart.match(part);
        if (!match.hasMatch())
            continue;
        bool numeric = false;
        const int line = match.captured(1).toInt(&numeric);
        const QString addressText = match.captured(2);
        bool hexadecimal = false;
        const unsigned address = addressText.toUInt(&hexadecimal, 16);
        // A line number that doesn't parse is logged as info and the other errors as warnings.
        // Each bad entry is skipped, and the rest of the list is still processed.
        if (!numeric)
            ConsolePrintOut::printInfo("ERROR MAPPING NET DEVICE: '%s'\n", qPrintable(part));
        else if (line >= mciBusLineCount)
            ConsolePrintOut::printWarning("ERROR MAPPING NET DEVICE LINK: '%s' %d\n", qPrintable(part), line);
        else if (addressText.isEmpty())
            ConsolePrintOut::printWarning("ERROR MAPPING NET DEVICE ADDRESS: %d name missing\n", line);
        else if (!hexadecimal || address > 0xFF)
            ConsolePrintOut::printWarning("ERROR MAPPING NET DEVICE ADDRESS: '%s'\n", qPrintable(part));
        else
            createModule(line, static_cast<unsigned char>(address), indexes);
    }
}

// The chassis module's thread runs from the opening of motcLocal on and reads
// the first temperature module under the lock; the lists grow under it too.
void Ozri2017BusinessLogicTranslation::createModule(int line, unsigned char address, int indexes[4])
{
    // The address is added to its line before the kind is checked. So even an unsupported or
    // invalid address, or one whose creation throws, is registered on the line.
    moBus[line].addNetAddress(address);
    ThreadMutexLocker locker(mLock);
    try {
        // Each kind owns a four-address block, and the list index follows the order of the L3
        // list, not the address. For example, '0:22,0:20' gives temperature 0 at 0x22 and
        // temperature 1 at 0x20. The power module at 0x01 has a single object that is only given
        // its identity.
        if (address == 0x01) {
            ConsolePrintOut::printInfo("POWER SUPPLY [%d] ADDR HEX %02X\n", 0, address);
            motcPower.setIdentity(identityOf(address));
        } else if (address >= 0x20 && address <= 0x23) {
            ConsolePrintOut::printInfo("TEMPERATURE [%d] ADDR HEX %02X\n", indexes[KIND_TEMPERATURE], address);
            mTemperatures.emplace_back(new TransClassTemperature(indexes[KIND_TEMPERATURE]++, mLock, mConfiguration));
            mTemperatures.back()->setIdentity(identityOf(address));
        } else if (address >= 0x40 && address <= 0x43) {
            ConsolePrintOut::printInfo("LIFT [%d] ADDR HEX %02X\n", indexes[KIND_LIFT], address);
            mLifts.emplace_back(new TransClassLift(indexes[KIND_LIFT]++, mLock, mConfiguration, moBaseAutoCU));
            mLifts.back()->setIdentity(identityOf(address));
        } else if (address >= 0x60 && address <= 0x63) {
            // Addresses 0x60 to 0x63 create nothing and don't advance the lift counter.
            ConsolePrintOut::printWarning("LIFT [%d] ADDR HEX %02X (NOT SUPPORTED)\n", address - 0x60, address);
        } else if (address >= 0x80 && address <= 0x83) {
            ConsolePrintOut::printInfo("VACUUM [%d] ADDR HEX %02X\n", indexes[KIND_VACUUM], address);
            mVacuums.emplace_back(new TransClassVacuum(indexes[KIND_VACUUM]++, *this, mLock, mVacuumControlUnit,
                                                       motcPower, mConfiguration));
            mVacuums.back()->setIdentity(identityOf(address));
        } else if (address >= 0xA0 && address <= 0xA3) {
            ConsolePrintOut::printInfo("PRESS [%d] ADDR HEX %02X\n", indexes[KIND_PRESS], address);
            mPresses.emplace_back(new TransClassPress(indexes[KIND_PRESS]++, mLock));
            mPresses.back()->setIdentity(identityOf(address));
        } else {
            printFatal(mcuInvalidAddress);
            ConsolePrintOut::printWarning("CONFIGURATION ERROR: Invalid address 0x%02X specified\n", address);
        }
    } catch (...) {
        printFatal(mcuCreationException);
        ConsolePrintOut::printWarning("CONFIGURATION ERROR: Exception for 0x%02X\n", address);
    }
}

// ---------------------------------------------------------------- cross-check

namespace {

// The count key of a module list, limited to the list's capacity.
int configuredCount(int count)
{
    // For example, a count of 6 gives 4 and -1 gives 0, so printing never reads past the four
    // addresses.
    return std::clamp(count, 0, 4);
}

} // namespace

bool Ozri2017BusinessLogicTranslation::crossCheckModules()
{
    const AutoGenIf_Factory& factory = mConfiguration.mFactory;
    try {
        const int powerCount = factory.mPowerModuleCount.value;
        // The power module count is only reported. More than one prints a fatal warning but does
        // not make the check fail.
        if (powerCount > 1)
            ConsolePrintOut::printWarning("CONFIGURED POWER MODULES:\t%d (FATAL ERROR - ONLY UP TO ONE EXPECTED)\n",
                                          powerCount);
        else
            ConsolePrintOut::printInfo("CONFIGURED POWER MODULES:\t%d\n", powerCount);
        if (powerCount > 0)
            ConsolePrintOut::printInfo("\t\t[%d] ADDR HEX %s\n", 1, qPrintable(factory.mPowerModuleAddr.value));
        // Each check runs before being combined with ok, so every kind is reported even after an
        // earlier mismatch.
        bool ok = checkModuleCount("LIFT", static_cast<int>(mLifts.size()), factory.mLiftModuleCount.value,
                                   factory.mLiftModuleAddr.value);
        ok = checkModuleCount("VACUUM", static_cast<int>(mVacuums.size()), factory.mVacuumModuleCount.value,
                              factory.mVacuumModuleAddr.value) &&
             ok;
        ok = checkModuleCount("PRESS", static_cast<int>(mPresses.size()), factory.mPressModuleCount.value,
                              factory.mPressModuleAddr.value) &&
             ok;
        ok = checkModuleCount("TEMPERATURE", static_cast<int>(mTemperatures.size()),
                              factory.mTemperatureModuleCount.value, factory.mTemperatureModuleAddr.value) &&
             ok;
        // Placeholders are added after the counts were compared, so they never turn a missing kind
        // into a match. An exception thrown before this point skips them and returns false.
        allocatePlaceHolders();
        return ok;
    } catch (...) {
        ConsolePrintOut::printWarning("FATAL: Exception catched while allocating devices!\n");
        printFatal(mcuAllocationException);
        return false;
    }
}

bool Ozri2017BusinessLogicTranslation::checkModuleCount(const char* kind, int created, int configured,
                                                        const QString* addresses)
{
    ConsolePrintOut::printInfo("CONFIGURED %s MODULES:\t%d\n", kind, configured);
    for (int index = 0; index < configuredCount(configured); ++index)
        ConsolePrintOut::printInfo("\t\t[%d] ADDR HEX %s\n", index + 1, qPrintable(addresses[index]));
    // created is the number of objects built from the L3 list, and configured is the factory
    // count. For example, 1 lift built against 2 configured fails with '(L2 1 != L3 2)'.
    if (created == configured)
        return true;
    const QString lower = QString::fromLatin1(kind).toLower();
    const QByteArray text = QStringLiteral("CONFIGURATION ERROR: Configured %1 devices mismatch (L2 %2 != L3 %3)!\n")
                                .arg(lower)
                                .arg(created)
                                .arg(configured)
                                .toLatin1();
    // The fatal label is chosen from the lower-cased kind. For temperature it is printed before
    // the message, for the others after it, and any kind other than lift, vacuum or temperature
    // gets the press label.
    if (lower == QLatin1String("temperature")) {
        printFatal(mcuTemperatureMismatch);
        ConsolePrintOut::printWarning("%s", text.constData());
        return false;
    }
    ConsolePrintOut::printWarning("%s", text.constData());
    if (lower == QLatin1String("lift"))
        printFatal(mcuLiftMismatch);
    else if (lower == QLatin1String("vacuum"))
        printFatal(mcuVacuumMismatch);
    else
        printFatal(mcuPressMismatch);
    return false;
}

// Makes sure each of the four lists holds at least one object, so code that takes front() always
// finds one. A placeholder has index 0 and a default identity. A missing press only prints a hint;
// the other kinds also print a fatal report.
void Ozri2017BusinessLogicTranslation::allocatePlaceHolders()
{
    ThreadMutexLocker locker(mLock);
    if (mTemperatures.empty()) {
        ConsolePrintOut::printWarning("Expected temperature module allocation has failed!\n");
        printFatal(mcuNoTemperature);
        ConsolePrintOut::printInfo("WARNING: Allocating a dummy temperature device (base instance)...\n");
        mTemperatures.emplace_back(new TransClassTemperature(0, mLock, mConfiguration));
        mTemperatures.back()->setIdentity(NodeIdentity());
    }
    if (mLifts.empty()) {
        ConsolePrintOut::printWarning("Expected lift module allocation has failed!\n");
        printFatal(mcuNoLift);
        ConsolePrintOut::printInfo("WARNING: Allocating a dummy lift device (base instance)...\n");
        mLifts.emplace_back(new TransClassLift(0, mLock, mConfiguration, moBaseAutoCU));
        mLifts.back()->setIdentity(NodeIdentity());
    }
    if (mVacuums.empty()) {
        ConsolePrintOut::printWarning("Expected vacuum module allocation has failed!\n");
        printFatal(mcuNoVacuum);
        ConsolePrintOut::printInfo("WARNING: Allocating a dummy vacuum device (base instance)...\n");
        mVacuums.emplace_back(new TransClassVacuum(0, *this, mLock, mVacuumControlUnit, motcPower, mConfiguration));
        mVacuums.back()->setIdentity(NodeIdentity());
    }
    if (mPresses.empty()) {
        ConsolePrintOut::printInfo("HINT: Allocating a dummy press device (base instance)...\n");
        mPresses.emplace_back(new TransClassPress(0, mLock));
        mPresses.back()->setIdentity(NodeIdentity());
    }
}

void Ozri2017BusinessLogicTranslation::assignSensorsAndPartners()
{
    // The lists are never empty here because allocatePlaceHolders filled them. The second sensor
    // is null when only one temperature module exists.
    TransClassTemperature* second = mTemperatures.size() > 1 ? mTemperatures[1].get() : nullptr;
    moBaseAutoCU.assignTemperatureSensors(mTemperatures.front().get(), second);
    if (second) {
        int& level = mConfiguration.mSettings.mDevelopmentLevel;
        // A second temperature module raises the development level to at least 1, e.g. 0 becomes 1
        // and 2 stays 2.
        level = std::max(level, 1);
        ConsolePrintOut::printInfo(
            "Bumping up logging level to '%s' due to an additional temperature measurement device\n",
            mcszLogProcessLevel);
    }
    ThreadMutexLocker locker(mLock);
    // The adapters are owned by these members and replace any earlier ones. They are created
    // before their raw pointers are handed over. Only the first vacuum and the first lift are
    // paired, each pointing at the other.
    mpVacuumLiftPartner.reset(new VacuumLiftPartnerAdapter(*mLifts.front()));
    mpLiftVacuumPartner.reset(new LiftVacuumPartnerAdapter(*mVacuums.front()));
    mVacuums.front()->setLiftPartner(mpVacuumLiftPartner.get());
    mLifts.front()->setVacuumPartner(mpLiftVacuumPartner.get());
}
