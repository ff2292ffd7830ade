#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/CoreStates.h"
#include "sim/SimScenario.h"
#include "sim/SimThermalModel.h"
#include "sim/SimVacuumModule.h"
#include "tests/support/LatenessProbe.h"
#include "tests/support/board/ScriptedPanel.h"
#include "tests/support/board/ShortVacuumFiring.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

using boardtest::ScriptedPanel;
using boardtest::ShortVacuumFiring;
using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrame;
using OZR_BRX2::CoreStatusRecord;
using OZR_BRX2::CProgramPhase;

namespace {

const double kTimeScale = 20.0;
// Where the oven type and the core start time stand in the reply to command 5.
const std::size_t kOvenTypeOffset = OZR_BRX2::kFrameHeaderSize + 128;
const std::size_t kStartTimeOffset = OZR_BRX2::kFrameHeaderSize + 132;
// A panel clock far from the host's: 2030-01-01 00:00:00 UTC.
const std::uint32_t kPanelClock = 1893456000;
// The vacuum module regulates between the set value and one percent of the
// nominal vacuum above it; the sensor's lag lets the pump overshoot a little.
const int kVacuumBandPercent = 3;
// Seconds the pump needs to reach the set value at the start of the ramp.
const int kVacuumSettleSeconds = 15;
// The nominal vacuum of the shipped factory file (hPa).
const double kNominalVacuum = 1013.0;
// Tenths of a degree.
const int kHoldTolerance = 30;
// A push's measurement beside the rows written around it (tenths): a row
// holds the measurement in whole degrees, and between two rows the
// measurement may step a little beyond them.
const int kRowTolerance = 20;
// A busy machine holds the board's threads about as long as it holds the
// test's own: a row's measurement, as the control loop last read it, may be
// older than a push's by this many times the longest hold of a test thread
// seen during the firing.
const double kStaleFactor = 3.0;
// The displayed set temperature is pulled towards the measurement from 10
// degrees of difference on, by 3/10 of it, from 15 degrees by 6/10, and is
// the measurement itself from 20 degrees on (tenths).
const int kPullFrom = 100;
const int kPullMore = 150;
const int kFollow = 200;
const int kLastMinute = 60;

std::string describe(const std::vector<CoreStatusRecord>& pushes)
{
    std::ostringstream text;
    for (const CoreStatusRecord& push : pushes)
        text << "state " << int(push.coreState) << " phase " << push.phaseNumber << " Rt " << push.programTimeRemaining
             << " Et " << push.programTimeElapsed << " PEt " << push.phaseTimeElapsed << " set " << push.setTemperature
             << " muffle " << push.muffleTemperature << " vac " << int(push.vacuum) << "\n";
    return text.str();
}

std::vector<std::uint8_t> stateChanges(const std::vector<CoreStatusRecord>& pushes)
{
    std::vector<std::uint8_t> states;
    for (const CoreStatusRecord& push : pushes)
        if (states.empty() || states.back() != push.coreState)
            states.push_back(push.coreState);
    return states;
}

std::uint32_t littleEndian32(const ByteVector& frame, std::size_t offset)
{
    return frame[offset] | frame[offset + 1] << 8 | frame[offset + 2] << 16 |
           static_cast<std::uint32_t>(frame[offset + 3]) << 24;
}

// The displayed set temperature of a phase's second (tenths), before the
// pull towards a measurement that is 10 degrees or more away.
int rampTenths(const CProgramPhase& phase, int elapsed)
{
    const int start = phase.getStartTemperature();
    return (start + (phase.getStopTemperature() - start) * elapsed / phase.getDuration()) * 10;
}

// The highest vacuum (percent) that the pump reaches from the top of the
// band around the set value when it runs on for the given oven seconds: the
// board closes the valve at its next look at the vacuum, which a starved
// machine delays.
int pumpedPercent(double seconds)
{
    const sim::SimVacuumParameters pump;
    const int topPercent = ShortVacuumFiring::mcuVacuumPercent + kVacuumBandPercent;
    const double top = topPercent * kNominalVacuum / 100.0;
    const double pumped = (pump.reachable - top) * (1.0 - std::pow(1.0 - pump.pumpShare, seconds));
    return topPercent + static_cast<int>(std::ceil(100.0 * pumped / kNominalVacuum));
}

// How far (tenths) the muffle may rise at most in the given oven seconds of
// a board that leaves the heater at full power meanwhile, from the hold.
int riseTenths(double seconds)
{
    const sim::SimThermalParameters muffle = sim::SimScenario::getThermalParameters("default");
    const double rise = muffle.fullPowerRiseKelvin - (ShortVacuumFiring::mciHoldCelsius - muffle.ambientCelsius);
    return static_cast<int>(std::ceil(10.0 * seconds * rise / muffle.muffleSeconds));
}

// The set temperature the board displays for the program's value and the
// measurement of the same moment.
int displayedTenths(int value, int measured)
{
    const int difference = measured - value;
    const int distance = std::abs(difference);
    if (distance < kPullFrom)
        return value;
    if (distance < kPullMore)
        return value + difference * 3 / 10;
    if (distance < kFollow)
        return value + difference * 6 / 10;
    return measured;
}

// The phase of the short firing that a program second (counted from 0)
// belongs to, and the phase's second.
struct PhaseSecond
{
    std::size_t phase = 0;
    int elapsed = 0;
};

PhaseSecond phaseSecondOf(const std::vector<CProgramPhase>& phases, int programSecond)
{
    PhaseSecond second{0, programSecond};
    while (second.phase + 1 < phases.size() && second.elapsed >= phases[second.phase].getDuration())
        second.elapsed -= phases[second.phase++].getDuration();
    return second;
}

// One row of the process data: program second, temperature (whole
// degrees), vacuum percent.
struct Row
{
    int second = 0;
    int celsius = 0;
    int vacuum = 0;
};

// What the rows of a stretch of program seconds hold: the lowest and the
// highest temperature (tenths) and vacuum.
struct Span
{
    int lowTenths = std::numeric_limits<int>::max();
    int highTenths = std::numeric_limits<int>::min();
    int lowVacuum = std::numeric_limits<int>::max();
    int highVacuum = std::numeric_limits<int>::min();

