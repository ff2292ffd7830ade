// Loading the module I/O system: the bus steps that open, find, start,
// initialise and stop the modules, and the module list file.
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/Translation/A5_GPIO_Control.h"
#include "module_if/Translation/TransClassLift.h"
#include "module_if/Translation/TransClassPress.h"
#include "module_if/Translation/TransClassTemperature.h"
#include "module_if/Translation/TransClassVacuum.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Printed with each fatal error of this file, together with a fixed number for the error.
const char* const mcszSourcePath = "module_if/Translation/Ozri2017BusinessLogicTranslation";
// Pause between bus steps and between the polls of one node.
const std::uint64_t mcuStepMsecs = 50;
const unsigned mcuLoadFailedLine = 2302;
const unsigned mcuInvalidAddressLine = 1169;
const unsigned mcuUpdateRetriesLine = 2206;

// How long a polling step waits for one node.
struct PollLimit
{
    // Requests made before a wait gives up; the two reported fields are only printed in the
    // timeout warning.
    int polls;
    int reportedSteps;
    int reportedSeconds;
};

// 122 polls with a 50 ms pause between them make 121 pauses, about 6.05 s plus request time; the
// message reports 120 steps and 6 s.
const PollLimit mcStartLimit = {122, 120, 6};
// 42 polls make 41 pauses of 50 ms, about 2.05 s for a module to report stopped; reported as 40
// steps and 2 s.
const PollLimit mcStopLimit = {42, 40, 2};

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}

void printFatal(unsigned line)
{
    ConsolePrintOut::printWarning("FATAL ERROR # %u @ %s\n", line, mcszSourcePath);
}

// The state printed is the last one pollNode left behind for the node.
void reportTimeout(Ozri2017Devices& node, const char* test, int state, const PollLimit& limit)
{
    ConsolePrintOut::printWarning("FATAL: %s %s() has failed after %d steps (%d secs) [STATUS=%d]\n",
                                  node.getDevicePath(), test, limit.reportedSteps, limit.reportedSeconds, state);
}

} // namespace

// ---------------------------------------------------------------- loading

int Ozri2017BusinessLogicTranslation::loadIOSystem()
{
    // Firmware is collected before the bus opens, because openModule passes each module's firmware
    // descriptor on as its identity.
    collectFirmware();
    // If preloading fails, the thread is never started and the load reports failure.
    if (preloadBusSystem()) {
        // start answering 0 is only left unlogged; the load goes on either way.
        if (start(this, 0) != 0)
            ConsolePrintOut::printInfo("LOG/MOCKUP/UPDATE THREAD STARTED\n");
        bool normalMode = true;
        // The first load runs without a bus reset.
        const int result = loadModuleIOSystem(normalMode, false);
        // A pass that switched to firmware-update mode also returns 1, so it is logged as a
        // successful load here.
        if (result != 0) {
            ConsolePrintOut::printInfo("loadIOSystem() RESULT = %s\n", yesNo(true));
            return result;
        }
    }
    ConsolePrintOut::printInfo("loadIOSystem() RESULT = %s\n", yesNo(false));
    printFatal(mcuLoadFailedLine);
    return 0;
}

