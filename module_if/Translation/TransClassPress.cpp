/*
 * Binds the press module to mcszKxOvenPress. It has no factory settings, so loadFactorySettings
 * always reports success, and every request reaches the base class unchanged.
 */
#include "module_if/Translation/TransClassPress.h"

TransClassPress::TransClassPress(int instanceIndex, IThreadMutex& deviceLock)
    : Ozri2017Devices(instanceIndex, deviceLock)
{}

TransClassPress::~TransClassPress()
{
    closeDevice();
}

bool TransClassPress::openDevice(int)
{
    loadFactorySettings(0);
    return Ozri2017Devices::openDevice(mcszKxOvenPress);
}

const char* TransClassPress::getDevicePath() const
{
    return mcszKxOvenPress;
}

bool TransClassPress::loadFactorySettings(int)
{
    return true;
}