    bool empty() const { return lowTenths > highTenths; }
    void add(const Row& row)
    {
        lowTenths = std::min(lowTenths, row.celsius * 10);
        highTenths = std::max(highTenths, row.celsius * 10);
        lowVacuum = std::min(lowVacuum, row.vacuum);
        highVacuum = std::max(highVacuum, row.vacuum);
    }
};

// The span of every row from the first program second to the last; the
// waits before the first second write several rows of second 0.
Span spanOf(const std::vector<Row>& rows, int first, int last)
{
    Span span;
    for (const Row& row : rows)
        if (row.second >= first && row.second <= last)
            span.add(row);
    return span;
}

// Whether a push's set temperature is one the board displays for a program
// second that the push may show. The runner computes the set temperature of
// a second before it counts the second, and a push reads it after the
// program's clock: it stems from the second before the push's or a later
// one, up to the second that the next push shows. The runner pulls it
// towards the measurement of that moment, which lies between the rows
// written just before and after it; while it waits at a phase's end for the
// stop temperature, it displays the measurement itself.
bool displaysSetPoint(const std::vector<Row>& rows, int set, int firstSecond, int lastSecond)
{
    const std::vector<CProgramPhase> phases = ShortVacuumFiring::phases();
    for (int second = std::max(firstSecond, 0); second <= lastSecond; ++second) {
        const Span measured = spanOf(rows, second, second + 1);
        if (measured.empty())
            continue;
        const int low = measured.lowTenths - kRowTolerance;
        const int high = measured.highTenths + kRowTolerance;
        const PhaseSecond phaseSecond = phaseSecondOf(phases, second);
        const int value = rampTenths(phases[phaseSecond.phase], phaseSecond.elapsed);
        for (int measurement = low; measurement <= high; ++measurement)
            if (displayedTenths(value, measurement) == set)
                return true;
        if (phaseSecond.elapsed == 0 && set >= low && set <= high)
            return true;
    }
    return false;
}

std::vector<Row> progressRows(const QList<QByteArray>& lines)
{
    std::vector<Row> rows;
    const int columns = lines.indexOf("prg_seconds;temperature;pressure;compression;press_way");
    for (int index = columns + 1; columns >= 0 && index < lines.size(); ++index) {
        const QList<QByteArray> fields = lines[index].split(';');
        if (fields.size() != 5)
            continue;
        rows.push_back({fields[0].toInt(), fields[1].toInt(), fields[2].toInt()});
    }
    return rows;
}

QByteArray phaseLine(const CProgramPhase& phase)
{
    return QByteArray::number(phase.getStartTemperature()) + ';' + QByteArray::number(phase.getStopTemperature()) +
           ';' + QByteArray::number(phase.getDuration()) + ';' + QByteArray::number(phase.getVacuum()) + ';' +
           QByteArray::number(phase.getLiftPosition()) + ";0;" + QByteArray::number(phase.getPhaseType());
}

// Starts the board on the panel and waits until it is READY.
void startReady(ScriptedPanel& panel)
{
    std::string problem;
    ASSERT_TRUE(panel.prepare(&problem)) << problem;
    ASSERT_TRUE(panel.startBoard(kTimeScale));
    ASSERT_TRUE(panel.exchange().waitForState(OZR_BRX2::ST_READY, panel.board().hangBoundMs()))
        << panel.board().output().right(3000).constData();
    ASSERT_TRUE(panel.board().goOnAtTimeScale()) << panel.board().output().right(3000).constData();
}

// A board that has run the short firing to READY, with the pushes from
// RUN on.
struct Firing
{
    ScriptedPanel panel;
    std::vector<CoreStatusRecord> run;
    // When each push of the run arrived.
    std::vector<ScriptedPanel::Clock::time_point> arrivals;
    // The oven seconds by which a row's measurement may be older than a
    // push's on this machine in this firing.
    double staleSeconds = 0.0;
};

// The tests that look at a firing share one: the first of them fires, the
// others look at the same board. The test that ends the board to read its
// complete output comes last, so that the board still answers the file
// commands before it; a test run alone fires a board of its own.
class OvenBoardSimFiringTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { sFiring.reset(); }

