/*
 * Compiles a two-stage vacuum firing process map into the oven's section text. Inputs are read by
 * name through ProcessInputs over kDoubleInputs, and one SectionTextWriter collects the sections
 * in a fixed order: pre-drying and its ramp, the first vacuum stage, the second stage's ramp
 * without vacuum, the second vacuum stage, then the cooldown. The shared helpers in
 * VacuumFiringSections write the parts common to vacuum firings, so the write order below is the
 * section order the oven receives.
 */
#include "panel/ProgramCompilers.h"

#include "panel/ProcessInputs.h"
#include "panel/ProgramTime.h"
#include "panel/SectionTextWriter.h"
#include "panel/VacuumFiringSections.h"

namespace {

// The first stage's hold sections and vacuum heating run at this lift.
constexpr int kFirstStageLift = 100;
// The second stage's vacuum heating and hold run at this lift.
constexpr int kSecondStageLift = 100;

// The input names this compiler reads, each listed with its value; the Phase2 keys feed only the
// second stage and its ramp.
const ProcessInputTable kDoubleInputs = {
    {"PreDry/TempP1", 403},
    {"PreDry/TempP2", 403},
    {"PreDry/TempP3", 403},
    {"PreDry/Duration", 360},
    {"PreDry/DurationP1", 120},
    {"PreDry/DurationP2", 120},
    {"PreDry/LiftP1", 25},
    {"PreDry/LiftP2", 44},
    {"PreDry/LiftP3", 62},
    {"PreDry/PreVacuum/Duration", 0},
    {"PreDry/PreVacuum/Lift", 100},
    {"PreDry/PreVacuum/Temp", 100},
    {"PreDry/PreVacuum/Pressure", 100},
    {"Heat/StartTemp", 403},
    {"Heat/Duration", 278},
    {"Heat/Gradient", 90.0},
    {"Heat/Lift", 100},
    {"Heat/Pressure", 100},
    {"Heat/Temp", 550},
    {"Heat/VacDuration", 190},
    {"Burn/Duration", 10},
    {"Burn/Temp", 820},
    {"Phase2/Enabled", true},
    {"Phase2/Heat/Duration", 40},
    {"Phase2/Heat/Gradient", 3.0},
    {"Phase2/Heat/Lift", 100},
    {"Phase2/Heat/Pressure", 100},
    {"Phase2/Heat/Temp", 820},
    {"Phase2/Heat/VacDuration", 460},
    {"Phase2/Burn/Duration", 420},
    {"Phase2/Burn/Temp", 840},
    {"Cool/Duration", 0},
    {"Cool/Enabled", false},
    {"Cool/Lift", 75},
    {"Cool/Temp", 700},
};

// The first stage ramps from Heat/StartTemp and takes its lift from kFirstStageLift, not from
// Heat/Lift; its twelfth field is fixed true where the second stage takes Phase2/Enabled, so this
// stage is always written as enabled.
VacuumStage firstStage(const ProcessInputs& in)
{
    return {
        in.integer("Heat/StartTemp"),
        in.integer("Heat/Temp"),
        in.integer("Burn/Temp"),
        in.integer("Heat/Duration"),
        in.integer("Heat/VacDuration"),
        in.integer("Burn/Duration"),
        in.gradient("Heat/Gradient"),
        kFirstStageLift,
        in.integer("Heat/Pressure"),
        "plateau",
        "plateau",
        true,
        true,
    };
}

// The second stage ramps from the first stage's burn temperature.
VacuumStage secondStage(const ProcessInputs& in)
{
    // The second stage's heat temperature, pressure and durations come from the Phase2 keys, while
    // its starting temperature is Burn/Temp, so a change to the first stage's burn also moves the
    // start of this stage.
    return {
        in.integer("Burn/Temp"),
        in.integer("Phase2/Heat/Temp"),
        in.integer("Phase2/Burn/Temp"),
        in.integer("Phase2/Heat/Duration"),
        in.integer("Phase2/Heat/VacDuration"),
        in.integer("Phase2/Burn/Duration"),
        in.gradient("Phase2/Heat/Gradient"),
        kSecondStageLift,
        in.integer("Phase2/Heat/Pressure"),
        "brand_vac",
        "brand",
        in.flag("Phase2/Enabled"),
        false,
    };
}

// The second stage's ramp without vacuum, from the first stage's burn
// temperature to Phase2/Heat/Temp.
void writeSecondStageRamp(const ProcessInputs& in, const VacuumStage& stage, SectionTextWriter& writer)
{
    // When Phase2/Enabled is false the section is still written, with duration 0 and not run; when
    // it is enabled but the ramp time is below 1, the section keeps that time but is not run
    // either. With the default inputs both ends are 820, so the ramp spans no temperature
    // difference.
    const int ramp = calcRampTime(stage.vacStartTemp, stage.rampStartTemp, stage.gradient);
    writer
        .open(stage.enabled && ramp >= 1, stage.rampStartTemp, stage.vacStartTemp, stage.enabled ? ramp : 0,
              in.integer("Phase2/Heat/Lift"))
        .item("vacuum", 0)
        .close("heat_prevac");
}

} // namespace

QByteArray compileDoubleSections(const QVariantMap& process)
{
    const ProcessInputs in(process, kDoubleInputs);
    // The second stage is built first because its ramp, written before it, needs the same
    // temperatures and gradient.
    const VacuumStage second = secondStage(in);
    SectionTextWriter writer;
    writePreDryAndRamp(in, writer);
    writeVacuumStage(firstStage(in), writer);
    writeSecondStageRamp(in, second, writer);
    writeVacuumStage(second, writer);
    writeVacuumFiringCooldown(in, writer);
    return writer.text();
}
