/*
 * Compiles a press program into text through SectionTextWriter: heat_vac, brand_vac, two
 * compression sections and cooldown, in that order. ProcessInputs supplies each value, falling
 * back to the table below.
 */
#include "panel/ProgramCompilers.h"

#include "panel/ProcessInputs.h"
#include "panel/SectionTextWriter.h"

namespace {

// Lift and vacuum of the holds and pressings, whatever the program says.
constexpr int kHoldLift = 100;
// Applied to every section except cooldown, which is written with vacuum 0.
constexpr int kVacuum = 100;
// The compression joint of a section that does not press.
constexpr int kNoJoint = 0;

// Used only for paths missing from the program map. Every path read below must appear here.
const ProcessInputTable kPressInputs = {
    {"Burn/Duration", 180},
    {"Burn/Temp", 1000},
    {"Cool/Duration", 0},
    {"Cool/Enabled", false},
    {"Cool/Lift", 75},
    {"Cool/Temp", 200},
    {"Heat/Duration", 360},
    {"Heat/Lift", 100},
    {"Heat/StartTemp", 700},
    {"Press/PressureTime1", 180},
    {"Press/PressureTime2", 180},
    {"Press/PressureLevel1", QStringLiteral("Level1")},
    {"Press/PressureLevel2", QStringLiteral("Level1")},
};

// A pressing holds at the burn temperature from start to end, for the given time, at the fixed
// lift.
void writePressing(const ProcessInputs& in, int burnTemp, const char* timePath, const char* levelPath,
                   SectionTextWriter& writer)
{
    writer.open(true, burnTemp, burnTemp, in.integer(timePath), kHoldLift)
        .item("vacuum", kVacuum)
        .item("compression_joint", pressureLevelNumber(in.text(levelPath)))
        .close("compression");
}

} // namespace

int pressureLevelNumber(const QString& levelText)
{
    // Only the exact text "Level2" gives 2. "Level1", "Level3" and an empty string all give 1.
    return levelText == QLatin1String("Level2") ? 2 : 1;
}

QByteArray compilePressSections(const QVariantMap& process)
{
    const ProcessInputs in(process, kPressInputs);
    const int burnTemp = in.integer("Burn/Temp");
    const bool coolEnabled = in.flag("Cool/Enabled");
    const int coolTemp = in.integer("Cool/Temp");
    SectionTextWriter writer;
    // Heats from the start temperature up to the burn temperature over Heat/Duration.
    writer.open(true, in.integer("Heat/StartTemp"), burnTemp, in.integer("Heat/Duration"), in.integer("Heat/Lift"))
        .item("vacuum", kVacuum)
        .item("compression_joint", kNoJoint)
        .close("heat_vac");
    writer.open(true, burnTemp, burnTemp, in.integer("Burn/Duration"), kHoldLift)
        .item("vacuum", kVacuum)
        .item("compression_joint", kNoJoint)
        .close("brand_vac");
    // Both pressings are always written, each with its own time and level.
    writePressing(in, burnTemp, "Press/PressureTime1", "Press/PressureLevel1", writer);
    writePressing(in, burnTemp, "Press/PressureTime2", "Press/PressureLevel2", writer);
    // A disabled cooldown is still written, with a duration of 0 and coolEnabled passed where the
    // other sections pass true.
    writer.open(coolEnabled, coolTemp, coolTemp, coolEnabled ? in.integer("Cool/Duration") : 0, in.integer("Cool/Lift"))
        .item("vacuum", 0)
        .item("compression_joint", kNoJoint)
        .close("cooldown");
    return writer.text();
}