    // The shared firing: fired once while its board runs.
    static void fire()
    {
        if (sFiring && sFiring->panel.board().isRunning())
            return;
        sFiring.reset();
        auto firing = std::make_unique<Firing>();
        ScriptedPanel& panel = firing->panel;
        ASSERT_NO_FATAL_FAILURE(startReady(panel));
        EXPECT_EQ(panel.exchange().exchange(CoreFrame::withWord(OZR_BRX2::D_COMU_CMD_SET_TIME, kPanelClock),
                                            panel.board().hangBoundMs()),
                  CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_SET_TIME, 0));
        ASSERT_EQ(panel.download(ShortVacuumFiring::phases(), ShortVacuumFiring::taskData()),
                  (ByteVector{OZR_BRX2::D_COMU_CMD_INIT_BURN, 0xFF, 0x00, 0x05, 0x00}));
        const testsupport::LatenessProbe lateness;
        ASSERT_EQ(panel.startProgram(), (ByteVector{OZR_BRX2::D_COMU_CMD_START_PROGRAM, 0xFF, 0x00, 0x05, 0x00}));
        ASSERT_TRUE(panel.exchange().waitForState(OZR_BRX2::ST_RUN, panel.board().hangBoundMs()));
        ASSERT_TRUE(panel.exchange().waitForState(OZR_BRX2::ST_READY, panel.board().hangBoundMs()))
            << describe(panel.pushes()) << panel.board().output().right(3000).constData();
        const std::chrono::duration<double> longestHold = lateness.longestLateness();
        firing->staleSeconds = kStaleFactor * longestHold.count() * kTimeScale;
        for (const ScriptedPanel::TimedPush& push : panel.timedPushes()) {
            if (firing->run.empty() && push.status.coreState != OZR_BRX2::ST_RUN)
                continue;
            firing->run.push_back(push.status);
            firing->arrivals.push_back(push.arrival);
        }
        sFiring = std::move(firing);
    }

    static ScriptedPanel& panel() { return sFiring->panel; }
    static const std::vector<CoreStatusRecord>& run() { return sFiring->run; }
    static double staleSeconds() { return sFiring->staleSeconds; }

    // The oven seconds by which the board kept the panel waiting for a push
    // beyond its control cycle, at most, from the first push of the phase
    // to the push at the index: how long a starved machine held the board
    // in that stretch.
    static double stallSeconds(std::uint16_t phase, std::size_t index)
    {
        double stall = 0.0;
        for (std::size_t at = 1; at <= index; ++at)
            if (run()[at].phaseNumber >= phase)
                stall = std::max(stall, stallBefore(at));
        return stall;
    }

    // The oven seconds beyond a control cycle between the push at the index
    // and the one before it.
    static double stallBefore(std::size_t index)
    {
        const std::chrono::duration<double> gap = sFiring->arrivals[index] - sFiring->arrivals[index - 1];
        return std::max(0.0, gap.count() * kTimeScale - 1.0);
    }

    // The board leaves RUN for COOLING with the finished command it gives
    // itself, and COOLING for READY in the status push that finds the vacuum
    // released; that push already shows READY, so COOLING shows in the
    // board's log. The log is complete once the board has ended.
    static void expectRunCoolingReady()
    {
        const std::vector<std::uint8_t> states = stateChanges(run());
        ASSERT_GE(states.size(), 2u);
        EXPECT_EQ(states.front(), OZR_BRX2::ST_RUN);
        EXPECT_EQ(states.back(), OZR_BRX2::ST_READY);
        for (std::size_t index = 1; index + 1 < states.size(); ++index)
            EXPECT_EQ(states[index], OZR_BRX2::ST_COOLING) << describe(run());
        EXPECT_EQ(panel().endBoard(), 0);
        const QByteArray output = panel().board().output();
        const int running = output.indexOf("=== CoreApplication::processEvent @ NEW [RUN]");
        const int cooling = output.indexOf("=== CoreApplication::processEvent @ NEW [COOLING]", running);
        EXPECT_GE(running, 0);
        EXPECT_GT(cooling, running);
        EXPECT_GT(output.indexOf("=== CoreApplication::changeState ==> [READY]", cooling), cooling);
    }

    // The rows of the firing's process-data file on the board.
    static std::vector<Row> rows()
    {
        const QStringList files = panel().processDataFiles();
        return files.isEmpty() ? std::vector<Row>() : progressRows(panel().processDataFile(files.front()).split('\n'));
    }

    // The program second shown by the push after the one at the index, or
    // the firing's last second when none of the running program follows.
    static int nextSecond(std::size_t index)
    {
        const bool running = index + 1 < run().size() && run()[index + 1].coreState == OZR_BRX2::ST_RUN;
        return running ? run()[index + 1].programTimeElapsed : ShortVacuumFiring::totalSeconds();
    }

    // The pushes of the running program in one phase, from the first second.
    static std::vector<CoreStatusRecord> phasePushes(std::uint16_t phase)
    {
        std::vector<CoreStatusRecord> pushes;
        for (const CoreStatusRecord& push : run())
            if (push.coreState == OZR_BRX2::ST_RUN && push.phaseNumber == phase && push.phaseTimeElapsed > 0)
                pushes.push_back(push);
        return pushes;
    }

    static std::unique_ptr<Firing> sFiring;
};

