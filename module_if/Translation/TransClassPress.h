#pragma once

#include "module_if/Translation/Ozri2017Devices.h"

// The press module on /dev/kx_oven_press. Its requests pass through
// unchanged.
class TransClassPress : public Ozri2017Devices
{
public:
    TransClassPress(int instanceIndex, IThreadMutex& deviceLock);
    ~TransClassPress() override;

    bool openDevice(int address) override;
    const char* getDevicePath() const override;
    bool loadFactorySettings(int unused) override;
};
