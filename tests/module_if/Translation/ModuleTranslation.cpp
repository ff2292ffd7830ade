/*
 * Test translation layer that forwards a legacy request to the wrapped device node under its
 * mapped code, and answers 19 for any request not in the map.
 */
#include "tests/module_if/Translation/ModuleTranslation.h"

#include "module_if/Translation/GenericDeviceNode.h"

#include <utility>

namespace {

const int mciNoTranslation = 19;

} // namespace

ModuleTranslation::ModuleTranslation(GenericDeviceNode& module, std::map<unsigned long, unsigned long> requests)
    : mModule(module)
    , mRequests(std::move(requests))
{}

int ModuleTranslation::translateIoctl(int, unsigned long request, std::intptr_t argument)
{
    // The descriptor argument is ignored; only the request code selects the module request.
    const auto found = mRequests.find(request);
    if (found == mRequests.end())
        return mciNoTranslation;
    return mModule.ioctlDevice(found->second, argument);
}