int Ozri2017BusinessLogicTranslation::loadModuleIOSystem(bool& normalMode, bool busReset)
{
    // Reset to true on entry, so only a pass that really enters update mode hands back false.
    normalMode = true;
    if (busReset) {
        ConsolePrintOut::printInfo(
            "Ozri2017BusinessLogicTranslation::loadModuleIOSystem()\n\t========================\n\t"
            "=== MODULE BUS RESET ===\n\t========================\n");
        A5_GPIO_Control::pulseModuleReset();
    }
    // Filled by both waiting steps; a module can be listed even when a later step failed.
    std::set<unsigned char> updateRequired;
    sleepMs(mcuStepMsecs);
    // Each step runs only when the one before it succeeded, with a 50 ms pause before each.
    bool busOk = openBusModules();
    if (busOk) {
        sleepMs(mcuStepMsecs);
        busOk = waitAvailableBusModules(updateRequired);
    }
    if (busOk) {
        sleepMs(mcuStepMsecs);
        busOk = startBusModules();
    }
    if (busOk) {
        sleepMs(mcuStepMsecs);
        busOk = waitReadyBusModules(updateRequired);
    }
    // Update requests are handled even when busOk is false, since a module asking for an update
    // may also have failed a step.
    if (!updateRequired.empty()) {
        // The count lives as long as the object, so the sixth pass that still finds modules asking
        // for updates gives up and marks the I/O system unloaded.
        if (++muModUpdateCount > mcuMaxUpdatePasses) {
            ConsolePrintOut::printInfo("loadModuleIOSystem() MULTIPLE (%u) MODULE UPDTAE RETRIES FAILED!\n",
                                       muModUpdateCount);
            printFatal(mcuUpdateRetriesLine);
            ThreadMutexLocker locker(mLock);
            ioSystemLoaded = 0;
            return 0;
        }
        // If no update can be prepared, the pass falls through to normal initialisation.
        if (preparePendingUpdates(updateRequired)) {
            normalMode = false;
            // The modules are stopped and closed so the update device can reach them;
            // ioSystemLoaded keeps its earlier value.
            stopBusModules();
            sleepMs(mcuStepMsecs);
            waitStopBusModules();
            sleepMs(mcuStepMsecs);
            closeBusModules();
            ConsolePrintOut::printInfo("loadModuleIOSystem() RESULT = %s [MODULE FIRMWARE UPDATE MODE %u]\n",
                                       yesNo(busOk), muModUpdateCount);
            return 1;
        }
    }
    // The firmware tables are only needed for updates, so a pass that goes on normally drops them.
    clearFirmware();
    int result = 0;
    if (busOk) {
        // The control unit is initialised before the modules; if it fails, the modules are not
        // initialised and the result stays 0.
        if (!moBaseAutoCU.init()) {
            ConsolePrintOut::printWarning("moBaseAutoCU.init() has failed\n");
        } else {
            sleepMs(mcuStepMsecs);
            result = initBusModules() ? 1 : 0;
        }
    }
    ConsolePrintOut::printInfo("loadModuleIOSystem() RESULT = %s\n", yesNo(result != 0));
    ThreadMutexLocker locker(mLock);
    // Written under the lock because isIOSystemLoaded reads it from other threads.
    ioSystemLoaded = result;
    return result;
}

void Ozri2017BusinessLogicTranslation::clearFirmware()
{
    ThreadMutexLocker locker(mLock);
    mFirmwareFiles.clear();
    mFirmwareDescriptors.clear();
}

// ---------------------------------------------------------------- opening

bool Ozri2017BusinessLogicTranslation::openBusModules()
{
    bool result = true;
    // The line loop stops after a line that leaves result false; within one line every listed
    // address is still tried.
    for (int index = 0; index < mciBusLineCount && result; ++index) {
        const BusDeviceSetup& line = moBus[index];
        if (!line.isInUse())
            continue;
        sleepMs(mcuStepMsecs);
        const unsigned char* addresses = line.getAddressList();
        // An address list ends at its count or at the first mcucNoAddress, whichever comes first.
        for (int entry = 0; entry < line.getAddressCount() && addresses[entry] != BusDeviceSetup::mcucNoAddress;
             ++entry) {
            // Only an address that reaches openNode changes result, so within a line it ends up
            // holding the outcome of the last such address.
            openModule(addresses[entry], result);
        }
    }
    ConsolePrintOut::printInfo("openBusModules() RESULT = %s\n", yesNo(result));
    return result;
}

