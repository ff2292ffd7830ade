/*
 * Exercises the simulated oven as a device layer. Modules are added at bus addresses, and
 * install() places the oven below a temporary root. The tests open its device paths, bind each
 * handle to a module with the node-identity request, and then issue requests through DeviceIo as
 * the board would. Around the modules, the oven offers test controls: injected faults, held module
 * states, overridden readings, sensor faults, the safety relay and board files. A request log
 * records what each address was asked, with its output, error, device and time, while the manual
 * clock drives every time-dependent value, from the mains pattern to heating and the press
 * plunger.
 */
#include "sim/SimulatedOven.h"

#include "module_if/Translation/A5_GPIO_Control.h"
#include "module_if/Translation/DeviceRequests.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "sim/SimPressModule.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <fcntl.h>

#include <gtest/gtest.h>

using sim::SimFault;
using sim::SimSensorFault;
using sim::SimulatedOven;

namespace {

const unsigned char mcucTemperature = 0x20;
const unsigned char mcucPower = 0x01;
// One minute in the clock's milliseconds.
const std::uint64_t mcuMinute = 60000;

class SimulatedOvenTest : public ::testing::Test
{
protected:
    // Modules are added before install(), and dir is declared above oven so its path exists when
    // the oven is built.
    SimulatedOvenTest()
        : oven(dir.path())
    {
        oven.addTemperatureModule(mcucTemperature, 0);
        oven.addPowerModule(mcucPower);
        oven.install();
    }

    static int openDevice(const char* path)
    {
        return DeviceIo::instance().open(platform::SystemPaths::mapLocal(path).constData(), O_RDONLY);
    }

    static int request(int handle, unsigned long code, std::intptr_t argument = 0)
    {
        return DeviceIo::instance().ioctl(handle, code, argument);
    }

    static int identify(int handle, unsigned char address)
    {
        NodeIdentity identity;
        identity.address = address;
        return request(handle, ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity));
    }

    static int read(int handle, unsigned long code, int& value)
    {
        return request(handle, code, reinterpret_cast<std::intptr_t>(&value));
    }

    // Opens a device and binds it to the module at address, flagging either failure without
    // stopping the test.
    int openModule(const char* path, unsigned char address)
    {
        const int handle = openDevice(path);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(identify(handle, address), 0);
        return handle;
    }

    testsupport::TempDir dir;
    testsupport::ManualClock clock;
    SimulatedOven oven;
};

} // namespace

TEST_F(SimulatedOvenTest, AnswersTheBoardsDevicePathsBelowItsRoot)
{
    EXPECT_EQ(platform::SystemPaths::root(), dir.path());
    const int handle = openDevice("/dev/kx_oven_temperature");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(DeviceIo::instance().close(handle), 0);
    // Cleared first, so the EBADF seen below comes from the second close of the already closed
    // handle.
    errno = 0;
    EXPECT_EQ(DeviceIo::instance().close(handle), -1);
    EXPECT_EQ(errno, EBADF);
    // No lift module was added, so its path does not exist below the root.
    EXPECT_EQ(openDevice("/dev/kx_oven_lift"), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(SimulatedOvenTest, BindsAHandleToItsModuleByTheNodeIdentity)
{
    const int handle = openDevice("/dev/kx_oven_temperature");
    int state = 0;
    // Until an identity binds it, the handle reaches no module and answers ENXIO; an address with
    // no module times out with ETIME.
    EXPECT_EQ(read(handle, ENUM_OVEN_COMMON_MOD_GET_STATE, state), -1);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(identify(handle, 0x23), -1);
    EXPECT_EQ(errno, ETIME);
    EXPECT_EQ(identify(handle, mcucTemperature), 0);

    EXPECT_EQ(read(handle, ENUM_OVEN_COMMON_MOD_GET_STATE, state), 0);
    EXPECT_EQ(state, MODULE_STATE_AVAILABLE);
    // START moves the module from available to connected, INIT marks it initialised and STOP
    // leaves it stopped.
    EXPECT_EQ(request(handle, ENUM_OVEN_COMMON_MOD_START), 0);
    EXPECT_EQ(oven.getModuleState(mcucTemperature), MODULE_STATE_CONNECTED);
    EXPECT_EQ(request(handle, ENUM_OVEN_COMMON_MOD_INIT), 0);
    EXPECT_TRUE(oven.isModuleInitialised(mcucTemperature));
    EXPECT_EQ(request(handle, ENUM_OVEN_COMMON_MOD_STOP), 0);
    EXPECT_EQ(oven.getModuleState(mcucTemperature), MODULE_STATE_STOPPED);
    // An unknown request code is refused with EINVAL, yet it still reaches the log.
    EXPECT_EQ(request(handle, 0x6699), -1);
    EXPECT_EQ(errno, EINVAL);

    // The log files requests under the address they reached, so the ENXIO read and the identity
    // sent to 0x23 are absent while the refused 0x6699 is present.
    const std::vector<unsigned long> expected = {ENUM_OVEN_COMMON_MOD_SET_IDENTITY, ENUM_OVEN_COMMON_MOD_GET_STATE,
                                                 ENUM_OVEN_COMMON_MOD_START,        ENUM_OVEN_COMMON_MOD_INIT,
                                                 ENUM_OVEN_COMMON_MOD_STOP,         0x6699};
    EXPECT_EQ(oven.getRequestLog().requestsTo(mcucTemperature), expected);
    const auto states = oven.getRequestLog().entriesOf(mcucTemperature, ENUM_OVEN_COMMON_MOD_GET_STATE);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].output, MODULE_STATE_AVAILABLE);
    EXPECT_EQ(states[0].device, "/dev/kx_oven_temperature");
    // The entry carries the output written, the device path and the clock time, which has not
    // moved during the test.
    EXPECT_EQ(states[0].timeMs, clock.nowMs());
}

