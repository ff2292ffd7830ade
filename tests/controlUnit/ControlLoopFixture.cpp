/*
 * Sets up the control unit on the simulated oven. It applies the power-and-temperature scenario,
 * opens and identifies the power module at 0x01 and the sensor module at 0x20, closes the security
 * relay and loads the shipped control-unit file into the configuration. Tests then move the loop
 * on with runFor, and the destructor stops the control.
 */
#include "tests/controlUnit/ControlLoopFixture.h"

#include "module_if/Translation/A5_GPIO_Control.h"
#include "module_if/Translation/DeviceRequests.h"
#include "sim/SimScenario.h"

#include <QFile>

#include <chrono>

namespace {

// Real time the loop may take for the oven time of one runFor.
constexpr std::chrono::milliseconds kRunLimit{120000};

// Opens the module at the address, then hands it a NodeIdentity carrying the same address through
// the set-identity request, passed as a pointer cast to an integer.
template <typename Module> void openIdentified(Module& module, unsigned char address)
{
    ASSERT_TRUE(module.openDevice(address));
    NodeIdentity identity;
    identity.address = address;
    ASSERT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
}

} // namespace

ControlLoopFixture::ControlLoopFixture()
{
    EXPECT_TRUE(sim::SimScenario::apply(sim::SimScenario::mcszPowerTemperature, oven));
    configuration.mFactory.mTemperatureModuleCount.value = 1;
    configuration.mFactory.mIdentType.value = 0;
    configuration.mSettings.mSyncDebug = 1;
    openIdentified(power, mcucPower);
    openIdentified(sensor, mcucSensor);
    EXPECT_TRUE(A5_GPIO_Control::switchSecurityRelay(true));
    loadControlUnitFile();
}

ControlLoopFixture::~ControlLoopFixture()
{
    control.stop();
}

void ControlLoopFixture::loadControlUnitFile()
{
    QFile shipped(QStringLiteral(KILN_OVENBOARD_DATA "/etc/cu.xml"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // The shipped file is copied into the fixture's folder under etc/cu.xml, matching the "/etc"
    // read-only folder set next.
    ASSERT_TRUE(dir.write("etc/cu.xml", shipped.readAll()));
    configuration.mSettings.mAppReadOnlyFolder = "/etc";
    ASSERT_TRUE(configuration.retrieveCUConfig());
}

void ControlLoopFixture::runFor(std::uint64_t ms)
{
    // Fails when the clock has not reached the target within kRunLimit of real time, and reports
    // the clock value where it stopped.
    ASSERT_TRUE(clock.waitUntil(clock.nowMs() + ms, kRunLimit)) << "the loop stopped at " << clock.nowMs();
}