std::unique_ptr<Firing> OvenBoardSimFiringTest::sFiring;

} // namespace

// The greeting: the system information with the oven type and the time the
// board started, 45-byte status pushes, and a clock set by the panel that
// the simulation records instead of setting the host's clock.
TEST_F(OvenBoardSimFiringTest, GreetsWithSystemInformationAndRecordsThePanelClock)
{
    ScriptedPanel panel;
    const auto startedAt = static_cast<std::uint32_t>(std::time(nullptr));
    ASSERT_NO_FATAL_FAILURE(startReady(panel));
    const ByteVector sysinfo = panel.exchange().exchange(
        testsupport::PanelExchange::request(OZR_BRX2::D_COMU_CMD_GET_SYSINFO), panel.board().hangBoundMs());
    ASSERT_EQ(sysinfo.size(), OZR_BRX2::kSysInfoFrameLength);
    EXPECT_EQ(sysinfo[kOvenTypeOffset], 0);
    const std::uint32_t coreStartTime = littleEndian32(sysinfo, kStartTimeOffset);
    EXPECT_GE(coreStartTime, startedAt);
    EXPECT_LE(coreStartTime, static_cast<std::uint32_t>(std::time(nullptr)));
    for (const ByteVector& frame : panel.peer().framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS))
        EXPECT_EQ(frame.size(), testsupport::PanelExchange::mcuStatusFrameSize);

    EXPECT_EQ(panel.exchange().exchange(CoreFrame::withWord(OZR_BRX2::D_COMU_CMD_SET_TIME, kPanelClock),
                                        panel.board().hangBoundMs()),
              CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_SET_TIME, 0));
    QFile clockLog(panel.rootPath("simulation/clock.log"));
    ASSERT_TRUE(clockLog.open(QIODevice::ReadOnly));
    EXPECT_EQ(clockLog.readAll().trimmed().split('\n').last(), QByteArray::number(kPanelClock));
    EXPECT_LT(std::labs(static_cast<long>(std::time(nullptr)) - static_cast<long>(startedAt)), 3600L);
}