TEST_F(SimulatedOvenTest, InjectedErrorsAnswerInsteadOfTheModuleForTheirCount)
{
    const int handle = openModule("/dev/kx_oven_temperature", mcucTemperature);
    SimFault timeout;
    timeout.address = mcucTemperature;
    timeout.error = ETIME;
    // With no request set, the fault answers any request to the address, here the next two
    // whatever their code.
    timeout.count = 2;
    oven.injectFault(timeout);
    int value = 0;
    EXPECT_EQ(read(handle, ENUM_TMP_MOD_GET_TEMP_CURRENT, value), -1);
    EXPECT_EQ(errno, ETIME);
    EXPECT_EQ(request(handle, ENUM_OVEN_COMMON_MOD_START), -1);
    // The START swallowed by the fault never ran, so the module stays available.
    EXPECT_EQ(oven.getModuleState(mcucTemperature), MODULE_STATE_AVAILABLE);
    EXPECT_EQ(read(handle, ENUM_TMP_MOD_GET_TEMP_CURRENT, value), 0);
    // The faulted read still appears in the log, first among the reads, with the injected error.
    EXPECT_EQ(oven.getRequestLog().entriesOf(mcucTemperature, ENUM_TMP_MOD_GET_TEMP_CURRENT)[0].error, ETIME);

    SimFault refused;
    refused.device = "/dev/kx_oven_power";
    // With mcuOpen the fault answers the opening of the named device rather than a request;
    // clearFaults removes it, so the next open succeeds.
    refused.request = SimFault::mcuOpen;
    refused.error = EACCES;
    oven.injectFault(refused);
    EXPECT_EQ(openDevice("/dev/kx_oven_power"), -1);
    EXPECT_EQ(errno, EACCES);
    oven.clearFaults();
    EXPECT_GE(openDevice("/dev/kx_oven_power"), 0);
}

TEST_F(SimulatedOvenTest, AModuleHeldNotConnectedAnswersOnlyItsState)
{
    const int handle = openModule("/dev/kx_oven_temperature", mcucTemperature);
    // A held state overrides what requests do: held as not connected, the module still reports its
    // state but times out on START.
    oven.setModuleState(mcucTemperature, MODULE_STATE_NOT_CONNECTED);
    int state = -5;
    EXPECT_EQ(read(handle, ENUM_OVEN_COMMON_MOD_GET_STATE, state), 0);
    EXPECT_EQ(state, MODULE_STATE_NOT_CONNECTED);
    EXPECT_EQ(request(handle, ENUM_OVEN_COMMON_MOD_START), -1);
    EXPECT_EQ(errno, ETIME);
    // Held at update required, START is accepted yet the reported state stays the held one.
    oven.setModuleState(mcucTemperature, MODULE_STATE_UPDATE_REQUIRED);
    EXPECT_EQ(request(handle, ENUM_OVEN_COMMON_MOD_START), 0);
    EXPECT_EQ(read(handle, ENUM_OVEN_COMMON_MOD_GET_STATE, state), 0);
    EXPECT_EQ(state, MODULE_STATE_UPDATE_REQUIRED);
    // Releasing the hold shows the state that the accepted START produced, connected.
    oven.releaseModuleState(mcucTemperature);
    EXPECT_EQ(oven.getModuleState(mcucTemperature), MODULE_STATE_CONNECTED);
}

