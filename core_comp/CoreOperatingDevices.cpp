/*
 * Adapts the board's lift and press front-ends, standby thread, program runner, chassis and vacuum
 * module to ICoreOperatingDevices by forwarding each call to one device held in mDevices. Calls on
 * an absent front-end or vacuum module do nothing.
 */
#include "core_comp/CoreOperatingDevices.h"

#include "core_comp/CStandby.h"
#include "core_comp/ICoreProgramRunner.h"
#include "module_if/Translation/Compression.h"
#include "module_if/Translation/Lift.h"
#include "module_if/Translation/TransClassLocal.h"
#include "module_if/Translation/TransClassVacuum.h"

namespace OZR_BRX2 {

CoreOperatingDevices::CoreOperatingDevices(const Devices& devices)
    : mDevices(devices)
{}

int CoreOperatingDevices::stopLift()
{
    // Without a lift front-end the legacy mciNotOpened code is returned instead of the lift's
    // result.
    return mDevices.lift ? mDevices.lift->stopLift() : LegacyFrontEnd::mciNotOpened;
}

void CoreOperatingDevices::pressCommandA()
{
    if (mDevices.compression)
        mDevices.compression->pressCommandA();
}

void CoreOperatingDevices::setJoint(std::uint8_t joint)
{
    if (mDevices.compression)
        mDevices.compression->setJoint(joint);
}

void CoreOperatingDevices::setStandbyFastCoolDown(int mode)
{
    // The int mode is narrowed to a byte; CoreOperatingHandlers::standby passes only 0 or 1 after
    // its range check.
    mDevices.standby.setFastCooldownMode(static_cast<std::uint8_t>(mode));
}

// The runner keeps the wait signed; the panel's value is passed on bit for
// bit.
void CoreOperatingDevices::setProgramWaitTime(std::uint32_t seconds)
{
    mDevices.programRunner.setWaitTime(static_cast<std::int32_t>(seconds));
}

void CoreOperatingDevices::testLedControl()
{
    mDevices.chassis.testLedControl();
}

bool CoreOperatingDevices::isCalibrationRunning()
{
    // Reports false when no vacuum module is present, so a lift reference run is not held back by
    // it.
    return mDevices.vacuum && mDevices.vacuum->isCalibrationRunning();
}

void CoreOperatingDevices::enableLeakageTest(bool enabled)
{
    if (mDevices.vacuum)
        mDevices.vacuum->enableLeakageTest(enabled);
}

} // namespace OZR_BRX2
