#include "core_comp/SetPointSmoothing.h"

#include "controlUnit/CuPhaseType.h"
#include "core_comp/SetPointState.h"
#include "core_comp/SetPointTargets.h"
#include "tests/core_comp/SetPointTestPhases.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <vector>

using OZR_BRX2::CProgramPhase;
using OZR_BRX2::SetPointSmoothing;
using OZR_BRX2::SetPointState;
using OZR_BRX2::SetPointTargets;
using setpointtest::makePhase;

namespace {

// A 10-second ramp from 100 to 200 degC into a 10-second hold, smoothed
// over 2 seconds either side (windows of 5 values).
class SetPointSmoothingTest : public ::testing::Test
{
protected:
    SetPointSmoothingTest()
    {
        state.currentRecord.smoothingSteps = 2;
        state.nextRecord.smoothingSteps = 2;
        state.nextTarget = 1;
    }

    std::optional<std::int32_t> smooth(int position, std::int32_t remaining)
    {
        const int kind = position == 0 ? EN_CU_PHASE_TYPE_GRADIENT : EN_CU_PHASE_TYPE_HOLD;
        return SetPointSmoothing::smooth(state, phases, position, remaining, kind);
    }

    std::vector<CProgramPhase> phases{makePhase(CProgramPhase::PHASE_HEATING, 100, 200, 10),
                                      makePhase(CProgramPhase::PHASE_BRAND, 200, 200, 10),
                                      makePhase(CProgramPhase::PHASE_COOLDOWN, 200, 100, 10)};
    SetPointState state;
};

TEST_F(SetPointSmoothingTest, ApproachWindowTakesTheRampEndAndTheTargetBegin)
{
    // Outside the window nothing is smoothed.
    EXPECT_EQ(smooth(0, 3), std::nullopt);
    EXPECT_EQ(state.smoothingOrigin, SetPointTargets::kNone);
    // Seconds 6..10 of the ramp: 1600..2000, mean 1800.
    EXPECT_EQ(smooth(0, 2), 1800);
    EXPECT_EQ(state.smoothingOrigin, 0);
    // Seconds 7..10 of the ramp and second 1 of the hold: 9400 / 5.
    EXPECT_EQ(smooth(0, 1), 1880);
}

TEST_F(SetPointSmoothingTest, InsideWindowTakesTheHoldBeginAndTheRampEnd)
{
    state.smoothingOrigin = 0;
    state.nextTarget = SetPointTargets::kNone;
    // Hold seconds 0..2 and ramp seconds 9, 8: (6000 + 1900 + 1800) / 5.
    EXPECT_EQ(smooth(1, 10), 1940);
    // Hold seconds 0..3 and ramp second 9: (8000 + 1900) / 5.
    EXPECT_EQ(smooth(1, 9), 1980);
    EXPECT_EQ(smooth(1, 8), 2000);
    EXPECT_EQ(smooth(1, 7), std::nullopt);
    EXPECT_EQ(state.currentRecord.smoothingSteps, 2u);
}

TEST_F(SetPointSmoothingTest, ZeroSmoothingSecondsLeaveTheRawValue)
{
    state.currentRecord.smoothingSteps = 0;
    EXPECT_EQ(smooth(0, 1), std::nullopt);
    EXPECT_EQ(state.smoothingOrigin, SetPointTargets::kNone);
}

TEST_F(SetPointSmoothingTest, OutsideEveryWindowAGradientPhaseTakesTheNextRecord)
{
    state.nextRecord.smoothingSteps = 7;
    EXPECT_EQ(smooth(0, 5), std::nullopt);
    EXPECT_EQ(state.currentRecord.smoothingSteps, 7u);
}

TEST_F(SetPointSmoothingTest, TargetThatIsNotExecutedIsNotApproached)
{
    phases[1].setExecute(0);
    EXPECT_EQ(smooth(0, 1), std::nullopt);
}

TEST_F(SetPointSmoothingTest, ShortPhasesNarrowTheWindow)
{
    // N = 20 against 10-second phases is limited to 5: nothing 6 seconds
    // before the end; 2 seconds before it ramp seconds 3..10 (13200) and
    // three hold seconds (6000) make 11 values.
    state.currentRecord.smoothingSteps = 20;
    EXPECT_EQ(smooth(0, 6), std::nullopt);
    EXPECT_EQ(smooth(0, 2), 1745);
}

TEST(SetPointSmoothingWindowTest, WindowReachingBeforeAPhaseBeginIsReportedAndCut)
{
    const CProgramPhase ramp = makePhase(CProgramPhase::PHASE_HEATING, 100, 200, 10);
    const CProgramPhase hold = makePhase(CProgramPhase::PHASE_BRAND, 200, 200, 10);
    const CProgramPhase shortRamp = makePhase(CProgramPhase::PHASE_HEATING, 100, 200, 2);
    testsupport::StdStreamCapture warnings(STDERR_FILENO);
    // From second 0 instead of -2: the whole ramp, 11 values.
    EXPECT_EQ(SetPointSmoothing::approachMean(ramp, hold, 1, 3, 4), 1500);
    // Hold seconds 0..3 and both seconds of the 2-second ramp (1500, 1000).
    EXPECT_EQ(SetPointSmoothing::insideMean(hold, shortRamp, 0, 3, 5), (8000 + 2500 + 3) / 6);
    const QByteArray text = warnings.text();
    EXPECT_TRUE(text.contains("FATAL ERROR # 1888 @ core_comp/CProgram\n")) << text.constData();
    EXPECT_TRUE(text.contains("TELL_FATAL_ERROR 1888 4\n")) << text.constData();
    EXPECT_TRUE(text.contains("FATAL ERROR # 1965 @ core_comp/CProgram\n")) << text.constData();
    EXPECT_TRUE(text.contains("TELL_FATAL_ERROR 1965 5\n")) << text.constData();
}

TEST(SetPointSmoothingWindowTest, LimitsToHalfTheShorterPhase)
{
    struct
    {
        std::int64_t seconds, durationA, durationB, limited;
    } const cases[] = {{20, 100, 100, 20}, {20, 30, 100, 15}, {20, 100, 11, 5}, {5, 11, 11, 5},
                       {5, 10, 11, 5},     {5, 9, 100, 4},    {3, 0, 100, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SetPointSmoothing::limitWindow(c.seconds, c.durationA, c.durationB), c.limited)
            << c.seconds << " " << c.durationA << " " << c.durationB;
}

} // namespace
