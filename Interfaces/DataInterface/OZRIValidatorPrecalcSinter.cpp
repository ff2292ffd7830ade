// The precalculation of Sinter programs: an optional pre-drying from its
// start to its drying temperature, three heating phases and three cooling
// stages, whose gradients are negative. A stage's duration counts as edited
// while it differs from its reference.

#include "Interfaces/DataInterface/OZRIValidator.h"

#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"
#include "Interfaces/DataInterface/ProgramArithmetic.h"

#include <algorithm>

using namespace ProgramArithmetic;

namespace {

// The temperature the heating of phase 1 starts from: the drying
// temperature after a pre-drying, else the phase's own start.
int phase1Start(const AutoGenIf_Sinter& p)
{
    return p.mProcessPreDryEnabled ? p.mProcessPreDryDryTemp : p.mProcessPhase1HeatStartTemp;
}

// The temperature the heating of phase 2 starts from.
int phase2Start(const AutoGenIf_Sinter& p)
{
    return p.mProcessPhase1Enabled ? p.mProcessPhase1BurnTemp : phase1Start(p);
}

} // namespace

bool OZRIValidator::deriveSinterGradients(AutoGenIf_Sinter& program, bool write, bool phase2, bool phase1, bool cool1,
                                          bool cool2, bool cool3)
{
    AutoGenIf_Sinter& p = program;
    deriveStageGradient(p, minus(p.mProcessPreDryDryTemp, p.mProcessPreDryStartTemp), p.mProcessPreDryHeatingDuration,
                        p.mProcessPreDryGradient, "Predry Duration is zero");
    if (phase1)
        deriveStageGradient(p, minus(p.mProcessPhase1BurnTemp, phase1Start(p)), p.mProcessPhase1HeatDuration,
                            p.mProcessPhase1HeatGradient, "Phase 1 Duration is zero");
    if (phase2)
        deriveStageGradient(p, minus(p.mProcessPhase2BurnTemp, phase2Start(p)), p.mProcessPhase2HeatDuration,
                            p.mProcessPhase2HeatGradient, "Phase 2 Duration is zero");
    deriveStageGradient(p, minus(p.mProcessPhase3BurnTemp, p.mProcessPhase2BurnTemp), p.mProcessPhase3HeatDuration,
                        p.mProcessPhase3HeatGradient, "Phase 3 Duration is zero");
    if (cool1)
        deriveStageGradient(p, minus(p.mProcessCoolingCoolP1Temp, p.mProcessPhase3BurnTemp),
                            p.mProcessCoolingCoolP1Duration, p.mProcessCoolingCoolP1Gradient,
                            "Cooling 1 Duration is zero");
    if (cool2)
        deriveStageGradient(p, minus(p.mProcessCoolingCoolP2Temp, p.mProcessCoolingCoolP1Temp),
                            p.mProcessCoolingCoolP2Duration, p.mProcessCoolingCoolP2Gradient,
                            "Cooling 2 Duration is zero");
    if (cool3)
        deriveStageGradient(p, minus(p.mProcessCoolingCoolP3Temp, p.mProcessCoolingCoolP2Temp),
                            p.mProcessCoolingCoolP3Duration, p.mProcessCoolingCoolP3Gradient,
                            "Cooling 3 Duration is zero");
    if (write)
        p.boxOutOfClassMemberToDataObject();
    return true;
}

