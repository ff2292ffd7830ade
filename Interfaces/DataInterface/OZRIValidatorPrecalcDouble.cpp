// The precalculation of Double programs: two heating phases, each with its
// vacuum; the temperature distance is TempDelta1.

#include "Interfaces/DataInterface/OZRIValidator.h"

#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/ProgramArithmetic.h"

#include <algorithm>

using namespace ProgramArithmetic;

namespace {

// The vacuum of phase 1 ends no later than its hold phase.
void boundVacuum1(AutoGenIf_Double& p)
{
    // Phase 1: the vacuum ends no later than the hold plus the ramp from the vacuum start to burn
    // temperature 1.
    p.mProcessHeatVacDurationMax =
        plus(p.mProcessBurnDuration, rampTime(p.mProcessBurnTemp, p.mProcessHeatTemp, p.mProcessHeatGradient));
    p.mProcessHeatVacDuration = std::min(p.mProcessHeatVacDuration, p.mProcessHeatVacDurationMax);
}

void boundVacuum2(AutoGenIf_Double& p)
{
    // Phase 2 is bounded the same way, with its ramp running from the phase-2 vacuum start to burn
    // temperature 2.
    p.mProcessPhase2HeatVacDurationMax =
        plus(p.mProcessPhase2BurnDuration,
             rampTime(p.mProcessPhase2BurnTemp, p.mProcessPhase2HeatTemp, p.mProcessPhase2HeatGradient));
    p.mProcessPhase2HeatVacDuration = std::min(p.mProcessPhase2HeatVacDuration, p.mProcessPhase2HeatVacDurationMax);
}

} // namespace

bool OZRIValidator::deriveDoubleGradients(AutoGenIf_Double& program, bool write)
{
    AutoGenIf_Double& p = program;
    // Each phase is written on its own when its gradient was derived, so with write set the object
    // can be written twice.
    if (p.mProcessHeatDuration <= 0) {
        warnPrecalculation(p, "Heat Duration 1 is zero");
    } else {
        p.mProcessHeatGradient =
            gradientFromDuration(minus(p.mProcessBurnTemp, p.mProcessHeatStartTemp), p.mProcessHeatDuration);
        if (write)
            p.boxOutOfClassMemberToDataObject();
    }
    // With phase 2 off, its gradient keeps its value; the references are left to
    // adjustDoubleVacuum.
    if (!p.mProcessPhase2Enabled)
        return true;
    if (p.mProcessPhase2HeatDuration <= 0) {
        warnPrecalculation(p, "Heat Duration 2 is zero");
    } else {
        p.mProcessPhase2HeatGradient =
            gradientFromDuration(minus(p.mProcessPhase2BurnTemp, p.mProcessBurnTemp), p.mProcessPhase2HeatDuration);
        if (write)
            p.boxOutOfClassMemberToDataObject();
    }
    return true;
}

bool OZRIValidator::stepDoublePhase2(AutoGenIf_Double& p)
{
    // An edited phase-2 duration re-derives both phases' gradients, unwritten, and returns true so
    // that the caller does not derive them again.
    if (p.mProcessPhase2HeatDurationReg != p.mProcessPhase2HeatDuration) {
        deriveDoubleGradients(p, false);
        return true;
    }
    // Otherwise the phase-2 duration follows its gradient, rounded, and false tells the caller
    // that no gradient was derived.
    if (isPositiveGradient(p.mProcessPhase2HeatGradient))
        p.mProcessPhase2HeatDuration = durationFromGradientRounding(minus(p.mProcessPhase2BurnTemp, p.mProcessBurnTemp),
                                                                    p.mProcessPhase2HeatGradient);
    else
        warnPrecalculation(p, "Heat Gradient 2 is zero");
    return false;
}

