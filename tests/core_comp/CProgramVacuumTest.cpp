#include "core_comp/CProgram.h"

#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/ProgramRunnerFixture.h"
#include "tests/support/board/StandingClock.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

using OZR_BRX2::CoreProgramDownload;
using OZR_BRX2::CProgramPhase;

namespace {

using coretest::makePhase;
using coretest::simpleProgram;
using coretest::StandingClock;

// The vacuum clock of twoPartVacuumProgram after each program second: the
// first part (5 s) from the first vacuum phase, counted on again from index
// 8, and the second part (8 s) loaded at index 10 although 3 s of the first
// are left.
const std::map<int, std::pair<int, int>> kTwoPartVacuumClock = {
    {1, {0, 0}}, {2, {4, 1}},  {3, {3, 2}},  {4, {2, 3}},  {5, {1, 4}},  {6, {0, 5}},  {7, {0, 0}},  {8, {0, 0}},
    {9, {4, 1}}, {10, {3, 2}}, {11, {7, 1}}, {12, {6, 2}}, {13, {5, 3}}, {14, {4, 4}}, {15, {3, 5}}, {16, {2, 6}},
};

// The values a request flag was written with, repeats left out.
std::vector<int> flagHistory(const std::vector<OZR_BRX2::ICorePressure::RequestFlags>& writes,
                             OZR_BRX2::ICorePressure::RequestFlag flag)
{
    std::vector<int> values;
    for (const OZR_BRX2::ICorePressure::RequestFlags& flags : writes)
        if (values.empty() || values.back() != flags.*flag)
            values.push_back(flags.*flag);
    return values;
}

class CProgramVacuumTest : public coretest::ProgramRunnerFixture
{
protected:
    // The vacuum clock after each program second, without the waits before
    // the first second.
    std::map<int, std::pair<int, int>> takeVacuumClock()
    {
        std::map<int, std::pair<int, int>> seconds = vacuumClock;
        seconds.erase(0);
        vacuumClock.clear();
        return seconds;
    }
};

TEST_F(CProgramVacuumTest, ConsecutiveVacuumPhasesWithTheLiftClosedKeepTheVacuum)
{
    rig.fakes.pressure.pressure = 95;
    makeProgram(true);
    configure({makePhase(CProgramPhase::PHASE_PREDRY_LIFT1, 20, 20, 2, 0, 0),
               makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 3, 90),
               makePhase(CProgramPhase::PHASE_BRAND_VAC, 30, 30, 3, 90)});
    runToEnd();

    ASSERT_EQ(finishedFrames.size(), 1u);
    EXPECT_TRUE(rig.errors().empty());
    // The phases' vacuum, regulated, not the pump at full power.
    EXPECT_EQ(rig.fakes.log.count("pressure.setVacuum 90"), 1u);
    EXPECT_FALSE(logged("pressure.vacuumOn"));
    EXPECT_TRUE(logged("pressure.vacuumOff"));
    const OZR_BRX2::ICoreProgramRunner::Status status = program->getStatus();
    EXPECT_EQ(status.vacuumTimeElapsed, 6);
}

// A vacuum phase resumed after its 25th second starts from ambient pressure:
// the supervision gives the pump its 25 seconds again, so a pump that never
// pumps fails only in the last 5 of the 30 resumed seconds.
TEST_F(CProgramVacuumTest, ResumedVacuumPhaseGivesThePumpItsTimeBeforeTheSupervision)
{
    rig.fakes.pressure.pressure = 0;
    OZR_BRX2::CProgramProgress progress;
    progress.phaseType = CProgramPhase::PHASE_HEATING_VAC;
    progress.totalTime = 60;
    progress.remainingTime = 30;
    progress.elapsedTime = 30;
    progress.phaseRemainingTime = 30;
    progress.phaseElapsedTime = 30;
    resumeAfterOutage({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 60, 90)}, progress, 0, true);
    runToEnd();

    const std::vector<int> errors = rig.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), 4), 5);
    EXPECT_EQ(program->getStatus().programTimeElapsed, 60);
}

