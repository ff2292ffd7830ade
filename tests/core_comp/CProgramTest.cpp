#include "core_comp/CProgram.h"

#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/ProgramRunnerFixture.h"
#include "tests/support/board/StandingClock.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using OZR_BRX2::CoreProgramDownload;
using OZR_BRX2::CProgramPhase;

namespace {

// The text of the (only) process-data file below the folder; empty when
// there is none.
QString processDataText(const QString& folder)
{
    QDirIterator files(folder, {"processdata_*"}, QDir::Files, QDirIterator::Subdirectories);
    if (!files.hasNext())
        return QString();
    QFile file(files.next());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The numbers of the process-data files below the folder.
std::set<int> processDataNumbers(const QString& folder)
{
    std::set<int> numbers;
    QDirIterator files(folder, {"processdata_*"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        numbers.insert(files.next().section('_', -1).toInt());
    return numbers;
}

using coretest::makePhase;
using coretest::simpleProgram;
using coretest::StandingClock;

// What the runner prepares in a phase.
struct Conditions
{
    std::int32_t start;
    std::int32_t stop;
    std::int32_t lift;
    std::int32_t vacuum;
    std::int32_t executionOrder;
    std::int32_t hold;

    bool operator==(const Conditions& other) const
    {
        return start == other.start && stop == other.stop && lift == other.lift && vacuum == other.vacuum &&
               executionOrder == other.executionOrder && hold == other.hold;
    }
};

std::ostream& operator<<(std::ostream& out, const Conditions& conditions)
{
    return out << "{start " << conditions.start << ", stop " << conditions.stop << ", lift " << conditions.lift
               << ", vacuum " << conditions.vacuum << ", order " << conditions.executionOrder << ", hold "
               << conditions.hold << "}";
}

std::vector<Conditions> conditionsOf(const std::vector<CProgramPhase>& phases)
{
    std::vector<Conditions> conditions;
    for (const CProgramPhase& phase : phases)
        conditions.push_back({phase.getStartCondition(), phase.getStopCondition(), phase.getLiftCondition(),
                              phase.getVacuumCondition(), phase.getExecutionOrder(), phase.getHoldFlag()});
    return conditions;
}

class CProgramTest : public coretest::ProgramRunnerFixture
{
protected:
    // Starts the program and returns the header it prepared and stored
    // before it first waited for a cycle.
    std::vector<CProgramPhase> prepare(const std::vector<CProgramPhase>& phases)
    {
        StandingClock standing(rig.clock);
        configure(phases);
        const int firstWait = rig.cycles.waits() + 1;
        program->start();
        std::vector<CProgramPhase> prepared;
        std::uint8_t nightBurn = 0;
        if (!rig.cycles.awaitWaits(firstWait) || files().restoreProgramFromDisk(prepared, nightBurn) != 0)
            prepared.clear();
        endProgram();
        return prepared;
    }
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
    rig.cycles.temperature = 100; // the runner waits for the start temperature
    std::vector<CProgramPhase> phases = {makePhase(CProgramPhase::PHASE_PREDRY_LIFT1, 20, 20, 0, 0, 0, 0),
                                         makePhase(CProgramPhase::PHASE_PREDRY_VAC, 20, 20, 5, 50, 0),
                                         makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 3),
                                         makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 2),
                                         makePhase(CProgramPhase::PHASE_COOLDOWN, 30, 20, 0, 0, 0, 1)};
    phases[3].setStopTemperature(30, CProgramPhase::CONDITION_AT_END);
    makeProgram();

    const std::vector<Conditions> expected = {
        {0, 0, 0, 0, 0, 0}, // no duration: not the first program phase
        {1, 0, 1, 0, 0, 0}, // first program phase, first timed vacuum pre-drying
        {0, 0, 1, 0, 0, 0}, // first heating phase
        {0, 0, 0, 2, 0, 1}, // hold before the cooldown
        {1, 0, 0, 0, 2, 0}, // cooldown
    };
    EXPECT_EQ(conditionsOf(prepare(phases)), expected);
    EXPECT_TRUE(logged("cycle.setRegulator 2 200 200 200 20 20 -1"));
}

TEST_F(CProgramTest, PreparationSetsTheConditionsOfASinteringFurnace)
{
    rig.store->mFactory.mIdentType.value = 5;
    std::vector<CProgramPhase> phases = {
        makePhase(CProgramPhase::PHASE_PLOR_HEATING1, 20, 450, 10),
        makePhase(CProgramPhase::PHASE_PLOR_PLATEAU1, 450, 450, 10),
        makePhase(CProgramPhase::PHASE_PLOR_HEATING2, 450, 800, 10),
        makePhase(CProgramPhase::PHASE_PLOR_BRAND, 800, 800, 10),
        makePhase(CProgramPhase::PHASE_PLOR_COOLDOWN_GRAD1, 800, 600, 10, 0, 40),
        makePhase(CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD1, 600, 600, 0, 0, 40, 0),
        makePhase(CProgramPhase::PHASE_PLOR_COOLDOWN_GRAD2, 600, 400, 10, 0, 40),
        makePhase(CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD2, 400, 400, 10, 0, 40),
    };
    phases[1].setStopTemperature(450, CProgramPhase::CONDITION_AT_END);
    phases[4].setStartTemperature(800, CProgramPhase::CONDITION_AT_BEGIN);
    makeProgram();

    const std::vector<Conditions> expected = {
        {1, 0, 1, 0, 0, 0},                     // first heating phase, stops below 451 degrees
        {0, 0, 0, 0, 0, 0},                     // hold
        {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, // hold
        {0, 0, 0, 0, 2, 0},                     // cooling gradient
        {0, 0, 0, 0, 2, 0},                     // cooling hold, two places after an executed phase
        {0, 0, 0, 0, 2, 0}, {1, 0, 0, 0, 2, 0}, // cooling hold, two places after a disabled phase
    };
    EXPECT_EQ(conditionsOf(prepare(phases)), expected);
}

// The first program phase of a sintering furnace waits for its start
// temperature when the oven is hot or the phase heats below 451 degrees;
// otherwise the lift moves first.
TEST_F(CProgramTest, SinteringFirstPhaseWaitsForItsStartTemperatureWhenHotOrLow)
{
    struct Case
    {
        const char* name;
        int temperature;
        int stop;
        Conditions first;
    };
    const std::vector<Case> cases = {
        {"cold, low", 253, 450, {1, 0, 1, 0, 0, 0}},
        {"cold, high", 253, 451, {0, 0, 1, 0, 2, 0}},
        {"at 200 degrees, high", 2000, 451, {0, 0, 1, 0, 2, 0}},
        {"above 200 degrees, high", 2001, 451, {1, 0, 1, 0, 0, 0}},
    };
    rig.store->mFactory.mIdentType.value = 5;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        rig.cycles.temperature = test.temperature;
        makeProgram();
        const std::vector<CProgramPhase> prepared =
            prepare({makePhase(CProgramPhase::PHASE_PLOR_HEATING1, 20, test.stop, 10),
                     makePhase(CProgramPhase::PHASE_PLOR_PLATEAU1, test.stop, test.stop, 10)});
        ASSERT_FALSE(prepared.empty());
        EXPECT_EQ(conditionsOf(prepared).front(), test.first);
    }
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
    ASSERT_EQ(files().restoreProgramProgressFromDisk(progress), 0);
    EXPECT_EQ(progress.totalTime, 65535);
    EXPECT_EQ(progress.remainingTime, 65535);
}

// The text of the (only) file of the prefix below the folder, split into
// the rows after its column line.
QStringList progressRows(const QString& folder, const QString& prefix, const QString& columns)
{
    QDirIterator files(folder, {prefix + "*"}, QDir::Files, QDirIterator::Subdirectories);
    if (!files.hasNext())
        return QStringList();
    QFile file(files.next());
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    if (!text.contains(columns + "\n"))
        return QStringList();
    return text.mid(text.indexOf(columns) + columns.size() + 1).split('\n', Qt::SkipEmptyParts);
}

// The process-data file has the task data, the program and one row per
// program second.
TEST_F(CProgramTest, ProcessDataFileHasARowPerProgramSecond)
{
    makeProgram();
    configure(simpleProgram());
    runToEnd();

    const QString text = processDataText(rig.dir.path());
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains("recover;no\nblock;task_data\njob;42\nblock;burn_program\n"));
    const QStringList rows =
        progressRows(rig.dir.path(), "processdata_", "prg_seconds;temperature;pressure;compression;press_way");
    ASSERT_EQ(rows.size(), 5);
    for (int second = 1; second <= 5; ++second)
        EXPECT_TRUE(rows[second - 1].startsWith(QString::number(second) + ";")) << rows[second - 1].toStdString();
}

// Every word of a row: the control loop's temperatures, set points, output
// and regulator, the vacuum, lift and second sensor as the devices last gave
// them, the press's compression and way, and the runner's second and phase,
// in the columns of the main and the extended file.
TEST_F(CProgramTest, ProcessDataRowsHoldEveryWord)
{
    {
        std::lock_guard<std::mutex> guard(rig.fakes.processReadings.mutex);
        OZR_BRX2::ICoreProcessReadings::Readings& readings = rig.fakes.processReadings.readings;
        readings.vacuumHpa = 912;
        readings.vacuumPercent = 90;
        readings.temperatureAverage = 254;
        readings.temperatureLatest = 257;
        readings.rawSetPoint = 260;
        readings.regulatedSetPoint = 263;
        readings.smoothedSetPoint = 261;
        readings.outputPercent = 47;
        readings.regulatorIndex = 2;
        readings.secondSensorAverage = 231;
        readings.secondSensorLatest = 233;
        readings.liftPosition = 771;
    }
    rig.fakes.compression.compression = 1234;
    rig.fakes.compression.way = 56;
    rig.store->mSettings.mDevelopmentLevel = 1;
    makeProgram(false, true);
    configure(simpleProgram());
    runToEnd();

    const QStringList main =
        progressRows(rig.dir.path(), "processdata_", "prg_seconds;temperature;pressure;compression;press_way");
    const QStringList extended =
        progressRows(rig.dir.path(), "ext_processdata_",
                     "prg_seconds;Tmeas_av x 0.1;vacuum hPa;comp;comp_type;Tset x 0.1;action [0..100];controller;"
                     "Tmeas x 0.1;phase type;phase number;lift x 0.1 mm;Tmod x 0.1;Tsec;Tsmooth x 0.1");
    ASSERT_EQ(main.size(), 5);
    ASSERT_EQ(extended.size(), 5);
    const std::vector<CProgramPhase> phases = simpleProgram();
    for (int second = 1; second <= 5; ++second) {
        const int phase = second <= 3 ? 0 : 1;
        const QString type = QString::number(phases[phase].getPhaseType());
        EXPECT_EQ(main[second - 1], QString("%1;25;90;1234;56").arg(second));
        EXPECT_EQ(extended[second - 1],
                  QString("%1;254;912;1234;56;260;47;2;257;%2;%3;771;263;231;261").arg(second).arg(type).arg(phase));
    }
    EXPECT_GE(rig.fakes.processReadings.reads.load(), 5);
}

// The press front-end's failure answers (-1 unopened, -5 failed, the way's
// byte 255 or 251) are no press values: such a row carries 0 for both, as
// one without a press front-end.
TEST_F(CProgramTest, PressFailureAnswersAreNoPressValues)
{
    const struct
    {
        int compression;
        int way;
        const char* written;
    } cases[] = {{-5, 251, "0;0"}, {-1, 255, "0;0"}, {0, 0, "0;0"}, {7, 3, "7;3"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.written);
        QDirIterator files(rig.dir.path(), {"processdata_*"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            ASSERT_TRUE(QFile::remove(files.next()));
        rig.fakes.compression.compression = static_cast<std::uint32_t>(test.compression);
        rig.fakes.compression.way = static_cast<std::uint8_t>(test.way);
        makeProgram(false, true);
        configure(simpleProgram());
        runToEnd();
        const QStringList rows =
            progressRows(rig.dir.path(), "processdata_", "prg_seconds;temperature;pressure;compression;press_way");
        ASSERT_EQ(rows.size(), 5);
        for (const QString& row : rows)
            EXPECT_TRUE(row.endsWith(QLatin1Char(';') + QLatin1String(test.written))) << row.toStdString();
    }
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

    const QString text = processDataText(rig.dir.path());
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
        EXPECT_FALSE(programFilesExist());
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

// The modular sintering furnace (oven type 5) switches its security relay
// off with a delay, the other ovens at once.
TEST_F(CProgramTest, NightBurnEndCutsTheHeaterOpensTheLiftAndWaitsFor200Degrees)
{
    struct Case
    {
        const char* name;
        int ovenType;
        std::int32_t heating;
        std::int32_t hold;
        const char* heaterOff;
    };
    const std::vector<Case> cases = {
        {"ordinary oven", 3, CProgramPhase::PHASE_HEATING, CProgramPhase::PHASE_BRAND,
         "controlUnit.requestSecuritySwitch 0"},
        {"modular sintering furnace", 5, CProgramPhase::PHASE_PLOR_HEATING1, CProgramPhase::PHASE_PLOR_PLATEAU1,
         "controlUnit.requestSecurityRelayDelayed 0"},
    };
    StandingClock standing(rig.clock);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        rig.fakes.log.clear();
        finishedFrames.clear();
        rig.cycles.temperature = 2500;
        rig.store->mFactory.mIdentType.value = test.ovenType;
        makeProgram();
        CoreProgramDownload download;
        download.phases = {makePhase(test.heating, 250, 260, 2), makePhase(test.hold, 260, 260, 2)};
        download.nightBurn = true;
        program->configureProgram(download, kFinishedCommand, recordFinished());
        const int firstWait = rig.cycles.waits() + 1;
        program->start();
        ASSERT_TRUE(rig.cycles.awaitWaits(firstWait));
        for (int cycle = 0; cycle < 10 && !logged("lift.openLift"); ++cycle)
            ASSERT_TRUE(rig.cycles.passCycles(1));
        ASSERT_TRUE(logged("lift.openLift"));
        EXPECT_TRUE(logged(test.heaterOff));
        EXPECT_EQ(rig.fakes.log.count("controlUnit.requestSecuritySwitch 0") +
                      rig.fakes.log.count("controlUnit.requestSecurityRelayDelayed 0"),
                  1u);
        ASSERT_TRUE(rig.cycles.passCycles(3));
        EXPECT_TRUE(finishedFrames.empty());

        rig.cycles.temperature = 1990;
        ASSERT_TRUE(runsToEndWithin(5));
        EXPECT_EQ(finishedFrames.size(), 1u);
    }
}

// What the core does when a program arrives while one runs; the
// reconfigured program goes on in the number of its process-data file, and
// the next program started anew takes the next number.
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
    program->reconfigureProgram(download, recordFinished());
    EXPECT_EQ(program->getStatus().programTimeRemaining, 15 - elapsed);
    runToEnd();

    ASSERT_EQ(finishedFrames.size(), 1u);
    EXPECT_EQ(program->getStatus().programTimeElapsed, 15);
    // Every program second ran once: the running phase went on where it was.
    EXPECT_EQ(rig.fakes.log.count("cycle.setRegulationEnabled 1"), 15u);
    EXPECT_EQ(rig.fakes.log.count("lift.moveLift 0"), 1u);
    EXPECT_FALSE(programFilesExist());
    EXPECT_EQ(processDataNumbers(rig.dir.path()), std::set<int>{1});

    configure(simpleProgram());
    runToEnd();
    ASSERT_FALSE(processDataNumbers(rig.dir.path()).empty());
    EXPECT_EQ(*processDataNumbers(rig.dir.path()).rbegin(), 2);
}

// An empty program downloaded while one runs fails like a program without
// a heating phase: error 133, no finished command, and the program files
// go, also when the core takes the error only after the runner has ended
// (the rig's error callback only records it, as a core busy with the
// download defers it).
TEST_F(CProgramTest, AnEmptyDownloadDuringTheRunRaises133)
{
    StandingClock standing(rig.clock);
    makeProgram();
    configure(simpleProgram());
    program->start();
    ASSERT_TRUE(rig.cycles.passCycles(2));
    program->setProgramReplaced();
    program->interruptProgram();
    rig.cycles.release(1);
    program->waitForProgramEnd();

    program->reconfigureProgram(CoreProgramDownload(), recordFinished());
    runToEnd();
    EXPECT_EQ(rig.errors(), std::vector<int>{133});
    EXPECT_TRUE(finishedFrames.empty());
    EXPECT_TRUE(quiet.text().contains("//Error: A burn program without a heating phase was given\n"));
    EXPECT_FALSE(programFilesExist());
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

// A press program in interface-box mode waits, once the lift has
// closed, until the panel's wait time has run down; it does not wait for a
// wait time at the start temperature.
TEST_F(CProgramTest, PressProgramWaitsForThePanelsWaitTimeAfterTheLiftClosed)
{
    rig.fakes.pressure.ifBoxMode = true;
    rig.fakes.pressure.confirmRequests = true;
    StandingClock standing(rig.clock);
    rig.fakes.pressure.pressure = 95;
    rig.fakes.lift.closeLiftReaches = 30; // the press cycle closes the lift slowly
    makeProgram(true, true);
    configure({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 3, 90),
               makePhase(CProgramPhase::PHASE_COMPRESSION, 30, 30, 3, 90)});
    program->setWaitTime(3);
    program->start();
    ASSERT_TRUE(rig.cycles.awaitWaits(1));
    ASSERT_TRUE(rig.cycles.passCycles(5));
    EXPECT_TRUE(logged("lift.moveLift 100"));
    EXPECT_EQ(program->getStatus().programTimeElapsed, 0);

    program->setWaitTime(0);
    runToEnd();
    EXPECT_EQ(finishedFrames.size(), 1u);
    EXPECT_EQ(program->getStatus().programTimeElapsed, 6);
    const QByteArray text = quiet.text();
    EXPECT_TRUE(text.contains("//PressProgram: Wait Time is set: 3 \n"));
    // One line before each of the 6 cycles the runner waited.
    EXPECT_EQ(text.count("//PressProgram: Waiting before Program starts... \n"), 6);
    EXPECT_FALSE(text.contains("//Wait for qLum... \n"));
}

// A runner that falls behind the monotonic clock counts seconds without
// waiting for the control loop until it has caught up.
TEST_F(CProgramTest, RunnerBehindTheClockCountsSecondsWithoutWaiting)
{
    StandingClock standing(rig.clock);
    makeProgram();
    configure({makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 20)});
    program->start();
    ASSERT_TRUE(rig.cycles.awaitWaits(1));
    ASSERT_TRUE(rig.cycles.passCycles(1));
    ASSERT_EQ(program->getStatus().programTimeElapsed, 2);

    standing.jump(5000);
    ASSERT_TRUE(rig.cycles.passCycles(1));
    EXPECT_EQ(program->getStatus().programTimeElapsed, 5);
    runToEnd();

    EXPECT_EQ(program->getStatus().programTimeElapsed, 20);
    EXPECT_EQ(finishedFrames.size(), 1u);
    const QByteArray text = quiet.text();
    EXPECT_TRUE(text.contains("//elapsedTime is drifting (real:5 count:3) skipping sleep\n"));
    EXPECT_TRUE(text.contains("//elapsedTime is drifting (real:5 count:4) skipping sleep\n"));
    EXPECT_EQ(text.count("//elapsedTime is drifting"), 2);
}

// Heat 3 s, then a hold of 5 s with the lift closed, a burn phase: with
// 3 heat-off seconds its last 3 seconds get no set point, and the heater is
// switched off when 3 seconds remain.
TEST_F(CProgramTest, HeatOffProtectionRunsTheLastSecondsOfTheLastBurnPhaseWithoutSetPoint)
{
    struct Case
    {
        const char* name;
        bool enabled;
        std::size_t secondsWithSetPoint;
        std::size_t suppressions;
    };
    // The oven above the start temperature suppresses the output once while
    // it waits for it.
    const std::vector<Case> cases = {{"enabled", true, 5, 2}, {"disabled", false, 8, 1}};
    rig.store->mFactory.mProtectionHeatOff.value = 3;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        testsupport::StdStreamCapture output(1);
        rig.fakes.log.clear();
        rig.store->mFactory.mProtectionHeatOffEnable.value = test.enabled;
        makeProgram();
        configure(
            {makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 3), makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 5)});
        runToEnd();

        EXPECT_EQ(program->getStatus().programTimeElapsed, 8);
        EXPECT_EQ(rig.fakes.log.count("cycle.setRegulationEnabled 1"), test.secondsWithSetPoint);
        EXPECT_EQ(rig.fakes.log.count("cycle.suppressOutput"), test.suppressions);
        const QByteArray text = output.text();
        for (const char* line :
             {"HEAT PROTECTION #5195: Remaining 3 seconds\n", "HEAT PROTECTION #5195: Remaining 2 seconds\n",
              "HEAT PROTECTION #5195: Remaining 1 second\n", "HEAT PROTECTION #5195: Switching off heater!\n"})
            EXPECT_EQ(text.contains(line), test.enabled) << line;
        EXPECT_EQ(text.count("HEAT PROTECTION #5195: Remaining"), test.enabled ? 3 : 0);
        const std::string entered = std::string("HEAT PROTECTION #5195: ENTERED LAST HEAT PHASE [1] '") +
                                    CProgramPhase::getPhaseTypeName(CProgramPhase::PHASE_BRAND) +
                                    "' REMAINING 3 LIFT 100 VACUUM 0 EXECUTE true\n";
        EXPECT_EQ(text.contains(entered.c_str()), test.enabled);
    }
}

