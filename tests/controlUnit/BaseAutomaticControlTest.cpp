/*
 * Runs BaseAutomaticControl against the simulated oven of BoardFixture. The fixture applies the
 * power and temperature scenario, and sets up a configuration with one temperature module. It then
 * opens the power and sensor modules at their addresses with an identity set, closes the security
 * relay and loads the shipped control-unit file. The tests let the fixture's clock move on with
 * runFor and then read regulation status, temperatures, errors and relay state. They cover holding
 * a set point, waking registered flags, missing and failing sensors, the relay switch, sensor
 * offsets, the heater current status and a reset through the core interface.
 */
#include "controlUnit/BaseAutomaticControl.h"

#include "controlUnit/CuPhaseType.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/A5_GPIO_Control.h"
#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/TransClassPower.h"
#include "module_if/Translation/TransClassTemperature.h"
#include "sim/SimScenario.h"
#include "sim/SimTemperatureModule.h"
#include "tests/module_if/Translation/BoardFixture.h"

#include <QFile>

#include <cerrno>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

// The sensor's address is also the one failModule is given to make readings fail.
const unsigned char mcucPower = 0x01;
const unsigned char mcucSensor = 0x20;

// The identity carries the same address the device was opened at, and the ioctl must return 0.
template <typename Module> void openIdentified(Module& module, unsigned char address)
{
    ASSERT_TRUE(module.openDevice(address));
    NodeIdentity identity;
    identity.address = address;
    ASSERT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
}

// The control unit on the simulated oven with the shipped control-unit file
// and the security relay closed.
class BaseAutomaticControlTest : public BoardFixture
{
protected:
    // The configuration is set and the modules opened and identified before the control-unit file
    // is loaded.
    BaseAutomaticControlTest()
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

    // The loop is stopped in the destructor body, before any member it uses is destroyed.
    ~BaseAutomaticControlTest() override { control.stop(); }