void Ozri2017BusinessLogicTranslation::openModule(unsigned char address, bool& result)
{
    // Without an entry for the address, the identity carries version 0.0-0.
    FirmwareDescriptor descriptor;
    {
        ThreadMutexLocker locker(mLock);
        const auto found = mFirmwareDescriptors.find(address);
        if (found != mFirmwareDescriptors.end())
            descriptor = found->second;
    }
    ConsolePrintOut::printInfo("=== openDevice(0x%2.2X, %02u.%02u-%u) ===\n", address, descriptor.major,
                               descriptor.minor, descriptor.build);
    NodeIdentity identity;
    identity.address = address;
    identity.major = descriptor.major;
    identity.minor = descriptor.minor;
    identity.build = descriptor.build;
    Ozri2017Devices* node = nullptr;
    const char* failure = nullptr;
    if (address == 0x01) {
        // There is one power module, so an address 0x01 met while it is already open finds no
        // node.
        node = motcPower.isOpen() ? nullptr : &motcPower;
        failure = "motcPower.openDevice( 0x%02X ) has failed\n";
    } else if (address >= 0x20 && address <= 0x23) {
        // Each of these ranges picks the first closed module object created for exactly this
        // address; a second listing of an address already opened finds none.
        node = firstFree(mTemperatures, address);
        failure = "TransClassTemperature::openDevice( 0x%02X ) has failed\n";
    } else if (address >= 0x40 && address <= 0x43) {
        node = firstFree(mLifts, address);
        failure = "TransClassLift::openDevice( 0x%02X ) has failed\n";
    } else if (address >= 0x80 && address <= 0x83) {
        node = firstFree(mVacuums, address);
        failure = "TransClassVacuum::openDevice( 0x%02X ) has failed\n";
    } else if (address >= 0xA0 && address <= 0xA3) {
        node = firstFree(mPresses, address);
        failure = "TransClassPress::openDevice( 0x%02X ) has failed\n";
    } else if (address >= 0x60 && address <= 0x63) {
        // Addresses 0x60 to 0x63 are named as not supported and get no node, so they fall into the
        // unassigned warning below.
        ConsolePrintOut::printWarning("CONFIGURATION WARNING: Optional address 0x%02X is (intentionally) not "
                                      "supported\n",
                                      address);
    } else {
        printFatal(mcuInvalidAddressLine);
        ConsolePrintOut::printWarning("CONFIGURATION ERROR: Invalid address 0x%02X specified\n", address);
    }
    // An unassigned address leaves result as it was; it neither fails nor passes the opening step.
    if (!node) {
        ConsolePrintOut::printWarning("CONFIGURATION ERROR: Address 0x%02X could not be assigned to a device\n",
                                      address);
        return;
    }
    result = openNode(*node, identity, failure);
}

template <typename Module>
Ozri2017Devices* Ozri2017BusinessLogicTranslation::firstFree(std::vector<std::unique_ptr<Module>>& modules,
                                                             unsigned char address)
{
    // The module objects already carry their address as identity; only one not yet open may be
    // taken.
    for (std::unique_ptr<Module>& module : modules) {
        if (!module->isOpen() && module->getIdentity().address == address)
            return module.get();
    }
    return nullptr;
}

// A node whose module refuses its identity is closed again, so that its
// handle is not left open outside the module list.
bool Ozri2017BusinessLogicTranslation::openNode(Ozri2017Devices& node, NodeIdentity identity, const char* failure)
{
    // The identity is stored before the device is opened, so the node reports the firmware version
    // even if opening fails.
    node.setIdentity(identity);
    if (!node.openDevice(identity.address)) {
        ConsolePrintOut::printWarning(failure, identity.address);
        return false;
    }
    // Any non-zero answer counts as refusal; the module is told its address and firmware version
    // through this request.
    if (node.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)) != 0) {
        node.closeDevice();
        return false;
    }
    ThreadMutexLocker locker(mLock);
    // Only nodes that opened and took their identity are listed, so every later bus step sees only
    // these.
    moduleList.push_back(&node);
    return true;
}