// Each bound comes from the values on entry. A stage must be able to reach
// its temperature within its compiled minimum time at its gradient; the
// cooling lift positions must not rise. The minimum of the last cooling
// temperature keeps what it holds.
void OZRIValidator::limitSinter(AutoGenIf_Sinter& p) const
{
    const int tempDelta = p.mProcessTempDelta;
    const double phase3Change = changeOverMinimumTime(p.mcProcessPhase3HeatDuration_Min, p.mProcessPhase3HeatGradient);
    const double cool1Change =
        changeOverMinimumTime(p.mcProcessCoolingCoolP1Duration_Min, p.mProcessCoolingCoolP1Gradient);
    const double cool2Change =
        changeOverMinimumTime(p.mcProcessCoolingCoolP2Duration_Min, p.mProcessCoolingCoolP2Gradient);
    const double cool3Change =
        changeOverMinimumTime(p.mcProcessCoolingCoolP3Duration_Min, p.mProcessCoolingCoolP3Gradient);
    const int phase3Burn = p.mProcessPhase3BurnTemp;
    const int phase2Burn = p.mProcessPhase2BurnTemp;
    const int cool1 = p.mProcessCoolingCoolP1Temp;
    const int cool2 = p.mProcessCoolingCoolP2Temp;
    const int cool3 = p.mProcessCoolingCoolP3Temp;

    if (p.mProcessPreDryEnabled) {
        p.mProcessPreDryDryTempMax = std::min(p.mProcessPhase1HeatStartTemp, p.mcProcessPreDryDryTemp_Max);
        p.mProcessPreDryDryTempMin = std::max(plus(p.mProcessPreDryStartTemp, tempDelta), p.mcProcessPreDryDryTemp_Min);
        p.mProcessPhase1HeatStartTempMin =
            std::max(plus(p.mProcessPreDryStartTemp, tempDelta), p.mcProcessPhase1HeatStartTemp_Min);
    }
    if (p.mProcessPhase1Enabled) {
        p.mProcessPhase1HeatStartTempMax =
            std::min(minus(p.mProcessPhase1BurnTemp, tempDelta), p.mcProcessPhase1HeatStartTemp_Max);
        p.mProcessPhase1BurnTempMin =
            std::max(plus(p.mProcessPhase1HeatStartTemp, tempDelta), p.mcProcessPhase1BurnTemp_Min);
        p.mProcessPhase1BurnTempMax = std::min(minus(phase2Burn, tempDelta), p.mcProcessPhase1BurnTemp_Max);
        p.mProcessPhase2BurnTempMin =
            std::max(plus(p.mProcessPhase1BurnTemp, tempDelta), p.mcProcessPhase2BurnTemp_Min);
    }
    p.mProcessPhase2BurnTempMax = std::min(truncated(phase3Burn - phase3Change), p.mcProcessPhase2BurnTemp_Max);
    p.mProcessPhase3BurnTempMin = std::max({plus(phase2Burn, tempDelta), truncated(phase2Burn + phase3Change),
                                            truncated(cool1 - cool1Change), p.mcProcessPhase3BurnTemp_Min});
    p.mProcessCoolingCoolP2LiftMax = p.mProcessCoolingCoolP1Lift;
    p.mProcessCoolingCoolP3LiftMax = p.mProcessCoolingCoolP2Lift;
    p.mProcessCoolingCoolP1TempMax =
        std::min({minus(phase3Burn, tempDelta), p.mcProcessCoolingCoolP1Temp_Max, truncated(phase3Burn + cool1Change)});
    p.mProcessCoolingCoolP1TempMin =
        std::max({plus(cool2, tempDelta), p.mcProcessCoolingCoolP1Temp_Min, truncated(cool2 - cool2Change)});
    p.mProcessCoolingCoolP2TempMax =
        std::min({minus(cool1, tempDelta), p.mcProcessCoolingCoolP2Temp_Max, truncated(cool1 + cool2Change)});
    p.mProcessCoolingCoolP2TempMin =
        std::max({plus(cool3, tempDelta), p.mcProcessCoolingCoolP2Temp_Min, truncated(cool3 - cool3Change)});
    p.mProcessCoolingCoolP3TempMax =
        std::min({minus(cool2, tempDelta), p.mcProcessCoolingCoolP3Temp_Max, truncated(cool2 + cool3Change)});
}

