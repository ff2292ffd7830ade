/*
 * Runs the shipped control-unit configuration in a closed loop against a simulated thermal model
 * of the muffle, one cycle per simulated second. Each cycle reads the sensor, rounds it to tenths
 * for computePid, feeds the percentage back as heater power and advances the model by a second.
 * One test ramps and then holds with the gradient and hold regulators. The other steps up with the
 * standby regulator. Both check the temperature band and the power.
 */
#include "controlUnit/CuPhaseType.h"
#include "controlUnit/MutexObject.h"
#include "controlUnit/RegUtility.h"
#include "sim/SimThermalModel.h"
#include "tests/controlUnit/ControlUnitFile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const std::uint64_t kCycleMs = 1000;

class RegulatorClosedLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The configuration file shipped in the data directory, so the loop runs with its tuned
        // parameters.
        QFile shipped(QStringLiteral(KILN_OVENBOARD_DATA "/etc/cu.xml"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        ASSERT_TRUE(cu.load(shipped.readAll()));
        regulators.parseConfiguration(cu.group());
        ASSERT_EQ(regulators.takeControlUnitError(), 0);
        // Starts the model at time 0, so each later advanceTo moves it by exactly one cycle.
        muffle.advanceTo(nowMs);
    }

    // One control cycle: measure, regulate, heat for a second.
    int cycle(int setPoint)
    {
        // Rounded to tenths, the unit computePid takes: 25.04 °C becomes 250.
        const int actual = static_cast<int>(std::lround(muffle.getSensorCelsius(0) * 10.0));
        const int percent = regulators.computePid(setPoint, actual);
        muffle.setHeaterPercent(percent);
        nowMs += kCycleMs;
        muffle.advanceTo(nowMs);
        return percent;
    }

    double muffleCelsius() const { return muffle.getSensorCelsius(0); }

    ControlUnitFile cu;
    MutexObject lock;
    RegUtility regulators{lock};
    sim::SimThermalModel muffle;
    std::uint64_t nowMs = 0;
};

} // namespace

TEST_F(RegulatorClosedLoopTest, RampsFromRoomTemperatureAndHoldsTheSetPoint)
{
    // Heating at 10 K per minute with the gradient regulator.
    regulators.installRegulator(EN_CU_PHASE_TYPE_GRADIENT, regulators.getGradientList().at(0));
    const int start = static_cast<int>(std::lround(muffleCelsius() * 10.0));
    const int target = 8000;
    double highest = 0.0;
    for (int second = 1, setPoint = start; setPoint < target; ++second) {
        // Integer ramp of 100 tenths per minute: at second 90 it adds 9000 / 60 = 150, which is 15
        // K. The loop ends once the set point reaches the target.
        setPoint = std::min(target, start + second * 100 / 60);
        const int percent = cycle(setPoint);
        ASSERT_GE(percent, 0);
        ASSERT_LE(percent, 100);
        // The first minute is left for the regulator to catch the ramp; after it, the muffle must
        // stay within 3 K of the set point.
        if (second > 60) {
            ASSERT_LT(std::fabs(setPoint / 10.0 - muffleCelsius()), 3.0) << "second " << second;
        }
        highest = std::max(highest, muffleCelsius());
    }
    EXPECT_GT(muffleCelsius(), 795.0);

    // Holding for an hour with the hold regulator.
    regulators.installRegulator(EN_CU_PHASE_TYPE_HOLD, regulators.getHoldList().at(0));
    double lowest = 2000.0;
    long powerSum = 0;
    const int holdSeconds = 3600;
    for (int second = 0; second < holdSeconds; ++second) {
        powerSum += cycle(target);
        highest = std::max(highest, muffleCelsius());
        // The first minute of holding is left out of the lower bound.
        if (second >= 60)
            lowest = std::min(lowest, muffleCelsius());
    }
    EXPECT_LT(highest, 802.0);
    EXPECT_GT(lowest, 798.0);
    // The muffle loses (800 - 25) / 1400 of the full heater power at 800 °C.
    const double averagePower = static_cast<double>(powerSum) / holdSeconds;
    // 775 / 1400 is about 55 %, and the bounds leave a margin on both sides.
    EXPECT_GT(averagePower, 50.0);
    EXPECT_LT(averagePower, 61.0);
}

TEST_F(RegulatorClosedLoopTest, StepFromRoomTemperatureSettlesWithoutOvershoot)
{
    // The standby regulator heats at full power for minutes; its error sum
    // must not wind up meanwhile.
    const int target = 6000;
    int seconds = 0;
    while (muffleCelsius() < 599.0) {
        // Every cycle until 599 °C must ask for full power; the limit of 3600 cycles ends the loop
        // if the muffle never gets there.
        EXPECT_EQ(cycle(target), 100) << "second " << seconds;
        ASSERT_LT(++seconds, 3600) << muffleCelsius();
    }
    // Full power reaches 599 °C after 900 s * ln(1400 / 826).
    EXPECT_NEAR(seconds, 475, 5);
    double highest = 0.0;
    double lowest = 2000.0;
    for (int second = 0; second < 1800; ++second) {
        cycle(target);
        highest = std::max(highest, muffleCelsius());
        lowest = std::min(lowest, muffleCelsius());
    }
    // The muffle stays within 1 K for half an hour after arriving, which fails if the sum wound up
    // during the heating.
    EXPECT_LT(highest, 601.0);
    EXPECT_GT(lowest, 599.0);
}
