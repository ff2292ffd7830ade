/*
 * Tests the pure helpers of SetPointCompensation and then apply on a ramp that runs into a hold.
 * The helpers are the bounded polynomial F, the gradient-ratio lookup, the ramp gradient and the
 * rounding to tenths. For apply, the fixture fills SetPointState with the record from
 * compensationRecord, a c of 0.5 per second and the hold as next target. Each apply call sets the
 * raw set point in tenths and picks the gradient or hold kind by position. It then leaves the
 * compensated value in finalSetPoint, which the tests read.
 */
#include "core_comp/SetPointCompensation.h"

#include "controlUnit/CuPhaseType.h"
#include "core_comp/SetPointState.h"
#include "core_comp/SetPointTargets.h"
#include "tests/core_comp/SetPointTestPhases.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

using OZR_BRX2::CProgramPhase;
using OZR_BRX2::SetPointCompensation;
using OZR_BRX2::SetPointState;
using OZR_BRX2::SetPointTargets;
using setpointtest::makePhase;

namespace {

// F(x) = 1 + 0.1 x within [0, 5], offset 2, from 10 s before the hold to
// 30 s into it.
RegulatorRecord::Smoothing compensationRecord()
{
    RegulatorRecord::Smoothing record;
    record.smoothingSteps = 20;
    record.timeBeg = -10;
    record.timeEnd = 30;
    record.a0 = 1.0;
    record.a1 = 0.1;
    record.bottomLimit = 0.0;
    record.topLimit = 5.0;
    record.tOffset = 2.0;
    return record;
}

TEST(SetPointCompensationFunctionTest, EvaluatesTheBoundedPolynomial)
{
    RegulatorRecord::Smoothing record;
    record.a0 = 1.0;
    record.a1 = 0.5;
    record.a2 = 0.1;
    record.bottomLimit = 0.5;
    record.topLimit = 10.0;
    // 1 + 0.5 × 2 + 0.1 × 4 = 2.4, which lies inside the limits.
    EXPECT_DOUBLE_EQ(SetPointCompensation::evaluate(record, 2.0), 2.4);
    // 1 + 10 + 40 = 51 is cut to the top limit, 10.
    EXPECT_DOUBLE_EQ(SetPointCompensation::evaluate(record, 20.0), 10.0);
    // 1 − 1.5 + 0.9 = 0.4 is raised to the bottom limit, 0.5.
    EXPECT_DOUBLE_EQ(SetPointCompensation::evaluate(record, -3.0), 0.5);
}

TEST(SetPointCompensationFunctionTest, PicksTheGradientRatioByTheGradient)
{
    const std::vector<double> table{0.5, 1.0, 1.5};
    const struct
    {
        double gradient, factor;
    } cases[] = {{0.0, 0.5}, {50.0, 1.0}, {100.0, 1.5}, {500.0, 1.5}, {-100.0, 0.5}, {49.0, 0.5}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SetPointCompensation::gradientFactor(table, c.gradient), c.factor) << c.gradient;
    // An empty table gives a neutral factor of 1.0.
    EXPECT_DOUBLE_EQ(SetPointCompensation::gradientFactor({}, 80.0), 1.0);
}

TEST(SetPointCompensationFunctionTest, RampGradientTakesTheOffsetWhenTheSwitchIsOff)
{
    const CProgramPhase ramp = makePhase(CProgramPhase::PHASE_HEATING, 100, 200, 100);
    EXPECT_DOUBLE_EQ(SetPointCompensation::rampGradient(ramp, 3.0, false), 60.035);
    // Same ramp and same offset; only the compensation switch differs, giving 60.035 when off and
    // 60.005 when on.
    EXPECT_DOUBLE_EQ(SetPointCompensation::rampGradient(ramp, 3.0, true), 60.005);

    // The zero-duration case writes an error to stderr, which is captured here so it can be
    // checked.
    testsupport::StdStreamCapture warnings(STDERR_FILENO);
    EXPECT_DOUBLE_EQ(
        SetPointCompensation::rampGradient(makePhase(CProgramPhase::PHASE_HEATING, 100, 200, 0), 3.0, false), 60.0);
    EXPECT_TRUE(warnings.text().contains("FATAL ERROR # 2048 @ core_comp/CProgram\n"));
}

TEST(SetPointCompensationFunctionTest, RoundsToTenthsHalfUp)
{
    const struct
    {
        double degrees;
        std::int32_t tenths;
    } cases[] = {{1.25, 13}, {1.24, 12}, {-0.04, 0}, {-0.06, -1}, {2.925, 29}};
    for (const auto& c : cases)
        EXPECT_EQ(SetPointCompensation::toTenths(c.degrees), c.tenths) << c.degrees;
}

// A 100-second ramp from 100 to 200 degC into a 100-second hold at 200.
class SetPointCompensationTest : public ::testing::Test
{
protected:
    SetPointCompensationTest()
    {
        state.activeRecord = compensationRecord();
        state.compensationPerSecond = 0.5;
        // The hold at position 1 is the phase being approached.
        state.nextTarget = 1;
    }

