/*
 * Keeps the plausibility checks of a Double program as one ordered table of rules over the
 * generated Double object, and a second table of phase 2 limits. Each error or warning rule pairs
 * a validator code and a message with a predicate that holds when the program breaks the rule, as
 * the undershot and overshot messages against Min and Max fields show. A nested rule instead hands
 * the validator and the program to one of the validator's own checks and returns its result.
 */
#pragma once

#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/PlausibilityRule.h"
#include "Interfaces/DataInterface/ProgramArithmetic.h"

#include <vector>

// The plausibility rules of a Double program, in their order; its
// temperature distance is TempDelta1. The distance between the start of
// heating and the first burn temperature is reported as a warning and still
// makes the program invalid.
inline const std::vector<PlausibilityRule<AutoGenIf_Double>>& doubleProgramRules()
{
    using R = PlausibilityRule<AutoGenIf_Double>;
    using ProgramArithmetic::minus;
    using ProgramArithmetic::plus;
    using ProgramArithmetic::rampTime;
    using P = const AutoGenIf_Double&;
    // A function-local static: it is built once, on the first call, and kept in the listed order.
    // Every caller then shares this one vector by reference.
    static const std::vector<R> rules{
        R::nested([](OZRIValidator& v, AutoGenIf_Double& p) {
            // The three pre-dry lift points go to the validator's order check together. The
            // identification code is passed along with them.
            return v.checkLiftOrder(p.mProcessPreDryLiftP1, p.mProcessPreDryLiftP2, p.mProcessPreDryLiftP3,
                                    p.mIdentificationCode);
        }),
        R::nested([](OZRIValidator& v, AutoGenIf_Double& p) {
            // The pre-dry temperatures P1 to P3, the pre-vacuum temperature and the heating start
            // temperature are ordered by one validator check, not by a predicate here.
            return v.checkPreDryTempOrder(p.mProcessPreDryTempP1, p.mProcessPreDryTempP2, p.mProcessPreDryTempP3,
                                          p.mProcessPreDryPreVacuumTemp, p.mProcessHeatStartTemp,
                                          p.mIdentificationCode);
        }),
        R::warning(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) { return minus(p.mProcessBurnTemp, p.mProcessHeatStartTemp) < p.mProcessTempDelta1; },
            "Predry and Burn Phase are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) {
                // Only a program with phase 2 enabled is held to the distance between its two burn
                // temperatures. With phase 2 off, this rule never fires, whatever the phase 2
                // fields hold.
                return p.mProcessPhase2Enabled &&
                       minus(p.mProcessPhase2BurnTemp, p.mProcessBurnTemp) < p.mProcessTempDelta1;
            },
            "Burn Phase2  and Burn Phase1 are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) {
                // This rule and the next exclude each other through Phase2Enabled. With cooling
                // on, the cooling temperature is measured against the phase 2 burn temperature
                // when phase 2 is on. With cooling off, neither rule applies.
                return p.mProcessCoolEnabled && p.mProcessPhase2Enabled &&
                       minus(p.mProcessPhase2BurnTemp, p.mProcessCoolTemp) < p.mProcessTempDelta1;
            },
            "Burn Phase2  and Cool Temp are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPDELTA,
            [](P p) {
                // This is the same distance measured from the phase 1 burn temperature, for a
                // cooling program without phase 2.
                return p.mProcessCoolEnabled && !p.mProcessPhase2Enabled &&
                       minus(p.mProcessBurnTemp, p.mProcessCoolTemp) < p.mProcessTempDelta1;
            },
            "Burn Phase and Cooling Temp are not complied with Tempdelta"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPVAC, [](P p) { return p.mProcessBurnTemp < p.mProcessHeatTemp; },
            "Vacuumtemp is higher then Burntemp"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPVAC,
            [](P p) { return p.mProcessPhase2Enabled && p.mProcessBurnTemp > p.mProcessPhase2HeatTemp; },
            "Vacuumtemp Phase 2 is lower then Burntemp"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMPVAC,
            [](P p) { return p.mProcessPhase2BurnTemp < p.mProcessPhase2HeatTemp; },
            "Vacuumtemp Phase 2 is higher then Burntemp Phase 2"),
        R::nested([](OZRIValidator& v, AutoGenIf_Double& p) { return v.checkDoubleLimits(p); }),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP, [](P p) { return p.mProcessBurnTemp < p.mProcessBurnTempMin; },
            "Dynamic Minimum Burntemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessPhase2BurnTemp < p.mProcessPhase2BurnTempMin; },
            "Dynamic Minimum Phase2 Burntemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessCoolEnabled && p.mProcessCoolTemp > p.mProcessCoolTempMax; },
            "Dynamic Maximum Cooltemp value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP, [](P p) { return p.mProcessHeatTemp < p.mProcessHeatTempMin; },
            "Dynamic Minimum heatTemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessPhase2Enabled && p.mProcessPhase2HeatTemp < p.mProcessPhase2HeatTempMin; },
            "Dynamic Minimum phase2 heatTemp value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TIMEVAC,
            [](P p) {
                // The phase 1 vacuum duration may not exceed the burn duration plus the ramp time,
                // which rampTime gets from the burn and heat temperatures and the heat gradient.
                // Example: if plus yields 15 from a burn duration of 10 and a ramp time of 5, a
                // vacuum duration of 16 breaks the rule.
                return p.mProcessHeatVacDuration >
                       plus(p.mProcessBurnDuration,
                            rampTime(p.mProcessBurnTemp, p.mProcessHeatTemp, p.mProcessHeatGradient));
            },
            "Vacduration is greater than th sum of heat/burn-Durations"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TIMEVAC,
            [](P p) {
                // This is the phase 2 counterpart of the rule above, built from the phase 2
                // fields. It is checked only while phase 2 is enabled.
                return p.mProcessPhase2Enabled && p.mProcessPhase2HeatVacDuration >
                                                      plus(p.mProcessPhase2BurnDuration,
                                                           rampTime(p.mProcessPhase2BurnTemp, p.mProcessPhase2HeatTemp,
                                                                    p.mProcessPhase2HeatGradient));
            },
            "Vacduration of Phase 2 is greater than th sum of heat/burn-Durations"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TIMEVAC,
            [](P p) { return p.mProcessPreDryDuration < plus(p.mProcessPreDryDurationP1, p.mProcessPreDryDurationP2); },
            "sum of PredryDuration1 + PredryDuration2 is greater than predryDuration"),
    };
    // This returns the shared static table; nothing is rebuilt or copied per call.
    return rules;
}

