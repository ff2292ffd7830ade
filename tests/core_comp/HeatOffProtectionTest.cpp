/*
 * Tests HeatOffProtection::search, which places the heat-off seconds on the last burn phase and
 * puts any rest on the second-last one. It returns one mark per phase, the index of the last heat
 * phase and whether the program presses. Where the seconds find no place every mark is cleared.
 * Stdout is captured in each test, and some tests compare the printed reasoning. coversSecond is
 * tested on single marks.
 */
#include "core_comp/HeatOffProtection.h"

#include "tests/core_comp/SetPointTestPhases.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using OZR_BRX2::CProgramPhase;
using OZR_BRX2::HeatOffProtection;
using OZR_BRX2::SetPointTargets;
using setpointtest::makePhase;
using Mark = HeatOffProtection::Mark;

namespace {

std::string describe(const std::vector<Mark>& marks)
{
    // Renders marks as "{burnPhase,seconds}" so that two vectors compare with readable failure
    // text.
    std::string text;
    for (const Mark& mark : marks)
        text += "{" + std::to_string(mark.burnPhase) + "," + std::to_string(mark.seconds) + "}";
    return text;
}

// Open pre-drying, heating, a vacuum hold of 60 s, a hold of 30 s and a
// cooling that is not executed.
std::vector<CProgramPhase> firingProgram()
{
    // makePhase takes type, start and end temperature and duration, then lift, vacuum and execute,
    // as the printed lines below show; the defaults print as LIFT 100 VACUUM 0 EXECUTE true.
    return {makePhase(CProgramPhase::PHASE_PREDRY_LIFT1, 400, 400, 60, 50),
            makePhase(CProgramPhase::PHASE_HEATING, 400, 900, 300),
            makePhase(CProgramPhase::PHASE_BRAND_VAC, 900, 900, 60, 100, 100),
            makePhase(CProgramPhase::PHASE_BRAND, 900, 900, 30),
            makePhase(CProgramPhase::PHASE_COOLDOWN, 900, 600, 0, 0, 0, 0)};
}

// Five default marks, one per phase of firingProgram.
const std::vector<Mark> kNoMarks(5, Mark{});

TEST(HeatOffProtectionTest, PlacesTheSecondsOnTheLastOneOrTwoBurnPhases)
{
    const struct
    {
        const char* name;
        std::int32_t seconds;
        std::vector<Mark> marks;
    } cases[] = {
        {"below the last phase's duration", 10, {{}, {}, {}, {1, 10}, {}}},
        {"exactly the last phase", 30, {{}, {}, {}, {1, 30}, {}}},
        {"rest moved to the second-last", 50, {{}, {}, {1, 20}, {1, 30}, {}}},
        {"longer than the last two burn phases", 90, kNoMarks},
        {"far longer", 120, kNoMarks},
        {"no heat-off seconds", 0, kNoMarks},
    };
    for (const auto& c : cases) {
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        const HeatOffProtection::Result result = HeatOffProtection::search(firingProgram(), c.seconds);
        EXPECT_EQ(describe(result.marks), describe(c.marks)) << c.name;
        // The last heat phase is always the 30 s hold at index 3, since the cooling is not
        // executed.
        EXPECT_EQ(result.lastHeatPhase, 3) << c.name;
        EXPECT_FALSE(result.pressProgram) << c.name;
    }
}

TEST(HeatOffProtectionTest, ClearsEveryMarkWhenTheSecondsFindNoPlace)
{
    const struct
    {
        const char* name;
        std::vector<CProgramPhase> phases;
        std::int32_t seconds;
        int lastHeatPhase;
        const char* reason;
    } cases[] = {
        {"non-burn phase in the way",
         {makePhase(CProgramPhase::PHASE_BRAND, 900, 900, 60), makePhase(CProgramPhase::PHASE_HEATING, 900, 950, 20),
          makePhase(CProgramPhase::PHASE_BRAND, 950, 950, 30)},
         40,
         2,
         "HEAT PROTECTION #5660:Non-zero-length non-burn-phase between two burning phases that could share "
         "ProtectionHeatOfftime!! [1 | 2]"},
        {"rest does not fit",
         {makePhase(CProgramPhase::PHASE_PLATEAU, 600, 600, 10), makePhase(CProgramPhase::PHASE_BRAND, 900, 900, 30)},
         40,
         1,
         "HEAT PROTECTION #5660: Cannot stretch ProtectionHeatOff over more than two burn phases!! [10 | 10]"},
        {"rest left over",
         {makePhase(CProgramPhase::PHASE_HEATING_PREVAC, 400, 400, 0),
          makePhase(CProgramPhase::PHASE_PLOR_BRAND, 1500, 1500, 30)},
         40,
         1,
         "HEAT PROTECTION #5660:Last BurnPhase <= 40 check if it could be merged with previous \n"},
        {"no burn phase",
         {makePhase(CProgramPhase::PHASE_HEATING, 400, 900, 60),
          makePhase(CProgramPhase::PHASE_COOLDOWN, 900, 600, 60)},
         10,
         SetPointTargets::kNone,
         "PHASE [1] 'COOLDOWN' SKIPPED (NO HEAT)\n"},
    };
    for (const auto& c : cases) {
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        const HeatOffProtection::Result result = HeatOffProtection::search(c.phases, c.seconds);
        const QByteArray text = out.text();
        // The cleared result always has one default mark per phase.
        EXPECT_EQ(describe(result.marks), describe(std::vector<Mark>(c.phases.size(), Mark{}))) << c.name;
        EXPECT_EQ(result.lastHeatPhase, c.lastHeatPhase) << c.name;
        EXPECT_TRUE(text.contains(c.reason)) << c.name << "\n" << text.constData();
        // Each failing case ends in the same clearing message.
        EXPECT_TRUE(
            text.contains("HEAT PROTECTION #5660:No place for ProtectionHeatOffSeconds. Clear complete vector.["))
            << c.name;
    }
}

TEST(HeatOffProtectionTest, OnlyClosedOrEvacuatedExecutedHoldsAreBurnPhases)
{
    const std::vector<CProgramPhase> phases{
        makePhase(CProgramPhase::PHASE_PREDRY_VAC, 400, 400, 60, 80, 50),
        makePhase(CProgramPhase::PHASE_BRAND, 900, 900, 60),
        makePhase(CProgramPhase::PHASE_PLATEAU, 900, 900, 0),
        makePhase(CProgramPhase::PHASE_COMPRESSION, 900, 900, 20),
        makePhase(CProgramPhase::PHASE_PLATEAU_VAC, 900, 900, 40, 100, 100, 0),
        makePhase(CProgramPhase::PHASE_BRAND_VAC, 900, 900, 30, 80, 0),
    };
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    const HeatOffProtection::Result result = HeatOffProtection::search(phases, 10);
    const QByteArray text = out.text();
    EXPECT_EQ(result.lastHeatPhase, 1);
    // The only program here with a COMPRESSION phase, and the only one expecting pressProgram.
    EXPECT_TRUE(result.pressProgram);
    EXPECT_EQ(describe(result.marks), describe({{}, {1, 10}, {0, 0}, {0, 20}, {0, 40}, {0, 30}}));
    const char* const lines[] = {
        "HEAT PROTECTION #5195 PHASE SEARCH: [0] 'PREDRY_VAC' DURATION 60 LIFT 80 VACUUM 50 EXECUTE true\n",
        "HEAT PROTECTION #5195 PHASE CANDIDATE: [0] 'PREDRY_VAC' DURATION 60 LIFT 80 VACUUM 50 EXECUTE true\n",
        "PHASE [2] 'PLATEAU' EMPTY\n",
        "PHASE [3] 'COMPRESSION' SKIPPED (NO HEAT)\n",
        "PHASE [4] 'PLATEAU_VAC' EMPTY\n",
        "HEAT PROTECTION #5195 PHASE IGNORED: [5] 'BRAND_VAC' DURATION 30 LIFT 80 VACUUM 0 EXECUTE true\n",
        "HEAT PROTECTION #5660:Last Burn-Phase[ 1] could take complete ProtectionHeatOfftime \n",
        "HEAT PROTECTION #5660: Clear ProtectionHeatOff flag for Phase  0 \n",
        "HEAT PROTECTION #5660: Phase#[1] Heat-off Protection  [duration=  10]\n",
        "HEAT PROTECTION #5660: Phase#[0]                      [duration=   0]\n",
        "HEAT PROTECTION #5195: LAST DETECTED HEAT PHASE [1] 'BRAND' DURATION 60 LIFT 100 VACUUM 0 EXECUTE true\n",
    };
    for (const char* line : lines)
        EXPECT_TRUE(text.contains(line)) << line;
}

TEST(HeatOffProtectionTest, ZeroLengthPhasesBetweenTheBurnPhasesAreSkipped)
{
    const std::vector<CProgramPhase> phases{makePhase(CProgramPhase::PHASE_BRAND, 900, 900, 60),
                                            makePhase(CProgramPhase::PHASE_HEATING, 900, 950, 0),
                                            makePhase(CProgramPhase::PHASE_BRAND, 950, 950, 30)};
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    const HeatOffProtection::Result result = HeatOffProtection::search(phases, 40);
    // The zero-length heating does not block: the last hold takes 30 and the first one the
    // remaining 10.
    EXPECT_EQ(describe(result.marks), describe({{1, 10}, {}, {1, 30}}));
    EXPECT_TRUE(out.text().contains(
        "HEAT PROTECTION #5660:Second-last burn-phase could take remaining ProtectionHeatOff time = 10 \n"));
}

TEST(HeatOffProtectionTest, MarkCoversItsLastSeconds)
{
    // A mark on a burn phase covers seconds 1 to its count, here 1 to 10 but not 11; a mark with
    // burnPhase 0 covers none, even within its 30.
    EXPECT_TRUE(HeatOffProtection::coversSecond({1, 10}, 10));
    EXPECT_TRUE(HeatOffProtection::coversSecond({1, 10}, 1));
    EXPECT_FALSE(HeatOffProtection::coversSecond({1, 10}, 11));
    EXPECT_FALSE(HeatOffProtection::coversSecond({0, 30}, 5));
}

} // namespace
