/*
 * Tests the section-text compilers by running each one on a process map and splitting its output
 * into sections of comma-separated key=value items. Every case in a table names a compiler, its
 * input map, the expected section count, optionally the whole expected text, and the items that
 * given sections must carry. checkCase runs each case through the same structural checks before it
 * looks at those items. Further tests fix the order of keys for each kind, the conversion of
 * inputs of other types with their fallbacks to defaults, the console line the sinter compiler
 * writes, and the strict match of pressureLevelNumber.
 */
#include "panel/ProgramCompilers.h"

#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QList>
#include <QVariantMap>

#include <functional>
#include <unistd.h>
#include <vector>

namespace {

using Items = QList<QByteArray>;
using Compiler = std::function<QByteArray(const QVariantMap&)>;

// The items of every section of a section text, in order.
QList<Items> sectionsOf(const QByteArray& text)
{
    // Returns an empty list when the text is not framed by braces, so checkCase's count assertion
    // fails for it unless a case expects zero sections.
    QList<Items> sections;
    if (!text.startsWith('{') || !text.endsWith('}')) {
        // ADD_FAILURE is non-fatal, so the calling case still reports its own count mismatch
        // afterwards.
        ADD_FAILURE() << "not a section text: " << text.constData();
        return sections;
    }
    // With the outer braces removed, "{a,b}{c,d}" becomes "a,b}{c,d", and splitting on '}' yields
    // "a,b" and "{c,d". The closing brace of the last section was stripped, so no empty trailing
    // piece appears.
    for (const QByteArray& section : text.mid(1, text.size() - 2).split('}')) {
        // The first piece never has a leading brace, because the outer one was stripped. Any later
        // piece without one means something stood between "}" and "{".
        if (!section.startsWith('{') && !sections.isEmpty()) {
            ADD_FAILURE() << "text between sections: " << section.constData();
        }
        // Drops the leading '{' of every piece but the first, so each section splits into bare
        // items.
        sections.append(section.mid(sections.isEmpty() ? 0 : 1).split(','));
    }
    return sections;
}

// Builds the four items that every kind writes first, in that order. Checks use contains() item by
// item, so extra items can be appended with + Items{...} and their order in a check does not
// matter.
Items tuple(int execute, int startTemp, int stopTemp, int time)
{
    return {"execute=" + QByteArray::number(execute), "start_temp=" + QByteArray::number(startTemp),
            "stop_temp=" + QByteArray::number(stopTemp), "time=" + QByteArray::number(time)};
}

// Items that a section must carry.
struct SectionCheck
{
    // Index of the section the items are looked up in.
    int section;
    // Each item must occur in that section as a whole item; the other items of the section are not
    // checked.
    Items items;
};

// One compiler run and what its output must satisfy.
struct CompilerCase
{
    const char* name;
    Compiler compile;
    QVariantMap process;
    // Exact number of sections the output must split into.
    int sectionCount;
    QByteArray text; // the whole text when not empty
    std::vector<SectionCheck> checks;
};

// Wraps each compiler in one signature so a case can hold any of them.
const Compiler kSingle = compileSingleSections;
const Compiler kDouble = compileDoubleSections;
const Compiler kDry = compileDrySections;
const Compiler kPress = compilePressSections;
// The sinter compiler also takes an oven type; the cases fix it at 4, and the console test shows
// that another type leaves the text unchanged.
const Compiler kSinter = [](const QVariantMap& process) { return compileSinterSections(process, 4); };

// The complete single-firing output for an empty map, so it pins every default value and the exact
// formatting.
const QByteArray kEmptySingleText = //
    "{execute=1,start_temp=500,stop_temp=500,time=120,lift=25,vacuum=0,section=0,phase=predry_lift1}"
    "{execute=1,start_temp=500,stop_temp=500,time=120,lift=44,vacuum=0,section=1,phase=predry_lift2}"
    "{execute=1,start_temp=500,stop_temp=500,time=120,lift=62,vacuum=0,section=2,phase=predry_lift3}"
    "{execute=0,start_temp=100,stop_temp=100,time=0,lift=100,vacuum=100,section=3,phase=predry_vac}"
    "{execute=0,start_temp=500,stop_temp=500,time=0,lift=100,vacuum=0,section=4,phase=heat_prevac}"
    "{execute=1,start_temp=500,stop_temp=860,time=360,lift=100,vacuum=100,section=5,phase=heat_vac}"
    "{execute=0,start_temp=860,stop_temp=900,time=0,lift=100,vacuum=0,section=6,phase=heat}"
    "{execute=0,start_temp=900,stop_temp=900,time=0,lift=100,vacuum=100,section=7,phase=brand_vac}"
    "{execute=1,start_temp=900,stop_temp=900,time=180,lift=100,vacuum=0,section=8,phase=brand}"
    "{execute=0,start_temp=200,stop_temp=200,time=0,lift=75,vacuum=0,section=9,phase=cooldown}";

// Complete dry output for an empty map; it has no vacuum item, in line with the dry key order
// tested below.
const QByteArray kEmptyDryText = //
    "{execute=0,start_temp=50,stop_temp=50,time=0,lift=50,section=0,phase=predry_lift1}"
    "{execute=1,start_temp=50,stop_temp=150,time=180,lift=100,section=1,phase=heat}"
    "{execute=1,start_temp=150,stop_temp=150,time=1800,lift=100,section=2,phase=brand}";

// Complete press output for an empty map; compression_joint comes between vacuum and section.
const QByteArray kEmptyPressText = //
    "{execute=1,start_temp=700,stop_temp=1000,time=360,lift=100,vacuum=100,compression_joint=0,section=0,phase=heat_"
    "vac}"
    "{execute=1,start_temp=1000,stop_temp=1000,time=180,lift=100,vacuum=100,compression_joint=0,section=1,phase=brand_"
    "vac}"
    "{execute=1,start_temp=1000,stop_temp=1000,time=180,lift=100,vacuum=100,compression_joint=1,section=2,phase="
    "compression}"
    "{execute=1,start_temp=1000,stop_temp=1000,time=180,lift=100,vacuum=100,compression_joint=1,section=3,phase="
    "compression}"
    "{execute=0,start_temp=200,stop_temp=200,time=0,lift=75,vacuum=0,compression_joint=0,section=4,phase=cooldown}";

// Defaults of the double firing, checked only through the four leading items of each of its 15
// sections rather than as a whole text.
std::vector<SectionCheck> emptyDoubleTuples()
{
    return {
        {0, tuple(1, 403, 403, 120)},  {1, tuple(1, 403, 403, 120)},  {2, tuple(1, 403, 403, 120)},
        {3, tuple(0, 100, 100, 0)},    {4, tuple(1, 403, 550, 98)},   {5, tuple(1, 550, 820, 180)},
        {6, tuple(0, 820, 820, 0)},    {7, tuple(1, 820, 820, 10)},   {8, tuple(0, 820, 820, 0)},
        {9, tuple(0, 820, 820, 0)},    {10, tuple(1, 820, 840, 400)}, {11, tuple(0, 840, 840, 0)},
        {12, tuple(1, 840, 840, 420)}, {13, tuple(0, 840, 840, 0)},   {14, tuple(0, 700, 700, 0)},
    };
}

// Defaults of the sinter firing for its 14 sections, checked the same way; lift and turbo are not
// pinned here.
std::vector<SectionCheck> emptySinterTuples()
{
    return {
        {0, tuple(0, 100, 150, 0)},     {1, tuple(0, 150, 150, 0)},      {2, tuple(1, 200, 700, 500)},
        {3, tuple(1, 700, 700, 120)},   {4, tuple(1, 700, 1300, 600)},   {5, tuple(1, 1300, 1300, 120)},
        {6, tuple(1, 1300, 1530, 345)}, {7, tuple(1, 1530, 1530, 1500)}, {8, tuple(0, 1530, 1000, 0)},
        {9, tuple(1, 1000, 1000, 0)},   {10, tuple(0, 1000, 700, 0)},    {11, tuple(1, 700, 700, 0)},
        {12, tuple(0, 700, 700, 0)},    {13, tuple(1, 700, 700, 0)},
    };
}

// Runs one case; ASSERT_ macros here return only from this function, so the calling loop still
// runs the remaining cases after one fails.
void checkCase(const CompilerCase& c)
{
    // Prefixes every failure inside this case with its name, since all cases share one test.
    SCOPED_TRACE(c.name);
    const QByteArray text = c.compile(c.process);
    // An empty expected text means that only the structure and the listed items are checked.
    if (!c.text.isEmpty()) {
        EXPECT_EQ(text, c.text);
    }
    const QList<Items> sections = sectionsOf(text);
    // Stops the case on a count mismatch before sections are indexed by their expected positions.
    ASSERT_EQ(sections.size(), c.sectionCount);
    for (int i = 0; i < sections.size(); ++i) {
        // Guarantees that at(size - 2) below stays in range for a section with fewer than two
        // items.
        ASSERT_GE(sections[i].size(), 2);
        // Each section ends with its own index followed by its phase, e.g. section 3 of the single
        // text ends "section=3,phase=predry_vac".
        EXPECT_EQ(sections[i].at(sections[i].size() - 2), "section=" + QByteArray::number(i));
        EXPECT_TRUE(sections[i].last().startsWith("phase=")) << i;
    }
    for (const SectionCheck& check : c.checks) {
        for (const QByteArray& item : check.items) {
            // value() yields an empty list for an index past the end, so a check on a missing
            // section fails with this message instead of reading out of range.
            EXPECT_TRUE(sections.value(check.section).contains(item))
                << "section " << check.section << " lacks " << item.constData() << ": "
                << sections.value(check.section).join(',').constData();
        }
    }
}

} // namespace

