#include "core_comp/CProgram.h"

#include "core_comp/CBrx2Exception.h"
#include "core_comp/ISetPointSource.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/CycleThreadRig.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreProgramDownload;
using OZR_BRX2::CProgramPhase;

namespace {

// A control unit without smoothing or compensation.
class PlainSetPointSource : public OZR_BRX2::ISetPointSource
{
public:
    RegulatorRecord::Smoothing findSmoothing(int) override { return RegulatorRecord::Smoothing{}; }
    std::vector<double> getGradientRatio() override { return {}; }
    bool isCompensationSwitchOn() override { return false; }
};

CProgramPhase makePhase(std::int32_t type, int start, int stop, std::uint16_t seconds, std::uint8_t vacuum = 0,
                        std::uint8_t lift = 100, std::uint8_t execute = 1)
{
    CProgramPhase phase;
    phase.setPhaseType(type);
    phase.setStartTemperature(start, CProgramPhase::CONDITION_NONE);
    phase.setStopTemperature(stop, CProgramPhase::CONDITION_NONE);
    phase.setDuration(seconds);
    phase.setVacuum(vacuum, CProgramPhase::CONDITION_NONE);
    phase.setLiftPosition(lift, CProgramPhase::CONDITION_NONE);
    phase.setExecute(execute);
    return phase;
}

// Heats from 20 to 30 degrees in 3 s and holds 2 s; the oven stands at 25.3.
std::vector<CProgramPhase> simpleProgram()
{
    return {makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 3), makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 2)};
}

const ByteVector kFinishedCommand{52, 0x0F, 0x00, 0x04};

// A process clock that stands still, so that the runner never finds itself
// behind and paces every second by the test's cycles; sleeping takes a
// moment of real time so that sleeping threads go on.
class StandingClock : public platform::Clock
{
public:
    explicit StandingClock(platform::Clock& previous)
        : mPrevious(previous)
    {
        platform::Clock::setInstance(this);
    }
    ~StandingClock() override { platform::Clock::setInstance(&mPrevious); }
    std::uint64_t nowMs() const override { return 1000000; }
    void sleepMs(std::uint64_t) const override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

private:
    platform::Clock& mPrevious;
};

class CProgramTest : public ::testing::Test
{
protected:
    ~CProgramTest() override
    {
        if (!program)
            return;
        program->stop();
        rig.cycles.releaseAll();
        program.reset();
    }

    void makeProgram(bool withPressure = false, bool withPress = false)
    {
        program = std::make_unique<OZR_BRX2::CProgram>(
            OZR_BRX2::CProgram::Parts{rig.errorSetter(), rig.cycles, rig.fakes.controlUnit, source, rig.fakes.lift,
                                      withPressure ? &rig.fakes.pressure : nullptr,
                                      withPress ? &rig.fakes.compression : nullptr, *rig.sysConfig, nullptr});
    }

    void configure(const std::vector<CProgramPhase>& phases)
    {
        CoreProgramDownload download;
        download.phases = phases;
        download.taskData = {{"job", "42"}};
        program->configureProgram(download, kFinishedCommand,
                                  [this](const ByteVector& frame) { finishedFrames.push_back(frame); });
    }

    // Runs the configured program with every cycle passing at once.
    void runToEnd()
    {
        rig.cycles.releaseAll();
        program->start();
        program->join();
    }

    bool programFilesExist() const { return QFile::exists(rig.dir.filePath("ovendata/burnprogram/program")); }