TEST_F(SimulatedOvenTest, ReadingsCanBeOverriddenAndOutputsNeedAnAddress)
{
    const int handle = openModule("/dev/kx_oven_power", mcucPower);
    int value = -1;
    EXPECT_EQ(read(handle, ENUM_NT_MOD_GET_TRIAC_FAILED, value), 0);
    EXPECT_EQ(value, 0);
    // overrideReading replaces what the module reports for that request at that address.
    oven.overrideReading(mcucPower, ENUM_NT_MOD_GET_TRIAC_FAILED, 1);
    EXPECT_EQ(read(handle, ENUM_NT_MOD_GET_TRIAC_FAILED, value), 0);
    EXPECT_EQ(value, 1);
    // A read request with a null argument has nowhere to write, so it fails with EFAULT.
    EXPECT_EQ(request(handle, ENUM_NT_MOD_GET_TRIAC_FAILED, 0), -1);
    EXPECT_EQ(errno, EFAULT);
}

TEST_F(SimulatedOvenTest, SensorFaultsShowInTheModulesFlagsAndReadings)
{
    const int handle = openModule("/dev/kx_oven_temperature", mcucTemperature);
    oven.setMuffleCelsius(300.0);
    int value = 0;
    // A missing sensor shows in the error flags as ERR_TMP_NOSENSOR and makes the temperature read
    // fail with EIO.
    oven.setSensorFault(mcucTemperature, SimSensorFault::Missing);
    EXPECT_EQ(read(handle, ENUM_TMP_MOD_TMUIOGETERROR, value), 0);
    EXPECT_EQ(value, ERR_TMP_NOSENSOR);
    EXPECT_EQ(read(handle, ENUM_TMP_MOD_GET_TEMP_CURRENT, value), -1);
    EXPECT_EQ(errno, EIO);

    // A stalled sensor raises the stalled flag and freezes the reading at the 300 degrees set
    // before the stall: after the muffle goes to 500, it still reads ten times the Celsius value
    // plus 2732, that is 3000 + 2732.
    oven.setSensorFault(mcucTemperature, SimSensorFault::Stalled);
    EXPECT_EQ(read(handle, ENUM_TMP_MOD_GET_MEAS_STALLED, value), 0);
    EXPECT_EQ(value, 1);
    oven.setMuffleCelsius(500.0);
    EXPECT_EQ(read(handle, ENUM_TMP_MOD_GET_TEMP_CURRENT, value), 0);
    EXPECT_EQ(value, 3000 + 2732);

    // Clearing the fault drops the stalled flag, and the reading follows the muffle again, 5000 +
    // 2732 for 500 degrees, while the ambient reads in whole degrees with no offset.
    oven.setSensorFault(mcucTemperature, SimSensorFault::None);
    EXPECT_EQ(read(handle, ENUM_TMP_MOD_GET_MEAS_STALLED, value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(read(handle, ENUM_TMP_MOD_GET_TEMP_CURRENT, value), 0);
    EXPECT_EQ(value, 5000 + 2732);
    EXPECT_EQ(read(handle, ENUM_TMP_MOD_GET_AMBIENT_TEMP, value), 0);
    EXPECT_EQ(value, 25);
}

TEST_F(SimulatedOvenTest, TheHeaterWorksOnlyWithTheOutputEnabledAndTheRelayClosed)
{
    const int handle = openModule("/dev/kx_oven_power", mcucPower);
    // Power and output enable alone do not heat: while the safety relay is open, the heater stays
    // at 0 and the relay state reads 0.
    EXPECT_EQ(request(handle, ENUM_NT_MOD_SET_POWER, 40), 0);
    EXPECT_EQ(request(handle, ENUM_NT_MOD_SET_OUTPUT_ENABLED, 1), 0);
    EXPECT_EQ(oven.getHeaterPercent(), 0);
    int value = -1;
    EXPECT_EQ(read(handle, ENUM_NT_MOD_GET_SAFE_RELAY_STATE, value), 0);
    EXPECT_EQ(value, 0);

    // Closing the relay lets the requested 40 percent reach the heater, while a setting above 100
    // percent is refused with ERANGE.
    ASSERT_TRUE(A5_GPIO_Control::switchSecurityRelay(true));
    EXPECT_EQ(read(handle, ENUM_NT_MOD_GET_POWER, value), 0);
    EXPECT_EQ(value, 40);
    EXPECT_EQ(oven.getHeaterPercent(), 40);
    EXPECT_EQ(request(handle, ENUM_NT_MOD_SET_POWER, 101), -1);
    EXPECT_EQ(errno, ERANGE);

    const double before = oven.getMuffleCelsius();
    // Ten minutes at 40 percent raise the muffle by more than 100 degrees.
    clock.advance(10 * mcuMinute);
    EXPECT_GT(oven.getMuffleCelsius(), before + 100.0);
    // Disabling the output drops the heater to 0 at once, without any clock step.
    EXPECT_EQ(request(handle, ENUM_NT_MOD_SET_OUTPUT_ENABLED, 0), 0);
    EXPECT_EQ(oven.getHeaterPercent(), 0);
}

TEST_F(SimulatedOvenTest, ThePowerModulesMainsPatternFollowsTheClock)
{
    const int handle = openModule("/dev/kx_oven_power", mcucPower);
    int position = -1;
    // Moves the clock to the next whole second plus 370 ms. The position is the millisecond within
    // the second divided by ten, here 37, and 700 ms later, at 1070, it wraps to 7.
    clock.advance(1000 - clock.nowMs() % 1000 + 370);
    EXPECT_EQ(read(handle, ENUM_NT_MOD_GET_PATTERN_POS, position), 0);
    EXPECT_EQ(position, 37);
    clock.advance(700);
    EXPECT_EQ(read(handle, ENUM_NT_MOD_GET_PATTERN_POS, position), 0);
    EXPECT_EQ(position, 7);
}

TEST_F(SimulatedOvenTest, TheSttyStandInRecordsItsArgumentsAndExitsAsTold)
{
    // The board files put an stty under the root that records each call's arguments and succeeds
    // until setSttyExitCode gives it another exit code.
    const QString stty = platform::SystemPaths::map(QStringLiteral("/bin/stty"));
    EXPECT_TRUE(
        platform::ProcessRunner::run(stty, {QStringLiteral("-F"), QStringLiteral("/dev/it's")}, 30000).succeeded());
    oven.getBoardFiles().setSttyExitCode(3);
    EXPECT_EQ(platform::ProcessRunner::run(stty, {QStringLiteral("x")}, 30000).exitCode, 3);
    const QList<QStringList> expected = {{QStringLiteral("-F"), QStringLiteral("/dev/it's")}, {QStringLiteral("x")}};
    EXPECT_EQ(oven.getBoardFiles().getSttyCalls(), expected);
}

TEST_F(SimulatedOvenTest, ThePressKeepsWhatItIsToldAndCountsItsCommands)
{
    // A press module can still be added after install() and is reachable at once.
    oven.addPressModule(0xA0);
    const int handle = openModule("/dev/kx_oven_press", 0xA0);
    // The joint setting reads back unchanged, each command is logged once per call, and the status
    // stays 0.
    EXPECT_EQ(request(handle, ENUM_PRS_MOD_SET_JOINT, 3), 0);
    EXPECT_EQ(request(handle, ENUM_PRS_MOD_COMMAND_A), 0);
    EXPECT_EQ(request(handle, ENUM_PRS_MOD_COMMAND_A), 0);
    int value = -1;
    EXPECT_EQ(read(handle, ENUM_PRS_MOD_GET_JOINT, value), 0);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(read(handle, ENUM_PRS_MOD_GET_STATUS, value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(oven.getRequestLog().entriesOf(0xA0, ENUM_PRS_MOD_COMMAND_A).size(), 2u);
}

// Command A lowers the plunger: way and compression grow with the oven's
// seconds up to the end of the travel; command B lifts it back.
TEST_F(SimulatedOvenTest, ThePlungerMovesWhilePressing)
{
    oven.addPressModule(0xA0);
    const int handle = openModule("/dev/kx_oven_press", 0xA0);
    int way = -1;
    int compression = -1;
    EXPECT_EQ(read(handle, ENUM_PRS_MOD_GET_COMPRESSION_WAY, way), 0);
    EXPECT_EQ(way, 0);
    EXPECT_EQ(request(handle, ENUM_PRS_MOD_COMMAND_A), 0);
    // Three seconds after command A, the way is three times the per-second way, and compression
    // scales with the way.
    clock.advance(3 * 1000);
    EXPECT_EQ(read(handle, ENUM_PRS_MOD_GET_COMPRESSION_WAY, way), 0);
    EXPECT_EQ(read(handle, ENUM_PRS_MOD_GET_COMPRESSION, compression), 0);
    EXPECT_EQ(way, 3 * sim::SimPressModule::mciWayPerSecond);
    EXPECT_EQ(compression, way * sim::SimPressModule::mciCompressionPerWay);
    // A thousand seconds more would pass the end of travel, so the way stops at mciMaxWay.
    clock.advance(1000 * 1000);
    EXPECT_EQ(read(handle, ENUM_PRS_MOD_GET_COMPRESSION_WAY, way), 0);
    EXPECT_EQ(way, sim::SimPressModule::mciMaxWay);
    // Command B lifts the plunger at once: compression reads 0 without any clock step.
    EXPECT_EQ(request(handle, ENUM_PRS_MOD_COMMAND_B), 0);
    EXPECT_EQ(read(handle, ENUM_PRS_MOD_GET_COMPRESSION, compression), 0);
    EXPECT_EQ(compression, 0);
}
