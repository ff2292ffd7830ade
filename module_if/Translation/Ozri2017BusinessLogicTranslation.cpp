/*
 * Ties the oven's module buses to the core and to the legacy front-ends. The constructor fills
 * per-device maps from legacy request codes to module request codes. A mutex-guarded singleton
 * creates and loads the process's instance. Core states and errors pass through a registered
 * callback under the shared lock. translateIoctl looks a legacy request up in its device's map and
 * sends the module code to the first module of that kind. The thread body virtualLoop works off
 * pending firmware updates, logs bus-capture timestamps and checks for lasting bus timeouts about
 * once a second, and unloadIOSystem stops that thread before it tears the modules and bus lines
 * down in a fixed order.
 */
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/SysConfig.h"
#include "module_if/Translation/TransClassLift.h"
#include "module_if/Translation/TransClassPress.h"
#include "module_if/Translation/TransClassTemperature.h"
#include "module_if/Translation/TransClassVacuum.h"
#include "platform/Clock.h"

#include <cerrno>
#include <mutex>

namespace {

// Printed with the two fatal singleton warnings so the reader can find where they came from.
const char* const mcszSourcePath = "module_if/Translation/Ozri2017BusinessLogicTranslation";
// Fixed numbers printed with the source path; they tell the failed-creation warning from the
// null-instance warning.
const unsigned mcuSingletonFailedLine = 263;
const unsigned mcuSingletonNullLine = 267;
// Pause between supervision rounds; together with the work of one round this makes about one round
// per second.
const std::uint64_t mcuSupervisionMsecs = 995;
// Only every 30th non-zero capture timestamp is logged, which keeps the console readable.
const unsigned mcuCaptureReportEvery = 30;
// Pause between the tear-down steps of unloadIOSystem, giving the bus lines time between stop,
// deregister, wait and close.
const std::uint64_t mcuStepMsecs = 50;

// The requests of the previous module generation and the module requests
// that serve them now, per device, in the order the maps are filled.
struct RequestTranslation
{
    // One of the E_KX2017_DC_* codes; every entry of the table uses the lift, press or vacuum
    // code.
    int deviceCode;
    std::uint32_t legacy;
    std::uint32_t module;
};

// Module codes repeat across devices (0x6607 serves both lift 0x6632 and press 0x6651), which
// works because each device has its own map. The local device has no entries, so mLocalMap stays
// empty.
const RequestTranslation mcRequestTranslations[] = {
    {E_KX2017_DC_LIFT, 0x6632, 0x6607},   {E_KX2017_DC_LIFT, 0x6639, 0x6608},   {E_KX2017_DC_LIFT, 0x6633, 0x6609},
    {E_KX2017_DC_LIFT, 0x6634, 0x660A},   {E_KX2017_DC_LIFT, 0x6631, 0x660B},   {E_KX2017_DC_LIFT, 0x6635, 0x660C},
    {E_KX2017_DC_LIFT, 0x6636, 0x660D},   {E_KX2017_DC_LIFT, 0x6637, 0x660E},   {E_KX2017_DC_LIFT, 0x6638, 0x660F},
    {E_KX2017_DC_LIFT, 0x663A, 0x6611},   {E_KX2017_DC_LIFT, 0x663B, 0x6612},   {E_KX2017_DC_LIFT, 0x663C, 0x6613},
    {E_KX2017_DC_LIFT, 0x663D, 0x6631},   {E_KX2017_DC_PRESS, 0x6651, 0x6607},  {E_KX2017_DC_PRESS, 0x6650, 0x6608},
    {E_KX2017_DC_PRESS, 0x6652, 0x6609},  {E_KX2017_DC_PRESS, 0x6653, 0x660A},  {E_KX2017_DC_PRESS, 0x6654, 0x660B},
    {E_KX2017_DC_PRESS, 0x6655, 0x660C},  {E_KX2017_DC_PRESS, 0x6656, 0x660D},  {E_KX2017_DC_PRESS, 0x6658, 0x660E},
    {E_KX2017_DC_PRESS, 0x6659, 0x660F},  {E_KX2017_DC_PRESS, 0x665A, 0x6610},  {E_KX2017_DC_VACUUM, 0x6621, 0x661B},
    {E_KX2017_DC_VACUUM, 0x6622, 0x6608}, {E_KX2017_DC_VACUUM, 0x6623, 0x6609}, {E_KX2017_DC_VACUUM, 0x6624, 0x660D},
    {E_KX2017_DC_VACUUM, 0x6625, 0x660E}, {E_KX2017_DC_VACUUM, 0x662D, 0x660F}, {E_KX2017_DC_VACUUM, 0x6626, 0x6610},
    {E_KX2017_DC_VACUUM, 0x6627, 0x6611}, {E_KX2017_DC_VACUUM, 0x6628, 0x6612}, {E_KX2017_DC_VACUUM, 0x6629, 0x6613},
    {E_KX2017_DC_VACUUM, 0x662A, 0x6614}, {E_KX2017_DC_VACUUM, 0x662B, 0x660B}, {E_KX2017_DC_VACUUM, 0x662C, 0x660C},
    {E_KX2017_DC_VACUUM, 0x662E, 0x6615}, {E_KX2017_DC_VACUUM, 0x662F, 0x6616},
};

// Serialises creation and destruction of the singleton; it guards only mpStaticMySelf, not the
// instance's own state.
std::mutex gSingletonMutex;

} // namespace