TEST(ProgramCompilersTest, CompilersWriteTheirSections)
{
    // Expected ramp times follow from (stop - start) / gradient minutes, given in seconds: heating
    // 400 to 600 at 50 degrees a minute takes 4 minutes, which is 240 s in section 4. Cases where
    // a map is missing take that map's defaults, e.g. Burn's 800 stays at 800 through sections 6
    // to 8.
    const std::vector<CompilerCase> cases = {
        {"single, empty map", kSingle, {}, 10, kEmptySingleText, {}},
        {"double, empty map", kDouble, {}, 15, {}, emptyDoubleTuples()},
        {"dry, empty map", kDry, {}, 3, kEmptyDryText, {}},
        {"press, empty map", kPress, {}, 5, kEmptyPressText, {}},
        {"sinter, empty map", kSinter, {}, 14, {}, emptySinterTuples()},
        {"single, vacuum time spent in heating and hold",
         kSingle,
         {{"Heat",
           QVariantMap{{"StartTemp", 400}, {"Temp", 600}, {"Gradient", 50}, {"VacDuration", 300}, {"Duration", 480}}},
          {"Burn", QVariantMap{{"Temp", 800}, {"Duration", 60}}}},
         10,
         {},
         {{4, tuple(1, 400, 600, 240)},
          {5, tuple(1, 600, 800, 240)},
          {6, tuple(0, 800, 800, 0)},
          {7, tuple(1, 800, 800, 60)},
          {8, tuple(0, 800, 800, 0)}}},
        {"single, vacuum hold longer than the burn",
         kSingle,
         {{"Heat", QVariantMap{{"Duration", 100}}}, {"Burn", QVariantMap{{"Duration", 100}}}},
         10,
         {},
         {{5, tuple(1, 500, 860, 360)},
          {6, tuple(0, 860, 900, 0)},
          {7, tuple(1, 900, 900, 260)},
          {8, tuple(0, 900, 900, -160)}}},
        {"single, vacuum heating runs for its vacuum duration",
         kSingle,
         {{"Heat", QVariantMap{{"Temp", 900}}}},
         10,
         {},
         {{4, tuple(1, 500, 900, 400)}, {5, tuple(1, 900, 900, 0)}, {7, tuple(1, 900, 900, 400)}}},
        {"single, no vacuum heating",
         kSingle,
         {{"Heat", QVariantMap{{"VacDuration", 0}}}},
         10,
         {},
         {{5, tuple(0, 500, 500, 0) + Items{"vacuum=100"}}, {6, tuple(1, 500, 900, 360)}}},
        {"single, lifts, pressures and pre-drying with vacuum",
         kSingle,
         {{"PreDry", QVariantMap{{"Duration", 300},
                                 {"DurationP1", 60},
                                 {"LiftP3", 70},
                                 {"PreVacuum", QVariantMap{{"Duration", 90}, {"Pressure", 80}, {"Temp", 450}}}}},
          {"Heat", QVariantMap{{"Lift", 90}, {"Pressure", 70}}}},
         10,
         {},
         {{0, tuple(1, 500, 500, 60)},
          {2, tuple(1, 500, 500, 120) + Items{"lift=70"}},
          {3, tuple(1, 450, 450, 90) + Items{"lift=100", "vacuum=80"}},
          {5, {"lift=90", "vacuum=70"}},
          {7, {"lift=90", "vacuum=70"}},
          {8, {"lift=90", "vacuum=0"}}}},
        {"single, cool-down disabled",
         kSingle,
         {{"Cool", QVariantMap{{"Enabled", false}, {"Duration", 300}}}},
         10,
         {},
         {{9, tuple(0, 200, 200, 0)}}},
        {"single, cool-down enabled",
         kSingle,
         {{"Cool", QVariantMap{{"Enabled", true}, {"Duration", 300}, {"Temp", 250}, {"Lift", 60}}}},
         10,
         {},
         {{9, tuple(1, 250, 250, 300) + Items{"lift=60"}}}},
        {"double, second stage disabled",
         kDouble,
         {{"Phase2", QVariantMap{{"Enabled", false}}}},
         15,
         {},
         {{7, tuple(1, 820, 820, 10)},
          {9, tuple(0, 820, 820, 0)},
          {10, tuple(0, 820, 840, 0)},
          {11, tuple(0, 840, 840, 0)},
          {12, tuple(0, 840, 840, 0)},
          {13, tuple(0, 840, 840, 0)}}},
        {"double, second stage ramps from the first burn temperature",
         kDouble,
         {{"Heat", QVariantMap{{"Lift", 50}}},
          {"Burn", QVariantMap{{"Temp", 700}}},
          {"Phase2", QVariantMap{{"Heat", QVariantMap{{"Lift", 70}}}}}},
         15,
         {},
         {{4, tuple(1, 403, 550, 98) + Items{"lift=50"}},
          {5, tuple(1, 550, 700, 100) + Items{"lift=100"}},
          {6, tuple(0, 700, 700, 0) + Items{"lift=100"}},
          {7, tuple(1, 700, 700, 10) + Items{"lift=100", "phase=plateau"}},
          {8, tuple(0, 700, 700, 0) + Items{"lift=100", "phase=plateau"}},
          {9, tuple(1, 700, 820, 2400) + Items{"lift=70", "phase=heat_prevac"}},
          {10, tuple(1, 820, 840, 400) + Items{"lift=100"}},
          {11, tuple(0, 840, 840, 0)},
          {12, tuple(1, 840, 840, 2820) + Items{"phase=brand_vac"}},
          {13, tuple(0, 840, 840, -2400) + Items{"phase=brand"}}}},
        {"double, cool-down enabled",
         kDouble,
         {{"Cool", QVariantMap{{"Enabled", true}, {"Duration", 300}}}},
         15,
         {},
         {{14, tuple(1, 700, 700, 300) + Items{"lift=75"}}}},
        {"dry, heating lift",
         kDry,
         {{"Heat", QVariantMap{{"Lift", 90}, {"Duration", 0}}}},
         3,
         {},
         {{0, {"lift=50"}}, {1, tuple(1, 50, 150, 0) + Items{"lift=90"}}, {2, {"lift=90"}}}},
        {"press, second level \"Level2\"",
         kPress,
         {{"Press", QVariantMap{{"PressureLevel2", "Level2"}}}},
         5,
         {},
         {{2, {"compression_joint=1"}}, {3, {"compression_joint=2"}}}},
        {"press, second level \"level2\"",
         kPress,
         {{"Press", QVariantMap{{"PressureLevel2", "level2"}}}},
         5,
         {},
         {{3, {"compression_joint=1"}}}},
        {"press, first level \"Level2\" and pressing times",
         kPress,
         {{"Press", QVariantMap{{"PressureLevel1", "Level2"}, {"PressureTime1", 0}, {"PressureTime2", 30}}}},
         5,
         {},
         {{2, tuple(1, 1000, 1000, 0) + Items{"compression_joint=2"}},
          {3, tuple(1, 1000, 1000, 30) + Items{"compression_joint=1"}}}},
        {"press, heating lift 80",
         kPress,
         {{"Heat", QVariantMap{{"Lift", 80}}}},
         5,
         {},
         {{0, {"lift=80"}}, {1, {"lift=100"}}, {2, {"lift=100"}}, {3, {"lift=100"}}}},
        {"press, cool-down enabled",
         kPress,
         {{"Cool", QVariantMap{{"Enabled", true}, {"Duration", 300}}}},
         5,
         {},
         {{4, tuple(1, 200, 200, 300)}}},
        {"sinter, pre-drying with heating duration 0",
         kSinter,
         {{"PreDryEnabled", true}, {"PreDry", QVariantMap{{"HeatingDuration", 0}, {"StartPos", 10}}}},
         14,
         {},
         {{0, tuple(1, 100, 150, 1) + Items{"lift=10"}},
          {1, tuple(1, 150, 150, 1200) + Items{"lift=50"}},
          {2, tuple(1, 150, 700, 500)}}},
        {"sinter, pre-drying with a negative heating duration",
         kSinter,
         {{"PreDryEnabled", true}, {"PreDry", QVariantMap{{"HeatingDuration", -5}}}},
         14,
         {},
         {{0, tuple(1, 100, 150, 1)}}},
        {"sinter, sintering off",
         kSinter,
         {{"Sinter", false}},
         14,
         {},
         {{0, tuple(0, 100, 150, 0)},
          {2, tuple(0, 200, 700, 0) + Items{"lift=100"}},
          {3, tuple(0, 700, 700, 0)},
          {4, tuple(0, 700, 1300, 0)},
          {5, tuple(0, 1300, 1300, 0)},
          {6, tuple(0, 1300, 1530, 0)},
          {7, tuple(0, 1530, 1530, 0)},
          {8, tuple(0, 1530, 1000, 0) + Items{"lift=80"}},
          {9, tuple(0, 1000, 1000, 0) + Items{"lift=80"}},
          {10, tuple(0, 1000, 700, 0) + Items{"lift=60"}},
          {11, tuple(0, 700, 700, 0)},
          {12, tuple(0, 700, 700, 0) + Items{"lift=40"}},
          {13, tuple(0, 700, 700, 0) + Items{"lift=40"}}}},
        {"sinter, first phase off without pre-drying",
         kSinter,
         {{"Phase1", QVariantMap{{"Enabled", false}}}},
         14,
         {},
         {{2, tuple(0, 200, 700, 0)}, {3, tuple(0, 700, 700, 0)}, {4, tuple(1, 200, 1300, 600)}}},
        {"sinter, first phase off after pre-drying",
         kSinter,
         {{"PreDryEnabled", true}, {"Phase1", QVariantMap{{"Enabled", false}}}},
         14,
         {},
         {{2, tuple(0, 150, 700, 0)}, {4, tuple(1, 150, 1300, 600)}}},
        {"sinter, holds of 0 and a controlled cooling",
         kSinter,
         {{"Phase2", QVariantMap{{"Burn", QVariantMap{{"Duration", 0}}}, {"Heat", QVariantMap{{"Lift", 90}}}}},
          {"Cooling", QVariantMap{{"CoolP2", QVariantMap{{"Control", true}, {"HoldTime", 60}}}}}},
         14,
         {},
         {{4, {"lift=90"}},
          {5, tuple(0, 1300, 1300, 0) + Items{"lift=100"}},
          {8, tuple(0, 1530, 1000, 0)},
          {10, tuple(1, 1000, 700, 900)},
          {11, tuple(1, 700, 700, 60)}}},
    };
    // Every case runs even after an earlier one has failed, because checkCase returns on its own
    // assertions.
    for (const CompilerCase& c : cases) {
        checkCase(c);
    }
}

