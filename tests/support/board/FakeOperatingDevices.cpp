/*
 * Records each operating-device request as one log line, "devices." plus the call name, with its
 * argument appended as a decimal where it has one, so tests match calls and values by exact
 * string. Of the calls defined here, only stopLift returns a value, the stopResult set by the
 * test.
 */
#include "tests/support/board/FakeOperatingDevices.h"

#include <string>

namespace coretest {

FakeOperatingDevices::FakeOperatingDevices(FakeCoreParts::CallLog& log)
    : mLog(log)
{}

int FakeOperatingDevices::stopLift()
{
    mLog.add("devices.stopLift");
    return stopResult;
}

void FakeOperatingDevices::pressCommandA()
{
    mLog.add("devices.pressCommandA");
}

void FakeOperatingDevices::setJoint(std::uint8_t joint)
{
    // std::to_string receives the uint8_t promoted to an integer, so joint 3 logs
    // "devices.setJoint 3" rather than a character.
    mLog.add("devices.setJoint " + std::to_string(joint));
}

void FakeOperatingDevices::setStandbyFastCoolDown(int mode)
{
    mLog.add("devices.setStandbyFastCoolDown " + std::to_string(mode));
}

void FakeOperatingDevices::setProgramWaitTime(std::uint32_t seconds)
{
    mLog.add("devices.setProgramWaitTime " + std::to_string(seconds));
}

void FakeOperatingDevices::testLedControl()
{
    mLog.add("devices.testLedControl");
}

void FakeOperatingDevices::enableLeakageTest(bool enabled)
{
    mLog.add(std::string("devices.enableLeakageTest ") + (enabled ? "1" : "0"));
}

} // namespace coretest
