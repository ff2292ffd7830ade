/*
 * Writes the sections of a vacuum firing into a SectionTextWriter. Each section is one open call
 * with its run flag, start and stop temperatures, time and lift, then a "vacuum" item and a close
 * with its phase name. The pre-drying and ramp sections and the cool-down take their values from
 * named ProcessInputs entries. A stage's four sections take theirs from a VacuumStage whose times
 * are split by the ProgramTime calculations. Each function writes its sections in a fixed order.
 */
#include "panel/VacuumFiringSections.h"

#include "panel/ProcessInputs.h"
#include "panel/ProgramTime.h"
#include "panel/SectionTextWriter.h"

namespace {

// A section the oven runs when its time is at least one second.
SectionTextWriter& openTimed(SectionTextWriter& writer, int startTemp, int stopTemp, int time, int lift)
{
    // A time of 0 or below passes false as the run flag, but the time itself goes on unchanged.
    return writer.open(time >= 1, startTemp, stopTemp, time, lift);
}

SectionTextWriter& openStageSection(SectionTextWriter& writer, const VacuumStage& stage, bool runs, int startTemp,
                                    int stopTemp, int time)
{
    // A disabled stage passes false and time 0, whatever runs and time say; the lift is passed
    // either way. For example, enabled false with time 120 gives open(false, start, stop, 0,
    // lift).
    return writer.open(stage.enabled && runs, startTemp, stopTemp, stage.enabled ? time : 0, stage.lift);
}

} // namespace

void writePreDryAndRamp(const ProcessInputs& in, SectionTextWriter& writer)
{
    const int liftStep1 = in.integer("PreDry/DurationP1");
    const int liftStep2 = in.integer("PreDry/DurationP2");
    // The third step's time comes from calcTimeLeft on PreDry/Duration and the two earlier step
    // times.
    const int liftStep3 = calcTimeLeft(in.integer("PreDry/Duration"), liftStep1, liftStep2);
    const int temp1 = in.integer("PreDry/TempP1");
    const int temp2 = in.integer("PreDry/TempP2");
    const int temp3 = in.integer("PreDry/TempP3");
    const int vacTemp = in.integer("PreDry/PreVacuum/Temp");
    const int heatStart = in.integer("Heat/StartTemp");
    const int heatTemp = in.integer("Heat/Temp");
    // The ramp section runs only when this computed time is at least 1.
    const int ramp = calcRampTime(heatTemp, heatStart, in.gradient("Heat/Gradient"));

    // Each pre-drying step holds one temperature, since start equals stop, with vacuum 0; only the
    // pre-vacuum section carries a pressure.
    openTimed(writer, temp1, temp1, liftStep1, in.integer("PreDry/LiftP1")).item("vacuum", 0).close("predry_lift1");
    openTimed(writer, temp2, temp2, liftStep2, in.integer("PreDry/LiftP2")).item("vacuum", 0).close("predry_lift2");
    openTimed(writer, temp3, temp3, liftStep3, in.integer("PreDry/LiftP3")).item("vacuum", 0).close("predry_lift3");
    openTimed(writer, vacTemp, vacTemp, in.integer("PreDry/PreVacuum/Duration"), in.integer("PreDry/PreVacuum/Lift"))
        .item("vacuum", in.integer("PreDry/PreVacuum/Pressure"))
        .close("predry_vac");
    openTimed(writer, heatStart, heatTemp, ramp, in.integer("Heat/Lift")).item("vacuum", 0).close("heat_prevac");
}

void writeVacuumStage(const VacuumStage& s, SectionTextWriter& writer)
{
    // endTemp is both the stop of heat_vac and the start of heat, so the two heating sections join
    // at the same temperature.
    const int endTemp = calcRampEndTemp(s.vacStartTemp, s.vacDuration, s.burnTemp, s.gradient);
    const int vacHeating = calcRampTimeLimited(s.burnTemp, s.vacStartTemp, s.vacDuration, s.gradient);
    const int heating = calcTimeAfterRamp(s.heatDuration, s.vacDuration, s.vacStartTemp, s.rampStartTemp, s.gradient);
    const int vacHold = calcTimeWithRamp(s.vacDuration, s.heatDuration, s.rampStartTemp, s.vacStartTemp, s.gradient);
    const int hold =
        calcTimeBeforeRamp(s.burnDuration, s.vacDuration, s.vacStartTemp, s.rampStartTemp, s.gradient, s.heatDuration);
    // With vacHeatingByVacDuration, the run flag follows vacDuration alone. For example,
    // vacDuration 30 with a computed vacHeating of 0 still writes heat_vac as run, with time 0.
    const bool vacHeatingRuns = s.vacHeatingByVacDuration ? s.vacDuration >= 1 : vacHeating >= 1;

    openStageSection(writer, s, vacHeatingRuns, s.vacStartTemp, endTemp, vacHeating)
        .item("vacuum", s.pressure)
        .close("heat_vac");
    openStageSection(writer, s, heating >= 1, endTemp, s.burnTemp, heating).item("vacuum", 0).close("heat");
    // The vacuum hold and the hold both stay at burnTemp; their phase names come from the stage.
    openStageSection(writer, s, vacHold >= 1, s.burnTemp, s.burnTemp, vacHold)
        .item("vacuum", s.pressure)
        .close(s.vacHoldPhase);
    openStageSection(writer, s, hold >= 1, s.burnTemp, s.burnTemp, hold).item("vacuum", 0).close(s.holdPhase);
}

void writeVacuumFiringCooldown(const ProcessInputs& in, SectionTextWriter& writer)
{
    const bool enabled = in.flag("Cool/Enabled");
    const int temp = in.integer("Cool/Temp");
    // A disabled cool-down is written with time 0 and not run; its temperature is both start and
    // stop.
    writer.open(enabled, temp, temp, enabled ? in.integer("Cool/Duration") : 0, in.integer("Cool/Lift"))
        .item("vacuum", 0)
        .close("cooldown");
}
