#pragma once

#include "core_comp/ICoreCommandHandlers.h"
#include "core_comp/ICoreCompression.h"
#include "core_comp/ICoreControlUnit.h"
#include "core_comp/ICoreLift.h"
#include "core_comp/ICoreLiftModule.h"
#include "core_comp/ICorePressure.h"
#include "core_comp/ICoreProgramRunner.h"
#include "core_comp/ICoreStandby.h"
#include "core_comp/ICoreTranslation.h"
#include "core_comp/ICoreVacuumModule.h"

namespace OZR_BRX2 {

// Everything the core application drives, given at construction and kept
// for its life. The vacuum and press front-ends are absent (nullptr) on ovens
// without them.
struct CoreApplicationParts
{
    ICoreTranslation& translation;
    ICoreControlUnit& controlUnit;
    ICoreLiftModule& liftModule;
    ICoreVacuumModule& vacuumModule;
    ICoreLift& lift;
    ICorePressure* pressure;
    ICoreCompression* compression;
    ICoreProgramRunner& programRunner;
    ICoreStandby& standby;
    ICoreCommandHandlers& commandHandlers;
};

} // namespace OZR_BRX2
