#pragma once

namespace OZR_BRX2 {

// What the core application asks of the first vacuum module.
class ICoreVacuumModule
{
public:
    virtual ~ICoreVacuumModule() = default;

    virtual int switchVacuum(bool pump, bool vacuumValve, bool outValve) = 0;
    virtual int startCoreCalibration() = 0;
    // Stops a running regulation or calibration and waits for it.
    virtual void stopVacuumWork() = 0;
};

} // namespace OZR_BRX2