const char* const Ozri2017BusinessLogicTranslation::mcszModuleListPath = "/ovendata/modules.info";
const char* const Ozri2017BusinessLogicTranslation::mcszUpdateDevicePath = "/dev/yz_mup_update";
Ozri2017BusinessLogicTranslation* Ozri2017BusinessLogicTranslation::mpStaticMySelf = nullptr;
// Shared by all instances and written by setMainProcTerminated; 0 means still running.
std::atomic<int> Ozri2017BusinessLogicTranslation::miMainProcTerminated{0};

Ozri2017BusinessLogicTranslation::Ozri2017BusinessLogicTranslation(OvenConfiguration& configuration,
                                                                   OZR_BRX2::SysConfig* sysConfig)
    : ThreadBase(&mLock)
    , mConfiguration(configuration)
    , ioSystemLoaded(0)
    , motcLocal(*this, mLock, configuration)
    , motcPower(mLock, configuration)
    , moBaseAutoCU(mLock, &motcPower, configuration, sysConfig)
    , mVacuumControlUnit(moBaseAutoCU)
    , coreCallback(nullptr)
    , updatePending(false)
    , muModUpdateCount(0)
    , muCaptureCount(0)
{
    // The maps are filled once here, before any module exists, so translateIoctl can find
    // translations as soon as the bus modules are loaded.
    fillRequestMaps();
}

Ozri2017BusinessLogicTranslation::~Ozri2017BusinessLogicTranslation()
{
    {
        // The callback is cleared under the lock first, so that states or errors raised while
        // unloading only print a warning instead of calling into a core that may be gone.
        ThreadMutexLocker locker(mLock);
        coreCallback = nullptr;
    }
    // Stops the translation thread and releases every module before the members are destroyed.
    unloadIOSystem();
}

// ---------------------------------------------------------------- singleton

Ozri2017BusinessLogicTranslation* Ozri2017BusinessLogicTranslation::getSingleton()
{
    // The whole check-create-load sequence runs under the mutex, so two first callers cannot
    // create two instances.
    std::lock_guard<std::mutex> guard(gSingletonMutex);
    if (!mpStaticMySelf) {
        try {
            OvenConfiguration* configuration = OvenConfiguration::getSingleton();
            // Dereferences the configuration singleton as it is returned; a failing getSingleton
            // of either store ends in the catch below.
            mpStaticMySelf = new Ozri2017BusinessLogicTranslation(*configuration, OZR_BRX2::SysConfig::getSingleton());
            // A failed load only warns: the instance stays in place with ioSystemLoaded at 0, and
            // callers see that through isIOSystemLoaded.
            if (mpStaticMySelf->loadIOSystem() == 0)
                ConsolePrintOut::printWarning("loadIOSystem() has failed\n");
        } catch (...) {
            // Any exception from construction or loading is swallowed here; if it came from
            // construction, mpStaticMySelf is still null and the check below throws.
            ConsolePrintOut::printWarning(
                "FATAL: Ozri2017BusinessLogicTranslation::getSingleton() failed!\n'%s'\t#%u\n", mcszSourcePath,
                mcuSingletonFailedLine);
        }
    }
    if (!mpStaticMySelf) {
        ConsolePrintOut::printWarning("FATAL: NULL pointer!\n'%s'\t#%u\n", mcszSourcePath, mcuSingletonNullLine);
        // Callers must catch the int 0, not CBrx2Exception.
        throw 0;
    }
    return mpStaticMySelf;
}

