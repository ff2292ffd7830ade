/*
 * Bus module for the board's own device that knows only the requests every module shares; addTo
 * keeps a reference before handing ownership to the oven, and every other request answers -EINVAL.
 */
#include "sim/SimLocalModule.h"

#include "module_if/Translation/Ozri2017Devices.h"
#include "sim/SimulatedOven.h"

#include <cerrno>
#include <memory>

namespace sim {

SimLocalModule::SimLocalModule(unsigned char address)
    : SimModule(address)
{}

SimLocalModule& SimLocalModule::addTo(SimulatedOven& oven, unsigned char address)
{
    auto module = std::make_unique<SimLocalModule>(address);
    SimLocalModule& added = *module;
    oven.addModule(Ozri2017Devices::mcszKxOvenLocal, std::move(module));
    return added;
}

int SimLocalModule::handleKindRequest(unsigned long, std::intptr_t, std::optional<int>&)
{
    return -EINVAL;
}

} // namespace sim
