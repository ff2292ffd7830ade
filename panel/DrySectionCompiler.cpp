/*
 * Compiles a drying process map into three sections written in order: a pre-drying section that is
 * never run, a heating ramp from PreDry/Temp to Burn/Temp, and a burn holding Burn/Temp.
 */
#include "panel/ProgramCompilers.h"

#include "panel/ProcessInputs.h"
#include "panel/SectionTextWriter.h"

namespace {

const ProcessInputTable kDryInputs = {
    {"PreDry/Lift", 50},    {"PreDry/Temp", 50}, {"Heat/Lift", 100},
    {"Heat/Duration", 180}, {"Burn/Temp", 150},  {"Burn/Duration", 1800},
};

} // namespace

QByteArray compileDrySections(const QVariantMap& process)
{
    const ProcessInputs in(process, kDryInputs);
    const int preDryTemp = in.integer("PreDry/Temp");
    const int burnTemp = in.integer("Burn/Temp");
    const int heatLift = in.integer("Heat/Lift");
    SectionTextWriter writer;
    // The pre-drying position is passed to the oven but never run.
    writer.open(false, preDryTemp, preDryTemp, 0, in.integer("PreDry/Lift")).close("predry_lift1");
    // The ramp lasts Heat/Duration; with the defaults it goes from 50 to 150 in 180.
    writer.open(true, preDryTemp, burnTemp, in.integer("Heat/Duration"), heatLift).close("heat");
    // The burn has no lift input of its own and runs at Heat/Lift, as the ramp does.
    writer.open(true, burnTemp, burnTemp, in.integer("Burn/Duration"), heatLift).close("brand");
    return writer.text();
}
