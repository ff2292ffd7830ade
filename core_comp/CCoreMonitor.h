#pragma once

#include "core_comp/CoreThreadCallbacks.h"
#include "core_comp/ICoreCycleControl.h"
#include "core_comp/Thread.h"

#include <atomic>

namespace OZR_BRX2 {

class ICoreLift;
class ICoreLiftModule;
class ICorePressure;
class SysConfig;

// The core application's heartbeat thread: once per control cycle it counts
// operating or burning minutes, supervises the lift, forwards an error the
// control loop left for the core and calls the core's status push.
class CCoreMonitor : public Thread
{
public:
    // The devices the monitor watches; pressure is absent (nullptr) on
    // sintering furnaces, liftModule is the first lift module.
    struct Devices
    {
        ICoreCycleControl& cycleControl;
        ICoreLift& lift;
        ICoreLiftModule& liftModule;
        ICorePressure* pressure;
    };

    CCoreMonitor(CoreThreadCallbacks::StateGetter stateGetter, CoreThreadCallbacks::ErrorSetter errorSetter,
                 CoreThreadCallbacks::StatusPush statusPush, const Devices& devices, SysConfig& sysConfig);
    ~CCoreMonitor() override;

    void run() override;

    // Raises a blocked lift and forwards the lift module's pending error;
    // silent in ERROR, INIT, LIFT_RR and MOD_UPDATE.
    void checkLiftStatus();
    // The control unit's pending error, taken and cleared; raised unless the
    // core is in ERROR.
    void forwardControlError();

    // Checks that raise their error only when the core is not in ERROR.
    void checkPowerSupply();
    // Complains once the interface-box mode has been on and is off again.
    void checkIfBox();
    void checkTemperatureSensor();

private:
    void runCycles();
    void countMinute();
    void forwardLiftError(int error);
    bool inError() const;

    CoreThreadCallbacks mCallbacks;
    Devices mDevices;
    SysConfig& mSysConfig;
    ICoreCycleControl::CycleFlag mCycleFlag;
    // Cycles of the current minute, 0 to 59.
    int mOperatingCycles;
    int mBurningCycles;

    // Set once the interface-box mode has been seen on in this process.
    static std::atomic<bool> smIfBoxSeen;
};

} // namespace OZR_BRX2
