#include "sim/SimScenario.h"

#include "sim/SimFirmwareUpdateDevice.h"
#include "sim/SimLiftModule.h"
#include "sim/SimLocalModule.h"
#include "sim/SimPowerModule.h"
#include "sim/SimVacuumModule.h"
#include "sim/SimulatedOven.h"

namespace sim {

namespace {

const unsigned char mcucLocal = 0xF0;

// The two bus lines of the shipped factory file with the power module and
// one temperature module, for tests of single modules.
void setUpPowerTemperature(SimulatedOven& oven)
{
    oven.addBusLine("/dev/ttyS3");
    oven.addBusLine("/dev/ttyS4");
    oven.addPowerModule(0x01);
    oven.addTemperatureModule(0x20, 0);
}

// The whole oven of the shipped factory file: power module on line 1,
// temperature, lift and vacuum modules on line 2, the board's own device
// and the firmware-update device.
void setUpDefault(SimulatedOven& oven)
{
    oven.addBusLine("/dev/ttyS3");
    oven.addBusLine("/dev/ttyS4");
    SimPowerModule& power = oven.addPowerModule(0x01);
    oven.addTemperatureModule(0x20, 0);
    oven.addModule("/dev/kx_oven_lift", std::make_unique<SimLiftModule>(0x40));
    SimVacuumModule::addTo(oven, 0x80, power);
    SimLocalModule::addTo(oven, mcucLocal);
    SimFirmwareUpdateDevice::addTo(oven);
}

// The sintering furnace: the default oven without its vacuum module.
void setUpSintering(SimulatedOven& oven)
{
    oven.addBusLine("/dev/ttyS3");
    oven.addBusLine("/dev/ttyS4");
    oven.addPowerModule(0x01);
    oven.addTemperatureModule(0x20, 0);
    oven.addModule("/dev/kx_oven_lift", std::make_unique<SimLiftModule>(0x40));
    SimLocalModule::addTo(oven, mcucLocal);
    SimFirmwareUpdateDevice::addTo(oven);
}

// A sintering muffle: full power settles 2000 K above ambient, so that the
// regulators keep a reserve at 1600 degC; the heavier muffle reacts slower.
SimThermalParameters sinteringMuffle()
{
    SimThermalParameters parameters;
    parameters.fullPowerRiseKelvin = 2000.0;
    parameters.muffleSeconds = 1200.0;
    return parameters;
}

void setUpTwoSensors(SimulatedOven& oven)
{
    setUpPowerTemperature(oven);
    oven.addTemperatureModule(0x21, 1);
}

// The whole oven with a press module.
void setUpPress(SimulatedOven& oven)
{
    setUpDefault(oven);
    oven.addPressModule(0xA0);
}

void setUpChassis(SimulatedOven& oven)
{
    setUpPowerTemperature(oven);
    SimLocalModule::addTo(oven, mcucLocal);
}

void setUpLift(SimulatedOven& oven)
{
    setUpPowerTemperature(oven);
    oven.addModule("/dev/kx_oven_lift", std::make_unique<SimLiftModule>(0x40));
}

// The lift module of the whole oven runs outdated firmware and asks for an
// update; the file for it is in the board's firmware folder.
const unsigned char mcucOutdatedLift = 0x40;
const char* const mcszLiftFirmware = "OZR-17M-MOT-V2.1.hex";
const int mciUpdateActive = 3;
const std::size_t mcuUpdateActiveReads = 120;
const int mciUpdateError = -1;

void setUpOutdatedLift(SimulatedOven& oven, const std::vector<int>& updateStates)
{
    setUpDefault(oven);
    oven.setUpdateRequired(mcucOutdatedLift, true);
    oven.getBoardFiles().addFirmwareFile(mcszLiftFirmware);
    auto* update = dynamic_cast<SimFirmwareUpdateDevice*>(oven.getDevice(SimFirmwareUpdateDevice::mcszDevicePath));
    update->setScript(mcucOutdatedLift, updateStates);
}

// The update loads for about a minute (the board reads the state every half
// second) and succeeds.
void setUpModuleUpdate(SimulatedOven& oven)
{
    std::vector<int> states(mcuUpdateActiveReads, mciUpdateActive);
    states.push_back(int{SimFirmwareUpdateDevice::mciStateFinished});
    setUpOutdatedLift(oven, states);
}

// Every update fails at once, so the module keeps asking.
void setUpFailingModuleUpdate(SimulatedOven& oven)
{
    setUpOutdatedLift(oven, {mciUpdateError});
}

struct Scenario
{
    const char* name;
    void (*setUp)(SimulatedOven& oven);
};

const Scenario mcScenarios[] = {
    {SimScenario::mcszDefault, setUpDefault},
    {SimScenario::mcszPowerTemperature, setUpPowerTemperature},
    {SimScenario::mcszSintering, setUpSintering},
    {"two-sensors", setUpTwoSensors},
    {"press", setUpPress},
    {"chassis", setUpChassis},
    {"lift", setUpLift},
    {"module-update", setUpModuleUpdate},
    {"module-update-failing", setUpFailingModuleUpdate},
};

} // namespace

const char* const SimScenario::mcszDefault = "default";
const char* const SimScenario::mcszPowerTemperature = "power-temperature";
const char* const SimScenario::mcszSintering = "sintering";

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

SimThermalParameters SimScenario::getThermalParameters(const std::string& name)
{
    return name == mcszSintering ? sinteringMuffle() : SimThermalParameters();
}

} // namespace sim
