/*
 * Lists the Single program's plausibility checks as one static table of rules. Each rule is either
 * a predicate with an error code and message, or a nested call into one of the validator's own
 * checks. Temperature distances and time sums use saturating minus and plus. Limits compare
 * against the program's dynamic Min/Max members.
 */
#pragma once

#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/PlausibilityRule.h"
#include "Interfaces/DataInterface/ProgramArithmetic.h"

#include <vector>

// The plausibility rules of a Single program, in their order.
inline const std::vector<PlausibilityRule<AutoGenIf_Single>>& singleProgramRules()
{
    using R = PlausibilityRule<AutoGenIf_Single>;
    using ProgramArithmetic::minus;
    using ProgramArithmetic::plus;
    using ProgramArithmetic::rampTime;
    using P = const AutoGenIf_Single&;
    // Built once on the first call and kept until exit; the lambdas capture nothing, so the table
    // holds no reference to any program.
    static const std::vector<R> rules{
        R::nested([](OZRIValidator& v, AutoGenIf_Single& p) {
            // Lift order and pre-dry temperature order go to the validator, which gets the
            // identification code to name the program in its reports.
            return v.checkLiftOrder(p.mProcessPreDryLiftP1, p.mProcessPreDryLiftP2, p.mProcessPreDryLiftP3,
                                    p.mIdentificationCode);
        }),
        R::nested([](OZRIValidator& v, AutoGenIf_Single& p) {
            return v.checkPreDryTempOrder(p.mProcessPreDryTempP1, p.mProcessPreDryTempP2, p.mProcessPreDryTempP3,
                                          p.mProcessPreDryPreVacuumTemp, p.mProcessHeatStartTemp,
                                          p.mIdentificationCode);
        }),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) { return minus(p.mProcessBurnTemp, p.mProcessHeatStartTemp) < p.mProcessTempDelta; },
            "Predry and Burn Phase are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) {
                // Checked only with cooling enabled; minus saturates, so an extremely low burn
                // temperature still reads as far below the cooling temperature rather than
                // wrapping above it.
                return p.mProcessCoolEnabled && minus(p.mProcessBurnTemp, p.mProcessCoolTemp) < p.mProcessTempDelta;
            },
            "Burn Phase and Cooling Temp are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPVAC, [](P p) { return p.mProcessBurnTemp < p.mProcessHeatTemp; },
            "Vacuumtemp is higher then Burntemp"),
        R::nested([](OZRIValidator& v, AutoGenIf_Single& p) { return v.checkSingleLimits(p); }),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP, [](P p) { return p.mProcessBurnTemp < p.mProcessBurnTempMin; },
            "Dynamic Minimum Burntemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessCoolEnabled && p.mProcessCoolTemp > p.mProcessCoolTempMax; },
            "Dynamic Maximum Cooltemp value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP, [](P p) { return p.mProcessHeatTemp < p.mProcessHeatTempMin; },
            "Dynamic Minimum Heattemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TIMEVAC,
            [](P p) {
                // Example: a vacuum duration of 1000 against a burn duration of 300 and a ramp
                // time of 600 gives 1000 > 900, an error; plus keeps a huge sum from wrapping
                // negative.
                return p.mProcessHeatVacDuration >
                       plus(p.mProcessBurnDuration,
                            rampTime(p.mProcessBurnTemp, p.mProcessHeatTemp, p.mProcessHeatGradient));
            },
            "Vacduration is greater than th sum of heat/burn-Durations"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TIMEVAC,
            [](P p) { return p.mProcessPreDryDuration < plus(p.mProcessPreDryDurationP1, p.mProcessPreDryDurationP2); },
            "sum of PredryDuration1 + PredryDuration2 is greater than predryDuration"),
    };
    return rules;
}
