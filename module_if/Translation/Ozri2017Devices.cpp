/*
 * Wraps one read-only device handle for a bus module and sends every request through it while
 * holding a device lock shared with the other nodes. openDevice maps the path and opens it.
 * ioctlDevice issues requests and counts ETIME answers. checkBusFault turns a time-out run older
 * than mcuBusFaultMsecs into one fault report and then restarts the count. The common state reads
 * and the start, init and stop requests are thin ioctl calls built on ioctlDevice. Several of
 * these take the lock again inside a method that already holds it, so the lock must let the same
 * thread take it twice.
 */
#include "module_if/Translation/Ozri2017Devices.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/Translation/DeviceIo.h"
#include "module_if/Translation/MonotonicMsecs.h"
#include "platform/SystemPaths.h"

#include <cerrno>
#include <fcntl.h>

namespace {
const char* const mcszSourcePath = "module_if/Translation/Ozri2017Devices";
// Every this many time-outs one is reported.
const std::uint32_t mcuTimeoutReportPeriod = 100;
} // namespace

const char* const Ozri2017Devices::mcszKxOvenLift = "/dev/kx_oven_lift";
const char* const Ozri2017Devices::mcszKxOvenVacuum = "/dev/kx_oven_vacuum";
const char* const Ozri2017Devices::mcszKxOvenTemperature = "/dev/kx_oven_temperature";
const char* const Ozri2017Devices::mcszKxOvenPower = "/dev/kx_oven_power";
const char* const Ozri2017Devices::mcszKxOvenPress = "/dev/kx_oven_press";
const char* const Ozri2017Devices::mcszKxOvenLocal = "/dev/kx_oven_local";

Ozri2017Devices::Ozri2017Devices(int instanceIndex, IThreadMutex& deviceLock)
    : miHandle(-1)
    , miInstanceIndex(instanceIndex)
    , muTimeoutCount(0)
    , muTimeoutStart(0)
    , mpDeviceLock(&deviceLock)
{}

Ozri2017Devices::~Ozri2017Devices() = default;

bool Ozri2017Devices::openDevice(const char* devicePath)
{
    ThreadMutexLocker locker(*mpDeviceLock);
    // A second open while a handle is held returns false and keeps the existing handle.
    if (miHandle != -1) {
        ConsolePrintOut::printWarning("Ozri2017Devices::openDevice(miHandle: %d, %s) TO BE VERIFIED!\n", miHandle,
                                      getDevicePath());
        return false;
    }
    // A null or empty path fails without touching the handle.
    if (!devicePath || devicePath[0] == '\0')
        return false;
    int error = 0;
    // The path is first passed through SystemPaths::mapLocal. A failed open stores -1, so the node
    // stays closed.
    miHandle = DeviceIo::instance().open(platform::SystemPaths::mapLocal(devicePath).constData(), O_RDONLY);
    if (miHandle == -1) {
        error = ConsolePrintOut::reportErrno(mcszSourcePath, __LINE__);
        ConsolePrintOut::printWarning("CRITICAL: openDevice(%s) has failed!\n", devicePath);
    }
    ConsolePrintOut::printInfo("Ozri2017Devices::openDevice(%s) H=%d R=%d\n", devicePath, miHandle, error);
    return error == 0;
}

void Ozri2017Devices::closeDevice()
{
    ThreadMutexLocker locker(*mpDeviceLock);
    if (miHandle == -1)
        return;
    ConsolePrintOut::printInfo("Ozri2017Devices::closeDevice(miHandle: %d, %s)\n", miHandle, getDevicePath());
    if (DeviceIo::instance().close(miHandle) == -1)
        ConsolePrintOut::reportErrno(mcszSourcePath, __LINE__);
    // Clearing the count keeps a reopened node from inheriting old time-outs. The start stamp is
    // set again at the next first time-out.
    muTimeoutCount = 0;
    miHandle = -1;
}

int Ozri2017Devices::ioctlDevice(unsigned long request, std::intptr_t argument)
{
    ThreadMutexLocker locker(*mpDeviceLock);
    // A closed node answers EBADF, which is non-zero, so callers that test for 0 see a failure
    // without the device being called.
    if (miHandle == -1)
        return EBADF;
    const int result = DeviceIo::instance().ioctl(miHandle, request, argument);
    // Any result other than -1, including a positive one, is returned unchanged.
    if (result != -1)
        return result;
    const int error = ConsolePrintOut::reportErrno(mcszSourcePath, __LINE__);
    // Only ETIME adds to the time-out count; other errors leave it unchanged.
    if (error == ETIME)
        countTimeout();
    return error;
}

