#pragma once

#include "sim/SimDevice.h"
#include "sim/SimModule.h"

#include <map>
#include <memory>
#include <vector>

namespace sim {

// The driver of one module kind (one /dev/kx_oven_* path) with the modules
// of that kind on the bus. A handle reaches its module once it has sent the
// node identity with the module's address; before that its requests answer
// ENXIO, and an identity with an address no module has times out.
class SimModuleDevice : public SimDevice
{
public:
    void addModule(std::unique_ptr<SimModule> module);
    SimModule* findModule(int address) const;

    int addressOf(int handle, unsigned long request, std::intptr_t argument) const override;
    int ioctl(int handle, unsigned long request, std::intptr_t argument, std::optional<int>& output) override;
    void closed(int handle) override;

private:
    std::vector<std::unique_ptr<SimModule>> mModules;
    std::map<int, unsigned char> mBindings;
};

} // namespace sim