// A lift that cannot move to the bottom at the start raises error 10 and
// ends the program, its files removed; one that cannot move to a phase's position raises it in
// each phase that wants it there, and the program goes on.
TEST_F(CProgramTest, LiftThatFailsToMoveRaisesError10)
{
    struct Case
    {
        const char* name;
        int failingTarget;
        std::vector<int> errors;
        bool finished;
        int elapsed;
    };
    const std::vector<Case> cases = {{"to the bottom at the start", 0, {10}, false, 0},
                                     {"to the phases' position", 100, {10, 10}, true, 5}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        finishedFrames.clear();
        rig.fakes.lift.position = 50;
        rig.fakes.lift.failingTarget = test.failingTarget;
        const std::size_t errorsBefore = rig.errors().size();
        makeProgram();
        configure(simpleProgram());
        runToEnd();

        const std::vector<int> errors = rig.errors();
        EXPECT_EQ(std::vector<int>(errors.begin() + static_cast<long>(errorsBefore), errors.end()), test.errors);
        EXPECT_EQ(finishedFrames.size(), test.finished ? 1u : 0u);
        EXPECT_EQ(program->getStatus().programTimeElapsed, test.elapsed);
        EXPECT_FALSE(programFilesExist());
    }
}

// In interface-box mode the first phases wait at their start
// temperature for the panel's wait time, which the core counts down; after
// a cooling wait the regulator holds the start temperature meanwhile.
TEST_F(CProgramTest, StartTemperatureReachedWaitsForThePanelsWaitTime)
{
    rig.fakes.pressure.ifBoxMode = true;
    rig.fakes.pressure.confirmRequests = true;
    StandingClock standing(rig.clock);
    rig.fakes.pressure.pressure = 95;
    makeProgram(true);
    configure({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 3, 90)});
    program->start();
    ASSERT_TRUE(rig.cycles.awaitWaits(1));
    EXPECT_EQ(program->getStatus().startTemperatureReached, 1);

    program->setWaitTime(3);
    ASSERT_TRUE(rig.cycles.passCycles(4));
    EXPECT_EQ(program->getStatus().programTimeElapsed, 0);
    EXPECT_EQ(program->getStatus().startTemperatureReached, 1);
    EXPECT_TRUE(logged("cycle.setRegulator 2 200 200 200 20 20 -1"));
    program->setWaitTime(0);
    runToEnd();

    EXPECT_EQ(finishedFrames.size(), 1u);
    EXPECT_EQ(program->getStatus().startTemperatureReached, 0);
    const QByteArray text = quiet.text();
    EXPECT_EQ(text.count("//Wait for qLum... \n"), 1);
    EXPECT_TRUE(text.contains("//Wait Time is set: 3 \n"));
    EXPECT_EQ(text.count("//Waiting before Program starts...3 0 \n"), 4);
}