void Ozri2017BusinessLogicTranslation::closeBusModules()
{
    // The list is taken out under the lock and closed outside it; afterwards it is empty.
    for (Ozri2017Devices* node : takeModuleList())
        node->closeDevice();
}

std::vector<Ozri2017Devices*> Ozri2017BusinessLogicTranslation::takeModuleList()
{
    ThreadMutexLocker locker(mLock);
    std::vector<Ozri2017Devices*> nodes;
    // Swapping leaves moduleList empty in one step under the lock.
    nodes.swap(moduleList);
    return nodes;
}

std::vector<Ozri2017Devices*> Ozri2017BusinessLogicTranslation::currentModuleList()
{
    ThreadMutexLocker locker(mLock);
    // A copy is returned so the steps can poll and sleep without holding the lock.
    return moduleList;
}

// ---------------------------------------------------------------- polling

namespace {

bool isDone(Ozri2017BusinessLogicTranslation::PollKind kind, int state)
{
    using PollKind = Ozri2017BusinessLogicTranslation::PollKind;
    switch (kind) {
    case PollKind::Available:
        // Update-required and connected also end the wait, so a module that skips a state is not
        // waited on in vain.
        return state == MODULE_STATE_AVAILABLE || state == MODULE_STATE_UPDATE_REQUIRED ||
               state == MODULE_STATE_CONNECTED;
    case PollKind::Ready:
        return state == MODULE_STATE_CONNECTED || state == MODULE_STATE_UPDATE_REQUIRED;
    case PollKind::Connected:
        return state == MODULE_STATE_CONNECTED;
    case PollKind::Stopped:
        return state == MODULE_STATE_STOPPED;
    }
    return false;
}

} // namespace

bool Ozri2017BusinessLogicTranslation::pollNode(Ozri2017Devices& node, PollKind kind, int& state)
{
    // Stopping waits for at most 42 polls, every other kind for at most 122.
    const int limit = kind == PollKind::Stopped ? mcStopLimit.polls : mcStartLimit.polls;
    for (int poll = 0; poll < limit; ++poll) {
        // The first poll happens at once; each later one follows a 50 ms pause.
        if (poll > 0)
            sleepMs(mcuStepMsecs);
        // Reset before each request, so a request that writes nothing leaves UNKNOWN rather than
        // the previous state.
        state = MODULE_STATE_UNKNOWN;
        bool answered = false;
        switch (kind) {
        case PollKind::Available:
            // Ready and Connected both read the connected state and differ only in which states
            // isDone accepts.
            answered = node.getAvailable(state);
            break;
        case PollKind::Ready:
        case PollKind::Connected:
            answered = node.getConnected(state);
            break;
        case PollKind::Stopped:
            answered = node.getStopped(state);
            break;
        }
        // An answered poll that leaves the state unknown also ends the wait with true, as does a
        // finished state even from an unanswered poll.
        if ((answered && state == MODULE_STATE_UNKNOWN) || isDone(kind, state))
            return true;
    }
    // On timeout, state holds what the last poll left, which the callers report.
    return false;
}

