#pragma once

#include <cstdint>

namespace OZR_BRX2 {

// The device operations of the operating commands beyond those the core
// application itself uses: of the lift, press and vacuum front-ends, the
// standby thread, the program runner and the lift, vacuum and chassis
// modules.
class ICoreOperatingDevices
{
public:
    virtual ~ICoreOperatingDevices() = default;

    // Lift front-end; negative on failure.
    virtual int stopLift() = 0;
    // Press front-end.
    virtual void pressCommandA() = 0;
    virtual void setJoint(std::uint8_t joint) = 0;
    // The standby thread's fast cool-down mode (0 or 1).
    virtual void setStandbyFastCoolDown(int mode) = 0;
    // The program runner's wait before the program starts.
    virtual void setProgramWaitTime(std::uint32_t seconds) = 0;
    // Chassis module: the signal test of the LEDs.
    virtual void testLedControl() = 0;
    // Vacuum module.
    virtual bool isCalibrationRunning() = 0;
    virtual void enableLeakageTest(bool enabled) = 0;
};

} // namespace OZR_BRX2
