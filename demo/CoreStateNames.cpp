/*
 * Maps a core state byte to its readable name by a linear search of a fixed table; a value found
 * in no entry gives null.
 */
#include "demo/CoreStateNames.h"

#include "core_comp/CoreStates.h"

#include <iterator>

namespace paneldemo {

namespace {

struct StateName
{
    OZR_BRX2::CoreStates state;
    const char* name;
};

const StateName kNames[] = {
    {OZR_BRX2::ST_READY, "READY"},
    {OZR_BRX2::ST_STANDBY, "STANDBY"},
    {OZR_BRX2::ST_ERROR, "ERROR"},
    {OZR_BRX2::ST_RECOVER, "RECOVER"},
    {OZR_BRX2::ST_RUN, "RUN"},
    {OZR_BRX2::ST_SHUTDOWN, "SHUTDOWN"},
    {OZR_BRX2::ST_VAC_CALIBRATE, "VAC_CALIBRATE"},
    {OZR_BRX2::ST_PREHEAT, "PREHEAT"},
    {OZR_BRX2::ST_COOLING, "COOLING"},
    {OZR_BRX2::ST_INIT, "INIT"},
    {OZR_BRX2::ST_LIFT_RR, "LIFT_RR"},
    {OZR_BRX2::ST_MOD_UPDATE, "MOD_UPDATE"},
    {OZR_BRX2::ST_ESM, "ESM"},
};

// Fails the build when a state is added without a name or a name without a state; two entries for
// the same state would still pass.
static_assert(std::size(kNames) == OZR_BRX2::kCoreStateCount, "one name per core state");

} // namespace

const char* CoreStateNames::nameOf(std::uint8_t state)
{
    // The first matching entry wins, and the order of the entries does not otherwise matter.
    for (const StateName& entry : kNames)
        if (entry.state == state)
            return entry.name;
    return nullptr;
}

} // namespace paneldemo
