/*
 * Stands in for the device layer: install makes the oven the DeviceIo instance and points the
 * system paths at the simulation root, so device calls made through DeviceIo land here. Devices
 * are owned by path; modules are also listed by bus address in a map that does not own them. Each
 * ioctl is first offered to the fault injector, then answered by the device, logged, and copied as
 * a binary record to every bus line the addressed node is connected to. One recursive mutex, also
 * given to each module, guards all of it, and the thermal model is advanced to the platform clock
 * before each ioctl.
 */
#include "sim/SimulatedOven.h"

#include "module_if/Translation/Ozri2017Devices.h"
#include "platform/Clock.h"
#include "platform/SystemPaths.h"
#include "sim/SimBusLine.h"
#include "sim/SimLiftModule.h"
#include "sim/SimModuleDevice.h"
#include "sim/SimPowerModule.h"
#include "sim/SimPressModule.h"

#include <cerrno>
#include <stdexcept>

namespace sim {

namespace {
// Handles of the simulation start here, so that log lines tell them apart.
const int mciFirstHandle = 1000;

template <typename Value> void appendBytes(std::string& bytes, const Value& value)
{
    // Copies the value's bytes in the host's byte order.
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}
} // namespace

SimulatedOven::SimulatedOven(const QString& root, const SimThermalParameters& parameters)
    : mRoot(root)
    , mInstalled(false)
    , mThermal(parameters)
    , mBoard(root)
    , miNextHandle(mciFirstHandle)
{}

SimulatedOven::~SimulatedOven()
{
    uninstall();
}

void SimulatedOven::install()
{
    // A second install returns early, so mPreviousRoot keeps the root from before the first
    // install and uninstall can put it back.
    if (mInstalled)
        return;
    mPreviousRoot = platform::SystemPaths::root();
    platform::SystemPaths::setRoot(mRoot);
    DeviceIo::setInstance(this);
    mInstalled = true;
}

void SimulatedOven::uninstall()
{
    if (!mInstalled)
        return;
    // Undoes install in reverse order.
    DeviceIo::setInstance(nullptr);
    platform::SystemPaths::setRoot(mPreviousRoot);
    mInstalled = false;
}

void SimulatedOven::addDevice(const std::string& devicePath, std::unique_ptr<SimDevice> device)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    mDevices[devicePath] = std::move(device);
}

SimDevice* SimulatedOven::getDevice(const std::string& devicePath)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    const auto device = mDevices.find(devicePath);
    return device == mDevices.end() ? nullptr : device->second.get();
}

SimModuleDevice& SimulatedOven::moduleDevice(const std::string& devicePath)
{
    // Takes no lock of its own; its one caller, addModule, holds the mutex. operator[] creates an
    // empty slot for a new path, which gets a fresh module device.
    std::unique_ptr<SimDevice>& device = mDevices[devicePath];
    if (!device)
        device.reset(new SimModuleDevice);
    SimModuleDevice* modules = dynamic_cast<SimModuleDevice*>(device.get());
    // A path already taken by another kind of device, such as a bus line, throws logic_error.
    if (!modules)
        throw std::logic_error("not a module device: " + devicePath);
    return *modules;
}

void SimulatedOven::addModule(const std::string& devicePath, std::unique_ptr<SimModule> module)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    // Addresses are unique across all module devices, not per path, since every lookup by address
    // goes through this one map.
    if (mModules.count(module->getAddress()) != 0)
        throw std::logic_error("bus address used twice");
    // This map does not own the module; ownership moves to the module device below.
    mModules[module->getAddress()] = module.get();
    // Passes the oven's own mutex to the module as its guard.
    module->setGuard(&mMutex);
    moduleDevice(devicePath).addModule(std::move(module));
}

SimTemperatureModule& SimulatedOven::addTemperatureModule(unsigned char address, int sensor)
{
    auto module = std::make_unique<SimTemperatureModule>(address, mThermal, sensor);
    SimTemperatureModule& added = *module;
    addModule(Ozri2017Devices::mcszKxOvenTemperature, std::move(module));
    return added;
}

SimPowerModule& SimulatedOven::addPowerModule(unsigned char address)
{
    auto module = std::make_unique<SimPowerModule>(address, mThermal, mBoard);
    SimPowerModule& added = *module;
    addModule(Ozri2017Devices::mcszKxOvenPower, std::move(module));
    return added;
}

