#pragma once

#include "module_if/Translation/Ozri2017Devices.h"

class OvenConfiguration;

// The heater power module on /dev/kx_oven_power. It also switches the
// vacuum pump and reports the security relay; at INIT it is told whether
// the heater hangs on a TDK interface. Other requests pass through.
class TransClassPower : public Ozri2017Devices
{
public:
    // The board has one power module (instance index 0). The configuration
    // is not owned.
    TransClassPower(IThreadMutex& deviceLock, const OvenConfiguration& configuration);
    ~TransClassPower() override;

    bool openDevice(int address) override;
    const char* getDevicePath() const override;
    bool loadFactorySettings(int unused) override;
    int ioctlDevice(unsigned long request, std::intptr_t argument) override;

private:
    const OvenConfiguration& mConfiguration;
    bool mTdkInterface;
    int miTriggerTime;
};