// Every kind writes its items in its own fixed order.
TEST(ProgramCompilersTest, SectionsCarryTheKindsItemsInOrder)
{
    // Key order of the single and double firings; only the key part before '=' is compared.
    const Items vacuumFiring = {"execute", "start_temp", "stop_temp", "time", "lift", "vacuum", "section", "phase"};
    const Items dry = {"execute", "start_temp", "stop_temp", "time", "lift", "section", "phase"};
    const Items press = {"execute", "start_temp",        "stop_temp", "time", "lift",
                         "vacuum",  "compression_joint", "section",   "phase"};
    // Sinter's sections from index 2 on carry turbo in place of vacuum.
    const Items sinterTurbo = {"execute", "start_temp", "stop_temp", "time", "lift", "turbo", "section", "phase"};
    // firstKeys covers sections 0 and 1, where sinter uses the dry layout without turbo; every
    // other kind has the same keys in all its sections.
    const struct
    {
        const char* name;
        Compiler compile;
        Items firstKeys; // of sections 0 and 1
        Items keys;      // of the other sections
    } kinds[] = {
        {"single", kSingle, vacuumFiring, vacuumFiring},
        {"double", kDouble, vacuumFiring, vacuumFiring},
        {"dry", kDry, dry, dry},
        {"press", kPress, press, press},
        {"sinter", kSinter, dry, sinterTurbo},
    };
    for (const auto& kind : kinds) {
        // An empty map, so the order is checked on the default output.
        const QList<Items> sections = sectionsOf(kind.compile({}));
        for (int i = 0; i < sections.size(); ++i) {
            Items keys;
            for (const QByteArray& item : sections[i]) {
                keys.append(item.left(item.indexOf('=')));
            }
            // i < 2 selects the layout of the first two sections.
            EXPECT_EQ(keys, i < 2 ? kind.firstKeys : kind.keys) << kind.name << " section " << i;
            // Where a turbo item exists, its default must be exactly "turbo=0".
            EXPECT_TRUE(!keys.contains("turbo") || sections[i].contains("turbo=0")) << kind.name << i;
        }
    }
}

