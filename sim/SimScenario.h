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

    static const char* const mcszDefault;

    // False for an unknown name.
    static bool apply(const std::string& name, SimulatedOven& oven);
    static std::vector<std::string> getNames();
};

} // namespace sim
