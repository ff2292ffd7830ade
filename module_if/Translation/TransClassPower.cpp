/*
 * Wraps the heater power module's node. openDevice reloads the factory settings before opening
 * mcszKxOvenPower, and loadFactorySettings caches, under the device lock, whether the module hangs
 * on the TDK interface. At ENUM_OVEN_COMMON_MOD_INIT that flag is sent to the module first, and
 * INIT itself is forwarded only if the setting was answered with 0. Every other request goes
 * straight to the base class.
 */
#include "module_if/Translation/TransClassPower.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"

TransClassPower::TransClassPower(IThreadMutex& deviceLock, const OvenConfiguration& configuration)
    : Ozri2017Devices(0, deviceLock)
    , mConfiguration(configuration)
    , mTdkInterface(false)
    , miTriggerTime(0)
{}

TransClassPower::~TransClassPower()
{
    closeDevice();
}

bool TransClassPower::openDevice(int)
{
    loadFactorySettings(0);
    return Ozri2017Devices::openDevice(mcszKxOvenPower);
}

const char* TransClassPower::getDevicePath() const
{
    return mcszKxOvenPower;
}

bool TransClassPower::loadFactorySettings(int)
{
    ThreadMutexLocker locker(getDeviceLock());
    // Any nonzero module type selects the TDK interface, so 2 also gives true. The trigger time is
    // used only for the log line.
    mTdkInterface = mConfiguration.mFactory.mPowerModuleType.value != 0;
    miTriggerTime = mConfiguration.mFactory.mPowerModuleTime.value;
    ConsolePrintOut::printInfo("POWER SUPPLY FACTORY: TRIGGER=%d TDK=%s\n", miTriggerTime,
                               mTdkInterface ? "true" : "false");
    return true;
}

int TransClassPower::ioctlDevice(unsigned long request, std::intptr_t argument)
{
    if (request != ENUM_OVEN_COMMON_MOD_INIT)
        return Ozri2017Devices::ioctlDevice(request, argument);
    ThreadMutexLocker locker(getDeviceLock());
    ConsolePrintOut::printInfo("ENUM_OVEN_COMMON_MOD_INIT TransClassPower\n");
    const int answer =
        sendInitialSetting(ENUM_NT_MOD_SET_INTERFACE, mTdkInterface ? 1 : 0, "ENUM_NT_MOD_SET_INTERFACE");
    return answer != 0 ? answer : Ozri2017Devices::ioctlDevice(request, argument);
}