int Ozri2017Devices::sendInitialSetting(unsigned long request, std::intptr_t value, const char* name)
{
    // The qualified call uses this class's ioctlDevice even when a derived class overrides it.
    const int answer = Ozri2017Devices::ioctlDevice(request, value);
    if (answer != 0) {
        ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, answer);
        ConsolePrintOut::printWarning("FAULT @ %s!\n", name);
    }
    return answer;
}

void Ozri2017Devices::countTimeout()
{
    // A run of time-outs is stamped at its first one. countTimeout runs only from ioctlDevice,
    // which already holds the lock.
    if (muTimeoutCount == 0)
        muTimeoutStart = getMonotonicMsecs();
    ++muTimeoutCount;
    // Reports at counts 1, 101, 201 and so on, so the first time-out of a run is always printed.
    if (muTimeoutCount % mcuTimeoutReportPeriod == 1)
        ConsolePrintOut::printWarning("[DRV_H=%d %s] ETIME cnt=%lu\n", miHandle, getDevicePath(),
                                      static_cast<unsigned long>(muTimeoutCount));
}

bool Ozri2017Devices::checkBusFault()
{
    ThreadMutexLocker locker(*mpDeviceLock);
    if (miHandle == -1 || muTimeoutCount == 0)
        return false;
    const std::uint32_t now = getMonotonicMsecs();
    // Unsigned subtraction stays correct across wraparound of the 32-bit millisecond counter. For
    // example, a start of 4294967000 and a now of 704 give an elapsed time of 1000.
    const std::uint32_t elapsed = now - muTimeoutStart;
    // A run of exactly 30000 ms is not yet a fault.
    if (elapsed <= mcuBusFaultMsecs)
        return false;
    ConsolePrintOut::printWarning("[%d] %s Bus fault detected after %lu msecs (error count %lu)\n", miHandle,
                                  getDevicePath(), static_cast<unsigned long>(elapsed),
                                  static_cast<unsigned long>(muTimeoutCount));
    muTimeoutStart = now;
    // With the count at 0, the next time-out stamps a new start, so a continuing run is reported
    // only after another full period.
    muTimeoutCount = 0;
    return true;
}

bool Ozri2017Devices::getAvailable(int& state)
{
    return readCommonState(state, MODULE_STATE_AVAILABLE);
}

bool Ozri2017Devices::getConnected(int& state)
{
    return readCommonState(state, MODULE_STATE_CONNECTED);
}

bool Ozri2017Devices::getStopped(int& state)
{
    return readCommonState(state, MODULE_STATE_STOPPED);
}

bool Ozri2017Devices::getUpdateRequired(int& state)
{
    return readCommonState(state, MODULE_STATE_UPDATE_REQUIRED);
}

bool Ozri2017Devices::readCommonState(int& state, int wanted)
{
    ThreadMutexLocker locker(*mpDeviceLock);
    // The state is set first so that a closed node or a failed read still leaves it defined.
    state = MODULE_STATE_UNKNOWN;
    if (miHandle == -1)
        return true;
    int read = MODULE_STATE_UNKNOWN;
    // The device writes the state into the local variable through its address, passed as an
    // integer. On failure the method returns false and state stays UNKNOWN.
    if (ioctlDevice(ENUM_OVEN_COMMON_MOD_GET_STATE, reinterpret_cast<std::intptr_t>(&read)) != 0)
        return false;
    state = read;
    // A successful read of a different state also returns false, but with state filled in.
    return state == wanted;
}

bool Ozri2017Devices::doCommonStart()
{
    return sendCommonRequest(ENUM_OVEN_COMMON_MOD_START);
}

bool Ozri2017Devices::doCommonModuleInit()
{
    return sendCommonRequest(ENUM_OVEN_COMMON_MOD_INIT);
}

bool Ozri2017Devices::doCommonStop()
{
    return sendCommonRequest(ENUM_OVEN_COMMON_MOD_STOP);
}

bool Ozri2017Devices::sendCommonRequest(unsigned long request)
{
    ThreadMutexLocker locker(*mpDeviceLock);
    // The argument is always 0. Only a result of exactly 0 counts as success.
    return ioctlDevice(request, 0) == 0;
}

bool Ozri2017Devices::isOpen()
{
    ThreadMutexLocker locker(*mpDeviceLock);
    return miHandle != -1;
}

std::uint32_t Ozri2017Devices::getTimeoutCount()
{
    ThreadMutexLocker locker(*mpDeviceLock);
    return muTimeoutCount;
}

void Ozri2017Devices::setIdentity(const NodeIdentity& identity)
{
    ThreadMutexLocker locker(*mpDeviceLock);
    mIdentity = identity;
}

NodeIdentity Ozri2017Devices::getIdentity()
{
    ThreadMutexLocker locker(*mpDeviceLock);
    return mIdentity;
}
