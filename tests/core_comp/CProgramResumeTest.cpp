#include "core_comp/CProgram.h"

#include "core_comp/CBrx2Exception.h"
#include "tests/support/board/ProgramRunnerFixture.h"
#include "tests/support/board/StandingClock.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using OZR_BRX2::CProgramPhase;
using OZR_BRX2::CProgramProgress;

namespace {

using coretest::makePhase;
using coretest::StandingClock;

// Where the program stood when the power failed.
CProgramProgress progressAt(std::uint16_t phase, std::uint16_t total, std::uint16_t elapsed,
                            std::uint16_t phaseRemaining, std::uint16_t phaseElapsed)
{
    CProgramProgress progress;
    progress.phaseNumber = phase;
    progress.totalTime = total;
    progress.elapsedTime = elapsed;
    progress.remainingTime = static_cast<std::uint16_t>(total - elapsed);
    progress.phaseRemainingTime = phaseRemaining;
    progress.phaseElapsedTime = phaseElapsed;
    return progress;
}

class CProgramResumeTest : public coretest::ProgramRunnerFixture
{
protected:
    // Program seconds the runner counted: each sets the regulation enabled.
    std::size_t secondsRun() const { return rig.fakes.log.count("cycle.setRegulationEnabled 1"); }
};

// Resumptions after a power failure of the program: heat 10 s, hold 10 s,
// then an enabled COOLDOWN of 0 seconds (or none); the power failed in the
// hold with 8 of its seconds left.
TEST_F(CProgramResumeTest, OutageIsCountedIntoTheResumedProgram)
{
    struct Case
    {
        const char* name;
        int outage;
        bool withCooldown;
        int elapsedAtEnd;
        int remainingAtEnd;
        int phaseAtEnd;
    };
    const std::vector<Case> cases = {
        {"no outage", 0, true, 20, 0, 2},
        {"outage within the program", 3, true, 23, 0, 2},
        {"outage beyond the program resumes the cooldown", 100, true, 20, 0, 2},
        {"outage beyond the program without cooldown ends it", 100, false, 20, 0, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        finishedFrames.clear();
        std::vector<CProgramPhase> phases = {makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 10),
                                             makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 10)};
        if (test.withCooldown)
            phases.push_back(makePhase(CProgramPhase::PHASE_COOLDOWN, 30, 20, 0, 0, 0, 1));
        resumeAfterOutage(phases, progressAt(1, 20, 12, 8, 2), test.outage);
        runToEnd();

        EXPECT_EQ(finishedFrames.size(), 1u);
        const OZR_BRX2::ICoreProgramRunner::Status status = program->getStatus();
        EXPECT_EQ(status.programTimeElapsed, test.elapsedAtEnd);
        EXPECT_EQ(status.programTimeRemaining, test.remainingAtEnd);
        EXPECT_EQ(status.phaseNumber, test.phaseAtEnd);
        program = nullptr;
    }
}

// Heat 10 s, hold 10 s, cool down 5 s; the power failed in the hold or in
// the cooldown.
TEST_F(CProgramResumeTest, OutageAroundATimedCooldown)
{
    struct Case
    {
        const char* name;
        CProgramProgress progress;
        int outage;
        int elapsedAtEnd;
        std::size_t secondsRun;
    };
    const std::vector<Case> cases = {
        {"outage beyond the program resumes the cooldown from its start", progressAt(1, 25, 12, 8, 2), 100, 25, 5},
        {"outage before the cooldown began is not counted", progressAt(2, 25, 20, 5, 0), 3, 25, 5},
        {"outage in the running cooldown is counted", progressAt(2, 25, 22, 3, 2), 2, 27, 3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        finishedFrames.clear();
        rig.fakes.log.clear();
        resumeAfterOutage({makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 10),
                           makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 10),
                           makePhase(CProgramPhase::PHASE_COOLDOWN, 30, 20, 5, 0, 0, 1)},
                          test.progress, test.outage);
        runToEnd();

        EXPECT_EQ(finishedFrames.size(), 1u);
        const OZR_BRX2::ICoreProgramRunner::Status status = program->getStatus();
        EXPECT_EQ(status.programTimeElapsed, test.elapsedAtEnd);
        EXPECT_EQ(status.programTimeRemaining, 0);
        EXPECT_EQ(status.phaseNumber, 2);
        EXPECT_EQ(secondsRun(), test.secondsRun);
        program = nullptr;
    }
}

