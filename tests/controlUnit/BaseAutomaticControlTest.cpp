#include "controlUnit/BaseAutomaticControl.h"

#include "controlUnit/CuPhaseType.h"
#include "core_comp/ICoreLift.h"
#include "module_if/Translation/DeviceRequests.h"
#include "tests/controlUnit/ControlLoopFixture.h"

#include <atomic>
#include <cerrno>

namespace {

using BaseAutomaticControlTest = ControlLoopFixture;
const unsigned char mcucPower = ControlLoopFixture::mcucPower;
const unsigned char mcucSensor = ControlLoopFixture::mcucSensor;

// A lift front-end that stands at a position and counts the readings.
class FakeLift : public OZR_BRX2::ICoreLift
{
public:
    int getLiftState() override { return 0; }
    int getLiftPosition() override
    {
        ++readings;
        return position;
    }
    int openLift() override { return 0; }
    int closeLift() override { return 0; }
    int moveLift(int) override { return 0; }
    int setLiftSpeed(int) override { return 0; }

    std::atomic<int> position{100};
    std::atomic<int> readings{0};
};

} // namespace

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
    EXPECT_EQ(control.getPowerCurrentStatus(), 0);
    oven.overrideReading(mcucPower, ENUM_NT_MOD_GET_CURRENT_STATUS, 2);
    EXPECT_EQ(control.getPowerCurrentStatus(), 2);
    failModule(mcucPower, ETIME);
    EXPECT_EQ(control.getPowerCurrentStatus(), ETIME);
}

TEST_F(BaseAutomaticControlTest, TheCoreResetStopsTheRegulationOnTheStandbyRegulator)
{
    control.assignTemperatureSensors(&sensor, nullptr);
    OZR_BRX2::ICoreControlUnit& core = control;
    core.setSupervisedRegulation(true);
    EXPECT_TRUE(core.isRegulating());
    core.resetRegulator(0, 0);
    EXPECT_FALSE(core.isRegulating());
    EXPECT_EQ(control.getRegulationStatus().setPoint, 0);
    EXPECT_EQ(control.getActiveRegulator().record.phaseType, EN_CU_PHASE_TYPE_STANDBY);
}

TEST_F(BaseAutomaticControlTest, OvenType6HeatsOnlyWithTheLiftClosed)
{
    struct Case
    {
        int ovenType;
        int liftPosition;
        int expected; // far below the set point the regulator's own output is 100
    };
    const Case cases[] = {{6, 90, 0}, {6, -5, 0}, {6, 91, 100}, {0, 0, 100}, {5, 20, 100}};
    for (const Case& c : cases) {
        BaseAutomaticControl loop{lock, &power, configuration, nullptr};
        FakeLift lift;
        lift.position = c.liftPosition;
        configuration.mFactory.mIdentType.value = c.ovenType;
        loop.assignTemperatureSensors(&sensor, nullptr);
        loop.setLiftFrontEnd(&lift);
        ASSERT_TRUE(loop.setRegulator(EN_CU_PHASE_TYPE_STANDBY, 5000, 5000, 5000, 500, 500, -1));
        loop.setRegulationEnabled(true);
        ASSERT_TRUE(loop.init());
        runFor(3000);
        const int output = loop.getRegulationStatus().outputPercent;
        loop.stop();
        EXPECT_EQ(output, c.expected) << c.ovenType << " " << c.liftPosition;
        EXPECT_GT(lift.readings.load(), 0) << c.ovenType;
    }
}

TEST_F(BaseAutomaticControlTest, OvenType6WithoutALiftFrontEndStaysOff)
{
    configuration.mFactory.mIdentType.value = 6;
    control.assignTemperatureSensors(&sensor, nullptr);
    ASSERT_TRUE(control.setRegulator(EN_CU_PHASE_TYPE_STANDBY, 5000, 5000, 5000, 500, 500, -1));
    control.setRegulationEnabled(true);
    ASSERT_TRUE(control.init());
    runFor(3000);
    EXPECT_EQ(control.getRegulationStatus().outputPercent, 0);
    EXPECT_NEAR(oven.getMuffleCelsius(), 25.0, 1.0);
}

TEST_F(BaseAutomaticControlTest, TheOutputStateFollowsWhatTheLoopAssigned)
{
    OZR_BRX2::ICoreCycleControl& cycle = control;
    bool enabled = true;
    bool known = true;
    cycle.getOutputState(enabled, known);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(known);

    control.assignTemperatureSensors(&sensor, nullptr);
    ASSERT_TRUE(cycle.setRegulator(EN_CU_PHASE_TYPE_STANDBY, 5000, 5000, 5000, 500, 500, -1));
    cycle.setRegulationEnabled(true);
    ASSERT_TRUE(control.init());
    runFor(2000);
    cycle.getOutputState(enabled, known);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(known);

    cycle.suppressOutput();
    runFor(2000);
    cycle.getOutputState(enabled, known);
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(known);
}

TEST_F(BaseAutomaticControlTest, CycleThreadsWaitForTheLoopAndTakeItsError)
{
    OZR_BRX2::ICoreCycleControl& cycle = control;
    OZR_BRX2::ICoreCycleControl::CycleFlag flag{1};
    cycle.registerCycleFlag(&flag);
    EXPECT_EQ(flag.load(), 0);
    control.assignTemperatureSensors(nullptr, nullptr);
    ASSERT_TRUE(control.init());
    cycle.waitForCycle(&flag);
    runFor(2000);
    EXPECT_EQ(flag.exchange(0), 1);
    EXPECT_EQ(cycle.takeControlUnitError(), 40);
    cycle.unregisterCycleFlag(&flag);
    // A wake-up may have come in before the flag left the set.
    flag.store(0);
    runFor(2000);
    EXPECT_EQ(flag.load(), 0);
}