SimPressModule& SimulatedOven::addPressModule(unsigned char address)
{
    auto module = std::make_unique<SimPressModule>(address);
    SimPressModule& added = *module;
    addModule(Ozri2017Devices::mcszKxOvenPress, std::move(module));
    return added;
}

SimBusLine& SimulatedOven::addBusLine(const std::string& devicePath)
{
    auto line = std::make_unique<SimBusLine>();
    SimBusLine& added = *line;
    // The lock spans both steps, so no request finds the line as a device before it is listed for
    // traffic; addDevice locks again, which the recursive mutex allows.
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    addDevice(devicePath, std::move(line));
    mBusLines.push_back(&added);
    return added;
}

void SimulatedOven::injectFault(const SimFault& fault)
{
    mFaults.inject(fault);
}

void SimulatedOven::clearFaults()
{
    mFaults.clear();
}

// Unlocked lookup; every caller takes the mutex first. An unknown address throws instead of
// returning null.
SimModule& SimulatedOven::moduleAt(int address) const
{
    const auto module = mModules.find(address);
    if (module == mModules.end())
        throw std::logic_error("no simulated module at this address");
    return *module->second;
}

void SimulatedOven::setModuleState(int address, int state)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    moduleAt(address).forceState(state);
}

void SimulatedOven::releaseModuleState(int address)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    moduleAt(address).releaseState();
}

void SimulatedOven::setUpdateRequired(int address, bool required)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    const auto module = mModules.find(address);
    // Unlike the other per-address setters, an unknown address is ignored here rather than thrown.
    if (module != mModules.end())
        module->second->setUpdateRequired(required);
}

void SimulatedOven::overrideReading(int address, unsigned long request, int value)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    moduleAt(address).overrideReading(request, value);
}

void SimulatedOven::setSensorFault(int address, SimSensorFault fault)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    // Advanced first so that a stall freezes the temperature of this moment, not that of the last
    // request.
    advance();
    SimTemperatureModule* module = dynamic_cast<SimTemperatureModule*>(&moduleAt(address));
    if (!module)
        throw std::logic_error("not a temperature module");
    module->setSensorFault(fault);
}

double SimulatedOven::getMuffleCelsius()
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    advance();
    return mThermal.getMuffleCelsius();
}

void SimulatedOven::setMuffleCelsius(double celsius)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    advance();
    mThermal.setMuffleCelsius(celsius);
}

int SimulatedOven::getHeaterPercent()
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    // Unlike the temperature getters, this reads without advancing the model.
    return mThermal.getHeaterPercent();
}

bool SimulatedOven::isModuleInitialised(int address)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    return moduleAt(address).isInitialised();
}

int SimulatedOven::getModuleState(int address)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    return moduleAt(address).getState();
}

int SimulatedOven::getTemperatureSetting(int address, unsigned long request)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    SimTemperatureModule* module = dynamic_cast<SimTemperatureModule*>(&moduleAt(address));
    // A module of another kind answers -1, like a setting never sent; an unknown address still
    // throws from moduleAt.
    return module ? module->getSetting(request) : -1;
}

std::set<int> SimulatedOven::getConnectedNodes(const std::string& devicePath)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    const auto device = mDevices.find(devicePath);
    const SimBusLine* line = device == mDevices.end() ? nullptr : dynamic_cast<const SimBusLine*>(device->second.get());
    // A path that is unregistered or not a bus line gives an empty set.
    return line ? line->getConnectedNodes() : std::set<int>();
}

SimLiftModule* SimulatedOven::findLift() const
{
    // The map is ordered by address, so with several lifts the one at the lowest address is found.
    for (const auto& module : mModules) {
        SimLiftModule* lift = dynamic_cast<SimLiftModule*>(module.second);
        if (lift)
            return lift;
    }
    return nullptr;
}

SimOvenState SimulatedOven::getPhysicalState()
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    SimOvenState state;
    // Reads the model as of the last advance, without advancing it; the stamp stays at its default
    // of 0.
    state.muffleCelsius = mThermal.getSensorCelsius(0);
    state.wallSensorCelsius = mThermal.getSensorCelsius(1);
    SimLiftModule* lift = findLift();
    state.liftPosition = lift ? lift->getPosition() : -1;
    return state;
}

void SimulatedOven::restorePhysicalState(const SimOvenState& state, double elapsedSeconds)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    mThermal.restore(state.muffleCelsius, state.wallSensorCelsius, elapsedSeconds);
    SimLiftModule* lift = findLift();
    // A saved position of -1 leaves the current lift where it is.
    if (lift && state.liftPosition >= 0)
        lift->restorePosition(state.liftPosition);
}