TEST_F(CProgramTest, StartTemperatureReachedGoesOnWithoutAWaitTimeAfterTenCycles)
{
    rig.fakes.pressure.ifBoxMode = true;
    rig.fakes.pressure.confirmRequests = true;
    rig.fakes.pressure.pressure = 95;
    makeProgram(true);
    configure({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 3, 90)});
    runToEnd();

    EXPECT_EQ(finishedFrames.size(), 1u);
    const QByteArray text = quiet.text();
    EXPECT_EQ(text.count("//Wait for qLum... \n"), 10);
    EXPECT_TRUE(text.contains("//Wait Time is set: 0 \n"));
    EXPECT_FALSE(text.contains("//Waiting before Program starts"));
}

// Once the press has started, the press status counts the pellets under
// the plunger while the plunger's way is below 10.
TEST_F(CProgramTest, PressCountsThePelletsUnderThePlunger)
{
    struct Case
    {
        const char* name;
        int way;
        int status;
        int pellets;
    };
    const std::vector<Case> cases = {{"two", 9, 250, 2}, {"one", 9, 251, 1}, {"plunger too far", 10, 250, 0}};
    StandingClock standing(rig.clock);
    rig.fakes.pressure.pressure = 95;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        rig.fakes.compression.way = static_cast<std::uint8_t>(test.way);
        rig.fakes.compression.pressStatus = test.status;
        makeProgram(true, true);
        int pellets = 0;
        rig.cycles.onWait = [this, &pellets] { pellets = std::max<int>(pellets, program->getStatus().pellets); };
        configure({makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 3, 90),
                   makePhase(CProgramPhase::PHASE_COMPRESSION, 30, 30, 3, 90)});
        runToEnd();
        rig.cycles.onWait = nullptr;

        EXPECT_EQ(pellets, test.pellets);
        EXPECT_EQ(program->getStatus().pellets, 0); // cleared at the program end
    }
}