bool Ozri2017BusinessLogicTranslation::waitAvailableBusModules(std::set<unsigned char>& updateRequired)
{
    bool result = true;
    std::vector<ModuleLine> lines;
    for (Ozri2017Devices* node : currentModuleList()) {
        const char* path = node->getDevicePath();
        const int address = node->getIdentity().address;
        int state = MODULE_STATE_UNKNOWN;
        // The first module that never shows up ends the scan; modules after it get no line in the
        // list.
        if (!pollNode(*node, PollKind::Available, state)) {
            reportTimeout(*node, "getAvailable", state, mcStartLimit);
            // A missing module is listed with no address, which writeModuleList prints as a blank
            // between the brackets.
            lines.push_back({"NOT FOUND", -1, path});
            result = false;
            break;
        }
        if (state == MODULE_STATE_UPDATE_REQUIRED) {
            ConsolePrintOut::printInfo("MODULE_UPDATE_REQUIRED: [%2.2X] %s\n", address, path);
            updateRequired.insert(static_cast<unsigned char>(address));
            lines.push_back({"UPDATE REQUIRED", address, path});
        } else if (state == MODULE_STATE_AVAILABLE || state == MODULE_STATE_CONNECTED) {
            ConsolePrintOut::printInfo(state == MODULE_STATE_AVAILABLE ? "MODULE_AVAILABLE: [%2.2X] %s\n"
                                                                       : "MODULE_CONNECTED: [%2.2X] %s\n",
                                       address, path);
            lines.push_back({"FOUND", address, path});
        } else {
            // Reached only when a poll was answered and left the state unknown; such a module is
            // still listed.
            ConsolePrintOut::printInfo("UNEXPECTED STATUS [%d]: [%2.2X] %s\n", state, address, path);
            lines.push_back({"UNEXPECTED STATUS", address, path});
        }
    }
    // The list file is written even when the scan failed, so it shows how far discovery got.
    writeModuleList(lines);
    ConsolePrintOut::printInfo("waitAvailableBusModules() RESULT = %s\n", yesNo(result));
    return result;
}

void Ozri2017BusinessLogicTranslation::writeModuleList(const std::vector<ModuleLine>& lines)
{
    QByteArray text;
    for (const ModuleLine& line : lines) {
        // Address 0x41 becomes "41" and 0x5 becomes "05"; a negative address becomes a single
        // blank.
        const QByteArray address =
            line.address < 0 ? QByteArray(" ") : QByteArray::number(line.address, 16).toUpper().rightJustified(2, '0');
        // Each line reads status;[address];device path, e.g. "FOUND;[41];" followed by the node's
        // path.
        text += QByteArray(line.status) + ";[" + address + "];" + line.devicePath + "\n";
    }
    ConsolePrintOut::printInfo("MODULES FOUND: %d \n", static_cast<int>(lines.size()));
    // Splitting on newlines leaves an empty piece after the last line, which is skipped.
    for (const QByteArray& line : text.split('\n')) {
        if (!line.isEmpty())
            ConsolePrintOut::printInfo("%s\n", line.constData());
    }
    // The fixed path is mapped through the platform paths, and its folder is created if missing.
    const QString path = platform::SystemPaths::map(QString::fromLatin1(mcszModuleListPath));
    QDir().mkpath(QFileInfo(path).path());
    // A non-zero answer from the atomic save counts as failure and only warns.
    if (SaveFileAtomicHelper(path, text.constData(), text.size(), false) != 0)
        ConsolePrintOut::printWarning("Writing the module list '%s' has failed\n", qPrintable(path));
}

bool Ozri2017BusinessLogicTranslation::waitReadyBusModules(std::set<unsigned char>& updateRequired)
{
    bool result = true;
    for (Ozri2017Devices* node : currentModuleList()) {
        const char* path = node->getDevicePath();
        const int address = node->getIdentity().address;
        int state = MODULE_STATE_UNKNOWN;
        // Unlike the availability scan, a timeout here writes no list and leaves no trace beyond
        // the warning.
        if (!pollNode(*node, PollKind::Ready, state)) {
            reportTimeout(*node, "getInitReady", state, mcStartLimit);
            result = false;
            break;
        }
        if (state == MODULE_STATE_CONNECTED) {
            ConsolePrintOut::printInfo("MODULE_CONNECTED: [%2.2X] %s\n", address, path);
        } else if (state == MODULE_STATE_UPDATE_REQUIRED) {
            updateRequired.insert(static_cast<unsigned char>(address));
            ConsolePrintOut::printInfo("MODULE_UPDATE_REQUIRED: [%2.2X] %s\n", address, path);
        } else {
            // Logged only; the module stays in the list and the step still succeeds.
            ConsolePrintOut::printInfo("UNEXPECTED STATUS [%d]: [%2.2X] %s\n", state, address, path);
        }
    }
    ConsolePrintOut::printInfo("waitReadyBusModules() RESULT = %s\n", yesNo(result));
    return result;
}

