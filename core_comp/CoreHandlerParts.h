#pragma once

#include "core_comp/ICoreCompression.h"
#include "core_comp/ICoreControlLoop.h"
#include "core_comp/ICoreControlUnit.h"
#include "core_comp/ICoreLift.h"
#include "core_comp/ICoreLiftModule.h"
#include "core_comp/ICoreOperatingDevices.h"
#include "core_comp/ICorePressure.h"
#include "core_comp/ICoreProgramRunner.h"
#include "core_comp/ICoreUpdateControl.h"

namespace OZR_BRX2 {

class SysConfig;

// Everything the command handlers drive, given at construction and kept for
// their life.
struct CoreHandlerParts
{
    SysConfig& sysConfig;
    ICoreControlLoop& controlLoop;
    ICoreLift& lift;
    ICoreProgramRunner& programRunner;
    ICoreUpdateControl& update;
    ICoreControlUnit& controlUnit;
    ICoreLiftModule& liftModule;
    ICoreOperatingDevices& devices;
    // Absent (nullptr) on ovens without them.
    ICorePressure* pressure;
    ICoreCompression* compression;
};

} // namespace OZR_BRX2
