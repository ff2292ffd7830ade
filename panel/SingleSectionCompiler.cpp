/*
 * Compiles a single firing from one reader over the table below, so a path missing from the
 * Process map takes the table's fallback. The shared pre-drying-and-ramp writer and the cooldown
 * writer take that reader. The burn stage between them is built here from the Heat and Burn
 * values. All three write into one writer, which numbers the sections in the order of the calls.
 */
#include "panel/ProgramCompilers.h"

#include "panel/ProcessInputs.h"
#include "panel/SectionTextWriter.h"
#include "panel/VacuumFiringSections.h"

namespace {

// Each path read must appear here. The PreDry and Cool entries are not read in this file, so they
// serve the shared writers that receive the reader.
const ProcessInputTable kSingleInputs = {
    {"PreDry/TempP1", 500},
    {"PreDry/TempP2", 500},
    {"PreDry/TempP3", 500},
    {"PreDry/Duration", 360},
    {"PreDry/DurationP1", 120},
    {"PreDry/DurationP2", 120},
    {"PreDry/LiftP1", 25},
    {"PreDry/LiftP2", 44},
    {"PreDry/LiftP3", 62},
    {"PreDry/PreVacuum/Duration", 0},
    {"PreDry/PreVacuum/Lift", 100},
    {"PreDry/PreVacuum/Pressure", 100},
    {"PreDry/PreVacuum/Temp", 100},
    {"Heat/StartTemp", 500},
    {"Heat/Duration", 360},
    {"Heat/Gradient", 60.0},
    {"Heat/Lift", 100},
    {"Heat/Pressure", 100},
    {"Heat/Temp", 500},
    {"Heat/VacDuration", 360},
    {"Burn/Duration", 180},
    {"Burn/Temp", 900},
    {"Cool/Duration", 0},
    {"Cool/Enabled", false},
    {"Cool/Lift", 75},
    {"Cool/Temp", 200},
};

} // namespace

QByteArray compileSingleSections(const QVariantMap& process)
{
    const ProcessInputs in(process, kSingleInputs);
    // Aggregate initialisation is positional, so this order must match the member order of
    // VacuumStage.
    const VacuumStage burn = {
        in.integer("Heat/StartTemp"),
        in.integer("Heat/Temp"),
        in.integer("Burn/Temp"),
        in.integer("Heat/Duration"),
        in.integer("Heat/VacDuration"),
        in.integer("Burn/Duration"),
        in.gradient("Heat/Gradient"),
        in.integer("Heat/Lift"),
        in.integer("Heat/Pressure"),
        "brand_vac",
        "brand",
        true,
        true,
    };
    // A single writer for all three calls keeps the section numbers running. Reordering the calls
    // therefore reorders and renumbers the sections.
    SectionTextWriter writer;
    writePreDryAndRamp(in, writer);
    writeVacuumStage(burn, writer);
    writeVacuumFiringCooldown(in, writer);
    return writer.text();
}