    // The text of the (only) process-data file; empty when there is none.
    QString processDataText() const
    {
        QDirIterator files(rig.dir.path(), {"processdata_*"}, QDir::Files, QDirIterator::Subdirectories);
        if (!files.hasNext())
            return QString();
        QFile file(files.next());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool logged(const std::string& call) const { return rig.fakes.log.contains(call); }

    coretest::CycleThreadRig rig;
    PlainSetPointSource source;
    testsupport::StdStreamCapture quiet{1};
    std::unique_ptr<OZR_BRX2::CProgram> program;
    std::vector<ByteVector> finishedFrames;
};

TEST_F(CProgramTest, SimpleProgramRunsToItsEndAndReportsTheFinishedCommand)
{
    makeProgram();
    configure(simpleProgram());
    runToEnd();

    ASSERT_EQ(finishedFrames.size(), 1u);
    EXPECT_EQ(finishedFrames[0], kFinishedCommand);
    EXPECT_TRUE(rig.errors().empty());
    EXPECT_TRUE(logged("lift.moveLift 0"));
    EXPECT_TRUE(logged("lift.moveLift 100"));
    EXPECT_GE(rig.fakes.log.count("cycle.setRegulationEnabled 1"), 5u);
    EXPECT_TRUE(logged("controlUnit.setSupervisedRegulation 0"));
    const OZR_BRX2::ICoreProgramRunner::Status status = program->getStatus();
    EXPECT_EQ(status.programTimeElapsed, 5);
    EXPECT_EQ(status.programTimeRemaining, 0);
    EXPECT_EQ(status.phaseNumber, 1);
    EXPECT_FALSE(programFilesExist());
}

// The header on disk holds the phases as the runner prepared them.
TEST_F(CProgramTest, PreparationSetsTheConditionsOfAnOrdinaryOven)
{
    StandingClock standing(rig.clock);
    rig.cycles.temperature = 100; // the runner waits for the start temperature
    std::vector<CProgramPhase> phases = {makePhase(CProgramPhase::PHASE_PREDRY_LIFT1, 20, 20, 0, 0, 0, 0),
                                         makePhase(CProgramPhase::PHASE_PREDRY_VAC, 20, 20, 5, 50, 0),
                                         makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 3),
                                         makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 2),
                                         makePhase(CProgramPhase::PHASE_COOLDOWN, 30, 20, 0, 0, 0, 1)};
    phases[3].setStopTemperature(30, CProgramPhase::CONDITION_AT_END);
    makeProgram();
    configure(phases);
    program->start();
    ASSERT_TRUE(rig.cycles.awaitWaits(1));

    std::vector<CProgramPhase> prepared;
    std::uint8_t nightBurn = 0;
    ASSERT_EQ(OZR_BRX2::CProgramFiles(rig.dir.filePath("ovendata/burnprogram").toStdString())
                  .restoreProgramFromDisk(prepared, nightBurn),
              0);
    ASSERT_EQ(prepared.size(), phases.size());
    struct Expected
    {
        std::int32_t startCondition;
        std::int32_t stopCondition;
        std::int32_t liftCondition;
        std::int32_t vacuumCondition;
        std::int32_t executionOrder;
        std::int32_t holdFlag;
    };
    const std::vector<Expected> expected = {
        {0, 0, 0, 0, 0, 0}, // no duration: not the first program phase
        {1, 0, 1, 0, 0, 0}, // first program phase, first timed vacuum pre-drying
        {0, 0, 1, 0, 0, 0}, // first heating phase
        {0, 0, 0, 2, 0, 1}, // hold before the cooldown
        {1, 0, 0, 0, 2, 0}, // cooldown
    };
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(prepared[index].getStartCondition(), expected[index].startCondition);
        EXPECT_EQ(prepared[index].getStopCondition(), expected[index].stopCondition);
        EXPECT_EQ(prepared[index].getLiftCondition(), expected[index].liftCondition);
        EXPECT_EQ(prepared[index].getVacuumCondition(), expected[index].vacuumCondition);
        EXPECT_EQ(prepared[index].getExecutionOrder(), expected[index].executionOrder);
        EXPECT_EQ(prepared[index].getHoldFlag(), expected[index].holdFlag);
    }
    EXPECT_TRUE(logged("cycle.setRegulator 2 200 200 200 20 20 -1"));
}

// The clocks count in 32 bits; the 16-bit status fields and the progress
// file show them saturated, never wrapped.
TEST_F(CProgramTest, ProgramTimesBeyond16BitsAreReportedSaturated)
{
    StandingClock standing(rig.clock);
    makeProgram();
    configure(
        {makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 40000), makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 40000)});
    program->start();
    ASSERT_TRUE(rig.cycles.awaitWaits(1));

    const OZR_BRX2::ICoreProgramRunner::Status status = program->getStatus();
    EXPECT_EQ(status.programTimeRemaining, 65535);
    EXPECT_EQ(status.programTimeElapsed, 1);
    EXPECT_EQ(status.phaseTimeRemaining, 39999);
    OZR_BRX2::CProgramProgress progress;
    ASSERT_EQ(OZR_BRX2::CProgramFiles(rig.dir.filePath("ovendata/burnprogram").toStdString())
                  .restoreProgramProgressFromDisk(progress),
              0);
    EXPECT_EQ(progress.totalTime, 65535);
    EXPECT_EQ(progress.remainingTime, 65535);
}