// Every step reads the values as the steps before left them. An edited
// duration gives its gradient (and, being written, those of the stages
// after it); an unedited one follows its gradient. A freshly selected
// program first takes all gradients from its durations as loaded, and so
// does another program than the last one at phase 2.
void OZRIValidator::precalculateSinter(AutoGenIf_Sinter& program, bool written)
{
    AutoGenIf_Sinter& p = program;
    limitSinter(p);

    if (p.mProcessPreDryHeatingDurationReg != p.mProcessPreDryHeatingDuration) {
        deriveSinterGradients(p, true, false, false, true, true, true);
    } else {
        if (mbFreshSelection) {
            deriveSinterGradients(p, true, false, false, true, true, true);
            setFreshSelection(false);
        }
        deriveStageDuration(p, minus(p.mProcessPreDryDryTemp, p.mProcessPreDryStartTemp), p.mProcessPreDryGradient,
                            p.mProcessPreDryHeatingDuration, durationFromGradientRounding, "Predry Gradient is zero");
    }

    if (p.mProcessPhase1HeatDurationReg != p.mProcessPhase1HeatDuration)
        deriveSinterGradients(p, true, false, true, true, true, true);
    else
        deriveStageDuration(p, minus(p.mProcessPhase1BurnTemp, phase1Start(p)), p.mProcessPhase1HeatGradient,
                            p.mProcessPhase1HeatDuration, durationFromGradientRounding, "Phase 1 Gradient is zero");

    if (p.mProcessPhase2HeatDurationReg != p.mProcessPhase2HeatDuration ||
        p.mIdentificationCode != identificationCodeOld) {
        deriveSinterGradients(p, true, true, true, true, true, true);
        identificationCodeOld = p.mIdentificationCode;
    } else {
        deriveStageDuration(p, minus(p.mProcessPhase2BurnTemp, phase2Start(p)), p.mProcessPhase2HeatGradient,
                            p.mProcessPhase2HeatDuration, durationFromGradientRounding, "Phase 2 Gradient is zero");
    }

    if (p.mProcessPhase3HeatDurationReg != p.mProcessPhase3HeatDuration)
        deriveSinterGradients(p, true, false, false, false, false, false);
    else
        deriveStageDuration(p, minus(p.mProcessPhase3BurnTemp, p.mProcessPhase2BurnTemp), p.mProcessPhase3HeatGradient,
                            p.mProcessPhase3HeatDuration, durationFromGradientRounding, "Phase 3 Gradient is zero");

    followCoolingStage(p, 1);
    followCoolingStage(p, 2);
    followCoolingStage(p, 3);

    p.mProcessPreDryHeatingDurationReg = p.mProcessPreDryHeatingDuration;
    p.mProcessPhase1HeatDurationReg = p.mProcessPhase1HeatDuration;
    p.mProcessPhase2HeatDurationReg = p.mProcessPhase2HeatDuration;
    p.mProcessPhase3HeatDurationReg = p.mProcessPhase3HeatDuration;
    p.mProcessCoolingCoolP1DurationReg = p.mProcessCoolingCoolP1Duration;
    p.mProcessCoolingCoolP2DurationReg = p.mProcessCoolingCoolP2Duration;
    p.mProcessCoolingCoolP3DurationReg = p.mProcessCoolingCoolP3Duration;
    if (written)
        p.boxOutOfClassMemberToDataObject();
}

// Cooling stage 1, 2 or 3: from the temperature before it (the last burn
// temperature or the stage before) to its own. Its gradient is negative; only
// a gradient of 0 gives no duration.
void OZRIValidator::followCoolingStage(AutoGenIf_Sinter& p, int stage)
{
    int* durations[] = {&p.mProcessCoolingCoolP1Duration, &p.mProcessCoolingCoolP2Duration,
                        &p.mProcessCoolingCoolP3Duration};
    const int references[] = {p.mProcessCoolingCoolP1DurationReg, p.mProcessCoolingCoolP2DurationReg,
                              p.mProcessCoolingCoolP3DurationReg};
    const double gradients[] = {p.mProcessCoolingCoolP1Gradient, p.mProcessCoolingCoolP2Gradient,
                                p.mProcessCoolingCoolP3Gradient};
    const int temps[] = {p.mProcessPhase3BurnTemp, p.mProcessCoolingCoolP1Temp, p.mProcessCoolingCoolP2Temp,
                         p.mProcessCoolingCoolP3Temp};
    static const char* const hints[] = {"Cooling 1 Gradient is zero", "Cooling 2 Gradient is zero",
                                        "Cooling 3 Gradient is zero"};
    const int index = stage - 1;
    if (references[index] != *durations[index])
        deriveSinterGradients(p, true, false, false, stage == 1, stage == 2, stage == 3);
    else if (isZeroGradient(gradients[index]))
        warnPrecalculation(p, hints[index]);
    else
        *durations[index] = durationFromGradientSinterCooling(minus(temps[index + 1], temps[index]), gradients[index]);
}
