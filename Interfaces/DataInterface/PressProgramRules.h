/*
 * Builds, on the first call, the ordered table of a Press program's six plausibility rules, all
 * errors keyed by the class name. The validator runs the table row by row. Each condition is true
 * when the program breaks the rule. The temperature distances use the saturating minus, so a
 * difference beyond int's range compares at the limit instead of wrapping.
 */
#pragma once

#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/PlausibilityRule.h"
#include "Interfaces/DataInterface/ProgramArithmetic.h"

#include <vector>

// The plausibility rules of a Press program, in their order. Its vacuum
// starts at Heat/Temp. The distance to the cooling temperature holds also
// while the cooling is off.
inline const std::vector<PlausibilityRule<AutoGenIf_Press>>& pressProgramRules()
{
    using R = PlausibilityRule<AutoGenIf_Press>;
    using ProgramArithmetic::minus;
    using P = const AutoGenIf_Press&;
    // A function-local static, built once and shared by every later call. With Burn 800, HeatStart
    // 700 and TempDelta 150, 800 − 700 = 100 < 150, so the first rule reports.
    static const std::vector<R> rules{
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) { return minus(p.mProcessBurnTemp, p.mProcessHeatStartTemp) < p.mProcessTempDelta; },
            "Heat Start Temp and Burn Phase are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) { return minus(p.mProcessBurnTemp, p.mProcessCoolTemp) < p.mProcessTempDelta; },
            "Burn Phase and Cooling Temp are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPVAC,
            [](P p) { return p.mProcessHeatTemp < p.mProcessHeatStartTemp; }, "Vacuumtemp is lower then HeatStartTemp"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPVAC, [](P p) { return p.mProcessBurnTemp < p.mProcessHeatTemp; },
            "Vacuumtemp is higher then Burntemp"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP, [](P p) { return p.mProcessBurnTemp < p.mProcessBurnTempMin; },
            "Dynamic Minimum Burntemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP, [](P p) { return p.mProcessCoolTemp > p.mProcessCoolTempMax; },
            "Dynamic Maximum Cooltemp value is overshot"),
    };
    return rules;
}
