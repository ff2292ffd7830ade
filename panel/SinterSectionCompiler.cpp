#include "panel/ProgramCompilers.h"

#include "panel/ProcessInputs.h"
#include "panel/SectionTextWriter.h"

#include <cstdio>

namespace {

// Lift of the holds at the three sintering temperatures.
constexpr int kHoldLift = 100;
// Sinter sections after the pre-drying never heat with turbo.
constexpr int kTurbo = 0;
constexpr int kCoolingSteps = 3;

const ProcessInputTable kSinterInputs = {
    {"PreDryEnabled", false},
    {"Sinter", true},
    {"PreDry/StartTemp", 100},
    {"PreDry/StartPos", 0},
    {"PreDry/Lift", 50},
    {"PreDry/HeatingDuration", 180},
    {"PreDry/DryTemp", 150},
    {"PreDry/DryDuration", 1200},
    {"Phase1/Enabled", true},
    {"Phase1/Heat/StartTemp", 200},
    {"Phase1/Heat/Duration", 500},
    {"Phase1/Heat/Lift", 100},
    {"Phase1/Burn/Temp", 700},
    {"Phase1/Burn/Duration", 120},
    {"Phase2/Heat/Duration", 600},
    {"Phase2/Heat/Lift", 100},
    {"Phase2/Burn/Temp", 1300},
    {"Phase2/Burn/Duration", 120},
    {"Phase3/Heat/Duration", 345},
    {"Phase3/Heat/Lift", 100},
    {"Phase3/Burn/Temp", 1530},
    {"Phase3/Burn/Duration", 1500},
    {"Cooling/CoolP1/Control", false},
    {"Cooling/CoolP1/Duration", 1060},
    {"Cooling/CoolP1/HoldTime", 0},
    {"Cooling/CoolP1/Lift", 80},
    {"Cooling/CoolP1/Temp", 1000},
    {"Cooling/CoolP2/Control", false},
    {"Cooling/CoolP2/Duration", 900},
    {"Cooling/CoolP2/HoldTime", 0},
    {"Cooling/CoolP2/Lift", 60},
    {"Cooling/CoolP2/Temp", 700},
    {"Cooling/CoolP3/Control", false},
    {"Cooling/CoolP3/Duration", 900},
    {"Cooling/CoolP3/HoldTime", 0},
    {"Cooling/CoolP3/Lift", 40},
    {"Cooling/CoolP3/Temp", 700},
};

// A sintering section: run when runs, timed only when timed.
void writeSinterSection(SectionTextWriter& writer, bool runs, bool timed, int startTemp, int stopTemp, int time,
                        int lift, const char* phase)
{
    writer.open(runs, startTemp, stopTemp, timed ? time : 0, lift).item("turbo", kTurbo).close(phase);
}

// The pre-drying heat and hold, run and timed only when pre-drying is on.
void writePreDrying(const ProcessInputs& in, SectionTextWriter& writer)
{
    const bool preDry = in.flag("PreDryEnabled");
    const int dryTemp = in.integer("PreDry/DryTemp");
    const int heating = in.integer("PreDry/HeatingDuration");
    writer
        .open(preDry, in.integer("PreDry/StartTemp"), dryTemp, preDry ? (heating < 1 ? 1 : heating) : 0,
              in.integer("PreDry/StartPos"))
        .close("heat");
    writer.open(preDry, dryTemp, dryTemp, preDry ? in.integer("PreDry/DryDuration") : 0, in.integer("PreDry/Lift"))
        .close("brand");
}

// The first heating starts at the end of the pre-drying, or at its own start
// temperature without pre-drying.
int firstHeatingStartTemp(const ProcessInputs& in)
{
    return in.flag("PreDryEnabled") ? in.integer("PreDry/DryTemp") : in.integer("Phase1/Heat/StartTemp");
}

// The three heatings with their holds. The second heating starts at the
// first hold's temperature, or where the first heating would have started
// when the first phase is off.
void writeSintering(const ProcessInputs& in, bool sinter, SectionTextWriter& writer)
{
    const bool phase1 = in.flag("Phase1/Enabled");
    const bool first = sinter && phase1;
    const int burn1 = in.integer("Phase1/Burn/Temp");
    const int burn2 = in.integer("Phase2/Burn/Temp");
    const int burn3 = in.integer("Phase3/Burn/Temp");
    const int hold1 = in.integer("Phase1/Burn/Duration");
    const int hold2 = in.integer("Phase2/Burn/Duration");
    const int hold3 = in.integer("Phase3/Burn/Duration");
    const int secondStart = phase1 ? burn1 : firstHeatingStartTemp(in);

    writeSinterSection(writer, first, first, firstHeatingStartTemp(in), burn1, in.integer("Phase1/Heat/Duration"),
                       in.integer("Phase1/Heat/Lift"), "heat");
    writeSinterSection(writer, first && hold1 > 0, first, burn1, burn1, hold1, kHoldLift, "plateau");
    writeSinterSection(writer, sinter, sinter, secondStart, burn2, in.integer("Phase2/Heat/Duration"),
                       in.integer("Phase2/Heat/Lift"), "heat");
    writeSinterSection(writer, sinter && hold2 > 0, sinter, burn2, burn2, hold2, kHoldLift, "plateau");
    writeSinterSection(writer, sinter, sinter, burn2, burn3, in.integer("Phase3/Heat/Duration"),
                       in.integer("Phase3/Heat/Lift"), "heat");
    writeSinterSection(writer, sinter && hold3 > 0, sinter, burn3, burn3, hold3, kHoldLift, "brand");
}

// Each cooling step cools from the previous temperature, the last sintering
// temperature first, under control only when its Control flag is set, and
// then holds.
void writeCooling(const ProcessInputs& in, bool sinter, SectionTextWriter& writer)
{
    int fromTemp = in.integer("Phase3/Burn/Temp");
    for (int step = 1; step <= kCoolingSteps; ++step) {
        const QByteArray map = "Cooling/CoolP" + QByteArray::number(step) + '/';
        const bool controlled = sinter && in.flag(map + "Control");
        const int temp = in.integer(map + "Temp");
        const int lift = in.integer(map + "Lift");
        writeSinterSection(writer, controlled, controlled, fromTemp, temp, in.integer(map + "Duration"), lift,
                           "cooldown_grad");
        writeSinterSection(writer, sinter, sinter, temp, temp, in.integer(map + "HoldTime"), lift, "cooldown_hold");
        fromTemp = temp;
    }
}

} // namespace

QByteArray compileSinterSections(const QVariantMap& process, int ovenType)
{
    std::printf("ovenType: %d \n", ovenType);
    const ProcessInputs in(process, kSinterInputs);
    const bool sinter = in.flag("Sinter");
    SectionTextWriter writer;
    writePreDrying(in, writer);
    writeSintering(in, sinter, writer);
    writeCooling(in, sinter, writer);
    return writer.text();
}
