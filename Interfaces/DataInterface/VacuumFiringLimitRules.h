/*
 * Holds two rule tables per program type, shared by Single and Double through a template: one for
 * pre-drying, heating and burn values, one for cooling. Each rule compares a program value with
 * one of its Min/Max members and names a context-based code and a message. Program must declare
 * every member the lambdas use, or the instantiation does not compile. Every rule in the cooling
 * table tests the enable flag first, so a disabled cooling raises none of them.
 */
#pragma once

#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/PlausibilityRule.h"

#include <vector>

// The limit rules that Single and Double programs share, against the dynamic
// limits that the precalculation set. The three pre-drying temperatures are
// held to the limits of the third, which the precalculation makes equal for
// all three.
namespace VacuumFiringLimitRules {

// The pre-drying, heating and burn values.
template <class Program> const std::vector<PlausibilityRule<Program>>& beforeCooling()
{
    using R = PlausibilityRule<Program>;
    using P = const Program&;
    // One static per instantiation: Single and Double each get their own table, built on the first
    // call. The three pre-drying temperatures are tested one by one, so each stage out of range
    // gets its own message. Example: with PreDryTempP3Min 400, a P1 of 380 trips the first rule
    // even when P3 is in range. Heat start and burn temperature are held here only to their
    // maximums.
    static const std::vector<R> rules{
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_PREDRYTEMP,
            [](P p) { return p.mProcessPreDryTempP1 < p.mProcessPreDryTempP3Min; },
            "Minimum Predrytemp for P1 value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_PREDRYTEMP,
            [](P p) { return p.mProcessPreDryTempP2 < p.mProcessPreDryTempP3Min; },
            "Minimum Predrytemp for P2 value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_PREDRYTEMP,
            [](P p) { return p.mProcessPreDryTempP3 < p.mProcessPreDryTempP3Min; },
            "Minimum Predrytemp for P3 value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_PREDRYTEMP,
            [](P p) { return p.mProcessPreDryTempP1 > p.mProcessPreDryTempP3Max; },
            "Maximum Predrytemp for P1 value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_PREDRYTEMP,
            [](P p) { return p.mProcessPreDryTempP2 > p.mProcessPreDryTempP3Max; },
            "Maximum Predrytemp for P2 value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_PREDRYTEMP,
            [](P p) { return p.mProcessPreDryTempP3 > p.mProcessPreDryTempP3Max; },
            "Maximum Predrytemp for P3 value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_PREDRYTIME,
            [](P p) { return p.mProcessPreDryDuration < p.mProcessPreDryDurationMin; },
            "Minimum Predry duration value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_PREDRYTIME,
            [](P p) { return p.mProcessPreDryDuration > p.mProcessPreDryDurationMax; },
            "Maximum Predry duration value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessPreDryPreVacuumTemp < p.mProcessPreDryPreVacuumTempMin; },
            "Minimum Prevactemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessPreDryPreVacuumTemp > p.mProcessPreDryPreVacuumTempMax; },
            "Maximum Prevactemp value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_PREDRYTEMP,
            [](P p) { return p.mProcessPreDryPreVacuumDuration < p.mProcessPreDryPreVacuumDurationMin; },
            "Minimum PrevacDuration value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_PREDRYTEMP,
            [](P p) { return p.mProcessPreDryPreVacuumDuration > p.mProcessPreDryPreVacuumDurationMax; },
            "Maximum PrevacDuration value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessHeatStartTemp > p.mProcessHeatStartTempMax; },
            "Maximum heattemp value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TIMEVAC,
            [](P p) { return p.mProcessHeatDuration < p.mProcessHeatDurationMin; },
            "Minimum heatduration value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TIMEVAC,
            [](P p) { return p.mProcessHeatDuration > p.mProcessHeatDurationMax; },
            "Maximum heatduration value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP, [](P p) { return p.mProcessBurnTemp > p.mProcessBurnTempMax; },
            "Maximum burntemp value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_BURNTIME,
            [](P p) { return p.mProcessBurnDuration < p.mProcessBurnDurationMin; },
            "Minimum burnduration value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_BURNTIME,
            [](P p) { return p.mProcessBurnDuration > p.mProcessBurnDurationMax; },
            "Maximum burnduration value is overshot"),
    };
    // Returns the cached table; the reference stays valid until program exit.
    return rules;
}

// The cooling values, only while the cooling is enabled.
template <class Program> const std::vector<PlausibilityRule<Program>>& cooling()
{
    using R = PlausibilityRule<Program>;
    using P = const Program&;
    // Each predicate tests mProcessCoolEnabled before the value, and && stops there, so with
    // cooling off the cool temperature, duration and lift are never compared. Example: cooling
    // enabled, CoolLift 3 and CoolLiftMin 5 give an error.
    static const std::vector<R> rules{
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessCoolEnabled && p.mProcessCoolTemp < p.mProcessCoolTempMin; },
            "Maximum cooltemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_COOLTIME,
            [](P p) { return p.mProcessCoolEnabled && p.mProcessCoolDuration < p.mProcessCoolDurationMin; },
            "Minimum coolduration value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_COOLTIME,
            [](P p) { return p.mProcessCoolEnabled && p.mProcessCoolDuration > p.mProcessCoolDurationMax; },
            "Maximum coolduration value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_COOLTIME,
            [](P p) { return p.mProcessCoolEnabled && p.mProcessCoolLift < p.mProcessCoolLiftMin; },
            "Minimum cool lift position value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_COOLTIME,
            [](P p) { return p.mProcessCoolEnabled && p.mProcessCoolLift > p.mProcessCoolLiftMax; },
            "Maximum cool lift position value is overshot"),
    };
    // Like beforeCooling, one table per Program type, returned by reference.
    return rules;
}

} // namespace VacuumFiringLimitRules
