/*
 * Lists the Sinter program's plausibility checks as one static table. It holds the temperature
 * distances along the whole curve, then the dynamic limits of pre-drying, heat start, the three
 * burn phases and the three cooling stages, and last the order of the cooling lifts, handed to the
 * validator. Most rules report a context-based code. The phase 1 and 2 burn limits instead use
 * errorAt with a value-based code and the value's path, so each report is tied to one field. Phase
 * 3 burn is held only to its minimum, and only the pre-drying limits depend on an enable flag.
 */
#pragma once

#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/PlausibilityRule.h"
#include "Interfaces/DataInterface/ProgramArithmetic.h"

#include <vector>

// The plausibility rules of a Sinter program, in their order. The distances
// apply whatever the enable flags say; the limits of the burn temperatures
// of phases 1 and 2 report with the value's data path as key and the codes
// of the value checks. The minimum of the last cooling temperature is what
// the object holds (the precalculation leaves it).
inline const std::vector<PlausibilityRule<AutoGenIf_Sinter>>& sinterProgramRules()
{
    using R = PlausibilityRule<AutoGenIf_Sinter>;
    using ProgramArithmetic::minus;
    using P = const AutoGenIf_Sinter&;
    // Function-local statics, so the two rules that test the phase 1 burn temperature share one
    // path pointer; the literal lives for the whole run.
    static const char* const phase1BurnTemp = "Material/List/Program/Sinter/Process/Phase1/Burn/Temp";
    // Phase 2's path, used the same way by its too-large and too-small rules.
    static const char* const phase2BurnTemp = "Material/List/Program/Sinter/Process/Phase2/Burn/Temp";
    // The distance chain runs upward from start to phase 3 burn and then downward through cooling,
    // so the cooling rules subtract the later, lower temperature from the earlier one. Example:
    // phase 1 burn 900, heat start 850 and delta 60 give 50 < 60, an error. Saturating minus keeps
    // far-out values comparing as in exact arithmetic.
    static const std::vector<R> rules{
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) { return minus(p.mProcessPreDryDryTemp, p.mProcessPreDryStartTemp) < p.mProcessTempDelta; },
            "Starttemp and Predry are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) { return minus(p.mProcessPhase1BurnTemp, p.mProcessPhase1HeatStartTemp) < p.mProcessTempDelta; },
            "Predry and Burn Phase 1 are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) { return minus(p.mProcessPhase2BurnTemp, p.mProcessPhase1BurnTemp) < p.mProcessTempDelta; },
            "Burn Phase 2 and Burn Phase 1 are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) { return minus(p.mProcessPhase3BurnTemp, p.mProcessPhase2BurnTemp) < p.mProcessTempDelta; },
            "Burn Phase 3 and Burn Phase 2 are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) { return minus(p.mProcessPhase3BurnTemp, p.mProcessCoolingCoolP1Temp) < p.mProcessTempDelta; },
            "Burn Phase 3 and Cooling Phase 1 are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) { return minus(p.mProcessCoolingCoolP1Temp, p.mProcessCoolingCoolP2Temp) < p.mProcessTempDelta; },
            "Cooling Phase 1 and Cooling Phase 2 are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) { return minus(p.mProcessCoolingCoolP2Temp, p.mProcessCoolingCoolP3Temp) < p.mProcessTempDelta; },
            "Cooling Phase 2 and Cooling Phase 3 are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessPreDryEnabled && p.mProcessPreDryDryTemp > p.mProcessPreDryDryTempMax; },
            "Dynamic Maximum Predrytemp value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) {
                // Heat start's minimum is tied to the pre-drying flag, while its distance to the
                // phase 1 burn temperature is checked regardless.
                return p.mProcessPreDryEnabled && p.mProcessPhase1HeatStartTemp < p.mProcessPhase1HeatStartTempMin;
            },
            "Dynamic Minimum Heat Starttemp value is undershot"),
        R::errorAt(
            OZRIValidator::VC_VALUEBASED_INTEGER_TOO_LARGE, phase1BurnTemp,
            [](P p) { return p.mProcessPhase1BurnTemp > p.mProcessPhase1BurnTempMax; },
            "Dynamic Phase 1 Burntemp value is overshot"),
        R::errorAt(
            OZRIValidator::VC_VALUEBASED_INTEGER_TOO_SMALL, phase1BurnTemp,
            [](P p) { return p.mProcessPhase1BurnTemp < p.mProcessPhase1BurnTempMin; },
            "Dynamic Phase 1 Burntemp value is undershot"),
        R::errorAt(
            OZRIValidator::VC_VALUEBASED_INTEGER_TOO_LARGE, phase2BurnTemp,
            [](P p) { return p.mProcessPhase2BurnTemp > p.mProcessPhase2BurnTempMax; },
            "Dynamic Phase 2 Burntemp value is overshot"),
        R::errorAt(
            OZRIValidator::VC_VALUEBASED_INTEGER_TOO_SMALL, phase2BurnTemp,
            [](P p) { return p.mProcessPhase2BurnTemp < p.mProcessPhase2BurnTempMin; },
            "Dynamic Phase 2 Burntemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessPhase3BurnTemp < p.mProcessPhase3BurnTempMin; },
            "Dynamic Phase 3 Burntemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessCoolingCoolP1Temp > p.mProcessCoolingCoolP1TempMax; },
            "Dynamic Maximum Phase 1 Cooltemp value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessCoolingCoolP2Temp > p.mProcessCoolingCoolP2TempMax; },
            "Dynamic Maximum Phase 2 Cooltemp value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessCoolingCoolP3Temp > p.mProcessCoolingCoolP3TempMax; },
            "Dynamic Maximum Phase 3 Cooltemp value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessCoolingCoolP1Temp < p.mProcessCoolingCoolP1TempMin; },
            "Dynamic Maximum Phase 1 Cooltemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessCoolingCoolP2Temp < p.mProcessCoolingCoolP2TempMin; },
            "Dynamic Maximum Phase 2 Cooltemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessCoolingCoolP3Temp < p.mProcessCoolingCoolP3TempMin; },
            "Dynamic Maximum Phase 3 Cooltemp value is undershot"),
        R::nested([](OZRIValidator& v, AutoGenIf_Sinter& p) {
            // Cooling lifts go in stage order 1, 2, 3, with the program's identification code for
            // the reports.
            return v.checkCoolingPositionOrder(p.mProcessCoolingCoolP1Lift, p.mProcessCoolingCoolP2Lift,
                                               p.mProcessCoolingCoolP3Lift, p.mIdentificationCode);
        }),
    };
    // Every call returns the same vector, so callers may keep the reference.
    return rules;
}