// A COOLDOWN of 0 seconds resumed below its stop temperature lets the oven
// cool; it never heats the oven up to that temperature.
TEST_F(CProgramResumeTest, ResumedCooldownOfZeroSecondsWaitsAsCooling)
{
    CProgramPhase cooldown = makePhase(CProgramPhase::PHASE_COOLDOWN, 30, 40, 0, 0, 0, 1);
    cooldown.setStopTemperature(40, CProgramPhase::CONDITION_AT_END);
    resumeAfterOutage({makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 10),
                       makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 10), cooldown},
                      progressAt(1, 20, 12, 8, 2), 100);

    ASSERT_TRUE(runsToEndWithin(20));
    EXPECT_EQ(finishedFrames.size(), 1u);
    EXPECT_FALSE(logged("cycle.setRegulator 2 400 400 400 40 40 -1"));
    EXPECT_TRUE(logged("cycle.suppressOutput"));
    EXPECT_EQ(secondsRun(), 0u);
}

// A sintering furnace (oven type 5) at 25.3 degrees: heat 10 s, plateau
// 10 s, a cooling hold with its lift at 40 % that waits for its stop
// temperature, and a cooling gradient of 4 s. The power failed when the
// hold had not begun yet.
TEST_F(CProgramResumeTest, OutageAroundACoolingHoldOfTheSinteringFurnace)
{
    struct Case
    {
        const char* name;
        std::int32_t holdType;
        std::uint16_t holdSeconds;
        int holdStop;
        int outage;
        int elapsedAtEnd;
        bool holdEntered;
        std::size_t secondsRun;
    };
    const std::vector<Case> cases = {
        {"oven above the stop temperature: outage not counted", CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD1, 5, 20, 3, 29,
         true, 9},
        {"oven below the stop temperature: outage counted", CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD1, 5, 30, 3, 32,
         true, 9},
        {"empty hold, oven below: next phase, outage not counted", CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD1, 0, 30, 2,
         24, false, 4},
        {"empty hold, oven above: stays, outage not counted", CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD2, 0, 20, 2, 24,
         true, 4},
        {"empty last hold, oven below: program over", CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD3, 0, 30, 2, 24, false, 0},
        {"beyond the program: hold with a duration counts nothing", CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD1, 5, 30,
         100, 29, true, 9},
        {"beyond the program: empty hold, oven below, next phase", CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD2, 0, 30, 100,
         24, false, 4},
        {"beyond the program: empty last hold, oven below, program over", CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD3, 0,
         30, 100, 24, false, 0},
    };
    rig.store->mFactory.mIdentType.value = 5;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        finishedFrames.clear();
        rig.fakes.log.clear();
        CProgramPhase hold = makePhase(test.holdType, 30, test.holdStop, test.holdSeconds, 0, 40);
        hold.setStopTemperature(test.holdStop, CProgramPhase::CONDITION_AT_END);
        const std::uint16_t total = static_cast<std::uint16_t>(24 + test.holdSeconds);
        resumeAfterOutage({makePhase(CProgramPhase::PHASE_PLOR_HEATING1, 20, 30, 10),
                           makePhase(CProgramPhase::PHASE_PLOR_PLATEAU1, 30, 30, 10), hold,
                           makePhase(CProgramPhase::PHASE_PLOR_COOLDOWN_GRAD2, 30, 20, 4, 0, 0)},
                          progressAt(2, total, 20, test.holdSeconds, 0), test.outage);

        ASSERT_TRUE(runsToEndWithin(40));
        EXPECT_EQ(finishedFrames.size(), 1u);
        const OZR_BRX2::ICoreProgramRunner::Status status = program->getStatus();
        EXPECT_EQ(status.programTimeElapsed, test.elapsedAtEnd);
        EXPECT_EQ(status.programTimeRemaining, 0);
        EXPECT_EQ(logged("lift.moveLift 40"), test.holdEntered);
        EXPECT_EQ(secondsRun(), test.secondsRun);
        program = nullptr;
    }
}