// Values of other types go through the variant conversions; a missing map,
// or a value that is no map where one is expected, takes the defaults.
TEST(ProgramCompilersTest, InputsConvertAndFallBackToTheirDefaults)
{
    // Worked conversions: Temp 49.5 rounds to 50 and 150.6 to 151, and a Duration of "abc" becomes
    // 0. A Gradient of "50" or 7.5 is used as a number (100 degrees at 7.5 a minute take 800 s),
    // while "steep" leaves section 4 off with time 0 and section 5 starting at 600. Flags accept
    // "true", 1 and 2 as on, and "false", "0" and 0 as off.
    const std::vector<CompilerCase> cases = {
        {"fractions round to the nearest integer",
         kDry,
         {{"PreDry", QVariantMap{{"Temp", 49.5}, {"Lift", 50.4}}}, {"Burn", QVariantMap{{"Temp", 150.6}}}},
         3,
         {},
         {{0, tuple(0, 50, 50, 0) + Items{"lift=50"}}, {1, tuple(1, 50, 151, 180)}}},
        {"numbers as texts",
         kDry,
         {{"Burn", QVariantMap{{"Temp", "160"}, {"Duration", "abc"}}}},
         3,
         {},
         {{2, tuple(1, 160, 160, 0)}}},
        {"gradient as text",
         kSingle,
         {{"Heat", QVariantMap{{"Temp", 600}, {"Gradient", "50"}}}},
         10,
         {},
         {{4, tuple(1, 500, 600, 120)}}},
        {"fractional gradient",
         kSingle,
         {{"Heat", QVariantMap{{"Temp", 600}, {"Gradient", 7.5}}}},
         10,
         {},
         {{4, tuple(1, 500, 600, 800)}}},
        {"gradient that is no number",
         kSingle,
         {{"Heat", QVariantMap{{"Temp", 600}, {"Gradient", "steep"}}}},
         10,
         {},
         {{4, tuple(0, 500, 600, 0)}, {5, tuple(1, 600, 600, 0)}}},
        {"flag \"true\"",
         kSingle,
         {{"Cool", QVariantMap{{"Enabled", "true"}, {"Duration", 300}}}},
         10,
         {},
         {{9, tuple(1, 200, 200, 300)}}},
        {"flag \"false\"",
         kSingle,
         {{"Cool", QVariantMap{{"Enabled", "false"}, {"Duration", 300}}}},
         10,
         {},
         {{9, tuple(0, 200, 200, 0)}}},
        {"flag \"0\"",
         kPress,
         {{"Cool", QVariantMap{{"Enabled", "0"}, {"Duration", 300}}}},
         5,
         {},
         {{4, tuple(0, 200, 200, 0)}}},
        {"flag 2",
         kPress,
         {{"Cool", QVariantMap{{"Enabled", 2}, {"Duration", 300}}}},
         5,
         {},
         {{4, tuple(1, 200, 200, 300)}}},
        {"flag 0", kDouble, {{"Phase2", QVariantMap{{"Enabled", 0}}}}, 15, {}, {{12, tuple(0, 840, 840, 0)}}},
        {"flag \"false\" at the top", kSinter, {{"Sinter", "false"}}, 14, {}, {{7, tuple(0, 1530, 1530, 0)}}},
        {"flag 1 at the top", kSinter, {{"PreDryEnabled", 1}}, 14, {}, {{1, tuple(1, 150, 150, 1200)}}},
        {"maps that are no maps",
         kSingle,
         {{"Heat", "hot"}, {"PreDry", QVariantMap{{"PreVacuum", 5}}}},
         10,
         kEmptySingleText,
         {}},
        {"nested map alone",
         kSingle,
         {{"PreDry", QVariantMap{{"PreVacuum", QVariantMap{{"Duration", 60}}}}}},
         10,
         {},
         {{0, tuple(1, 500, 500, 120)}, {3, tuple(1, 100, 100, 60) + Items{"vacuum=100"}}}},
        {"keys of other programs ignored",
         kPress,
         {{"Press", QVariantMap{{"Enabled", false}, {"Gradient", 9}}}, {"Extra", 1}},
         5,
         kEmptyPressText,
         {}},
    };
    // Same per-case runner as the table above.
    for (const CompilerCase& c : cases) {
        checkCase(c);
    }
}

// Covers the one side effect of the sinter compiler: a line on standard output.
TEST(ProgramCompilersTest, SinterCompilerWritesTheOvenTypeToTheConsole)
{
    // Captures file descriptor 1 only while capture is alive, so just the compiler's output below
    // lands in it.
    testsupport::StdStreamCapture capture(STDOUT_FILENO);
    const QByteArray text = compileSinterSections({}, 3);
    // The line carries a space before its newline, and the exact text is compared.
    EXPECT_EQ(capture.text(), "ovenType: 3 \n");
    // Output with oven type 3 equals the output with the type 4 used by kSinter, so the type does
    // not change the sections for an empty map.
    EXPECT_EQ(text, kSinter({}));
}

// Only the exact text "Level2" maps to 2; any other text, including different case, trailing
// space, empty text or a bare digit, maps to 1.
TEST(ProgramCompilersTest, OnlyExactlyLevel2SelectsTheSecondJoint)
{
    EXPECT_EQ(pressureLevelNumber("Level2"), 2);
    // These variants match the press cases above, where "level2" left the second joint at 1.
    for (const char* other : {"Level1", "level2", "LEVEL2", "Level2 ", "", "2"}) {
        EXPECT_EQ(pressureLevelNumber(other), 1) << other;
    }
}