// The limits come from the values on entry. A phase 2 that is switched off
// keeps the previous limits of the values that only it bounds. The
// durations follow their gradients unless edited; the duration references
// are left to adjustDoubleVacuum.
void OZRIValidator::precalculateDouble(AutoGenIf_Double& program, bool written)
{
    if (!hasThresholds())
        return;
    AutoGenIf_Double& p = program;
    // TempDelta1 is the minimum distance for every pair of temperatures in both phases.
    const int tempDelta = p.mProcessTempDelta1;
    const bool phase2 = p.mProcessPhase2Enabled;

    takeThresholds("double/predry/temp", p.mcProcessPreDryTempP1_Min, p.mcProcessPreDryTempP1_Max,
                   p.mProcessPreDryTempP1Min, p.mProcessPreDryTempP1Max);
    p.mProcessPreDryTempP2Min = p.mProcessPreDryTempP3Min = p.mProcessPreDryTempP1Min;
    p.mProcessPreDryTempP2Max = p.mProcessPreDryTempP3Max = p.mProcessPreDryTempP1Max;
    takeThresholds("double/predry/duration", p.mcProcessPreDryDuration_Min, p.mcProcessPreDryDuration_Max,
                   p.mProcessPreDryDurationMin, p.mProcessPreDryDurationMax);
    takeThresholds("double/prevacuum/temp", p.mcProcessPreDryPreVacuumTemp_Min, p.mcProcessPreDryPreVacuumTemp_Max,
                   p.mProcessPreDryPreVacuumTempMin, p.mProcessPreDryPreVacuumTempMax);
    takeThresholds("double/prevacuum/duration", p.mcProcessPreDryPreVacuumDuration_Min,
                   p.mcProcessPreDryPreVacuumDuration_Max, p.mProcessPreDryPreVacuumDurationMin,
                   p.mProcessPreDryPreVacuumDurationMax);
    int startTempMax = 0;
    takeThresholds("double/heat/starttemp", p.mcProcessHeatStartTemp_Min, p.mcProcessHeatStartTemp_Max,
                   p.mProcessHeatStartTempMin, startTempMax);
    p.mProcessHeatStartTempMax = std::min(startTempMax, minus(p.mProcessBurnTemp, tempDelta));
    takeThresholds("double/heat/duration", p.mcProcessHeatDuration_Min, p.mcProcessHeatDuration_Max,
                   p.mProcessHeatDurationMin, p.mProcessHeatDurationMax);
    p.mProcessHeatTempMin = std::max(p.mProcessHeatStartTemp, p.mcProcessHeatTemp_Min);
    p.mProcessHeatTempMax = std::min(p.mProcessBurnTemp, p.mcProcessHeatTemp_Max);
    int burnTempMin = 0;
    takeThresholds("double/burn/temp", p.mcProcessBurnTemp_Min, p.mcProcessBurnTemp_Max, burnTempMin,
                   p.mProcessBurnTempMax);
    p.mProcessBurnTempMin = std::max(burnTempMin, plus(p.mProcessHeatStartTemp, tempDelta));
    takeThresholds("double/burn/duration", p.mcProcessBurnDuration_Min, p.mcProcessBurnDuration_Max,
                   p.mProcessBurnDurationMin, p.mProcessBurnDurationMax);
    takeThresholds("double/heat2/duration", p.mcProcessPhase2HeatDuration_Min, p.mcProcessPhase2HeatDuration_Max,
                   p.mProcessPhase2HeatDurationMin, p.mProcessPhase2HeatDurationMax);
    // The phase-2 vacuum start lies between the two burn temperatures.
    p.mProcessPhase2HeatTempMin = std::max(p.mProcessBurnTemp, p.mcProcessPhase2HeatTemp_Min);
    p.mProcessPhase2HeatTempMax = std::min(p.mProcessPhase2BurnTemp, p.mcProcessPhase2HeatTemp_Max);
    // With phase 2 on, this replaces the burn maximum stored above: burn temperature 1 must also
    // stay tempDelta below burn temperature 2.
    if (phase2) {
        p.mProcessBurnTempMax = std::min(threshold("double/burn/temp", p.mcProcessBurnTemp_Max, false),
                                         minus(p.mProcessPhase2BurnTemp, tempDelta));
        int burn2TempMin = 0;
        takeThresholds("double/burn2/temp", p.mcProcessPhase2BurnTemp_Min, p.mcProcessPhase2BurnTemp_Max, burn2TempMin,
                       p.mProcessPhase2BurnTempMax);
        p.mProcessPhase2BurnTempMin = std::max(burn2TempMin, plus(p.mProcessBurnTemp, tempDelta));
        takeThresholds("double/burn2/duration", p.mcProcessPhase2BurnDuration_Min, p.mcProcessPhase2BurnDuration_Max,
                       p.mProcessPhase2BurnDurationMin, p.mProcessPhase2BurnDurationMax);
    }
    int coolTempMax = 0;
    takeThresholds("double/cool/temp", p.mcProcessCoolTemp_Min, p.mcProcessCoolTemp_Max, p.mProcessCoolTempMin,
                   coolTempMax);
    // Cooling must stay tempDelta below the last burn temperature reached, that of phase 2 when it
    // is on.
    const int lastBurnTemp = phase2 ? p.mProcessPhase2BurnTemp : p.mProcessBurnTemp;
    p.mProcessCoolTempMax = std::min(coolTempMax, minus(lastBurnTemp, tempDelta));
    takeThresholds("double/cool/duration", p.mcProcessCoolDuration_Min, p.mcProcessCoolDuration_Max,
                   p.mProcessCoolDurationMin, p.mProcessCoolDurationMax);
    takeThresholds("double/cool/lift", p.mcProcessCoolLift_Min, p.mcProcessCoolLift_Max, p.mProcessCoolLiftMin,
                   p.mProcessCoolLiftMax);

    const int delta1 = minus(p.mProcessBurnTemp, p.mProcessHeatStartTemp);
    // Phase 2 is stepped only when it is on and its ramp spans at least tempDelta.
    const bool secondRamp = phase2 && minus(p.mProcessPhase2BurnTemp, p.mProcessBurnTemp) >= tempDelta;
    // A too-narrow phase-1 ramp leaves phase 1 and its vacuum untouched; only phase 2 is stepped
    // and bounded.
    if (delta1 < tempDelta) {
        if (secondRamp) {
            stepDoublePhase2(p);
            boundVacuum2(p);
        }
    } else if (p.mProcessHeatDurationReg == p.mProcessHeatDuration) {
        // An unedited phase-1 duration follows its gradient, rounded here where Single truncates.
        deriveStageDuration(p, delta1, p.mProcessHeatGradient, p.mProcessHeatDuration, durationFromGradientRounding,
                            "Heat Gradient 1 is zero");
        if (secondRamp)
            stepDoublePhase2(p);
        // The bounds come after the derivations because they read the fresh gradients.
        boundVacuum1(p);
        if (secondRamp)
            boundVacuum2(p);
    } else {
        // If stepDoublePhase2 returned false, it has already set the phase-2 duration from its
        // gradient; deriveDoubleGradients then derives phase 2's gradient again from that
        // duration, together with phase 1's.
        const bool derived = secondRamp && stepDoublePhase2(p);
        if (!derived)
            deriveDoubleGradients(p, false);
        boundVacuum1(p);
        if (secondRamp)
            boundVacuum2(p);
    }
    splitDoublePreDry(p);
    if (written)
        p.boxOutOfClassMemberToDataObject();
}

