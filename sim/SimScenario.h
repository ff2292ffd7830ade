#pragma once

#include "sim/SimThermalModel.h"

#include <string>
#include <vector>

namespace sim {

class SimulatedOven;

// The named set-ups of the simulated oven: which bus lines and modules it
// has and how it starts.
class SimScenario
{
public:
    SimScenario() = delete;

    // The whole oven of the shipped factory file.
    static const char* const mcszDefault;
    // Only the power module and one temperature module.
    static const char* const mcszPowerTemperature;
    // The sintering furnace: the default oven without a vacuum module and
    // with a muffle that reaches 1600 degC.
    static const char* const mcszSintering;

    // False for an unknown name.
    static bool apply(const std::string& name, SimulatedOven& oven);
    static std::vector<std::string> getNames();
    // The muffle of the scenario; the standard one for an unknown name.
    static SimThermalParameters getThermalParameters(const std::string& name);
};

} // namespace sim