// The interface-box marker exists while a vacuum program runs in
// interface-box mode only, and no program end leaves it behind.
TEST_F(CProgramVacuumTest, InterfaceBoxMarkerOnlyForProgramsInInterfaceBoxMode)
{
    rig.fakes.pressure.confirmRequests = true;
    rig.fakes.pressure.pressure = 95;
    for (const bool ifBoxMode : {false, true}) {
        SCOPED_TRACE(ifBoxMode ? "interface box" : "no interface box");
        rig.fakes.pressure.ifBoxMode = ifBoxMode;
        makeProgram(true);
        configure({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 3, 90)});
        EXPECT_EQ(QFile::exists(rig.dir.filePath("ovendata/burnprogram/ifbox")), ifBoxMode);
        runToEnd();
        EXPECT_FALSE(QFile::exists(rig.dir.filePath("ovendata/burnprogram/ifbox")));
        program = nullptr;
    }
}

TEST_F(CProgramVacuumTest, VacuumBelowAThirdOfItsValueRaisesError4)
{
    rig.fakes.pressure.pressure = 29;
    makeProgram(true);
    configure({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 27, 90)});
    runToEnd();

    const std::vector<int> errors = rig.errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), 4);
}

TEST_F(CProgramVacuumTest, InterfaceBoxVacuumStartIsRequestedAndConfirmed)
{
    rig.fakes.pressure.ifBoxMode = true;
    rig.fakes.pressure.confirmRequests = true;
    rig.fakes.pressure.pressure = 95;
    makeProgram(true);
    configure({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 3, 90)});
    runToEnd();

    EXPECT_TRUE(rig.errors().empty());
    std::vector<std::uint8_t> vacuumStart;
    for (const auto& flags : rig.fakes.pressure.flagWrites)
        vacuumStart.push_back(flags.vacuumStart);
    ASSERT_GE(vacuumStart.size(), 2u);
    EXPECT_EQ(vacuumStart[0], 1);
    EXPECT_EQ(vacuumStart[1], 0);
    EXPECT_TRUE(logged("pressure.setOutValve 1"));
    EXPECT_LT(rig.fakes.log.indexOf("pressure.setOutValve 1"), rig.fakes.log.indexOf("lift.closeLift"));
    EXPECT_EQ(finishedFrames.size(), 1u);
}

TEST_F(CProgramVacuumTest, UnconfirmedInterfaceBoxRequestRaisesError4AndKeepsTheLift)
{
    rig.fakes.pressure.ifBoxMode = true;
    rig.fakes.pressure.pressure = 95;
    makeProgram(true);
    configure({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 3, 90)});
    runToEnd();

    const std::vector<int> errors = rig.errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), 4);
    for (const auto& flags : rig.fakes.pressure.flagWrites)
        EXPECT_NE(flags.vacuumStart, 2);
    EXPECT_EQ(rig.fakes.pressure.flagWrites.back().vacuumStart, 0);
    // The lift closes for a vacuum that has started only.
    EXPECT_FALSE(logged("lift.closeLift"));
}

TEST_F(CProgramVacuumTest, FifteenPhaseProgramCountsTwoVacuumParts)
{
    StandingClock standing(rig.clock);
    rig.fakes.pressure.pressure = 95;
    makeProgram(true);
    traceVacuumClock();
    configure(coretest::twoPartVacuumProgram());
    runToEnd();

    ASSERT_EQ(finishedFrames.size(), 1u);
    EXPECT_TRUE(rig.errors().empty());
    EXPECT_EQ(takeVacuumClock(), kTwoPartVacuumClock);
}

