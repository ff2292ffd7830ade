/*
 * Routes each handle's requests to the module bound to it. An identity request binds the handle to
 * the address it names once that module accepts it, and closing the handle drops the binding.
 */
#include "sim/SimModuleDevice.h"

#include "module_if/Translation/DeviceRequests.h"

#include <cerrno>

namespace sim {

void SimModuleDevice::addModule(std::unique_ptr<SimModule> module)
{
    mModules.push_back(std::move(module));
}

SimModule* SimModuleDevice::findModule(int address) const
{
    // When two modules share an address, the first one added wins.
    for (const std::unique_ptr<SimModule>& module : mModules) {
        if (module->getAddress() == address)
            return module.get();
    }
    return nullptr;
}

int SimModuleDevice::addressOf(int handle, unsigned long request, std::intptr_t argument) const
{
    if (request == ENUM_OVEN_COMMON_MOD_SET_IDENTITY)
        return argument == 0 ? -1 : reinterpret_cast<const NodeIdentity*>(argument)->address;
    const auto binding = mBindings.find(handle);
    return binding == mBindings.end() ? -1 : binding->second;
}

int SimModuleDevice::ioctl(int handle, unsigned long request, std::intptr_t argument, std::optional<int>& output)
{
    // A null identity fails here, before addressOf would read through it.
    if (request == ENUM_OVEN_COMMON_MOD_SET_IDENTITY && argument == 0)
        return -EFAULT;
    const int address = addressOf(handle, request, argument);
    if (address == -1)
        return -ENXIO;
    SimModule* module = findModule(address);
    if (!module)
        return -ETIME;
    const int answer = module->handleRequest(request, argument, output);
    // A refused identity leaves any earlier binding of the handle in place.
    if (request == ENUM_OVEN_COMMON_MOD_SET_IDENTITY && answer >= 0)
        mBindings[handle] = static_cast<unsigned char>(address);
    return answer;
}

void SimModuleDevice::closed(int handle)
{
    mBindings.erase(handle);
}

} // namespace sim