// A sintering furnace resumed past the positions of its phases restarts in
// the last cooling phase of its list with phase time 0; without one the
// program is over.
TEST_F(CProgramResumeTest, SinteringFurnaceResumedAtPhase16OrLater)
{
    struct Case
    {
        const char* name;
        bool withCooling;
        int elapsedAtEnd;
        int remainingAtEnd;
        bool coolingEntered;
    };
    const std::vector<Case> cases = {
        {"restarts in the last cooling phase", true, 22, 5, true},
        {"without a cooling phase the program is over", false, 27, 0, false},
    };
    rig.store->mFactory.mIdentType.value = 5;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        finishedFrames.clear();
        rig.fakes.log.clear();
        std::vector<CProgramPhase> phases = {makePhase(CProgramPhase::PHASE_PLOR_HEATING1, 20, 30, 10),
                                             makePhase(CProgramPhase::PHASE_PLOR_PLATEAU1, 30, 30, 10),
                                             makePhase(CProgramPhase::PHASE_PLOR_COOLDOWN_GRAD1, 30, 25, 3, 0, 60),
                                             makePhase(CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD1, 25, 25, 4, 0, 40),
                                             makePhase(CProgramPhase::PHASE_PLOR_BRAND, 30, 30, 0, 0, 100, 0)};
        if (!test.withCooling) {
            phases[2].setPhaseType(CProgramPhase::PHASE_PLOR_PLATEAU2);
            phases[3].setPhaseType(CProgramPhase::PHASE_PLOR_PLATEAU2);
        }
        phases.resize(18, makePhase(CProgramPhase::PHASE_PLOR_NO_PHASE, 0, 0, 0, 0, 0, 0));
        resumeAfterOutage(phases, progressAt(17, 27, 22, 0, 0), 0);

        ASSERT_TRUE(runsToEndWithin(20));
        EXPECT_EQ(finishedFrames.size(), 1u);
        const OZR_BRX2::ICoreProgramRunner::Status status = program->getStatus();
        EXPECT_EQ(status.programTimeElapsed, test.elapsedAtEnd);
        EXPECT_EQ(status.programTimeRemaining, test.remainingAtEnd);
        EXPECT_EQ(status.phaseTimeRemaining, 0);
        EXPECT_EQ(logged("lift.moveLift 40"), test.coolingEntered);
        EXPECT_FALSE(logged("lift.moveLift 60"));
        EXPECT_EQ(logged("cycle.suppressOutput"), test.coolingEntered);
        EXPECT_EQ(secondsRun(), 0u);
        program = nullptr;
    }
}

TEST_F(CProgramResumeTest, ResumptionWithTheInterfaceBoxWaitsForThePanelsWaitTime)
{
    struct Case
    {
        const char* name;
        int waitTime; // -1: the panel sends none
        bool finished;
    };
    const std::vector<Case> cases = {{"confirmed", 0, true}, {"not confirmed", -1, false}, {"waiting", 5, false}};
    rig.fakes.pressure.ifBoxMode = true;
    rig.fakes.pressure.confirmRequests = true;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        finishedFrames.clear();
        const std::size_t errorsBefore = rig.errors().size();
        makeProgram(true);
        configure({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 3, 90)});
        program = nullptr;
        makeProgram(true);
        program->configureProgramFromDisk(0, kFinishedCommand, recordFinished(), false, 0);
        program->start();
        ASSERT_TRUE(rig.cycles.awaitWaits(static_cast<int>(rig.cycles.waits()) + 1));
        if (test.waitTime >= 0)
            program->setWaitTime(test.waitTime);
        rig.fakes.pressure.pressure = 95;
        rig.cycles.releaseAll();
        program->join();
        EXPECT_EQ(finishedFrames.size(), test.finished ? 1u : 0u);
        const std::vector<int> errors = rig.errors();
        if (test.finished) {
            EXPECT_EQ(errors.size(), errorsBefore);
        } else {
            // The first error counts; the core ignores later ones.
            ASSERT_GT(errors.size(), errorsBefore);
            EXPECT_EQ(errors[errorsBefore], 90);
        }
        program = nullptr;
    }
}

TEST_F(CProgramResumeTest, RestoredProgramWithFewerPhasesThanItsPositionIsRefused)
{
    makeProgram();
    configure({makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 3), makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 2)});
    OZR_BRX2::CProgramProgress progress;
    progress.phaseNumber = 5;
    progress.elapsedTime = 1;
    ASSERT_EQ(files().storeProgress(progress), 0);
    program->configureProgramFromDisk(0, kFinishedCommand, nullptr, false, 0);
    EXPECT_THROW(program->checkRestoredPhases(), OZR_BRX2::CBrx2Exception);
}

// The power failed after 2 s of the second vacuum part's first phase: the
// new runner goes on with the restored vacuum clock.
TEST_F(CProgramResumeTest, ResumptionInTheSecondVacuumPartKeepsTheVacuumClock)
{
    StandingClock standing(rig.clock);
    rig.fakes.pressure.pressure = 95;
    CProgramProgress progress = progressAt(10, 16, 12, 2, 2);
    progress.vacuumRemainingTime = 6;
    progress.vacuumElapsedTime = 2;
    resumeAfterOutage(coretest::twoPartVacuumProgram(), progress, 0, true);
    traceVacuumClock();
    program->start();
    // The interface-box marker is there: the panel confirms the resumption.
    ASSERT_TRUE(rig.cycles.awaitWaits(rig.cycles.waits() + 1));
    program->setWaitTime(0);
    runToEnd();

    ASSERT_EQ(finishedFrames.size(), 1u);
    const std::map<int, std::pair<int, int>> expected = {{13, {5, 3}}, {14, {4, 4}}, {15, {3, 5}}, {16, {2, 6}}};
    std::map<int, std::pair<int, int>> seconds = vacuumClock;
    seconds.erase(12);
    EXPECT_EQ(seconds, expected);
}