// After the firing the program files are gone and the process-data file,
// with its header, task data, program and one row per program second
// matching the pushes, is on the FTP server; the panel lists it and reads
// the same bytes with the file commands.
TEST_F(OvenBoardSimFiringTest, AFiringLeavesItsProcessDataOnTheBoardAndTheFtpServer)
{
    fire();
    if (HasFatalFailure())
        return;
    for (const char* name : {"program", "taskdata", "progress", "ifbox"})
        EXPECT_FALSE(
            QFile::exists(panel().rootPath(QString::fromLatin1(ScriptedPanel::mcszProgramFolder) + '/' + name)))
            << name;

    const QStringList files = panel().processDataFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith("_1"));
    ASSERT_TRUE(panel().waitForProcessDataUpload(files[0])) << panel().ftp().log().constData();
    const QByteArray content = panel().processDataFile(files[0]);

    const QList<QByteArray> lines = content.split('\n');
    EXPECT_TRUE(lines.contains("processdata_version=3"));
    EXPECT_TRUE(lines.contains("recover;no"));
    const int taskData = lines.indexOf("block;task_data");
    ASSERT_GE(taskData, 0);
    EXPECT_EQ(lines.mid(taskData + 1, 2), (QList<QByteArray>{"material;test ceramic", "operator;loopback panel"}));
    const int program = lines.indexOf("block;burn_program");
    ASSERT_GE(program, 0);
    QList<QByteArray> expectedPhases{"start_temp;stop_temp;duration;vacuum;lift;joint;type"};
    for (const CProgramPhase& phase : ShortVacuumFiring::phases())
        expectedPhases << phaseLine(phase);
    EXPECT_EQ(lines.mid(program + 1, expectedPhases.size()), expectedPhases);

    // One row per program second, in order; the waits before the first
    // second and for a phase's stop temperature at its end write further
    // rows of the second they stand at.
    const std::vector<CProgramPhase> phases = ShortVacuumFiring::phases();
    const std::vector<Row> rows = progressRows(lines);
    int expectedSecond = 1;
    for (const Row& row : rows) {
        const bool phaseEnd = expectedSecond > 1 && (expectedSecond - 1 == ShortVacuumFiring::totalSeconds() ||
                                                     phaseSecondOf(phases, expectedSecond - 1).elapsed == 0);
        if (row.second == 0 || (phaseEnd && row.second == expectedSecond - 1))
            continue;
        EXPECT_EQ(row.second, expectedSecond++);
    }
    EXPECT_EQ(expectedSecond - 1, ShortVacuumFiring::totalSeconds());
    // A push reads its measurements before the program's clock, after the
    // push before it read the clock: they stem from a moment between the
    // row written before the previous push's second and the row after its
    // own second, whatever the load delayed; the rows' measurement may be
    // older by the longest hold of a thread on this machine.
    const int tolerance = kRowTolerance + riseTenths(staleSeconds());
    for (std::size_t index = 0; index < run().size(); ++index) {
        const CoreStatusRecord& push = run()[index];
        if (push.coreState != OZR_BRX2::ST_RUN || push.programTimeElapsed == 0)
            continue;
        const int previous = index > 0 ? run()[index - 1].programTimeElapsed : 0;
        const Span span = spanOf(rows, previous - 1, push.programTimeElapsed + 1);
        EXPECT_TRUE(push.muffleTemperature >= span.lowTenths - tolerance &&
                    push.muffleTemperature <= span.highTenths + tolerance)
            << "second " << push.programTimeElapsed << " muffle " << push.muffleTemperature << " rows from second "
            << previous - 1 << ": " << span.lowTenths << ".." << span.highTenths << " tolerance " << tolerance;
        if (push.phaseNumber == ShortVacuumFiring::HOLD && push.phaseTimeElapsed < ShortVacuumFiring::mcuHoldSeconds) {
            EXPECT_GE(push.vacuum, span.lowVacuum - kVacuumBandPercent) << "second " << push.programTimeElapsed;
            EXPECT_LE(push.vacuum, span.highVacuum + kVacuumBandPercent) << "second " << push.programTimeElapsed;
        }
    }

    const std::string folder = std::string("/") + ScriptedPanel::mcszProcessDataFolder;
    EXPECT_TRUE(panel().listFolder("/ovendata").contains("processdata"));
    EXPECT_TRUE(panel().listFolder(folder).contains(files[0]));
    const std::optional<QByteArray> read = panel().readFile(folder + '/' + files[0].toStdString());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, content);
}