void Ozri2017BusinessLogicTranslation::destroySingleton()
{
    std::lock_guard<std::mutex> guard(gSingletonMutex);
    // The pointer is cleared before the delete, still under the mutex, so a later getSingleton
    // builds a fresh instance instead of returning the deleted one; with no instance, delete of
    // null does nothing.
    Ozri2017BusinessLogicTranslation* instance = mpStaticMySelf;
    mpStaticMySelf = nullptr;
    delete instance;
}

const char* Ozri2017BusinessLogicTranslation::getDeviceCodeName(int deviceCode)
{
    // Used only for log messages; any code outside the five known ones prints "<unknown device>".
    switch (deviceCode) {
    case E_KX2017_DC_INVALID:
        return "E_KX2017_DC_INVALID";
    case E_KX2017_DC_LOCAL:
        return "E_KX2017_DC_LOCAL";
    case E_KX2017_DC_LIFT:
        return "E_KX2017_DC_LIFT";
    case E_KX2017_DC_PRESS:
        return "E_KX2017_DC_PRESS";
    case E_KX2017_DC_VACUUM:
        return "E_KX2017_DC_VACUUM";
    default:
        return "<unknown device>";
    }
}

// ---------------------------------------------------------------- core side

void Ozri2017BusinessLogicTranslation::setCoreAppState(OZR_BRX2::CoreStates state)
{
    ThreadMutexLocker locker(mLock);
    // Without a registered callback the state is dropped after a warning; nothing is queued for a
    // later registration.
    if (coreCallback)
        coreCallback->setCoreAppState(state);
    else
        ConsolePrintOut::printWarning("FATAL: no core callback bound, state %d dropped\n", static_cast<int>(state));
}

void Ozri2017BusinessLogicTranslation::setCoreAppError(OZR_BRX2::CoreErrors error)
{
    ThreadMutexLocker locker(mLock);
    if (coreCallback)
        coreCallback->setCoreAppError(error);
    else
        ConsolePrintOut::printWarning("FATAL: no core callback bound, error %d dropped\n", static_cast<int>(error));
}

TransClassTemperature* Ozri2017BusinessLogicTranslation::getFirstTemperatureModule()
{
    ThreadMutexLocker locker(mLock);
    // Returns the first created temperature module, or null before any module objects exist or
    // after unloadIOSystem has cleared them.
    return mTemperatures.empty() ? nullptr : mTemperatures.front().get();
}

void Ozri2017BusinessLogicTranslation::registerCoreCallback(CppCallbackWithoutBoost* callback)
{
    ThreadMutexLocker locker(mLock);
    // The callback is not owned; the destructor only clears the pointer.
    coreCallback = callback;
}

void Ozri2017BusinessLogicTranslation::showCoreState(OZR_BRX2::CoreStates state)
{
    // Goes straight to the local module's LEDs without taking the lock here.
    motcLocal.assignLedState(state);
}

bool Ozri2017BusinessLogicTranslation::isModuleUpdatePending()
{
    ThreadMutexLocker locker(mLock);
    // This call also refreshes the flag that virtualLoop reads, so asking the question is what
    // lets the thread start on newly prepared updates.
    updatePending = !mPendingUpdates.empty();
    return updatePending;
}

unsigned Ozri2017BusinessLogicTranslation::runningModuleUpdates()
{
    ThreadMutexLocker locker(mLock);
    return static_cast<unsigned>(mPendingUpdates.size());
}

// A reload that found modules still asking for an update has started the
// next pass of updates; the translation thread works them off.
OZR_BRX2::ICoreTranslation::ModuleReload Ozri2017BusinessLogicTranslation::reloadModuleIOSystem()
{
    bool normalMode = true;
    // Passing true resets the module bus first; a result of 0 means the pass failed outright.
    if (loadModuleIOSystem(normalMode, true) == 0)
        return ModuleReload::Failed;
    // normalMode false means the pass stopped and closed the modules to update their firmware;
    // refreshing updatePending lets the translation thread pick the updates up.
    if (!normalMode) {
        isModuleUpdatePending();
        return ModuleReload::Running;
    }
    return ModuleReload::Finished;
}

bool Ozri2017BusinessLogicTranslation::isIOSystemLoaded()
{
    ThreadMutexLocker locker(mLock);
    // Non-zero after a load that reached module initialisation; an update pass leaves it
    // unchanged.
    return ioSystemLoaded != 0;
}