// The first second after a resumption compares the set point with the oven
// at 25.3 degrees: 4.7 degrees below the hold at 30 degrees, 14.7 below the
// start temperature of 40 degrees that a heating phase not yet begun waits
// for, where a loss within the allowed one ends the wait at once.
TEST_F(CProgramResumeTest, RecoveryCheckComparesTheSetPointWithTheOven)
{
    // A heating phase that holds; a hold phase would be a burn phase, whose
    // last seconds the heat-off protection runs without a set point.
    const CProgramPhase hold = makePhase(CProgramPhase::PHASE_HEATING, 30, 30, 10);
    CProgramPhase waiting = makePhase(CProgramPhase::PHASE_HEATING, 40, 50, 10);
    waiting.setStartTemperature(40, CProgramPhase::CONDITION_AT_BEGIN);
    struct Case
    {
        const char* name;
        CProgramPhase phase;
        CProgramProgress progress;
        int allowedLoss;
        std::vector<int> errors;
    };
    const std::vector<Case> cases = {
        {"hold within the allowed loss", hold, progressAt(1, 20, 12, 8, 2), 5, {}},
        {"hold beyond the allowed loss", hold, progressAt(1, 20, 12, 8, 2), 4, {90}},
        {"start temperature within the allowed loss", waiting, progressAt(1, 20, 10, 10, 0), 15, {}},
        {"start temperature beyond the allowed loss", waiting, progressAt(1, 20, 10, 10, 0), 14, {90}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        finishedFrames.clear();
        const std::size_t errorsBefore = rig.errors().size();
        resumeAfterOutage({makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 10), test.phase}, test.progress, 0, false,
                          true, test.allowedLoss);

        ASSERT_TRUE(runsToEndWithin(40));
        const std::vector<int> errors = rig.errors();
        EXPECT_EQ(std::vector<int>(errors.begin() + static_cast<long>(errorsBefore), errors.end()), test.errors);
        EXPECT_EQ(program->getStatus().programTimeElapsed, 20);
        program = nullptr;
    }
}

// An ordinary oven resumed at position 14 or later restarts at position 9,
// the COOLDOWN of a full program, with phase time 0.
TEST_F(CProgramResumeTest, OrdinaryOvenResumedAtPhase14OrLaterRestartsAtTheCooldownPosition)
{
    std::vector<CProgramPhase> phases(15, makePhase(CProgramPhase::PHASE_NO_PHASE, 0, 0, 0, 0, 0, 0));
    phases[0] = makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 5);
    phases[1] = makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 5);
    phases[9] = makePhase(CProgramPhase::PHASE_COOLDOWN, 30, 20, 5, 0, 20);
    resumeAfterOutage(phases, progressAt(14, 15, 15, 0, 0), 0);

    ASSERT_TRUE(runsToEndWithin(20));
    EXPECT_EQ(finishedFrames.size(), 1u);
    EXPECT_TRUE(logged("lift.moveLift 20"));
    EXPECT_TRUE(logged("cycle.suppressOutput"));
    EXPECT_EQ(secondsRun(), 0u);
    const OZR_BRX2::ICoreProgramRunner::Status status = program->getStatus();
    EXPECT_EQ(status.programTimeElapsed, 15);
    EXPECT_EQ(status.phaseTimeRemaining, 0);
}

// A damaged header brings an execution order the runner does not know: a
// resumption ends with error 90, and the program files go, as the core's
// stop on the error would remove them.
TEST_F(CProgramResumeTest, DamagedExecutionOrderOfAResumptionRaises90)
{
    CProgramPhase damaged = makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 10);
    damaged.setExecutionOrder(1);
    resumeAfterOutage({makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 10), damaged}, progressAt(1, 20, 12, 8, 2), 0);

    ASSERT_TRUE(runsToEndWithin(20));
    EXPECT_EQ(rig.errors(), std::vector<int>{90});
    EXPECT_TRUE(finishedFrames.empty());
    EXPECT_FALSE(programFilesExist());
    EXPECT_EQ(program->getStatus().programTimeElapsed, 12);
}

} // namespace
