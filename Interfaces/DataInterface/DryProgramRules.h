/*
 * Keeps the four plausibility rules of a Dry program as one ordered table. Each pairs a validator
 * code and a message with a predicate over the generated Dry object that holds when the program
 * breaks the rule; none of them delegates to a validator check.
 */
#pragma once

#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/PlausibilityRule.h"
#include "Interfaces/DataInterface/ProgramArithmetic.h"

#include <vector>

// The plausibility rules of a Dry program, in their order.
inline const std::vector<PlausibilityRule<AutoGenIf_Dry>>& dryProgramRules()
{
    using R = PlausibilityRule<AutoGenIf_Dry>;
    using ProgramArithmetic::minus;
    using P = const AutoGenIf_Dry&;
    // The table is built once, on the first call. The first rule needs the burn and pre-dry
    // temperatures, taken through minus, to reach TempDelta. The others keep the burn temperature
    // and burn duration inside the object's own Min and Max fields.
    static const std::vector<R> rules{
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) { return minus(p.mProcessBurnTemp, p.mProcessPreDryTemp) < p.mProcessTempDelta; },
            "Predry Temp and Burn Phase are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP, [](P p) { return p.mProcessBurnTemp < p.mProcessBurnTempMin; },
            "Dynamic Minimum Burntemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessBurnDuration < p.mProcessBurnDurationMin; },
            "Dynamic Minimum Burnduration value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessBurnDuration > p.mProcessBurnDurationMax; },
            "Dynamic Maximum Burnduration value is overshot"),
    };
    return rules;
}