unsigned Ozri2017BusinessLogicTranslation::temperatureReadingCount()
{
    return moBaseAutoCU.getTemperatureReadCount();
}

int Ozri2017BusinessLogicTranslation::getMuffleTemperature()
{
    ThreadMutexLocker locker(mLock);
    return moBaseAutoCU.getRegulationStatus().averaged;
}

int Ozri2017BusinessLogicTranslation::getHeaterTemperature()
{
    return moBaseAutoCU.getHeaterTemperature();
}

// ---------------------------------------------------------------- captures

void Ozri2017BusinessLogicTranslation::reopenCapture()
{
    ConsolePrintOut::printInfo("Ozri2017BusinessLogicTranslation::reopenCapture()\n");
    // Only lines set up as in use are touched; the others have no capture to reopen.
    for (BusDeviceSetup& line : moBus) {
        if (line.isInUse())
            line.reopenBusCapture();
    }
}

void Ozri2017BusinessLogicTranslation::closeCaptures()
{
    // The thread is stopped and joined before the captures close, because virtualLoop reads them
    // through takeCaptureTimestamp.
    requestStop();
    join();
    for (BusDeviceSetup& line : moBus) {
        if (line.isInUse())
            line.closeBusCapture();
    }
}

bool Ozri2017BusinessLogicTranslation::mainProcTerminated()
{
    // Prints the termination notice on every call that finds the flag set, not only the first.
    if (miMainProcTerminated.load() == 0)
        return false;
    ConsolePrintOut::printInfo("TERMINATED FROM CONSOLE mainProcTerminated()!\n");
    return true;
}

void Ozri2017BusinessLogicTranslation::setMainProcTerminated()
{
    int expected = 0;
    // Moves the flag from 0 to 1 once; later calls find it already 1 and leave it unchanged.
    miMainProcTerminated.compare_exchange_strong(expected, 1);
}

// ---------------------------------------------------------------- legacy requests

void Ozri2017BusinessLogicTranslation::fillRequestMaps()
{
    for (const RequestTranslation& entry : mcRequestTranslations) {
        // requestMapOf returns null only for codes outside the four devices, and every table entry
        // names lift, press or vacuum, so the dereference always has a map.
        RequestMap& map = *requestMapOf(entry.deviceCode);
        // A legacy code listed twice for one device keeps its first module code and only warns;
        // the warning prints both codes in decimal.
        if (!map.emplace(entry.legacy, entry.module).second)
            ConsolePrintOut::printWarning("FATAL: duplicate %d for %d\n", static_cast<int>(entry.legacy),
                                          static_cast<int>(entry.module));
    }
}

Ozri2017BusinessLogicTranslation::RequestMap* Ozri2017BusinessLogicTranslation::requestMapOf(int deviceCode)
{
    // The local device has a map, but the table puts nothing in it.
    switch (deviceCode) {
    case E_KX2017_DC_LOCAL:
        return &mLocalMap;
    case E_KX2017_DC_LIFT:
        return &mLiftMap;
    case E_KX2017_DC_PRESS:
        return &mPressMap;
    case E_KX2017_DC_VACUUM:
        return &mVacuumMap;
    default:
        return nullptr;
    }
}

GenericDeviceNode* Ozri2017BusinessLogicTranslation::firstModuleOf(int deviceCode)
{
    switch (deviceCode) {
    case E_KX2017_DC_LOCAL:
        return &motcLocal;
    case E_KX2017_DC_LIFT:
        // Only the first module of each kind serves legacy requests; further modules of the same
        // kind are never addressed here.
        return mLifts.empty() ? nullptr : mLifts.front().get();
    case E_KX2017_DC_PRESS:
        return mPresses.empty() ? nullptr : mPresses.front().get();
    case E_KX2017_DC_VACUUM:
        return mVacuums.empty() ? nullptr : mVacuums.front().get();
    default:
        return nullptr;
    }
}

bool Ozri2017BusinessLogicTranslation::findModuleRequest(int deviceCode, unsigned long request,
                                                         std::uint32_t& moduleRequest)
{
    const RequestMap* map = requestMapOf(deviceCode);
    // When there is no map the default iterator is never compared, because the check below tests
    // map first.
    const auto entry = map ? map->find(static_cast<std::uint32_t>(request)) : RequestMap::const_iterator();
    if (!map || entry == map->end())
        return false;
    moduleRequest = entry->second;
    return true;
}

