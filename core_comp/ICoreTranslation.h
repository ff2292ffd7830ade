#pragma once

#include "core_comp/CoreStates.h"

class CppCallbackWithoutBoost;

namespace OZR_BRX2 {

// What the core application asks of the device translation layer.
class ICoreTranslation
{
public:
    // Outcome of reloading the module I/O system after module updates.
    enum class ModuleReload
    {
        Failed,
        Running,
        Finished,
    };

    virtual ~ICoreTranslation() = default;

    // Where the device side reports core states and errors from now on.
    virtual void registerCoreCallback(CppCallbackWithoutBoost* callback) = 0;
    // Shows the LED pattern of a core state on the chassis.
    virtual void showCoreState(CoreStates state) = 0;

    virtual bool isModuleUpdatePending() = 0;
    // Module firmware updates still to be carried out.
    virtual unsigned runningModuleUpdates() = 0;
    virtual ModuleReload reloadModuleIOSystem() = 0;

    // Whether the bus modules came up at start-up.
    virtual bool isIOSystemLoaded() = 0;
    // Temperatures measured since start-up.
    virtual unsigned temperatureReadingCount() = 0;
    // Tenths of a degree Celsius.
    virtual int getMuffleTemperature() = 0;
    virtual int getHeaterTemperature() = 0;
};

} // namespace OZR_BRX2
