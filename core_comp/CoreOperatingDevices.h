#pragma once

#include "core_comp/ICoreOperatingDevices.h"

class Compression;
class Lift;
class TransClassLocal;
class TransClassVacuum;

namespace OZR_BRX2 {

class CStandby;
class ICoreProgramRunner;

// The operating commands' devices on the board: the lift and press
// front-ends, the standby thread, the program runner, the chassis module and
// the first vacuum module. The front-ends and the vacuum module may be absent
// (nullptr); their operations then do nothing and answer failure.
class CoreOperatingDevices : public ICoreOperatingDevices
{
public:
    struct Devices
    {
        Lift* lift;
        Compression* compression;
        CStandby& standby;
        ICoreProgramRunner& programRunner;
        TransClassLocal& chassis;
        TransClassVacuum* vacuum;
    };

    explicit CoreOperatingDevices(const Devices& devices);

    int stopLift() override;
    void pressCommandA() override;
    void setJoint(std::uint8_t joint) override;
    void setStandbyFastCoolDown(int mode) override;
    void setProgramWaitTime(std::uint32_t seconds) override;
    void testLedControl() override;
    bool isCalibrationRunning() override;
    void enableLeakageTest(bool enabled) override;

private:
    Devices mDevices;
};

} // namespace OZR_BRX2