int Ozri2017BusinessLogicTranslation::translateIoctl(int deviceCode, unsigned long request, std::intptr_t argument)
{
    std::uint32_t moduleRequest = 0;
    // Example: lift request 0x6632 is found in mLiftMap and sent to the first lift module as
    // 0x6607; an unlisted code returns mciNoTranslation without reaching any module.
    if (!findModuleRequest(deviceCode, request, moduleRequest)) {
        ConsolePrintOut::printWarning("ERROR: No map for IOCTL %d 0x%X @ %s [%lu]\n", static_cast<int>(request),
                                      static_cast<unsigned>(request), getDeviceCodeName(deviceCode),
                                      static_cast<unsigned long>(deviceCode));
        return mciNoTranslation;
    }
    // Before the bus is preloaded there is no module object to ask.
    GenericDeviceNode* node = firstModuleOf(deviceCode);
    // EBADF is a positive error number, which the front-ends cannot tell from a positive reading.
    return node ? node->ioctlDevice(moduleRequest, argument) : EBADF;
}

// ---------------------------------------------------------------- supervision

int Ozri2017BusinessLogicTranslation::virtualLoop(void* argument)
{
    ConsolePrintOut::printInfo("Ozri2017BusinessLogicTranslation::virtualLoop(%p) is running...\n", argument);
    // loadIOSystem starts the thread with this object as argument; a null argument returns 0 at
    // once.
    if (!argument)
        return 0;
    try {
        while (isRunning()) {
            bool pending = false;
            {
                ThreadMutexLocker locker(mLock);
                // The flag is copied under the lock so that a long update never runs with the lock
                // held.
                pending = updatePending;
            }
            // While updates succeed the loop goes straight to the next one, without the
            // supervision pause and without bus checks.
            if (pending && runNextUpdate())
                continue;
            // 0 means no line in use returned a capture timestamp this round.
            const std::uint32_t stamp = takeCaptureTimestamp();
            if (stamp != 0) {
                // Counts from 0 to 29 and wraps, so only every 30th non-zero stamp is printed.
                muCaptureCount = (muCaptureCount + 1) % mcuCaptureReportEvery;
                if (muCaptureCount == 0)
                    ConsolePrintOut::printInfo("*** PCAP *** Timestamp %u.%03u *** (0x%8.8X %u) ***\n", stamp / 1000,
                                               stamp % 1000, stamp, stamp);
            }
            checkBusFaults();
            // Sleeps on the platform clock, which the simulation may scale.
            sleepMs(mcuSupervisionMsecs);
        }
    } catch (...) {
        // Any exception ends supervision for good; the thread returns and is not restarted here.
        ConsolePrintOut::printWarning("FATAL: exception in the translation thread, supervision ends\n");
    }
    ConsolePrintOut::printInfo("Ozri2017BusinessLogicTranslation::virtualLoop(%p) returning...\n", argument);
    return 1;
}

std::uint32_t Ozri2017BusinessLogicTranslation::takeCaptureTimestamp()
{
    std::uint32_t stamp = 0;
    // Each line in use is asked for its capture, and the stamp of the last line in use wins, even
    // when that one is 0.
    for (BusDeviceSetup& line : moBus) {
        if (line.isInUse())
            stamp = line.captureBusTraffic();
    }
    return stamp;
}

namespace {

// Checks every module of one kind and prints the format with the module's bus address for each one
// in fault; true if any was.
template <typename Module> bool reportFaults(const std::vector<std::unique_ptr<Module>>& modules, const char* format)
{
    bool fault = false;
    for (const std::unique_ptr<Module>& module : modules) {
        // No early exit, so every faulty module of the kind is reported, not only the first.
        if (module->checkBusFault()) {
            ConsolePrintOut::printWarning(format, module->getIdentity().address);
            fault = true;
        }
    }
    return fault;
}

} // namespace

