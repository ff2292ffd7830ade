#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/CoreStates.h"
#include "tests/support/board/ScriptedPanel.h"
#include "tests/support/board/ShortVacuumFiring.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>

using boardtest::ScriptedPanel;
using boardtest::ShortVacuumFiring;
using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrame;
using OZR_BRX2::CoreStatusRecord;
using OZR_BRX2::CProgramPhase;

namespace {

const double kTimeScale = 20.0;
const int kStartMs = 60000;
const int kFiringMs = 60000;
const int kUploadMs = 10000;
const int kExitMs = 10000;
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
// Tenths of a degree.
const int kHoldTolerance = 30;
// A row and a push of about the same second: the row holds the averaged
// temperature of its second, the push the measurement of its moment. A
// program second lasts 50 ms here; a loaded machine delays a push by a few
// of them.
const int kRowTolerance = 20;
const int kRowWindow = 4;
const int kPullThreshold = 100;
// The set temperature of a push is that of one of its phase's last seconds:
// the control loop computes it a step before the push, and a loaded machine
// delays the push by a few program seconds of 50 ms.
const int kSetPointLagSeconds = 4;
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

// The pushes from the first of the state on.
std::vector<CoreStatusRecord> fromFirst(const std::vector<CoreStatusRecord>& pushes, std::uint8_t state)
{
    auto first = pushes.begin();
    while (first != pushes.end() && first->coreState != state)
        ++first;
    return std::vector<CoreStatusRecord>(first, pushes.end());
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

// The displayed set temperature of a ramp second (tenths), before the pull
// towards a measurement that is 10 degrees or more away.
int rampTenths(const CProgramPhase& phase, int elapsed)
{
    const int start = phase.getStartTemperature();
    return (start + (phase.getStopTemperature() - start) * elapsed / phase.getDuration()) * 10;
}

// One row of the process data: program second, temperature (whole
// degrees), vacuum percent.
struct Row
{
    int second = 0;
    int celsius = 0;
    int vacuum = 0;
};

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
    ASSERT_TRUE(panel.startBoard(kTimeScale, kStartMs));
    ASSERT_TRUE(panel.exchange().waitForState(OZR_BRX2::ST_READY, kStartMs))
        << panel.board().output().right(3000).constData();
    ASSERT_TRUE(panel.board().goOnAtTimeScale(kStartMs)) << panel.board().output().right(3000).constData();
}

// A board that has run the short firing to READY, with the pushes from
// RUN on.
struct Firing
{
    ScriptedPanel panel;
    std::vector<CoreStatusRecord> run;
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
        EXPECT_EQ(panel.exchange().exchange(CoreFrame::withWord(OZR_BRX2::D_COMU_CMD_SET_TIME, kPanelClock)),
                  CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_SET_TIME, 0));
        ASSERT_EQ(panel.download(ShortVacuumFiring::phases(), ShortVacuumFiring::taskData()),
                  (ByteVector{OZR_BRX2::D_COMU_CMD_INIT_BURN, 0xFF, 0x00, 0x05, 0x00}));
        ASSERT_EQ(panel.startProgram(), (ByteVector{OZR_BRX2::D_COMU_CMD_START_PROGRAM, 0xFF, 0x00, 0x05, 0x00}));
        ASSERT_TRUE(panel.exchange().waitForState(OZR_BRX2::ST_RUN, panel.board().bound(kStartMs)));
        ASSERT_TRUE(panel.exchange().waitForState(OZR_BRX2::ST_READY, panel.board().bound(kFiringMs)))
            << describe(panel.pushes()) << panel.board().output().right(3000).constData();
        firing->run = fromFirst(panel.pushes(), OZR_BRX2::ST_RUN);
        sFiring = std::move(firing);
    }

    static ScriptedPanel& panel() { return sFiring->panel; }
    static const std::vector<CoreStatusRecord>& run() { return sFiring->run; }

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
        EXPECT_EQ(panel().endBoard(panel().board().bound(kExitMs)), 0);
        const QByteArray output = panel().board().output();
        const int running = output.indexOf("=== CoreApplication::processEvent @ NEW [RUN]");
        const int cooling = output.indexOf("=== CoreApplication::processEvent @ NEW [COOLING]", running);
        EXPECT_GE(running, 0);
        EXPECT_GT(cooling, running);
        EXPECT_GT(output.indexOf("=== CoreApplication::changeState ==> [READY]", cooling), cooling);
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
    const ByteVector sysinfo =
        panel.exchange().exchange(testsupport::PanelExchange::request(OZR_BRX2::D_COMU_CMD_GET_SYSINFO));
    ASSERT_EQ(sysinfo.size(), OZR_BRX2::kSysInfoFrameLength);
    EXPECT_EQ(sysinfo[kOvenTypeOffset], 0);
    const std::uint32_t coreStartTime = littleEndian32(sysinfo, kStartTimeOffset);
    EXPECT_GE(coreStartTime, startedAt);
    EXPECT_LE(coreStartTime, static_cast<std::uint32_t>(std::time(nullptr)));
    for (const ByteVector& frame : panel.peer().framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS))
        EXPECT_EQ(frame.size(), testsupport::PanelExchange::mcuStatusFrameSize);

    EXPECT_EQ(panel.exchange().exchange(CoreFrame::withWord(OZR_BRX2::D_COMU_CMD_SET_TIME, kPanelClock)),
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
    ASSERT_TRUE(panel().waitForProcessDataUpload(files[0], panel().board().bound(kUploadMs)))
        << panel().ftp().log().constData();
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
    // second write rows of second 0.
    std::map<int, Row> rowOfSecond;
    int expectedSecond = 1;
    for (const Row& row : progressRows(lines)) {
        if (row.second == 0)
            continue;
        EXPECT_EQ(row.second, expectedSecond++);
        rowOfSecond[row.second] = row;
    }
    EXPECT_EQ(expectedSecond - 1, ShortVacuumFiring::totalSeconds());
    // The delays grow with the load: the window widens by every second the
    // board's measured start-up took.
    const int window =
        kRowWindow * static_cast<int>(std::max<std::int64_t>(1, (panel().board().startUpMs() + 999) / 1000));
    for (const CoreStatusRecord& push : run()) {
        if (push.coreState != OZR_BRX2::ST_RUN || push.programTimeElapsed == 0)
            continue;
        bool matched = false;
        for (int second = push.programTimeElapsed - window; second <= push.programTimeElapsed + window; ++second)
            matched = matched || (rowOfSecond.count(second) &&
                                  std::abs(rowOfSecond[second].celsius * 10 - push.muffleTemperature) <= kRowTolerance);
        EXPECT_TRUE(matched) << "second " << push.programTimeElapsed << " muffle " << push.muffleTemperature;
        const auto row = rowOfSecond.find(push.programTimeElapsed);
        if (push.phaseNumber == ShortVacuumFiring::HOLD && push.phaseTimeElapsed < ShortVacuumFiring::mcuHoldSeconds &&
            row != rowOfSecond.end()) {
            EXPECT_LE(std::abs(row->second.vacuum - push.vacuum), kVacuumBandPercent);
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
    const std::vector<CProgramPhase> phases = ShortVacuumFiring::phases();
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
    EXPECT_EQ(phaseNumbers, (std::vector<std::uint16_t>{ShortVacuumFiring::PREDRY, ShortVacuumFiring::RAMP,
                                                        ShortVacuumFiring::HOLD, ShortVacuumFiring::COOLING}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->programTimeRemaining, ShortVacuumFiring::totalSeconds());
    EXPECT_EQ(first->programTimeElapsed, 0);
    EXPECT_LE(previous->programTimeRemaining, 2);

    // The ramp: the set temperature of the second shown or of one just
    // before it, never falling, with the muffle following closely.
    const CProgramPhase& ramp = phases[ShortVacuumFiring::RAMP];
    int previousSet = 0;
    for (const CoreStatusRecord& push : phasePushes(ShortVacuumFiring::RAMP)) {
        const int elapsed = push.phaseTimeElapsed;
        bool onTheRamp = false;
        for (int lag = 0; lag <= kSetPointLagSeconds && !onTheRamp; ++lag)
            onTheRamp = push.setTemperature == rampTenths(ramp, elapsed - lag);
        EXPECT_TRUE(onTheRamp) << "second " << elapsed << " set " << push.setTemperature;
        EXPECT_GE(push.setTemperature, previousSet) << "second " << elapsed;
        previousSet = push.setTemperature;
        EXPECT_LT(std::abs(push.muffleTemperature - push.setTemperature), kPullThreshold);
        if (elapsed >= kVacuumSettleSeconds) {
            EXPECT_GE(push.vacuum, ShortVacuumFiring::mcuVacuumPercent) << "second " << elapsed;
            EXPECT_LE(push.vacuum, ShortVacuumFiring::mcuVacuumPercent + kVacuumBandPercent);
        }
    }
    // The hold: its temperature as set point, the muffle within 3 degrees in
    // its last minute, the vacuum kept until the phase's time is over.
    const int holdTenths = ShortVacuumFiring::mciHoldCelsius * 10;
    for (const CoreStatusRecord& push : phasePushes(ShortVacuumFiring::HOLD)) {
        if (push.phaseTimeElapsed >= ShortVacuumFiring::mcuHoldSeconds)
            continue;
        EXPECT_EQ(push.setTemperature, holdTenths);
        if (push.phaseTimeRemaining <= kLastMinute) {
            EXPECT_LE(std::abs(push.muffleTemperature - holdTenths), kHoldTolerance)
                << "second " << push.phaseTimeElapsed << " muffle " << push.muffleTemperature;
        }
        EXPECT_GE(push.vacuum, ShortVacuumFiring::mcuVacuumPercent);
        EXPECT_LE(push.vacuum, ShortVacuumFiring::mcuVacuumPercent + kVacuumBandPercent);
    }
    for (const CoreStatusRecord& push : phasePushes(ShortVacuumFiring::PREDRY))
        EXPECT_EQ(push.vacuum, 0);
}
