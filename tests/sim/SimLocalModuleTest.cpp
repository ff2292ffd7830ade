/*
 * Tests the local module of the simulated oven. A plain installed oven has no local device; it
 * appears once the chassis scenario or SimLocalModule::addTo adds it after install. It then
 * answers the common identity and state requests and refuses module-specific ones. request turns a
 * failed call into a negative errno, so a single comparison checks both the outcome and the error.
 */
#include "sim/SimLocalModule.h"

#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/Ozri2017Devices.h"
#include "platform/SystemPaths.h"
#include "sim/SimScenario.h"
#include "sim/SimulatedOven.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <fcntl.h>

#include <gtest/gtest.h>

namespace {

class SimLocalModuleTest : public ::testing::Test
{
protected:
    SimLocalModuleTest()
        : oven(dir.path())
    {
        oven.install();
    }

    int openLocal()
    {
        return DeviceIo::instance().open(platform::SystemPaths::mapLocal(Ozri2017Devices::mcszKxOvenLocal).constData(),
                                         O_RDONLY);
    }

    static int request(int handle, unsigned long code, std::intptr_t argument)
    {
        // errno is cleared so that a -1 answer reports the errno of this call.
        errno = 0;
        const int answer = DeviceIo::instance().ioctl(handle, code, argument);
        return answer == -1 ? -errno : answer;
    }

    testsupport::TempDir dir;
    testsupport::ManualClock clock;
    sim::SimulatedOven oven;
};

} // namespace

TEST_F(SimLocalModuleTest, ChassisScenarioHasTheLocalDevice)
{
    // Before the scenario is applied no local device exists, so opening fails.
    EXPECT_EQ(openLocal(), -1);
    ASSERT_TRUE(sim::SimScenario::apply("chassis", oven));
    const int handle = openLocal();
    ASSERT_NE(handle, -1);
    NodeIdentity identity;
    identity.address = 0xF0;
    EXPECT_EQ(request(handle, ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
    int state = MODULE_STATE_UNKNOWN;
    EXPECT_EQ(request(handle, ENUM_OVEN_COMMON_MOD_GET_STATE, reinterpret_cast<std::intptr_t>(&state)), 0);
    EXPECT_NE(state, MODULE_STATE_UNKNOWN);
    DeviceIo::instance().close(handle);
}

TEST_F(SimLocalModuleTest, LocalModuleHasNoRequestsOfItsOwn)
{
    sim::SimLocalModule::addTo(oven, 0xF0);
    const int handle = openLocal();
    ASSERT_NE(handle, -1);
    NodeIdentity identity;
    identity.address = 0xF0;
    ASSERT_EQ(request(handle, ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
    int value = 0;
    // A temperature request reaches the local module but is refused with EINVAL.
    EXPECT_EQ(request(handle, ENUM_TMP_MOD_GET_TEMP_CURRENT, reinterpret_cast<std::intptr_t>(&value)), -EINVAL);
    DeviceIo::instance().close(handle);
}
