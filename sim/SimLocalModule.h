#pragma once

#include "sim/SimModule.h"

namespace sim {

class SimulatedOven;

// The main board's own device, /dev/kx_oven_local: it answers the requests
// every module knows and has none of its own; the board's LEDs, fans and
// chassis sensors are files of the simulated board.
class SimLocalModule : public SimModule
{
public:
    explicit SimLocalModule(unsigned char address);

    // Adds a local module at the address to the oven.
    static SimLocalModule& addTo(SimulatedOven& oven, unsigned char address);

protected:
    int handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output) override;
};

} // namespace sim