// The pushes of a whole firing: RUN through the phases with the clocks
// counting, the set temperature on the ramp and the hold, the muffle at the
// hold's set point, the vacuum at its set value; then COOLING and READY, the
// finished command staying inside the board.
TEST_F(OvenBoardSimFiringTest, AFiringRunsThroughItsPhasesToReady)
{
    fire();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(panel().sentFrameWithCode(OZR_BRX2::D_COMU_CMD_PROGRAM_FINISHED));
    expectRunCoolingReady();

    // The program's clocks count from the first push after the runner has
    // taken the program.
    std::vector<std::uint16_t> phaseNumbers;
    const CoreStatusRecord* first = nullptr;
    const CoreStatusRecord* previous = nullptr;
    for (const CoreStatusRecord& push : run()) {
        if (push.coreState != OZR_BRX2::ST_RUN)
            break;
        if (!first && push.programTimeRemaining == 0)
            continue;
        first = first ? first : &push;
        if (phaseNumbers.empty() || phaseNumbers.back() != push.phaseNumber)
            phaseNumbers.push_back(push.phaseNumber);
        if (previous) {
            EXPECT_LE(push.programTimeRemaining, previous->programTimeRemaining);
            EXPECT_GE(push.programTimeElapsed, previous->programTimeElapsed);
        }
        previous = &push;
    }
    // The board ran the phases in their order, as its log says; the pushes
    // show them in that order, though a starved machine may hold the board
    // through a short phase between two pushes.
    const QByteArray output = panel().board().output();
    int logged = 0;
    for (int phase = 0; phase < ShortVacuumFiring::PHASE_COUNT; ++phase) {
        const QByteArray line = "Process phase #" + QByteArray::number(phase) + " (" + QByteArray::number(phase + 1) +
                                " of " + QByteArray::number(int(ShortVacuumFiring::PHASE_COUNT)) + ")...\n";
        const int at = output.indexOf(line, logged);
        EXPECT_GE(at, logged) << line.constData();
        logged = std::max(logged, at);
    }
    ASSERT_FALSE(phaseNumbers.empty());
    EXPECT_EQ(phaseNumbers.front(), ShortVacuumFiring::PREDRY);
    EXPECT_TRUE(std::is_sorted(phaseNumbers.begin(), phaseNumbers.end()));
    EXPECT_LT(phaseNumbers.back(), ShortVacuumFiring::PHASE_COUNT);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->programTimeRemaining, ShortVacuumFiring::totalSeconds());
    EXPECT_EQ(first->programTimeElapsed, 0);
    // The program ran to its end before the board left RUN: its last row is
    // of its last second, and the runner says it finished. A runner that a
    // starved machine held behind the oven's time catches up at once, so
    // the last push of RUN may show any of its last seconds.
    const std::vector<Row> rows = OvenBoardSimFiringTest::rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().second, ShortVacuumFiring::totalSeconds());
    EXPECT_TRUE(panel().board().output().contains("//Burn program finished\n"));

    // The set temperature on the ramp and the hold: the ramp's value of the
    // second it stems from, the hold's temperature, each pulled towards the
    // muffle's measurement of that second as the board displays it when
    // the muffle lags behind.
    for (std::size_t index = 0; index < run().size(); ++index) {
        const CoreStatusRecord& push = run()[index];
        if (push.coreState != OZR_BRX2::ST_RUN || push.phaseTimeElapsed == 0 ||
            (push.phaseNumber != ShortVacuumFiring::RAMP && push.phaseNumber != ShortVacuumFiring::HOLD))
            continue;
        EXPECT_TRUE(displaysSetPoint(rows, push.setTemperature, push.programTimeElapsed - 1, nextSecond(index)))
            << "second " << push.programTimeElapsed << " set " << push.setTemperature << " next push's second "
            << nextSecond(index);
    }
    // The vacuum from the ramp on, once the pump has had its time, at its
    // set value until the hold's time is over; the muffle within 3 degrees
    // of the hold's temperature in its last minute. A board held by a
    // starved machine switches the pump on and off late and leaves the
    // heater's power as it was: the pump's time, the vacuum's band and the
    // muffle's tolerance widen by what the pump and the heater do in the
    // oven seconds that the board was held in this stretch.
    const int holdTenths = ShortVacuumFiring::mciHoldCelsius * 10;
    for (std::size_t index = 0; index < run().size(); ++index) {
        const CoreStatusRecord& push = run()[index];
        const bool ramp = push.phaseNumber == ShortVacuumFiring::RAMP;
        if (push.coreState != OZR_BRX2::ST_RUN || push.phaseTimeElapsed == 0 ||
            (!ramp && push.phaseNumber != ShortVacuumFiring::HOLD) ||
            (!ramp && push.phaseTimeElapsed >= ShortVacuumFiring::mcuHoldSeconds))
            continue;
        const double stall = stallSeconds(ShortVacuumFiring::RAMP, index);
        if (!ramp && push.phaseTimeRemaining <= kLastMinute) {
            EXPECT_LE(std::abs(push.muffleTemperature - holdTenths), kHoldTolerance + riseTenths(stall))
                << "second " << push.phaseTimeElapsed << " muffle " << push.muffleTemperature << " stall " << stall;
        }
        if (ramp && push.phaseTimeElapsed < kVacuumSettleSeconds + stall)
            continue;
        EXPECT_GE(push.vacuum, ShortVacuumFiring::mcuVacuumPercent)
            << "phase " << push.phaseNumber << " second " << push.phaseTimeElapsed << " stall " << stall;
        EXPECT_LE(push.vacuum, pumpedPercent(stall))
            << "phase " << push.phaseNumber << " second " << push.phaseTimeElapsed << " stall " << stall;
    }
    for (const CoreStatusRecord& push : phasePushes(ShortVacuumFiring::PREDRY))
        EXPECT_EQ(push.vacuum, 0);
}