// The process-data file has the task data, the program and one row per
// program second.
TEST_F(CProgramTest, ProcessDataFileHasARowPerProgramSecond)
{
    makeProgram();
    configure(simpleProgram());
    runToEnd();

    const QString text = processDataText();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains("recover;no\nblock;task_data\njob;42\nblock;burn_program\n"));
    const QString header = "prg_seconds;temperature;pressure;compression;press_way\n";
    ASSERT_TRUE(text.contains(header));
    const QStringList rows = text.mid(text.indexOf(header) + header.size()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 5);
    for (int second = 1; second <= 5; ++second)
        EXPECT_TRUE(rows[second - 1].startsWith(QString::number(second) + ";25;")) << rows[second - 1].toStdString();
}

// Connection events belong to the running program: those reported while
// no program runs stay out of the next program's file.
TEST_F(CProgramTest, ConnectionEventsWhileNoProgramRunsAreNotRecorded)
{
    makeProgram();
    program->recordConnectionEvent(true);
    program->recordConnectionEvent(false);
    configure(simpleProgram());
    runToEnd();
    program->recordConnectionEvent(true);

    const QString text = processDataText();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains("connect")) << text.toStdString();
}

TEST_F(CProgramTest, ProgramFilesExistFromConfigurationOn)
{
    makeProgram();
    configure(simpleProgram());
    EXPECT_TRUE(programFilesExist());
}

TEST_F(CProgramTest, InvalidProgramsRaise133AndDoNotFinish)
{
    struct Case
    {
        const char* name;
        std::vector<CProgramPhase> phases;
    };
    const std::vector<Case> cases = {
        {"all zero durations",
         {makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 0, 0, 100, 0),
          makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 0, 0, 100, 0)}},
        {"no heating phase", {makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 5)}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        finishedFrames.clear();
        makeProgram();
        const std::size_t before = rig.errors().size();
        configure(test.phases);
        runToEnd();
        ASSERT_EQ(rig.errors().size(), before + 1);
        EXPECT_EQ(rig.errors().back(), 133);
        EXPECT_TRUE(finishedFrames.empty());
        program.reset();
    }
}

TEST_F(CProgramTest, EmptyProgramRaises133OnceAndEndsWithoutFinishing)
{
    makeProgram();
    configure({});
    runToEnd();
    EXPECT_EQ(rig.errors(), std::vector<int>{133});
    EXPECT_TRUE(finishedFrames.empty());
}

TEST_F(CProgramTest, DisabledCooldownWithADurationIsSkipped)
{
    std::vector<CProgramPhase> phases = simpleProgram();
    phases.push_back(makePhase(CProgramPhase::PHASE_COOLDOWN, 30, 20, 7, 0, 0, 0));
    makeProgram();
    configure(phases);
    runToEnd();

    ASSERT_EQ(finishedFrames.size(), 1u);
    const OZR_BRX2::ICoreProgramRunner::Status status = program->getStatus();
    EXPECT_EQ(status.programTimeElapsed, 5);
    EXPECT_EQ(status.programTimeRemaining, 7);
    EXPECT_EQ(rig.fakes.log.count("lift.moveLift 0"), 1u);
}

TEST_F(CProgramTest, DamagedExecutionOrderRaises133AndALaterProgramRuns)
{
    std::vector<CProgramPhase> damaged = simpleProgram();
    damaged[1].setExecutionOrder(1);
    makeProgram();
    configure(damaged);
    runToEnd();
    ASSERT_EQ(rig.errors(), std::vector<int>{133});
    EXPECT_TRUE(finishedFrames.empty());

    configure(simpleProgram());
    runToEnd();
    EXPECT_EQ(finishedFrames.size(), 1u);
}

TEST_F(CProgramTest, StopDuringTheRunSkipsTheFinishedCommandAndRemovesTheFiles)
{
    // The oven at 10 degrees: the runner waits for the start temperature.
    rig.cycles.temperature = 100;
    makeProgram();
    configure(simpleProgram());
    program->start();
    ASSERT_TRUE(rig.cycles.awaitWaits(1));
    EXPECT_TRUE(logged("cycle.setRegulator 2 200 200 200 20 20 -1"));
    program->stop();
    rig.cycles.releaseAll();
    program->join();

    EXPECT_TRUE(finishedFrames.empty());
    EXPECT_FALSE(programFilesExist());
}