bool Ozri2017BusinessLogicTranslation::checkBusFaults()
{
    bool fault = false;
    // A power module in fault replaces the per-module checks: no lift, vacuum, temperature or
    // press module is examined in that round.
    if (motcPower.checkBusFault()) {
        ConsolePrintOut::printWarning("Power permanent timeout detected\n");
        fault = true;
    } else {
        // The non-short-circuit or keeps reportFaults running for each kind even after an earlier
        // kind has found a fault.
        fault = reportFaults(mLifts, "Lift module 0x%2.2X permanent timeout detected\n") | fault;
        fault = reportFaults(mVacuums, "Vacuum module 0x%2.2X permanent timeout detected\n") | fault;
        fault = reportFaults(mTemperatures, "Temperature module 0x%2.2X permanent timeout detected\n") | fault;
        fault = reportFaults(mPresses, "Press module 0x%2.2X permanent timeout detected\n") | fault;
    }
    if (!fault)
        return false;
    ConsolePrintOut::printWarning("BUS COMMUNICATION FAULT (MULTIPLE TIMEOUT) DETECTED!\n\tBUS RECOVERY MIGHT BE "
                                  "NEEDED!\n\tBUS RECOVERY HAS BEEN DISABLED!\n");
    // Raised on every round that finds a fault, so the core may get the same error once per second
    // while the fault lasts.
    setCoreAppError(static_cast<OZR_BRX2::CoreErrors>(mciBusFaultError));
    return true;
}

void Ozri2017BusinessLogicTranslation::sleepMs(std::uint64_t ms)
{
    platform::Clock::instance().sleepMs(ms);
}

// ---------------------------------------------------------------- unload

void Ozri2017BusinessLogicTranslation::unloadIOSystem()
{
    // The translation thread is stopped first, so neither supervision nor an update touches the
    // modules while they are taken down.
    requestStop();
    join();
    {
        ThreadMutexLocker locker(mLock);
        // The lift and vacuum partner links are cut under the lock before the modules and adapters
        // that those links reach are destroyed.
        if (!mVacuums.empty())
            mVacuums.front()->setLiftPartner(nullptr);
        if (!mLifts.empty())
            mLifts.front()->setVacuumPartner(nullptr);
    }
    // The control unit stops before the modules, so it no longer drives modules that are about to
    // stop.
    moBaseAutoCU.stop();
    // The failure result of the stop step is ignored; tear-down goes on regardless.
    stopBusModules();
    sleepMs(mcuStepMsecs);
    for (int index = 0; index < mciBusLineCount; ++index) {
        // Only lines in use are deregistered; a failure is reported and the tear-down continues.
        if (moBus[index].isInUse() && !moBus[index].deregisterBusDevice())
            ConsolePrintOut::printWarning("moBus[%d].deregisterBusDevice() (UNDER CONSTRUCTION) has failed\n", index);
    }
    sleepMs(mcuStepMsecs);
    // Waits for each listed module to report stopped, then closeBusModules empties the module list
    // and closes each node in it.
    waitStopBusModules();
    sleepMs(mcuStepMsecs);
    closeBusModules();
    sleepMs(mcuStepMsecs);
    for (BusDeviceSetup& line : moBus)
        line.closeBusDevice();
    motcLocal.closeDevice();
    // With the maps empty, translateIoctl answers mciNoTranslation for every request until they
    // are filled again.
    mLocalMap.clear();
    mLiftMap.clear();
    mPressMap.clear();
    mVacuumMap.clear();
    // The adapters hold references to the lift and vacuum modules, so they are released before the
    // module vectors are cleared.
    mpLiftVacuumPartner.reset();
    mpVacuumLiftPartner.reset();
    // Clearing the vectors destroys the module objects they own; moduleList was already emptied by
    // closeBusModules.
    mLifts.clear();
    mVacuums.clear();
    mTemperatures.clear();
    mPresses.clear();
    ConsolePrintOut::printInfo("unloadIOSystem() DONE\n");
}

// ---------------------------------------------------------------- inspection

std::map<unsigned char, Ozri2017BusinessLogicTranslation::FirmwareDescriptor>
Ozri2017BusinessLogicTranslation::getFirmwareDescriptors()
{
    ThreadMutexLocker locker(mLock);
    // Each inspection getter returns a copy taken under the lock, so the caller can read it
    // without holding the lock.
    return mFirmwareDescriptors;
}

std::map<unsigned char, std::string> Ozri2017BusinessLogicTranslation::getFirmwareFiles()
{
    ThreadMutexLocker locker(mLock);
    return mFirmwareFiles;
}

std::map<unsigned char, std::string> Ozri2017BusinessLogicTranslation::getPendingUpdates()
{
    ThreadMutexLocker locker(mLock);
    return mPendingUpdates;
}

std::size_t Ozri2017BusinessLogicTranslation::getModuleListSize()
{
    ThreadMutexLocker locker(mLock);
    return moduleList.size();
}
