/*
 * Tests SetPointCalculator and SetPointLookAhead against a fake cycle control that logs each
 * setRegulator call, and against a RecordSource that returns one fixed smoothing record. A program
 * is started with startProgram. Each phase is then entered with enterPhase, and after that
 * computeSecond runs once for each remaining second, counting down, in the order the runner uses.
 * The tests check the regulator calls in the log, the text captured from stdout, and the
 * look-ahead's nextTarget.
 */
#include "core_comp/SetPointCalculator.h"

#include "core_comp/ISetPointSource.h"
#include "core_comp/SetPointLookAhead.h"
#include "core_comp/SetPointState.h"
#include "tests/core_comp/SetPointTestPhases.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/FakeCycleControl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using OZR_BRX2::CProgramPhase;
using OZR_BRX2::SetPointCalculator;
using OZR_BRX2::SetPointLookAhead;
using OZR_BRX2::SetPointState;
using setpointtest::makePhase;

namespace {

// The control unit's configuration: one smoothing record for every
// temperature, remembering which temperatures were asked for.
class RecordSource : public OZR_BRX2::ISetPointSource
{
public:
    // Every temperature gets the same record, and askedDegrees keeps the order of the requests, so
    // a test can see which target fetched a record.
    RegulatorRecord::Smoothing findSmoothing(int degrees) override
    {
        askedDegrees.push_back(degrees);
        return record;
    }
    // With no gradient ratios and the switch off, compensation sees an empty ratio table.
    std::vector<double> getGradientRatio() override { return {}; }
    bool isCompensationSwitchOn() override { return false; }

    RegulatorRecord::Smoothing record;
    std::vector<int> askedDegrees;
};

class SetPointCalculatorTest : public ::testing::Test
{
protected:
    // Runs every second of the phase at position as the runner does.
    void runPhase(int position)
    {
        // enterPhase must come before the phase's seconds; remaining runs from the duration down
        // to 1 and is never 0.
        SetPointLookAhead::enterPhase(state, phases, position, source);
        for (std::int32_t remaining = phases[static_cast<std::size_t>(position)].getDuration(); remaining > 0;
             --remaining)
            EXPECT_TRUE(SetPointCalculator::computeSecond(state, phases, position, remaining, source, cycle));
    }

    std::vector<std::string> regulatorCalls() const
    {
        // Only the setRegulator entries are kept, in call order, so each index is one computed
        // second.
        std::vector<std::string> calls;
        for (const std::string& call : log.calls())
            if (call.rfind("cycle.setRegulator", 0) == 0)
                calls.push_back(call);
        return calls;
    }

