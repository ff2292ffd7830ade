/*
 * Drives a simulated vacuum module through the same device interface the board uses. The fixture
 * builds an oven with a power module and a vacuum module tied to it, installs the oven, and opens
 * one identified handle per module. Pressure follows the manual clock, so each test sets the pump
 * and valves, advances time and then reads the pressure. The vented reading is the module's bias,
 * 5 unless a test changes it. The pump is switched through the power module and both valves
 * through the vacuum module, which is why pumpDown needs both handles.
 */
#include "sim/SimVacuumModule.h"

#include "module_if/Translation/DeviceIo.h"
#include "module_if/Translation/DeviceRequests.h"
#include "platform/SystemPaths.h"
#include "sim/SimPowerModule.h"
#include "sim/SimulatedOven.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <fcntl.h>

#include <gtest/gtest.h>

namespace {

const unsigned char mcucPower = 0x01;
const unsigned char mcucVacuum = 0x80;

class SimVacuumModuleTest : public ::testing::Test
{
protected:
    // Members initialise in declaration order, so dir must stay above oven and power above vacuum,
    // because their constructors take them.
    SimVacuumModuleTest()
        : oven(dir.path())
        , power(oven.addPowerModule(mcucPower))
        , vacuum(sim::SimVacuumModule::addTo(oven, mcucVacuum, power))
    {
        // Modules are added first and the nodes are opened only after install(), once the oven
        // answers the device paths below its root.
        oven.install();
        powerHandle = openNode("/dev/kx_oven_power", mcucPower);
        vacuumHandle = openNode(sim::SimVacuumModule::mcszDevicePath, mcucVacuum);
    }

    static int openNode(const char* path, unsigned char address)
    {
        // Without the identity request that follows, the handle is bound to no module and later
        // requests on it fail.
        const int handle = DeviceIo::instance().open(platform::SystemPaths::mapLocal(path).constData(), O_RDONLY);
        NodeIdentity identity;
        identity.address = address;
        DeviceIo::instance().ioctl(handle, ENUM_OVEN_COMMON_MOD_SET_IDENTITY,
                                   reinterpret_cast<std::intptr_t>(&identity));
        return handle;
    }

    int send(int handle, unsigned long request, std::intptr_t argument)
    {
        return DeviceIo::instance().ioctl(handle, request, argument);
    }

    int readPressure()
    {
        // The -1 stays if the request writes nothing, so a failed read shows as a value that no
        // pressure expectation matches.
        int value = -1;
        EXPECT_EQ(send(vacuumHandle, ENUM_VAC_MOD_GET_A_PRESS, reinterpret_cast<std::intptr_t>(&value)), 0);
        return value;
    }

    // Pump on, vacuum valve open, out valve closed.
    void pumpDown()
    {
        send(powerHandle, ENUM_NT_MOD_SET_VACUUM_PUMP, 1);
        send(vacuumHandle, ENUM_VAC_MOD_SET_VAC_VALVE, 1);
        send(vacuumHandle, ENUM_VAC_MOD_SET_OUT_VALVE, 0);
    }

    testsupport::TempDir dir;
    testsupport::ManualClock clock;
    sim::SimulatedOven oven;
    sim::SimPowerModule& power;
    sim::SimVacuumModule& vacuum;
    int powerHandle = -1;
    int vacuumHandle = -1;
};

} // namespace

TEST_F(SimVacuumModuleTest, TheVentedChamberReadsTheBias)
{
    // The pump is never switched on, so five seconds leave the chamber at the vented bias of 5.
    clock.advance(5000);
    EXPECT_EQ(readPressure(), 5);
}

TEST_F(SimVacuumModuleTest, ThePumpEvacuatesOnlyThroughTheOpenVacuumValve)
{
    // While the vacuum valve is still closed, ten seconds of pumping leave the chamber at the
    // vented bias.
    send(vacuumHandle, ENUM_VAC_MOD_SET_OUT_VALVE, 0);
    send(powerHandle, ENUM_NT_MOD_SET_VACUUM_PUMP, 1);
    clock.advance(10000);
    EXPECT_EQ(readPressure(), 5);
    send(vacuumHandle, ENUM_VAC_MOD_SET_VAC_VALVE, 1);
    clock.advance(20000);
    // Twenty seconds through the open valve bring the reading to within one of 985.
    EXPECT_NEAR(readPressure(), 985, 1);
}

TEST_F(SimVacuumModuleTest, AClosedChamberLosesTheLeakRateAndFloodsThroughTheOutValve)
{
    // With a leak of 2 per second, the ten seconds after the vacuum valve closes should lower the
    // held reading by about 20.
    vacuum.setLeakPerSecond(2);
    pumpDown();
    clock.advance(30000);
    send(vacuumHandle, ENUM_VAC_MOD_SET_VAC_VALVE, 0);
    const int held = readPressure();
    clock.advance(10000);
    EXPECT_NEAR(readPressure(), held - 20, 1);
    send(vacuumHandle, ENUM_VAC_MOD_SET_OUT_VALVE, 1);
    clock.advance(20000);
    // Opening the out valve floods the chamber back to the vented bias within twenty seconds.
    EXPECT_EQ(readPressure(), 5);
}

TEST_F(SimVacuumModuleTest, AWeakPumpReachesLess)
{
    // With the reachable level at 500 and no bias, a minute of pumping settles at 500 rather than
    // at the higher default end.
    vacuum.setReachable(500);
    vacuum.setBias(0);
    pumpDown();
    clock.advance(60000);
    EXPECT_NEAR(readPressure(), 500, 1);
}

TEST_F(SimVacuumModuleTest, InjectedTimeOutsAnswerInsteadOfTheModule)
{
    // The fault names only the pressure read, so the valve request below still reaches the module
    // and takes effect.
    sim::SimFault fault;
    fault.address = mcucVacuum;
    fault.request = ENUM_VAC_MOD_GET_A_PRESS;
    fault.error = ETIME;
    oven.injectFault(fault);
    int value = -1;
    EXPECT_EQ(send(vacuumHandle, ENUM_VAC_MOD_GET_A_PRESS, reinterpret_cast<std::intptr_t>(&value)), -1);
    EXPECT_EQ(errno, ETIME);
    EXPECT_EQ(send(vacuumHandle, ENUM_VAC_MOD_SET_VAC_VALVE, 1), 0);
    EXPECT_TRUE(vacuum.isVacuumValveOpen());
}
