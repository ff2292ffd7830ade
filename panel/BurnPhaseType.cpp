/*
 * Maps the phase name of a program section to a CProgramPhase type code through a fixed table with
 * one column for ordinary ovens and one for sintering furnaces; fromName searches it and reports
 * on the error output when no code results.
 */
#include "panel/BurnPhaseType.h"

#include "core_comp/CProgramPhase.h"

#include <cstdio>

namespace OZR_BRX2 {

namespace {

struct NamedType
{
    const char* name;
    std::int32_t oven;
    std::int32_t sintering;
};

// Marks the table cells for which a furnace kind has no phase, and is also the result for names
// missing from the table.
constexpr std::int32_t kNone = BurnPhaseType::mciUnknown;

// "heat" on a sintering furnace is the plain heating here; with turbo it
// becomes the fast heating.
const NamedType kTypes[] = {
    {"predry_lift1", CProgramPhase::PHASE_PREDRY_LIFT1, CProgramPhase::PHASE_PLOR_PREDRY},
    {"predry_lift2", CProgramPhase::PHASE_PREDRY_LIFT2, kNone},
    {"predry_lift3", CProgramPhase::PHASE_PREDRY_LIFT3, kNone},
    {"predry_vac", CProgramPhase::PHASE_PREDRY_VAC, kNone},
    {"heat_prevac", CProgramPhase::PHASE_HEATING_PREVAC, kNone},
    {"heat_vac", CProgramPhase::PHASE_HEATING_VAC, kNone},
    {"heat", CProgramPhase::PHASE_HEATING, CProgramPhase::PHASE_PLOR_HEATING1},
    {"brand", CProgramPhase::PHASE_BRAND, CProgramPhase::PHASE_PLOR_BRAND},
    {"brand_vac", CProgramPhase::PHASE_BRAND_VAC, kNone},
    {"cooldown", CProgramPhase::PHASE_COOLDOWN, kNone},
    {"compression", CProgramPhase::PHASE_COMPRESSION, kNone},
    {"plateau", CProgramPhase::PHASE_PLATEAU, CProgramPhase::PHASE_PLOR_PLATEAU1},
    {"compression2", CProgramPhase::PHASE_COMPRESSION2, kNone},
    {"cooldown_grad", kNone, CProgramPhase::PHASE_PLOR_COOLDOWN_GRAD1},
    {"cooldown_hold", kNone, CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD1},
};

// Linear search for an exact, case-sensitive match. Example: "heat" gives PHASE_HEATING on an
// oven, PHASE_PLOR_HEATING1 on a sintering furnace, and PHASE_PLOR_HEATING_TURBO1 there with
// turbo.
std::int32_t lookUp(const std::string& name, bool sinteringFurnace, bool turbo)
{
    for (const NamedType& entry : kTypes) {
        if (name != entry.name)
            continue;
        if (!sinteringFurnace)
            return entry.oven;
        if (entry.sintering == CProgramPhase::PHASE_PLOR_HEATING1 && turbo)
            return CProgramPhase::PHASE_PLOR_HEATING_TURBO1;
        return entry.sintering;
    }
    return kNone;
}

} // namespace

std::int32_t BurnPhaseType::fromName(const std::string& name, bool sinteringFurnace, bool turbo)
{
    const std::int32_t type = lookUp(name, sinteringFurnace, turbo);
    // A listed name whose column holds kNone, such as "cooldown" on a sintering furnace, is
    // reported just like an unlisted name.
    if (type == kNone)
        std::fprintf(stderr, "Unknown phaseType of phase set\n");
    return type;
}

} // namespace OZR_BRX2
