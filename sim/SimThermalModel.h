#pragma once

#include <cstdint>

namespace sim {

// Physical constants of the simulated muffle.
struct SimThermalParameters
{
    double ambientCelsius = 25.0;
    // How far above ambient the muffle settles at full heater power.
    double fullPowerRiseKelvin = 1400.0;
    // Time constant of the muffle's heating and cooling.
    double muffleSeconds = 900.0;
    // Time constant of the second sensor, which sits behind the muffle wall.
    double wallSensorSeconds = 60.0;
};

// The muffle as a first-order body: the heater drives it towards ambient
// plus a rise in proportion to the heater power, and it loses heat to the
// ambient. Sensor 0 measures the muffle, sensor 1 follows it with a lag.
class SimThermalModel
{
public:
    static const int mciSensorCount = 2;

    explicit SimThermalModel(const SimThermalParameters& parameters = SimThermalParameters());

    // Brings the temperatures to the time nowMs with the heater power of the
    // time since the last call. The first call only starts the time line.
    void advanceTo(std::uint64_t nowMs);
    // Heater power from now on, 0 to 100 percent.
    void setHeaterPercent(int percent);
    int getHeaterPercent() const { return miHeaterPercent; }
    // Sets the muffle and both sensors to one temperature.
    void setMuffleCelsius(double celsius);
    // Puts the muffle and the second sensor where they stood elapsedSeconds
    // ago and lets them cool since then with the heater off.
    void restore(double muffleCelsius, double wallSensorCelsius, double elapsedSeconds);

    double getMuffleCelsius() const { return mMuffleCelsius; }
    double getSensorCelsius(int sensor) const;
    double getAmbientCelsius() const { return mParameters.ambientCelsius; }

private:
    void step(double seconds);

    SimThermalParameters mParameters;
    double mMuffleCelsius;
    double mWallSensorCelsius;
    int miHeaterPercent;
    bool mStarted;
    std::uint64_t muLastMs;
};

} // namespace sim