// Each program loads its own second part: the runner of a second program
// after the first shows the same clocks.
TEST_F(CProgramVacuumTest, SecondProgramOfTheSameRunnerGetsTheSameVacuumClock)
{
    StandingClock standing(rig.clock);
    rig.fakes.pressure.pressure = 95;
    makeProgram(true);
    traceVacuumClock();
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        configure(coretest::twoPartVacuumProgram());
        runToEnd();
        EXPECT_EQ(takeVacuumClock(), kTwoPartVacuumClock);
    }
    EXPECT_EQ(finishedFrames.size(), 2u);
}

// A program downloaded again in the second vacuum part goes on with that
// part's clock instead of loading it once more.
TEST_F(CProgramVacuumTest, ReconfigurationInTheSecondVacuumPartKeepsTheVacuumClock)
{
    StandingClock standing(rig.clock);
    rig.fakes.pressure.pressure = 95;
    makeProgram(true);
    traceVacuumClock();
    configure(coretest::twoPartVacuumProgram());
    program->start();
    for (int cycle = 0; cycle < 100 && program->getStatus().programTimeElapsed < 12; ++cycle)
        ASSERT_TRUE(rig.cycles.passCycles(1));
    ASSERT_EQ(program->getStatus().phaseNumber, 10);
    program->setProgramReplaced();
    program->interruptProgram();
    rig.cycles.releaseAll();
    program->waitForProgramEnd();

    CoreProgramDownload download;
    download.phases = coretest::twoPartVacuumProgram();
    program->reconfigureProgram(download, recordFinished());
    runToEnd();

    ASSERT_EQ(finishedFrames.size(), 1u);
    EXPECT_EQ(takeVacuumClock(), kTwoPartVacuumClock);
}