// The modular sintering furnace (oven type 5) closes its lift before the
// first phase when the program starts with two executed phases of 1 s at
// 100 %; the other phases would close it when they begin.
TEST_F(CProgramTest, ModularSinteringFurnaceClosesTheLiftForAPreheat)
{
    struct Case
    {
        const char* name;
        int ovenType;
        std::uint16_t firstSeconds;
        int failingTarget;
        const char* line;
        bool closedFirst; // the lift is moved to 100 % before the first phase
        std::vector<int> errors;
    };
    const std::vector<Case> cases = {
        {"preheat", 5, 1, -1, "plorinaxPreheatEnable 1 \n", true, {}},
        {"no preheat", 5, 2, -1, "plorinaxPreheatEnable 0 \n", false, {}},
        {"other sintering furnace", 2, 1, -1, nullptr, false, {}},
        {"lift fails", 5, 1, 100, "plorinaxPreheatEnable 1 \n", true, {10}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        testsupport::StdStreamCapture output(1);
        rig.fakes.log.clear();
        finishedFrames.clear();
        rig.store->mFactory.mIdentType.value = test.ovenType;
        rig.fakes.lift.failingTarget = test.failingTarget;
        const std::size_t errorsBefore = rig.errors().size();
        makeProgram();
        configure({makePhase(CProgramPhase::PHASE_PLOR_PREDRY, 20, 20, test.firstSeconds),
                   makePhase(CProgramPhase::PHASE_PLOR_PREDRY, 20, 20, 1),
                   makePhase(CProgramPhase::PHASE_PLOR_HEATING1, 20, 30, 3)});
        runToEnd();

        const QByteArray text = output.text();
        if (test.line)
            EXPECT_TRUE(text.contains(test.line));
        else
            EXPECT_FALSE(text.contains("plorinaxPreheatEnable"));
        EXPECT_EQ(text.contains("closing Lift \n"), test.closedFirst);
        const int closed = rig.fakes.log.indexOf("lift.moveLift 100");
        const int firstPhase = rig.fakes.log.indexOf("cycle.setRegulator 0 0 0 0 0 0 0");
        EXPECT_EQ(closed >= 0 && (firstPhase < 0 || closed < firstPhase), test.closedFirst);
        const std::vector<int> errors = rig.errors();
        EXPECT_EQ(std::vector<int>(errors.begin() + static_cast<long>(errorsBefore), errors.end()), test.errors);
        EXPECT_EQ(finishedFrames.size(), test.errors.empty() ? 1u : 0u);
    }
}

// A COOLDOWN, and a cooling hold of the sintering furnace, hand the
// regulator a standby at their start temperature for their duration and
// keep the heater off; the first phase of a sintering program gets a
// standby with all values 0.
TEST_F(CProgramTest, CoolingPhasesSetAStandbyRegulatorAndSuppressTheHeater)
{
    struct Case
    {
        const char* name;
        int ovenType;
        std::vector<CProgramPhase> phases;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"cooldown",
         3,
         {makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 2),
          makePhase(CProgramPhase::PHASE_COOLDOWN, 30, 20, 2, 0, 0)},
         {"cycle.setRegulator 0 200 200 200 20 20 2", "cycle.setRegulator 0 300 300 300 30 30 2",
          "cycle.suppressOutput"}},
        {"cooling hold",
         5,
         {makePhase(CProgramPhase::PHASE_PLOR_HEATING1, 20, 30, 2),
          makePhase(CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD1, 30, 30, 2, 0, 0)},
         {"cycle.setRegulator 0 0 0 0 0 0 0", "cycle.setRegulator 0 300 300 300 30 30 2", "cycle.suppressOutput"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        testsupport::StdStreamCapture output(1);
        rig.fakes.log.clear();
        rig.store->mFactory.mIdentType.value = test.ovenType;
        makeProgram();
        configure(test.phases);
        runToEnd();

        int last = -1;
        for (const std::string& call : test.calls) {
            const std::vector<std::string> calls = rig.fakes.log.calls();
            const auto found = std::find(calls.begin() + last + 1, calls.end(), call);
            ASSERT_NE(found, calls.end()) << call;
            last = static_cast<int>(found - calls.begin());
        }
        EXPECT_EQ(output.text().contains("//Switch off Regulator in Cooldown Hold!\n"), test.ovenType == 5);
    }
}

} // namespace