// Resumptions after a power failure of the program: heat 10 s, hold 10 s,
// then an enabled COOLDOWN of 0 seconds (or none); the power failed in the
// hold with 8 of its seconds left.
TEST_F(CProgramTest, OutageIsCountedIntoTheResumedProgram)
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
        makeProgram();
        configure(phases);
        OZR_BRX2::CProgramProgress progress;
        progress.phaseType = CProgramPhase::PHASE_BRAND;
        progress.phaseNumber = 1;
        progress.totalTime = 20;
        progress.remainingTime = 8;
        progress.elapsedTime = 12;
        progress.phaseRemainingTime = 8;
        progress.phaseElapsedTime = 2;
        ASSERT_EQ(
            OZR_BRX2::CProgramFiles(rig.dir.filePath("ovendata/burnprogram").toStdString()).storeProgress(progress), 0);

        program = nullptr;
        makeProgram();
        program->configureProgramFromDisk(
            test.outage, kFinishedCommand, [this](const ByteVector& frame) { finishedFrames.push_back(frame); }, false,
            0);
        program->checkRestoredPhases();
        runToEnd();

        EXPECT_EQ(finishedFrames.size(), 1u);
        const OZR_BRX2::ICoreProgramRunner::Status status = program->getStatus();
        EXPECT_EQ(status.programTimeElapsed, test.elapsedAtEnd);
        EXPECT_EQ(status.programTimeRemaining, test.remainingAtEnd);
        EXPECT_EQ(status.phaseNumber, test.phaseAtEnd);
        program = nullptr;
    }
}

TEST_F(CProgramTest, NightBurnEndCutsTheHeaterOpensTheLiftAndWaitsFor200Degrees)
{
    StandingClock standing(rig.clock);
    rig.cycles.temperature = 2500;
    makeProgram();
    CoreProgramDownload download;
    download.phases = {makePhase(CProgramPhase::PHASE_HEATING, 250, 260, 2),
                       makePhase(CProgramPhase::PHASE_BRAND, 260, 260, 2)};
    download.nightBurn = true;
    program->configureProgram(download, kFinishedCommand,
                              [this](const ByteVector& frame) { finishedFrames.push_back(frame); });
    program->start();
    ASSERT_TRUE(rig.cycles.awaitWaits(1));
    for (int cycle = 0; cycle < 10 && !logged("lift.openLift"); ++cycle)
        ASSERT_TRUE(rig.cycles.passCycles(1));
    ASSERT_TRUE(logged("lift.openLift"));
    EXPECT_TRUE(logged("controlUnit.requestSecuritySwitch 0"));
    EXPECT_TRUE(finishedFrames.empty());

    rig.cycles.temperature = 1990;
    runToEnd();
    EXPECT_EQ(finishedFrames.size(), 1u);
}

TEST_F(CProgramTest, ResumptionWithTheInterfaceBoxWaitsForThePanelsWaitTime)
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
        program->configureProgramFromDisk(
            0, kFinishedCommand, [this](const ByteVector& frame) { finishedFrames.push_back(frame); }, false, 0);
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

TEST_F(CProgramTest, RestoredProgramWithFewerPhasesThanItsPositionIsRefused)
{
    makeProgram();
    configure(simpleProgram());
    OZR_BRX2::CProgramProgress progress;
    progress.phaseNumber = 5;
    progress.elapsedTime = 1;
    ASSERT_EQ(OZR_BRX2::CProgramFiles(rig.dir.filePath("ovendata/burnprogram").toStdString()).storeProgress(progress),
              0);
    program->configureProgramFromDisk(0, kFinishedCommand, nullptr, false, 0);
    EXPECT_THROW(program->checkRestoredPhases(), OZR_BRX2::CBrx2Exception);
}

