#pragma once

#include "sim/SimModule.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace sim {

class SimulatedOven;

// How the simulated chamber behaves. Pressures are relative vacuum in hPa
// (0 at ambient pressure); the sensor reads them plus its bias.
struct SimVacuumParameters
{
    double reachable = 980.0;   // what the pump can reach
    double pumpShare = 0.4;     // share of the way to it pumped per second
    double ventShare = 0.5;     // share of the vacuum lost per second, vented
    double leakPerSecond = 0.0; // hPa lost per second, closed
    int bias = 5;
};

// The vacuum module with a pump/leak model on the platform clock: while the
// pump (switched by the power module) runs with the vacuum valve open, the
// chamber is evacuated towards the reachable vacuum; an open out valve
// floods it; otherwise it loses the leak rate.
class SimVacuumModule : public SimModule
{
public:
    // The pump switch is the power module; it is asked for the pump's state.
    SimVacuumModule(unsigned char address, SimModule& pumpSwitch,
                    const SimVacuumParameters& parameters = SimVacuumParameters());

    // Registers a vacuum module on the board's vacuum device.
    static SimVacuumModule& addTo(SimulatedOven& oven, unsigned char address, SimModule& pumpSwitch,
                                  const SimVacuumParameters& parameters = SimVacuumParameters());

    static const char* const mcszDevicePath;

    // The chamber's relative vacuum, brought to the current time first.
    double getVacuum();
    void setVacuum(double hPa);
    bool isVacuumValveOpen() const { return mVacuumValveOpen; }
    bool isOutValveOpen() const { return mOutValveOpen; }
    int getSampleCount() const { return miSamples; }
    int getCyclePeriod() const { return miCyclePeriod; }

    // Faults of the chamber and the sensor.
    void setLeakPerSecond(double hPa);
    void setReachable(double hPa);
    void setBias(int hPa);
    // The sensor reads these pressures (with the bias) one per reading
    // instead of the chamber's; the last one stays.
    void scriptReadings(const std::vector<int>& hPa);

protected:
    int handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output) override;

private:
    bool isPumping();
    void advance();
    int nextReading();

    SimModule& mPumpSwitch;
    SimVacuumParameters mParameters;
    double mVacuum;
    bool mVacuumValveOpen;
    bool mOutValveOpen;
    int miSamples;
    int miCyclePeriod;
    std::uint64_t muLastMs;
    std::deque<int> mScript;
};

} // namespace sim