    // The shipped file is copied to etc/cu.xml in the fixture's folder, and the configuration's
    // read-only folder is set to /etc, the path under which the copy lies there.
    void loadControlUnitFile()
    {
        QFile shipped(QStringLiteral(KILN_OVENBOARD_DATA "/etc/cu.xml"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        ASSERT_TRUE(dir.write("etc/cu.xml", shipped.readAll()));
        configuration.mSettings.mAppReadOnlyFolder = "/etc";
        ASSERT_TRUE(configuration.retrieveCUConfig());
    }

    // Lets the loop run until the clock has moved on by the time.
    void runFor(std::uint64_t ms)
    {
        // The end is fixed once: with the clock at 1000 and ms 2000, the loop waits in 1 ms sleeps
        // until the clock reads at least 3000.
        const std::uint64_t end = clock.nowMs() + ms;
        while (clock.nowMs() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // The configuration is declared first, because the modules and the control take it when they
    // are built; the control also takes the power module.
    OvenConfiguration configuration;
    TransClassPower power{lock, configuration};
    TransClassTemperature sensor{0, lock, configuration};
    BaseAutomaticControl control{lock, &power, configuration, nullptr};
};

} // namespace

// The muffle starts at 480 °C. After 25 minutes of clock time the averaged value must lie within
// 30 of 5000, the oven within 3 °C of 500, and no error may be raised.
TEST_F(BaseAutomaticControlTest, ReachesAndHoldsTheSetPoint)
{
    oven.setMuffleCelsius(480.0);
    control.assignTemperatureSensors(&sensor, nullptr);
    ASSERT_EQ(control.takeControlUnitError(), 0);
    ASSERT_TRUE(control.setRegulator(EN_CU_PHASE_TYPE_HOLD, 5000, 5000, 5000, 500, 500, -1));
    control.setSupervisedRegulation(true);
    ASSERT_TRUE(control.init());
    runFor(25 * 60 * 1000);
    const BaseAutomaticControl::RegulationStatus status = control.getRegulationStatus();
    EXPECT_NEAR(status.averaged, 5000, 30);
    EXPECT_EQ(control.takeControlUnitError(), 0);
    EXPECT_NEAR(oven.getMuffleCelsius(), 500.0, 3.0);
}

TEST_F(BaseAutomaticControlTest, WakesTheRegisteredThreadsEachCycle)
{
    control.assignTemperatureSensors(&sensor, nullptr);
    // Only monitor is registered. exchange resets it to 0, so each of the three 1500 ms periods
    // must set it again, while the unregistered standby flag stays 0.
    SemiSyncObjectList::Flag monitor{0};
    SemiSyncObjectList::Flag standby{0};
    control.registerObject(&monitor);
    ASSERT_TRUE(control.init());
    for (int cycle = 0; cycle < 3; ++cycle) {
        runFor(1500);
        EXPECT_EQ(monitor.exchange(0), 1) << cycle;
    }
    EXPECT_EQ(standby.load(), 0);
    control.unregisterObject(&monitor);
}

TEST_F(BaseAutomaticControlTest, WithoutAFirstSensorEveryPassRaisesError40)
{
    control.assignTemperatureSensors(nullptr, nullptr);
    ASSERT_TRUE(control.init());
    // init itself reports 2 when no first sensor is assigned; the passes of the loop then report
    // 40.
    EXPECT_EQ(control.takeControlUnitError(), 2);
    runFor(2000);
    EXPECT_EQ(control.takeControlUnitError(), 40);
}

TEST_F(BaseAutomaticControlTest, AnUnreadableSensorGivesMinus22UntilItReadsAgain)
{
    control.assignTemperatureSensors(&sensor, nullptr);
    ASSERT_TRUE(control.init());
    runFor(2000);
    int errorCode = -1;
    // The scenario's sensor reads about 250 at first. After the fault, getTemperature gives -22
    // and getTemperatureUnified gives false with its value frozen, until clearFaults lets the
    // readings come back.
    EXPECT_NEAR(control.getTemperature(errorCode), 250, 5);
    failModule(mcucSensor, ETIME);
    runFor(2000);
    EXPECT_EQ(control.getTemperature(errorCode), -22);
    int frozen = 0;
    EXPECT_FALSE(control.getTemperatureUnified(frozen));
    runFor(2000);
    int unified = 0;
    EXPECT_FALSE(control.getTemperatureUnified(unified));
    EXPECT_EQ(unified, frozen);
    EXPECT_EQ(control.takeControlUnitError(), 40);
    oven.clearFaults();
    runFor(2000);
    EXPECT_NEAR(control.getTemperature(errorCode), 250, 5);
    EXPECT_TRUE(control.getTemperatureUnified(unified));
}

TEST_F(BaseAutomaticControlTest, SwitchingTheRelayOffEndsTheRegulation)
{
    // The loop runs free on the test clock and may pass many times before
    // the relay is switched off: a deviation limit above the distance to the
    // set point keeps the deviation error out of this test.
    configuration.mFactory.mTemperatureModuleTempDev.value[0] = 500;
    control.assignTemperatureSensors(&sensor, nullptr);
    ASSERT_TRUE(control.setRegulator(EN_CU_PHASE_TYPE_HOLD, 5000, 5000, 5000, 500, 500, -1));
    control.setSupervisedRegulation(true);
    ASSERT_TRUE(control.init());
    // Switching the relay off must end the regulation: the output drops to 0 and the default
    // regulator becomes the active one again, with no error.
    control.requestSecuritySwitch(true);
    runFor(2000);
    control.requestSecuritySwitch(false);
    runFor(2000);
    EXPECT_FALSE(oven.getBoardFiles().isRelayOn());
    EXPECT_EQ(control.getRegulationStatus().outputPercent, 0);
    EXPECT_EQ(control.getActiveRegulator().record.index, control.getDefaultRegulator().record.index);
    EXPECT_EQ(control.takeControlUnitError(), 0);
}

TEST_F(BaseAutomaticControlTest, OffsetsGoToTheSecondSensorOnlyWhenAsked)
{
    TransClassTemperature second{1, lock, configuration};
    control.assignTemperatureSensors(&sensor, &second);
    // With the user offset 50, the first sensor turns 900 into 895 and the second leaves 900
    // alone. Only after mOtherSensorOffsets is set does the second apply an offset, where a
    // factory offset of -30 turns 900 into 903.
    control.setUserOffset(50);
    int temperature = 900;
    sensor.toModuleTemperature(temperature);
    EXPECT_EQ(temperature, 895);
    temperature = 900;
    second.toModuleTemperature(temperature);
    EXPECT_EQ(temperature, 900);

    configuration.mSettings.mOtherSensorOffsets = 1;
    control.setFactoryOffset(-30);
    temperature = 900;
    second.toModuleTemperature(temperature);
    EXPECT_EQ(temperature, 903);
}

TEST_F(BaseAutomaticControlTest, TheHeaterCurrentStatusComesFromThePowerModule)
{
    // The status is 0 at first and then follows the module's reading. When the module fails, the
    // error code itself, ETIME, is what comes back.
    EXPECT_EQ(control.getPowerCurrentStatus(), 0);
    oven.overrideReading(mcucPower, ENUM_NT_MOD_GET_CURRENT_STATUS, 2);
    EXPECT_EQ(control.getPowerCurrentStatus(), 2);
    failModule(mcucPower, ETIME);
    EXPECT_EQ(control.getPowerCurrentStatus(), ETIME);
}

TEST_F(BaseAutomaticControlTest, TheCoreResetStopsTheRegulationOnTheStandbyRegulator)
{
    control.assignTemperatureSensors(&sensor, nullptr);
    // The calls go through the ICoreControlUnit interface. Supervised regulation starts it, and
    // resetRegulator(0, 0) stops it, leaving set point 0 on the standby regulator.
    OZR_BRX2::ICoreControlUnit& core = control;
    core.setSupervisedRegulation(true);
    EXPECT_TRUE(core.isRegulating());
    core.resetRegulator(0, 0);
    EXPECT_FALSE(core.isRegulating());
    EXPECT_EQ(control.getRegulationStatus().setPoint, 0);
    EXPECT_EQ(control.getActiveRegulator().record.phaseType, EN_CU_PHASE_TYPE_STANDBY);
}