// What the core does when a program arrives while one runs.
TEST_F(CProgramTest, DownloadDuringTheRunKeepsTheClocksAndTheProgramFiles)
{
    StandingClock standing(rig.clock);
    makeProgram();
    configure({makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 10), makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 10)});
    program->start();
    ASSERT_TRUE(rig.cycles.passCycles(3));

    program->setProgramReplaced();
    program->interruptProgram();
    rig.cycles.release(1);
    program->waitForProgramEnd();
    EXPECT_TRUE(programFilesExist());
    EXPECT_TRUE(finishedFrames.empty());
    const std::uint16_t elapsed = program->getStatus().programTimeElapsed;
    EXPECT_GE(elapsed, 3);
    EXPECT_LT(elapsed, 10);

    CoreProgramDownload download;
    download.phases = {makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 10),
                       makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 5)};
    program->reconfigureProgram(download, [this](const ByteVector& frame) { finishedFrames.push_back(frame); });
    EXPECT_EQ(program->getStatus().programTimeRemaining, 15 - elapsed);
    runToEnd();

    ASSERT_EQ(finishedFrames.size(), 1u);
    EXPECT_EQ(program->getStatus().programTimeElapsed, 15);
    // Every program second ran once: the running phase went on where it was.
    EXPECT_EQ(rig.fakes.log.count("cycle.setRegulationEnabled 1"), 15u);
    EXPECT_EQ(rig.fakes.log.count("lift.moveLift 0"), 1u);
    EXPECT_FALSE(programFilesExist());
}

TEST_F(CProgramTest, ConsecutiveVacuumPhasesWithTheLiftClosedKeepTheVacuum)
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

// The press starts under vacuum in the heating phase; a plunger that does
// not move for 10 s cuts the COMPRESSION phase, whose skipped seconds still
// count as program time.
TEST_F(CProgramTest, PlungerStallCutsTheCompressionPhase)
{
    rig.fakes.pressure.pressure = 95;
    makeProgram(true, true);
    CProgramPhase press = makePhase(CProgramPhase::PHASE_COMPRESSION, 30, 30, 60, 90);
    press.setJoint(2);
    configure({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 3, 90), press});
    runToEnd();

    ASSERT_EQ(finishedFrames.size(), 1u);
    EXPECT_TRUE(rig.errors().empty());
    for (const char* call :
         {"compression.cyclePress", "compression.pressCommandC", "compression.setJoint 2", "compression.pressCommandA"})
        EXPECT_TRUE(logged(call)) << call;
    EXPECT_LT(rig.fakes.log.indexOf("compression.pressCommandC"), rig.fakes.log.indexOf("compression.pressCommandA"));
    const OZR_BRX2::ICoreProgramRunner::Status status = program->getStatus();
    EXPECT_EQ(status.programTimeElapsed, 63);
    EXPECT_EQ(status.programTimeRemaining, 0);
    EXPECT_EQ(rig.fakes.log.count("cycle.setRegulationEnabled 1"), 13u);
}

TEST_F(CProgramTest, VacuumBelowAThirdOfItsValueRaisesError4)
{
    rig.fakes.pressure.pressure = 29;
    makeProgram(true);
    configure({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 27, 90)});
    runToEnd();

    const std::vector<int> errors = rig.errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), 4);
}

TEST_F(CProgramTest, InterfaceBoxVacuumStartIsRequestedAndConfirmed)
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
    EXPECT_EQ(finishedFrames.size(), 1u);
}

// A vacuum phase resumed after its 25th second starts from ambient pressure:
// the supervision gives the pump its 25 seconds again, so a pump that never
// pumps fails only in the last 5 of the 30 resumed seconds.
TEST_F(CProgramTest, ResumedVacuumPhaseGivesThePumpItsTimeBeforeTheSupervision)
{
    rig.fakes.pressure.pressure = 0;
    makeProgram(true);
    configure({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 60, 90)});
    OZR_BRX2::CProgramProgress progress;
    progress.phaseType = CProgramPhase::PHASE_HEATING_VAC;
    progress.totalTime = 60;
    progress.remainingTime = 30;
    progress.elapsedTime = 30;
    progress.phaseRemainingTime = 30;
    progress.phaseElapsedTime = 30;
    ASSERT_EQ(OZR_BRX2::CProgramFiles(rig.dir.filePath("ovendata/burnprogram").toStdString()).storeProgress(progress),
              0);
    program = nullptr;
    makeProgram(true);
    program->configureProgramFromDisk(
        0, kFinishedCommand, [this](const ByteVector& frame) { finishedFrames.push_back(frame); }, false, 0);
    program->checkRestoredPhases();
    runToEnd();

    const std::vector<int> errors = rig.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), 4), 5);
    EXPECT_EQ(program->getStatus().programTimeElapsed, 60);
}

// The interface-box marker exists while a vacuum program runs in
// interface-box mode only, and no program end leaves it behind.
TEST_F(CProgramTest, InterfaceBoxMarkerOnlyForProgramsInInterfaceBoxMode)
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

TEST_F(CProgramTest, UnconfirmedInterfaceBoxRequestRaisesError4)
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
}

} // namespace