// Callers hold the mutex.
void SimulatedOven::advance()
{
    mThermal.advanceTo(platform::Clock::instance().nowMs());
}

std::string SimulatedOven::devicePathOf(const char* path) const
{
    // A null path becomes empty, which matches no device unless a fault for that path is injected.
    const std::string given = path ? path : "";
    const std::string root = mRoot.toStdString();
    // Strips the root only at a path boundary: with root /tmp/sim, /tmp/sim/dev/x becomes /dev/x,
    // while /tmp/simx/dev/x and /tmp/sim itself stay as given.
    if (!root.empty() && given.compare(0, root.size(), root) == 0 && given.size() > root.size() &&
        given[root.size()] == '/')
        return given.substr(root.size());
    return given;
}

int SimulatedOven::failWith(int error)
{
    errno = error;
    return -1;
}

int SimulatedOven::open(const char* path, int)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    const std::string devicePath = devicePathOf(path);
    // Open faults are keyed by the device path, address -1 and the request code SimFault::mcuOpen.
    const int error = mFaults.take(devicePath, -1, SimFault::mcuOpen);
    if (error != 0)
        return failWith(error);
    const auto device = mDevices.find(devicePath);
    if (device == mDevices.end())
        return failWith(ENOENT);
    // Handles count up from 1000 and are not reused during the oven's lifetime.
    const int handle = miNextHandle++;
    mHandles[handle] = OpenHandle{devicePath, device->second.get()};
    return handle;
}

int SimulatedOven::ioctl(int descriptor, unsigned long request, std::intptr_t argument)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    const auto handle = mHandles.find(descriptor);
    if (handle == mHandles.end())
        return failWith(EBADF);
    advance();
    SimRequestEntry entry;
    entry.timeMs = platform::Clock::instance().nowMs();
    entry.device = handle->second.devicePath;
    // The device works out the bus address of the request; an address of -1 keeps it out of the
    // bus traffic.
    entry.address = handle->second.device->addressOf(descriptor, request, argument);
    entry.request = request;
    entry.argument = argument;
    const int injected = mFaults.take(entry.device, entry.address, request);
    // An injected fault replaces the device's answer, so the device never sees that request; its
    // error is negated like a device's.
    const int answer =
        injected != 0 ? -injected : handle->second.device->ioctl(descriptor, request, argument, entry.output);
    // The log keeps the errno convention: an answer of -5 is logged as answer -1, error 5.
    entry.answer = answer < 0 ? -1 : answer;
    entry.error = answer < 0 ? -answer : 0;
    mLog.append(entry);
    recordTraffic(entry);
    // Negative answers become -1 with errno set; others pass through.
    return answer < 0 ? failWith(-answer) : answer;
}

void SimulatedOven::recordTraffic(const SimRequestEntry& entry)
{
    if (entry.address == -1)
        return;
    std::string record;
    // Each record is 13 bytes: the time in ms truncated to 32 bits, the address byte, the 32-bit
    // request and the signed answer.
    appendBytes(record, static_cast<std::uint32_t>(entry.timeMs));
    appendBytes(record, static_cast<std::uint8_t>(entry.address));
    appendBytes(record, static_cast<std::uint32_t>(entry.request));
    // A failed request is recorded as its negated error, for example -5.
    appendBytes(record, static_cast<std::int32_t>(entry.error != 0 ? -entry.error : entry.answer));
    for (SimBusLine* line : mBusLines) {
        // Only lines the addressed node is connected to get the record, so a request may appear on
        // several lines or none.
        if (line->isConnected(entry.address))
            line->appendTraffic(record);
    }
}

ssize_t SimulatedOven::read(int descriptor, void* buffer, std::size_t size)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    const auto handle = mHandles.find(descriptor);
    if (handle == mHandles.end())
        return failWith(EBADF);
    const ssize_t count = handle->second.device->read(descriptor, buffer, size);
    // Devices report read errors as negative counts, turned here into -1 and errno.
    return count < 0 ? failWith(static_cast<int>(-count)) : count;
}

int SimulatedOven::close(int descriptor)
{
    std::lock_guard<std::recursive_mutex> locker(mMutex);
    const auto handle = mHandles.find(descriptor);
    if (handle == mHandles.end())
        return failWith(EBADF);
    // The device learns of the close first; after the erase the descriptor answers EBADF.
    handle->second.device->closed(descriptor);
    mHandles.erase(handle);
    return 0;
}

} // namespace sim