// The limits of phase 2 that a Double program adds to those it shares with
// a Single program, whether or not phase 2 is enabled.
inline const std::vector<PlausibilityRule<AutoGenIf_Double>>& doublePhase2LimitRules()
{
    using R = PlausibilityRule<AutoGenIf_Double>;
    using P = const AutoGenIf_Double&;
    // Each rule compares one phase 2 value with its own Min or Max field in the same object, so
    // the limits travel with the program. Example: a phase 2 burn duration of 5 against a minimum
    // of 10 is undershot.
    static const std::vector<R> rules{
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TIMEVAC,
            [](P p) { return p.mProcessPhase2HeatDuration < p.mProcessPhase2HeatDurationMin; },
            "Minimum heat phase2 duration value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TIMEVAC,
            [](P p) { return p.mProcessPhase2HeatDuration > p.mProcessPhase2HeatDurationMax; },
            "Maximum heat phase2 duration value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_TEMP,
            [](P p) { return p.mProcessPhase2BurnTemp > p.mProcessPhase2BurnTempMax; },
            "Maximum burntemp value is overshot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_BURNTIME,
            [](P p) { return p.mProcessPhase2BurnDuration < p.mProcessPhase2BurnDurationMin; },
            "Minimum burnduration value is undershot"),
        R::error(
            OZRIValidator::VC_CONTEXTBASED_INVALID_BURNTIME,
            [](P p) { return p.mProcessPhase2BurnDuration > p.mProcessPhase2BurnDurationMax; },
            "Maximum burnduration value is overshot"),
    };
    // This returns the shared table, built once like the one above.
    return rules;
}