// Phase 1 as adjustSingleVacuum, but a vacuum that goes on into phase 2
// lasts through the hold phase. With phase 2 off its vacuum is 0.
bool OZRIValidator::adjustDoubleVacuum(AutoGenIf_Double& program)
{
    AutoGenIf_Double& p = program;
    const int heat = p.mProcessHeatDuration;
    const int heatReg = p.mProcessHeatDurationReg;
    const int vacReg = p.mProcessHeatVacDurationReg;
    const int heat2 = p.mProcessPhase2HeatDuration;
    const int heat2Reg = p.mProcessPhase2HeatDurationReg;
    const int vac2Reg = p.mProcessPhase2HeatVacDurationReg;
    const bool phase2 = p.mProcessPhase2Enabled;
    // The phase-1 vacuum carries on through the hold only when a phase-2 vacuum is running and
    // phase 2 is on.
    const bool through = p.mProcessPhase2HeatVacDuration > 0 && phase2;
    int& vac = p.mProcessHeatVacDuration;
    int& vac2 = p.mProcessPhase2HeatVacDuration;

    if (heatReg != heat) {
        if (vac > 0 && p.mProcessHeatTemp == p.mProcessHeatStartTemp) {
            const int moved = plus(heat, minus(vacReg, heatReg));
            // Example: heatReg 10, vacReg 15, heat 12, hold 20 gives moved 17. A moved value above
            // the maximum is capped; otherwise it is 32 when the vacuum goes on through, else 17.
            // The cap is tested on moved, not on 32.
            if (minus(vacReg, heatReg) <= 0)
                vac = heat;
            else if (moved > p.mProcessHeatVacDurationMax)
                vac = p.mProcessHeatVacDurationMax;
            else
                vac = through ? plus(heat, p.mProcessBurnDuration) : moved;
        } else if (vac > 0) {
            vac = through ? plus(heat, p.mProcessBurnDuration) : heat;
            p.mProcessHeatTemp = p.mProcessHeatStartTemp;
        } else if (p.mProcessHeatTemp != p.mProcessHeatStartTemp) {
            p.mProcessHeatTemp = p.mProcessHeatStartTemp;
        }
    }
    // A switched-off phase 2 loses its vacuum, even when its duration did not change.
    if (!phase2) {
        vac2 = 0;
    } else if (heat2Reg != heat2) {
        // The phase-2 vacuum starts at burn temperature 1, the start of ramp 2, and keeps its lead
        // as in phase 1.
        if (vac2 > 0 && p.mProcessPhase2HeatTemp == p.mProcessBurnTemp) {
            vac2 = minus(vac2Reg, heat2Reg) <= 0
                       ? heat2
                       : std::min(plus(heat2, minus(vac2Reg, heat2Reg)), p.mProcessPhase2HeatVacDurationMax);
        } else if (vac2 > 0) {
            vac2 = heat2;
            p.mProcessPhase2HeatTemp = p.mProcessBurnTemp;
        } else if (p.mProcessPhase2HeatTemp != p.mProcessBurnTemp) {
            p.mProcessPhase2HeatTemp = p.mProcessBurnTemp;
        }
    }
    // All four references take the current values, so the next call sees no edit until the
    // operator changes a duration again.
    p.mProcessPhase2HeatDurationReg = heat2;
    p.mProcessHeatDurationReg = heat;
    p.mProcessHeatVacDurationReg = vac;
    p.mProcessPhase2HeatVacDurationReg = vac2;
    return true;
}
