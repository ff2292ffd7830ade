/*
 * Tests the simulated thermal model: first-order heating and cooling of the muffle, with a wall
 * sensor lagging behind. The model is driven by advanceTo with millisecond times and a heater
 * power in percent. The first advanceTo only starts the time line, so the tests call it at
 * mcuStart before changing anything. restore sets stored temperatures and cools them for the time
 * the simulation was off.
 */
#include "sim/SimThermalModel.h"

#include <cmath>

#include <gtest/gtest.h>

using sim::SimThermalModel;
using sim::SimThermalParameters;

namespace {
const std::uint64_t mcuStart = 5000;
const std::uint64_t mcuMinute = 60000;
} // namespace

TEST(SimThermalModelTest, HeatsTowardsTheSettledTemperatureWithItsTimeConstant)
{
    SimThermalParameters parameters;
    SimThermalModel model(parameters);
    model.advanceTo(mcuStart);
    model.setHeaterPercent(50);
    // At 50 % the muffle settles at ambient plus half the full-power rise.
    const double settled = parameters.ambientCelsius + parameters.fullPowerRiseKelvin / 2;
    model.advanceTo(mcuStart + static_cast<std::uint64_t>(parameters.muffleSeconds * 1000));
    // After one time constant the gap to the settled value has shrunk to 1/e, about 37 %.
    const double expected = settled - (settled - parameters.ambientCelsius) * std::exp(-1.0);
    EXPECT_NEAR(model.getMuffleCelsius(), expected, 0.01);
    model.advanceTo(mcuStart + 600 * mcuMinute);
    EXPECT_NEAR(model.getMuffleCelsius(), settled, 0.01);
}

TEST(SimThermalModelTest, CoolsToAmbientWithoutPowerAndTheWallSensorLags)
{
    SimThermalModel model;
    model.advanceTo(mcuStart);
    model.setMuffleCelsius(800.0);
    model.advanceTo(mcuStart + 10 * mcuMinute);
    const double muffle = model.getMuffleCelsius();
    EXPECT_LT(muffle, 800.0);
    EXPECT_GT(muffle, 400.0);
    // While cooling, the wall sensor lags and so stays above the muffle.
    EXPECT_GT(model.getSensorCelsius(1), muffle);
    model.advanceTo(mcuStart + 1200 * mcuMinute);
    EXPECT_NEAR(model.getMuffleCelsius(), model.getAmbientCelsius(), 0.01);
}

TEST(SimThermalModelTest, LimitsThePowerAndStartsItsTimeLineAtTheFirstCall)
{
    SimThermalModel model;
    model.setHeaterPercent(250);
    // The power is clamped to 0..100.
    EXPECT_EQ(model.getHeaterPercent(), 100);
    model.setHeaterPercent(-3);
    EXPECT_EQ(model.getHeaterPercent(), 0);
    model.setHeaterPercent(100);
    // The first call only starts the clock, however late it is.
    model.advanceTo(1000 * mcuMinute);
    EXPECT_DOUBLE_EQ(model.getMuffleCelsius(), model.getAmbientCelsius());
}

TEST(SimThermalModelTest, RestoringCoolsTheStoredTemperaturesForTheElapsedTime)
{
    SimThermalParameters parameters;
    struct Case
    {
        double elapsedSeconds;
        double expectedMuffle;
    };
    const double rise = 900.0 - parameters.ambientCelsius;
    const Case cases[] = {
        {0.0, 900.0},
        {-30.0, 900.0},
        {450.5, parameters.ambientCelsius + rise * std::exp(-450.5 / parameters.muffleSeconds)},
        {3600.0, parameters.ambientCelsius + rise * std::exp(-3600.0 / parameters.muffleSeconds)},
        {365.0 * 86400.0, parameters.ambientCelsius},
    };
    for (const Case& test : cases) {
        SimThermalModel model(parameters);
        model.setHeaterPercent(80);
        // restore turns the heater off and cools the muffle exponentially with muffleSeconds over
        // the elapsed time. It leaves both values unchanged for zero or negative time and reaches
        // ambient after a year.
        model.restore(900.0, 850.0, test.elapsedSeconds);
        EXPECT_EQ(model.getHeaterPercent(), 0) << test.elapsedSeconds;
        EXPECT_NEAR(model.getMuffleCelsius(), test.expectedMuffle, 0.01) << test.elapsedSeconds;
        if (test.elapsedSeconds <= 0.0) {
            EXPECT_DOUBLE_EQ(model.getSensorCelsius(1), 850.0);
        }
    }
}

TEST(SimThermalModelTest, RestoringCoolsLikeTheRunningModel)
{
    SimThermalModel running;
    running.advanceTo(mcuStart);
    running.setMuffleCelsius(700.0);
    running.setHeaterPercent(100);
    running.advanceTo(mcuStart + 5 * mcuMinute);
    const double muffle = running.getMuffleCelsius();
    const double wall = running.getSensorCelsius(1);
    running.setHeaterPercent(0);
    running.advanceTo(mcuStart + 25 * mcuMinute);

    SimThermalModel restored;
    // Twenty minutes off after restoring must match the running model, which cooled unpowered from
    // the same temperatures for twenty minutes, for the muffle and the wall alike.
    restored.restore(muffle, wall, 20 * 60.0);
    EXPECT_NEAR(restored.getMuffleCelsius(), running.getMuffleCelsius(), 1e-6);
    EXPECT_NEAR(restored.getSensorCelsius(1), running.getSensorCelsius(1), 1e-6);
}