bool Ozri2017BusinessLogicTranslation::waitConnectedBusModules()
{
    bool result = true;
    for (Ozri2017Devices* node : currentModuleList()) {
        int state = MODULE_STATE_UNKNOWN;
        // Only the connected state ends the wait; a module that asks for an update times out here.
        if (!pollNode(*node, PollKind::Connected, state)) {
            reportTimeout(*node, "getConnected", state, mcStartLimit);
            result = false;
            break;
        }
        ConsolePrintOut::printInfo("CONNECTED: %s\n", node->getDevicePath());
    }
    ConsolePrintOut::printInfo("waitConnectedBusModules() RESULT = %s\n", yesNo(result));
    return result;
}

// A module that stays "not connected" cannot be told to stop; it is left
// as it is and the step goes on.
bool Ozri2017BusinessLogicTranslation::waitStopBusModules()
{
    bool result = true;
    for (Ozri2017Devices* node : currentModuleList()) {
        int state = MODULE_STATE_UNKNOWN;
        // A stopped module is logged as closed.
        if (pollNode(*node, PollKind::Stopped, state)) {
            ConsolePrintOut::printInfo("%s [%d]: %s\n", "CLOSED", state, node->getDevicePath());
        } else if (state == MODULE_STATE_NOT_CONNECTED) {
            ConsolePrintOut::printInfo("%s [%d]: %s\n", "NOT CONNECTED", state, node->getDevicePath());
        } else {
            // Any other state ends the wait at this module, and later modules are not checked.
            reportTimeout(*node, "getStopped", state, mcStopLimit);
            result = false;
            break;
        }
    }
    ConsolePrintOut::printInfo("waitStopBusModules() RESULT = %s\n", yesNo(result));
    return result;
}

// ---------------------------------------------------------------- common requests

bool Ozri2017BusinessLogicTranslation::runCommonStep(bool (Ozri2017Devices::*step)(), const char* name,
                                                     bool skipConnected)
{
    for (Ozri2017Devices* node : currentModuleList()) {
        // Listed nodes that are no longer open are passed over without failing the step.
        if (!node->isOpen())
            continue;
        int state = MODULE_STATE_UNKNOWN;
        // With skipConnected, a node whose connected-state request succeeds is passed over without
        // running the step.
        if (skipConnected && node->getConnected(state))
            continue;
        // The first node that fails ends the step, and the nodes after it are not run.
        if (!(node->*step)()) {
            ConsolePrintOut::printWarning("FATAL: %s %s() has failed\n", node->getDevicePath(), name);
            return false;
        }
    }
    return true;
}

bool Ozri2017BusinessLogicTranslation::startBusModules()
{
    // The start step skips nodes that answer the connected-state request; the init and stop steps
    // run on every open node.
    const bool result = runCommonStep(&Ozri2017Devices::doCommonStart, "doCommonStart", true);
    ConsolePrintOut::printInfo("startBusModules() RESULT = %s\n", yesNo(result));
    return result;
}

bool Ozri2017BusinessLogicTranslation::initBusModules()
{
    const bool result = runCommonStep(&Ozri2017Devices::doCommonModuleInit, "doCommonModuleInit", false);
    ConsolePrintOut::printInfo("initBusModules() RESULT = %s\n", yesNo(result));
    return result;
}

bool Ozri2017BusinessLogicTranslation::stopBusModules()
{
    const bool result = runCommonStep(&Ozri2017Devices::doCommonStop, "doCommonStop", false);
    ConsolePrintOut::printInfo("stopBusModules() RESULT = %s\n", yesNo(result));
    return result;
}
