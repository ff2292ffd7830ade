#pragma once

#include "module_if/Translation/ILegacyRequestTranslation.h"

#include <map>

class GenericDeviceNode;

// Stands in for the translation layer in front of one module class: a
// legacy request is forwarded to the module as the request the table maps
// it to; one without an entry answers 19 as the translation layer does.
class ModuleTranslation final : public ILegacyRequestTranslation
{
public:
    ModuleTranslation(GenericDeviceNode& module, std::map<unsigned long, unsigned long> requests);

    int translateIoctl(int deviceCode, unsigned long request, std::intptr_t argument) override;

private:
    GenericDeviceNode& mModule;
    const std::map<unsigned long, unsigned long> mRequests;
};
