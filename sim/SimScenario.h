#pragma once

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

    // False for an unknown name.
    static bool apply(const std::string& name, SimulatedOven& oven);
    static std::vector<std::string> getNames();
};

} // namespace sim
