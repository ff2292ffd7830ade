#pragma once

#include "sim/SimModule.h"

#include <map>

namespace sim {

class SimThermalModel;

enum class SimSensorFault
{
    None,
    Missing, // error flags ERR_TMP_NOSENSOR, readings fail
    Stalled, // stalled flag set, readings keep the value of the stall
};

// A temperature measurement module reading one sensor of the muffle.
// Temperatures are answered in tenths of a Kelvin, the ambient temperature
// (of the module's cold junction) in whole degrees Celsius.
class SimTemperatureModule : public SimModule
{
public:
    SimTemperatureModule(unsigned char address, const SimThermalModel& thermal, int sensor);

    void setSensorFault(SimSensorFault fault);
    // The value of a measuring setting last sent, -1 when none was.
    int getSetting(unsigned long request) const;

protected:
    int handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output) override;

private:
    static bool isSetting(unsigned long request);
    static bool isReading(unsigned long request);
    int readTemperature(std::intptr_t argument, std::optional<int>& output);
    int measuredTenthsKelvin() const;

    const SimThermalModel& mThermal;
    const int miSensor;
    SimSensorFault mFault;
    int miStalledTenthsKelvin;
    std::map<unsigned long, int> mSettings;
};

} // namespace sim
