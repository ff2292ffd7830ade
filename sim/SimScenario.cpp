#include "sim/SimScenario.h"

#include "sim/SimLiftModule.h"
#include "sim/SimLocalModule.h"
#include "sim/SimulatedOven.h"

namespace sim {

namespace {

// The bus of the factory configuration's default: power module on line 1,
// the other modules on line 2.
void setUpDefault(SimulatedOven& oven)
{
    oven.addBusLine("/dev/ttyS3");
    oven.addBusLine("/dev/ttyS4");
    oven.addPowerModule(0x01);
    oven.addTemperatureModule(0x20, 0);
}

void setUpTwoSensors(SimulatedOven& oven)
{
    setUpDefault(oven);
    oven.addTemperatureModule(0x21, 1);
}

void setUpPress(SimulatedOven& oven)
{
    setUpDefault(oven);
    oven.addPressModule(0xA0);
}

// The default bus with the board's own device.
void setUpChassis(SimulatedOven& oven)
{
    setUpDefault(oven);
    SimLocalModule::addTo(oven, 0xF0);
}

void setUpLift(SimulatedOven& oven)
{
    setUpDefault(oven);
    oven.addModule("/dev/kx_oven_lift", std::make_unique<SimLiftModule>(0x40));
}

struct Scenario
{
    const char* name;
    void (*setUp)(SimulatedOven& oven);
};

const Scenario mcScenarios[] = {
    {SimScenario::mcszDefault, setUpDefault},
    {"two-sensors", setUpTwoSensors},
    {"press", setUpPress},
    {"chassis", setUpChassis},
    {"lift", setUpLift},
};

} // namespace

const char* const SimScenario::mcszDefault = "default";

bool SimScenario::apply(const std::string& name, SimulatedOven& oven)
{
    for (const Scenario& scenario : mcScenarios) {
        if (name == scenario.name) {
            scenario.setUp(oven);
            return true;
        }
    }
    return false;
}

std::vector<std::string> SimScenario::getNames()
{
    std::vector<std::string> names;
    for (const Scenario& scenario : mcScenarios)
        names.push_back(scenario.name);
    return names;
}

} // namespace sim
