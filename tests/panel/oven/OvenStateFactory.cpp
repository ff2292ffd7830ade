/*
 * Maps each oven state class name to a function that constructs that state for a given machine,
 * backing OvenStateFactory's listing and creation. The table is built once on first use and shared
 * by both static methods. classNames walks it in the map's key order. create looks a name up and
 * either returns a newly allocated state bound to the machine or nullptr.
 */
#include "tests/panel/oven/OvenStateFactory.h"

#include "panel/oven/KxBurnDualOvenState.h"
#include "panel/oven/KxBurnOvenState.h"
#include "panel/oven/KxBurnPressOvenState.h"
#include "panel/oven/KxBurnSinterOvenState.h"
#include "panel/oven/KxBurnSprintOvenState.h"
#include "panel/oven/KxCalibrateOvenState.h"
#include "panel/oven/KxESMOvenState.h"
#include "panel/oven/KxErrorOvenState.h"
#include "panel/oven/KxHeatOvenState.h"
#include "panel/oven/KxInitOvenState.h"
#include "panel/oven/KxLiftRROvenState.h"
#include "panel/oven/KxModUpOvenState.h"
#include "panel/oven/KxReadyOvenState.h"
#include "panel/oven/KxShutdownOvenState.h"
#include "panel/oven/KxStCoolingOvenState.h"
#include "panel/oven/KxStandbyOvenState.h"
#include "panel/oven/KxUpdateOvenState.h"

#include <functional>
#include <map>

namespace paneltest {

namespace {

// One instantiation per state class gives every table entry the same function type; the machine
// goes to the state's constructor.
template <class State> KxAbstractOvenState* make(KxOvenStatemachine* machine)
{
    return new State(machine);
}

const std::map<QString, std::function<KxAbstractOvenState*(KxOvenStatemachine*)>>& factories()
{
    // A function-local static is initialized once on first call, also under concurrent first
    // calls, and lives until program end.
    static const std::map<QString, std::function<KxAbstractOvenState*(KxOvenStatemachine*)>> table = {
        {"KxShutdownOvenState", &make<KxShutdownOvenState>},
        {"KxReadyOvenState", &make<KxReadyOvenState>},
        {"KxStandbyOvenState", &make<KxStandbyOvenState>},
        {"KxErrorOvenState", &make<KxErrorOvenState>},
        {"KxHeatOvenState", &make<KxHeatOvenState>},
        {"KxCalibrateOvenState", &make<KxCalibrateOvenState>},
        {"KxBurnOvenState", &make<KxBurnOvenState>},
        {"KxBurnDualOvenState", &make<KxBurnDualOvenState>},
        {"KxBurnPressOvenState", &make<KxBurnPressOvenState>},
        {"KxBurnSprintOvenState", &make<KxBurnSprintOvenState>},
        {"KxBurnSinterOvenState", &make<KxBurnSinterOvenState>},
        {"KxStCoolingOvenState", &make<KxStCoolingOvenState>},
        {"KxUpdateOvenState", &make<KxUpdateOvenState>},
        {"KxInitOvenState", &make<KxInitOvenState>},
        {"KxLiftRROvenState", &make<KxLiftRROvenState>},
        {"KxModUpOvenState", &make<KxModUpOvenState>},
        {"KxESMOvenState", &make<KxESMOvenState>},
    };
    return table;
}

} // namespace

QStringList OvenStateFactory::classNames()
{
    QStringList names;
    // std::map keeps its keys sorted, so the names come out in QString order, not in the order the
    // table lists them.
    for (const auto& entry : factories())
        names.append(entry.first);
    return names;
}

KxAbstractOvenState* OvenStateFactory::create(const QString& className, KxOvenStatemachine* machine)
{
    const auto found = factories().find(className);
    // The match is exact and case-sensitive; an unknown name calls no factory and yields nullptr.
    return found == factories().end() ? nullptr : found->second(machine);
}

} // namespace paneltest