// With fast cool-down the pump runs from the first phase on while the oven
// is hotter than the phase's start temperature, and stops after the begin
// steps of the first phase without vacuum, before its first second.
TEST_F(CProgramVacuumTest, FastCoolDownRunsThePumpUntilTheFirstPhaseWithoutVacuum)
{
    using Flags = OZR_BRX2::ICorePressure::RequestFlags;
    struct Case
    {
        const char* name;
        bool ifBox;
        bool confirmed;
        std::vector<int> errors;
    };
    const std::vector<Case> cases = {
        {"pump of the vacuum module", false, false, {}},
        {"interface box confirms", true, true, {}},
        // Also the flooding at the program end is not confirmed.
        {"interface box does not confirm", true, false, {4, 4, 4}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        testsupport::StdStreamCapture output(1);
        rig.fakes.log.clear();
        rig.fakes.pressure.flagWrites.clear();
        rig.fakes.pressure.ifBoxMode = test.ifBox;
        rig.fakes.pressure.confirmRequests = test.confirmed;
        const std::size_t errorsBefore = rig.errors().size();
        makeProgram(true);
        configure(simpleProgram(), true);
        runToEnd();

        const std::vector<int> errors = rig.errors();
        EXPECT_EQ(std::vector<int>(errors.begin() + static_cast<long>(errorsBefore), errors.end()), test.errors);
        const QByteArray text = output.text();
        EXPECT_TRUE(text.contains("//Turn on vacuum\n"));
        EXPECT_TRUE(text.contains("//Turn off vacuum\n"));
        const int firstSecond = rig.fakes.log.indexOf("cycle.setRegulationEnabled 1");
        if (test.ifBox) {
            const auto& writes = rig.fakes.pressure.flagWrites;
            EXPECT_EQ(flagHistory(writes, &Flags::fastCoolDownStart), (std::vector<int>{1, 0}));
            EXPECT_EQ(flagHistory(writes, &Flags::fastCoolDownStop), (std::vector<int>{0, 1, 0}));
            EXPECT_EQ(text.contains("//Start Fast Cool Down received !! \n"), test.confirmed);
            EXPECT_EQ(text.contains("//Stop Fast CoolDown received !! \n"), test.confirmed);
            const int open = rig.fakes.log.indexOf("pressure.setOutValve 1");
            const int closed = rig.fakes.log.indexOf("pressure.setOutValve 0");
            EXPECT_EQ(open >= 0 && open < closed && closed < firstSecond, test.confirmed);
        } else {
            EXPECT_EQ(rig.fakes.log.count("pressure.setVacuum 100"), 1u);
            EXPECT_LT(rig.fakes.log.indexOf("pressure.setVacuum 100"), rig.fakes.log.indexOf("pressure.vacuumOff"));
            EXPECT_LT(rig.fakes.log.indexOf("pressure.vacuumOff"), firstSecond);
        }
        EXPECT_EQ(finishedFrames.size(), 1u);
        finishedFrames.clear();
        program = nullptr;
    }
}

TEST_F(CProgramVacuumTest, FastCoolDownStaysOffBelowTheStartTemperature)
{
    rig.cycles.temperature = 195; // below the 20 degrees the program starts at
    makeProgram(true);
    configure(simpleProgram(), true);
    runToEnd();

    EXPECT_FALSE(logged("pressure.setVacuum"));
    EXPECT_FALSE(logged("pressure.vacuumOn"));
    EXPECT_TRUE(rig.errors().empty());
    EXPECT_EQ(finishedFrames.size(), 1u);
}

// The vacuum phase before a COOLDOWN releases its vacuum at its end and
// waits until it has gone; the lift opens only afterwards.
TEST_F(CProgramVacuumTest, VacuumIsExhaustedBeforeTheCooldownOpensTheLift)
{
    StandingClock standing(rig.clock);
    rig.fakes.pressure.pressure = 95;
    makeProgram(true);
    configure({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 3, 90),
               makePhase(CProgramPhase::PHASE_COOLDOWN, 30, 20, 0, 0, 0, 1)});
    program->start();
    for (int cycle = 0; cycle < 40 && !logged("pressure.vacuumOff"); ++cycle)
        ASSERT_TRUE(rig.cycles.passCycles(1));
    ASSERT_TRUE(logged("pressure.vacuumOff"));
    ASSERT_TRUE(rig.cycles.passCycles(5));
    EXPECT_EQ(program->getStatus().programTimeElapsed, 3);
    EXPECT_EQ(rig.fakes.log.count("lift.moveLift 0"), 1u); // only at the start

    rig.fakes.pressure.pressure = 2;
    runToEnd();
    EXPECT_EQ(rig.fakes.log.count("lift.moveLift 0"), 2u);
    EXPECT_EQ(finishedFrames.size(), 1u);
    EXPECT_TRUE(rig.errors().empty());
    EXPECT_TRUE(quiet.text().contains("//CProgramm:handleVacuum: Wait until vacuum exhausted (current 95 %)\n"));
}

// A phase that waits for its vacuum at its begin gives the pump 45 cycles.
TEST_F(CProgramVacuumTest, VacuumNotReachedAtThePhaseBeginRaisesError4)
{
    struct Case
    {
        const char* name;
        int pressure;
        std::vector<int> errors;
        int waitLines;
    };
    const std::vector<Case> cases = {{"reached", 90, {}, 0}, {"not reached", 89, {4}, 45}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        testsupport::StdStreamCapture output(1);
        rig.fakes.pressure.pressure = test.pressure;
        const std::size_t errorsBefore = rig.errors().size();
        CProgramPhase phase = makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 3, 90);
        phase.setVacuum(90, CProgramPhase::CONDITION_AT_BEGIN);
        makeProgram(true);
        configure({phase});
        runToEnd();

        const std::vector<int> errors = rig.errors();
        EXPECT_EQ(std::vector<int>(errors.begin() + static_cast<long>(errorsBefore), errors.end()), test.errors);
        EXPECT_EQ(output.text().count("//Wait until vacuum reached (current"), test.waitLines);
    }
}

} // namespace