    void apply(int position, std::int32_t remaining, std::int32_t raw, const SetPointCompensation::Loop& loop = {})
    {
        state.finalSetPoint = raw;
        // Position 0 is handled as the gradient phase and every other position as a hold.
        const int kind = position == 0 ? EN_CU_PHASE_TYPE_GRADIENT : EN_CU_PHASE_TYPE_HOLD;
        SetPointCompensation::apply(state, phases, position, remaining, kind, loop);
    }

    std::vector<CProgramPhase> phases{makePhase(CProgramPhase::PHASE_HEATING, 100, 200, 100),
                                      makePhase(CProgramPhase::PHASE_BRAND, 200, 200, 100)};
    SetPointState state;
};

TEST_F(SetPointCompensationTest, ApproachBlendsOffsetAndCompensationThenAddsF)
{
    const struct
    {
        std::int32_t remaining, raw, expected;
    } cases[] = {
        // (50 x 2 + 50 x 0.5) / 100 = 1.25
        {50, 1500, 1513},
        // (89 x 2 + 11 x 0.5) / 100 = 1.835, F not yet (R > 10)
        {11, 1890, 1890 + 18},
        // (95 x 2 + 5 x 0.5) / 100 + F(5) = 1.925 + 1.5
        {5, 1950, 1950 + 34},
    };
    // The expected tenths are toTenths of the blended degrees: 1.25 gives 13, 1.835 gives 18 and
    // 3.425 gives 34.
    for (const auto& c : cases) {
        apply(0, c.remaining, c.raw);
        EXPECT_EQ(state.finalSetPoint, c.expected) << c.remaining;
    }
    // apply keeps the ramp's gradient; it matches rampGradient, which gives 60.025 with this
    // record's offset of 2 and 60.035 with an offset of 3.
    EXPECT_EQ(state.smoothingOrigin, 0);
    EXPECT_DOUBLE_EQ(state.gradient, 60.025);
}

TEST_F(SetPointCompensationTest, InsideTheHoldLearnsCUntilT1AndKeepsIt)
{
    state.nextTarget = SetPointTargets::kNone;
    state.smoothingOrigin = 0;
    state.gradient = 100.0;
    // A gradient of 100 picks the third ratio, 2.0. The cases fit c = offset 2 + F(e + 10) × 2,
    // with e the seconds into the hold and x counted from timeBeg of −10.
    const SetPointCompensation::Loop loop{{0.5, 1.0, 2.0}, false};
    const struct
    {
        std::int32_t remaining;
        double c;
    } cases[] = {
        {100, 2.0 + 2.0 * 2.0}, // e = 0: F(10) = 2, factor 2
        {85, 2.0 + 3.5 * 2.0},  // e = 15: F(25) = 3.5
        {70, 2.0 + 5.0 * 2.0},  // e = 30: F(40) bounded to 5
        {69, 12.0},             // after t1 the last c stays
    };
    for (const auto& c : cases) {
        apply(1, c.remaining, 2000, loop);
        EXPECT_DOUBLE_EQ(state.compensationPerSecond, c.c) << c.remaining;
        // The learned c is added in tenths: c = 6.0 gives 2000 + 60 = 2060.
        EXPECT_EQ(state.finalSetPoint, 2000 + SetPointCompensation::toTenths(c.c)) << c.remaining;
    }
}

TEST_F(SetPointCompensationTest, OutsideATargetAGradientPhaseTakesTheNextRecordAsActive)
{
    state.nextTarget = SetPointTargets::kNone;
    state.nextRecord.tOffset = 7.0;
    // With no target ahead, a gradient phase takes nextRecord as its active record; here that is
    // seen by its offset of 7.
    apply(0, 50, 1500);
    EXPECT_DOUBLE_EQ(state.activeRecord.tOffset, 7.0);
}

TEST_F(SetPointCompensationTest, GradientPhaseStaysAboveStartPlusC)
{
    state.activeRecord.tOffset = -500.0;
    state.compensationPerSecond = 2.0;
    // (1 x -500 + 99 x 2) / 100 = -3.02 would give 980; at least 1000 + 20.
    apply(0, 99, 1010);
    EXPECT_EQ(state.finalSetPoint, 1020);
}

TEST_F(SetPointCompensationTest, RecordWithoutCompensationLeavesTheSetPoint)
{
    // A default record has no time range, so neither the blend nor F is applied, even with a
    // nonzero a0.
    state.activeRecord = RegulatorRecord::Smoothing{};
    state.activeRecord.a0 = 3.0; // no time range: no compensation
    apply(0, 5, 1950);
    EXPECT_EQ(state.finalSetPoint, 1950);
    EXPECT_EQ(state.smoothingOrigin, 0);
}

} // namespace
