/*
 * Tests CuCoreControlLoop as it drives the BaseAutomaticControl of the loop fixture. It selects a
 * regulator and heats toward its set point, refuses an unknown phase kind, and turns the user and
 * factory compensations into the sensor's offsets.
 */
#include "controlUnit/CuCoreControlLoop.h"

#include "controlUnit/CuPhaseType.h"
#include "tests/controlUnit/ControlLoopFixture.h"

namespace {

class CuCoreControlLoopTest : public ControlLoopFixture
{
protected:
    // The fixture's sensor becomes the only temperature sensor; the second slot is left null.
    CuCoreControlLoopTest() { control.assignTemperatureSensors(&sensor, nullptr); }

    CuCoreControlLoop loop{control};
};

} // namespace

TEST_F(CuCoreControlLoopTest, ACommandsRegulatorHeatsTowardsItsSetPoint)
{
    // The regulator is chosen before init, so the loop starts with the standby regulator and a set
    // point of 5000.
    loop.selectRegulator(EN_CU_PHASE_TYPE_STANDBY, 5000, 500);
    loop.setHeating(true);
    ASSERT_TRUE(control.init());
    runFor(3000);
    const BaseAutomaticControl::RegulationStatus status = control.getRegulationStatus();
    EXPECT_EQ(status.setPoint, 5000);
    EXPECT_EQ(status.smoothedSetPoint, 5000);
    EXPECT_EQ(status.rawSetPoint, 5000);
    // Far below the set point after three seconds, the output runs at full power.
    EXPECT_EQ(status.outputPercent, 100);
    EXPECT_EQ(control.getActiveRegulator().record.phaseType, EN_CU_PHASE_TYPE_STANDBY);

    // Turning heating off ends regulation within two seconds, drops the output to 0 and raises no
    // control-unit error.
    loop.setHeating(false);
    runFor(2000);
    EXPECT_FALSE(control.isRegulating());
    EXPECT_EQ(control.getRegulationStatus().outputPercent, 0);
    EXPECT_EQ(control.takeControlUnitError(), 0);
}

TEST_F(CuCoreControlLoopTest, ARefusedPhaseKindKeepsTheRegulatorAndReportsError2)
{
    const int active = control.getActiveRegulator().record.index;
    loop.selectRegulator(7, 5000, 500);
    EXPECT_EQ(control.getActiveRegulator().record.index, active);
    EXPECT_EQ(control.takeControlUnitError(), 2);
}

TEST_F(CuCoreControlLoopTest, CompensationsBecomeTheSensorOffsets)
{
    loop.setUserCompensation(50);
    int temperature = 900;
    sensor.toModuleTemperature(temperature);
    // A user compensation of 50 lowers 900 by 5 in the module's scale.
    EXPECT_EQ(temperature, 895);
    loop.setFactoryCompensation(-30);
    temperature = 900;
    sensor.toModuleTemperature(temperature);
    // The compensations add up: 50 and -30 give 20, and 900 minus 2 gives 898.
    EXPECT_EQ(temperature, 898);
}
