/*
 * Integrates the two-body muffle in exact exponential steps of at most one second. advanceTo
 * slices the elapsed time; step moves the muffle towards the settled temperature of the heater
 * power, then the second sensor towards the new muffle value. restore replays a heater-off
 * cool-down the same way, or jumps to ambient after a long gap.
 */
#include "sim/SimThermalModel.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {
// Longest step of the integration; the two bodies are updated one after the
// other, so steps must stay short against the sensor's time constant.
const std::uint64_t mcuStepMs = 1000;
// Cooling for this many time constants leaves the muffle at ambient.
const double mcdSettledTimeConstants = 50.0;

// Exact first-order lag over the interval: after one time constant the gap to the target shrinks
// to about 37 percent.
double approach(double value, double target, double seconds, double timeConstant)
{
    return target + (value - target) * std::exp(-seconds / timeConstant);
}
} // namespace

SimThermalModel::SimThermalModel(const SimThermalParameters& parameters)
    : mParameters(parameters)
    , mMuffleCelsius(parameters.ambientCelsius)
    , mWallSensorCelsius(parameters.ambientCelsius)
    , miHeaterPercent(0)
    , mStarted(false)
    , muLastMs(0)
{}

void SimThermalModel::advanceTo(std::uint64_t nowMs)
{
    // A clock that went backwards restarts the time line without stepping, so no negative interval
    // reaches step.
    if (!mStarted || nowMs < muLastMs) {
        mStarted = true;
        muLastMs = nowMs;
        return;
    }
    while (muLastMs < nowMs) {
        // A 2500 ms gap runs as steps of 1000, 1000 and 500 ms.
        const std::uint64_t stepMs = std::min(mcuStepMs, nowMs - muLastMs);
        step(static_cast<double>(stepMs) / 1000.0);
        muLastMs += stepMs;
    }
}

void SimThermalModel::step(double seconds)
{
    // With the defaults at 50 percent power: 25 + 1400 * 50 / 100 = 725 degC.
    const double settled = mParameters.ambientCelsius + mParameters.fullPowerRiseKelvin * miHeaterPercent / 100.0;
    mMuffleCelsius = approach(mMuffleCelsius, settled, seconds, mParameters.muffleSeconds);
    mWallSensorCelsius = approach(mWallSensorCelsius, mMuffleCelsius, seconds, mParameters.wallSensorSeconds);
}

void SimThermalModel::setHeaterPercent(int percent)
{
    miHeaterPercent = std::max(0, std::min(100, percent));
}

void SimThermalModel::setMuffleCelsius(double celsius)
{
    mMuffleCelsius = celsius;
    mWallSensorCelsius = celsius;
}

void SimThermalModel::restore(double muffleCelsius, double wallSensorCelsius, double elapsedSeconds)
{
    miHeaterPercent = 0;
    mMuffleCelsius = muffleCelsius;
    mWallSensorCelsius = wallSensorCelsius;
    // With the default time constants 50 * 900 = 45000 seconds; a longer gap skips the replay and
    // sets both sensors to ambient.
    const double longest = mcdSettledTimeConstants * std::max(mParameters.muffleSeconds, mParameters.wallSensorSeconds);
    if (elapsedSeconds >= longest) {
        setMuffleCelsius(mParameters.ambientCelsius);
        return;
    }
    const double stepSeconds = static_cast<double>(mcuStepMs) / 1000.0;
    for (double remaining = std::max(0.0, elapsedSeconds); remaining > 0.0; remaining -= stepSeconds)
        step(std::min(stepSeconds, remaining));
}

double SimThermalModel::getSensorCelsius(int sensor) const
{
    return sensor == 0 ? mMuffleCelsius : mWallSensorCelsius;
}

} // namespace sim
