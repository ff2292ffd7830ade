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
    const double settled = parameters.ambientCelsius + parameters.fullPowerRiseKelvin / 2;
    model.advanceTo(mcuStart + static_cast<std::uint64_t>(parameters.muffleSeconds * 1000));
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
    EXPECT_GT(model.getSensorCelsius(1), muffle);
    model.advanceTo(mcuStart + 1200 * mcuMinute);
    EXPECT_NEAR(model.getMuffleCelsius(), model.getAmbientCelsius(), 0.01);
}

TEST(SimThermalModelTest, LimitsThePowerAndStartsItsTimeLineAtTheFirstCall)
{
    SimThermalModel model;
    model.setHeaterPercent(250);
    EXPECT_EQ(model.getHeaterPercent(), 100);
    model.setHeaterPercent(-3);
    EXPECT_EQ(model.getHeaterPercent(), 0);
    model.setHeaterPercent(100);
    // The first call only starts the clock, however late it is.
    model.advanceTo(1000 * mcuMinute);
    EXPECT_DOUBLE_EQ(model.getMuffleCelsius(), model.getAmbientCelsius());
}