    // A 10-second ramp from 100 to 200 degC, a 10-second hold at 200 and a
    // cooling ramp to 100.
    std::vector<CProgramPhase> phases{makePhase(CProgramPhase::PHASE_HEATING, 100, 200, 10),
                                      makePhase(CProgramPhase::PHASE_BRAND, 200, 200, 10),
                                      makePhase(CProgramPhase::PHASE_COOLDOWN, 200, 100, 10)};
    coretest::FakeCoreParts::CallLog log;
    coretest::FakeCycleControl cycle{log};
    RecordSource source;
    SetPointState state;
};

TEST_F(SetPointCalculatorTest, SendsTheRawRampAndLogsIt)
{
    source.record.smoothingSteps = 0;
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    SetPointLookAhead::startProgram(state, phases, 0, source);
    EXPECT_TRUE(SetPointCalculator::computeSecond(state, phases, 0, 9, source, cycle));
    const QByteArray text = out.text();
    // At 9 of 10 seconds left, one second of the ramp has passed: 100 + 100 × 1/10 = 110.0 degC,
    // which is sent as 1100 tenths.
    EXPECT_EQ(regulatorCalls(), std::vector<std::string>{"cycle.setRegulator 1 1100 1100 1100 100 200 9"});
    EXPECT_TRUE(text.contains("Calculated regulator temperature 110.0°C (110.0°C) @ 9 of 10\n")) << text.constData();
    EXPECT_TRUE(text.contains("=== NEXT SMOOTHING WILL BE 0 compensation 'false'\n")) << text.constData();
}

TEST_F(SetPointCalculatorTest, SmoothsAcrossTheRampAndHoldBoundary)
{
    source.record.smoothingSteps = 2;
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    SetPointLookAhead::startProgram(state, phases, 0, source);
    runPhase(0);
    runPhase(1);
    out.text();
    // The hold's record was fetched by its start temperature.
    EXPECT_EQ(source.askedDegrees, std::vector<int>{200});
    const std::vector<std::string> calls = regulatorCalls();
    // Two 10-second phases give 20 calls: indices 0 to 9 are the ramp and 10 to 19 are the hold.
    ASSERT_EQ(calls.size(), 20u);
    // At remaining 3 the raw ramp value is 100 + 7 × 10 = 170 degC, and it is sent unchanged.
    EXPECT_EQ(calls[7], "cycle.setRegulator 1 1700 1700 1700 100 200 3");
    EXPECT_EQ(calls[8], "cycle.setRegulator 1 1800 1800 1800 100 200 2");
    // From the ramp's last second to the hold's second second, the first two values lie below the
    // raw third one: 1880 against 1900, then 1940 and 1980 against 2000. The jump at the boundary
    // is spread out this way, and from the hold's third second on the raw 2000 is sent.
    EXPECT_EQ(calls[9], "cycle.setRegulator 1 1880 1880 1900 100 200 1");
    EXPECT_EQ(calls[10], "cycle.setRegulator 2 1940 1940 2000 200 200 10");
    EXPECT_EQ(calls[11], "cycle.setRegulator 2 1980 1980 2000 200 200 9");
    EXPECT_EQ(calls[12], "cycle.setRegulator 2 2000 2000 2000 200 200 8");
    EXPECT_EQ(calls[19], "cycle.setRegulator 2 2000 2000 2000 200 200 1");
}

TEST_F(SetPointCalculatorTest, ReportsARefusedRegulator)
{
    // The fake refuses the setRegulator call, and computeSecond passes the refusal on as false.
    cycle.regulatorAccepted = false;
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    SetPointLookAhead::startProgram(state, phases, 0, source);
    EXPECT_FALSE(SetPointCalculator::computeSecond(state, phases, 2, 5, source, cycle));
    // The call is still made once, with the cooling phase's start 200 and end 100, before false is
    // returned.
    EXPECT_EQ(regulatorCalls(), std::vector<std::string>{"cycle.setRegulator 0 1501 1501 1501 200 100 5"});
}

TEST_F(SetPointCalculatorTest, LookAheadMovesOnOnlyWhenTheTargetIsReached)
{
    phases.push_back(makePhase(CProgramPhase::PHASE_PLATEAU, 300, 300, 10));
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    SetPointLookAhead::startProgram(state, phases, 0, source);
    // After a start at phase 0, the next target is the hold at position 1.
    EXPECT_EQ(state.nextTarget, 1);
    // Entering the current phase again leaves the target as it is and returns false.
    EXPECT_FALSE(SetPointLookAhead::enterPhase(state, phases, 0, source));
    EXPECT_TRUE(SetPointLookAhead::enterPhase(state, phases, 1, source));
    // The cooling cannot carry smoothing; the plateau after it is next.
    EXPECT_EQ(state.nextTarget, 3);
    // Each target's record was fetched by its start temperature: 200 for the hold and 300 for the
    // plateau.
    EXPECT_EQ(source.askedDegrees, (std::vector<int>{200, 300}));
    EXPECT_TRUE(SetPointLookAhead::enterPhase(state, phases, 3, source));
    // With no phase after the plateau, no target is left, and entering it again reports no move.
    EXPECT_EQ(state.nextTarget, OZR_BRX2::SetPointTargets::kNone);
    EXPECT_FALSE(SetPointLookAhead::enterPhase(state, phases, 3, source));
}

TEST_F(SetPointCalculatorTest, LookAheadMovesOnFromAPassedTarget)
{
    phases.push_back(makePhase(CProgramPhase::PHASE_PLATEAU, 300, 300, 10));
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    SetPointLookAhead::startProgram(state, phases, 0, source);
    // Entering phase 2 passes the target at 1, and the look-ahead still moves on, to the plateau.
    EXPECT_TRUE(SetPointLookAhead::enterPhase(state, phases, 2, source));
    EXPECT_EQ(state.nextTarget, 3);
}

} // namespace
