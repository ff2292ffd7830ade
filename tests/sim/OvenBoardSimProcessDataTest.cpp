#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/CoreStates.h"
#include "sim/SimScenario.h"
#include "sim/SimThermalModel.h"
#include "tests/support/LatenessProbe.h"
#include "tests/support/board/ScriptedPanel.h"
#include "tests/support/board/ShortVacuumFiring.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using boardtest::ScriptedPanel;
using boardtest::ShortVacuumFiring;
using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreStatusRecord;
using OZR_BRX2::CProgramPhase;

namespace {

const double kTimeScale = 20.0;
// What a value may change in one control cycle beyond the rows around it:
// the muffle (tenths), the vacuum (percent; the sensor lags the pump), the
// lift (percent, rounded), the set point on the ramp (tenths).
const int kTemperatureStep = 20;
const int kVacuumStep = 3;
const int kLiftStep = 2;
const int kRampStep = 10;
// A busy machine holds the board's threads about as long as it holds the
// test's own: a row's measurement, as the control loop last read it, may be
// older than a push's by this many times the longest hold of a test thread
// seen during the firing.
const double kStaleFactor = 3.0;
// The shipped factory files: the full lift distance (tenths of a
// millimetre) and the nominal vacuum (hPa).
const int kLiftDistance = 775;
const int kNominalVacuum = 1013;
// The compensation of a set point stays within 20 degrees.
const int kCompensationLimit = 200;
// The regulators of the shipped control-unit file, in their order.
const int kStandbyRegulator = 0;
const int kGradientRegulator = 1;
const int kHoldRegulator = 2;
// What the control loop reads of a sensor without a module: 0 K.
const int kAbsentSensor = -2732;

const char* const kMainColumns = "prg_seconds;temperature;pressure;compression;press_way";
const char* const kExtendedColumns =
    "prg_seconds;Tmeas_av x 0.1;vacuum hPa;comp;comp_type;Tset x 0.1;action [0..100];controller;Tmeas x 0.1;"
    "phase type;phase number;lift x 0.1 mm;Tmod x 0.1;Tsec;Tsmooth x 0.1";

// The columns of the two files.
enum MainColumn
{
    M_SECONDS,
    M_TEMPERATURE,
    M_PRESSURE,
    M_COMPRESSION,
    M_PRESS_WAY,
    MAIN_COLUMNS
};
enum ExtendedColumn
{
    E_SECONDS,
    E_TEMPERATURE_AVERAGE,
    E_VACUUM_HPA,
    E_COMPRESSION,
    E_COMPRESSION_WAY,
    E_SET_POINT,
    E_ACTION,
    E_CONTROLLER,
    E_TEMPERATURE,
    E_PHASE_TYPE,
    E_PHASE_NUMBER,
    E_LIFT,
    E_SET_POINT_REGULATED,
    E_SECOND_SENSOR,
    E_SET_POINT_SMOOTHED,
    EXTENDED_COLUMNS
};

using Fields = std::vector<int>;
// The rows of a file by program second; the last row of a second counts.
using Rows = std::map<int, Fields>;

Rows progressRows(const QByteArray& content, const char* columns, int count)
{
    Rows rows;
    const QList<QByteArray> lines = content.split('\n');
    const int header = lines.indexOf(columns);
    for (int index = header + 1; header >= 0 && index < lines.size(); ++index) {
        const QList<QByteArray> texts = lines[index].split(';');
        if (texts.size() != count)
            continue;
        Fields fields;
        for (const QByteArray& text : texts)
            fields.push_back(text.toInt());
        rows[fields[0]] = fields;
    }
    return rows;
}

// One second of both files.
struct Second
{
    const Fields& main;
    const Fields& extended;
};

// A column compared with the pushes of about the same program second: a
// push's value lies within what the rows of the seconds around it span
// (a row's span runs from its low to its high value), widened by what the
// value may change in one control cycle.
struct PushCheck
{
    const char* column;
    std::function<int(const CoreStatusRecord&)> pushValue;
    std::function<std::pair<int, int>(const Second&)> span;
    int tolerance;
    // Whether the value follows the muffle, which moves on while a row's
    // measurement grows old.
    bool followsMuffle = false;
};

// A column checked within its own second.
struct RowCheck
{
    const char* column;
    std::function<bool(const Second&)> holds;
};

int vacuumPercent(int hpa)
{
    const int percent = (100 * hpa + kNominalVacuum / 2) / kNominalVacuum;
    return percent < 0 ? 0 : percent > 97 ? 100 : percent;
}

int liftPercent(int tenthsOfMillimetre)
{
    return (tenthsOfMillimetre * 100 + kLiftDistance / 2) / kLiftDistance;
}

bool near(int value, int expected, int tolerance)
{
    return std::abs(value - expected) <= tolerance;
}

// The regulator that a phase type of these firings runs with: the ramp a
// gradient, the hold phase a hold; the pre-drying, the compression and the
// cooling keep their temperature in standby.
int regulatorOf(int phaseType)
{
    switch (phaseType) {
    case CProgramPhase::PHASE_HEATING_VAC:
        return kGradientRegulator;
    case CProgramPhase::PHASE_BRAND_VAC:
        return kHoldRegulator;
    default:
        return kStandbyRegulator;
    }
}

std::pair<int, int> exactly(int value)
{
    return {value, value};
}

// The press values of a row beside a push: an oven without a press module
// pushes the press front-end's failure answer, and its rows carry none.
int rowCompression(const CoreStatusRecord& push)
{
    return int(push.compressionValue) < 0 ? 0 : int(push.compressionValue);
}

int rowPressWay(const CoreStatusRecord& push)
{
    return int(push.compressionValue) < 0 ? 0 : int(push.compressionWay);
}

const std::vector<PushCheck>& pushChecks()
{
    using P = const CoreStatusRecord&;
    using S = const Second&;
    static const std::vector<PushCheck> checks = {
        {"temperature", [](P p) { return p.muffleTemperature; },
         [](S s) { return exactly(s.main[M_TEMPERATURE] * 10); }, kTemperatureStep, true},
        {"pressure", [](P p) { return int(p.vacuum); }, [](S s) { return exactly(s.main[M_PRESSURE]); }, kVacuumStep},
        {"compression", rowCompression, [](S s) { return exactly(s.main[M_COMPRESSION]); }, 0},
        {"press_way", rowPressWay, [](S s) { return exactly(s.main[M_PRESS_WAY]); }, 0},
        {"Tmeas_av x 0.1", [](P p) { return p.muffleTemperature; },
         [](S s) { return exactly(s.extended[E_TEMPERATURE_AVERAGE]); }, kTemperatureStep, true},
        {"vacuum hPa", [](P p) { return int(p.vacuum); },
         [](S s) { return exactly(vacuumPercent(s.extended[E_VACUUM_HPA])); }, kVacuumStep},
        {"comp", rowCompression, [](S s) { return exactly(s.extended[E_COMPRESSION]); }, 0},
        {"comp_type", rowPressWay, [](S s) { return exactly(s.extended[E_COMPRESSION_WAY]); }, 0},
        // The displayed set temperature is the set point, pulled towards the
        // measurement when the muffle lags behind; in a cooling phase the
        // display follows the program's ramp while the regulator holds the
        // standby, so the row's set point is not compared there.
        {"Tset x 0.1", [](P p) { return p.phaseType == CProgramPhase::PHASE_COOLDOWN ? 0 : p.setTemperature; },
         [](S s) {
             const int set = s.extended[E_SET_POINT];
             const int measured = s.extended[E_TEMPERATURE_AVERAGE];
             return s.extended[E_PHASE_TYPE] == CProgramPhase::PHASE_COOLDOWN
                        ? exactly(0)
                        : std::make_pair(std::min(set, measured), std::max(set, measured));
         },
         kRampStep, true},
        {"Tmeas x 0.1", [](P p) { return p.muffleTemperature; }, [](S s) { return exactly(s.extended[E_TEMPERATURE]); },
         kTemperatureStep, true},
        {"phase type", [](P p) { return int(p.phaseType); }, [](S s) { return exactly(s.extended[E_PHASE_TYPE]); }, 0},
        {"phase number", [](P p) { return int(p.phaseNumber); },
         [](S s) { return exactly(s.extended[E_PHASE_NUMBER]); }, 0},
        {"lift x 0.1 mm", [](P p) { return int(p.liftPosition); },
         [](S s) { return exactly(liftPercent(s.extended[E_LIFT])); }, kLiftStep},
    };
    return checks;
}

const std::vector<RowCheck>& rowChecks()
{
    static const std::vector<RowCheck> checks = {
        {"prg_seconds", [](const Second& s) { return s.main[M_SECONDS] == s.extended[E_SECONDS]; }},
        {"temperature",
         [](const Second& s) { return s.main[M_TEMPERATURE] == (s.extended[E_TEMPERATURE_AVERAGE] + 5) / 10; }},
        {"vacuum hPa", [](const Second& s) { return vacuumPercent(s.extended[E_VACUUM_HPA]) == s.main[M_PRESSURE]; }},
        {"comp", [](const Second& s) { return s.extended[E_COMPRESSION] == s.main[M_COMPRESSION]; }},
        {"comp_type", [](const Second& s) { return s.extended[E_COMPRESSION_WAY] == s.main[M_PRESS_WAY]; }},
        {"action [0..100]", [](const Second& s) { return s.extended[E_ACTION] >= 0 && s.extended[E_ACTION] <= 100; }},
        {"controller",
         [](const Second& s) { return s.extended[E_CONTROLLER] == regulatorOf(s.extended[E_PHASE_TYPE]); }},
        {"Tmod x 0.1",
         [](const Second& s) {
             return near(s.extended[E_SET_POINT_REGULATED], s.extended[E_SET_POINT], kCompensationLimit);
         }},
        {"Tsec", [](const Second& s) { return s.extended[E_SECOND_SENSOR] == kAbsentSensor; }},
        {"Tsmooth x 0.1",
         [](const Second& s) {
             return near(s.extended[E_SET_POINT_SMOOTHED], s.extended[E_SET_POINT], kCompensationLimit);
         }},
    };
    return checks;
}

std::string describe(const Fields& fields)
{
    std::string text;
    for (int field : fields)
        text += (text.empty() ? "" : ";") + std::to_string(field);
    return text;
}

struct FiringCase
{
    const char* scenario;
    std::vector<CProgramPhase> (*phases)();
    // The plunger moves in the hold's place.
    bool pressing;
    // The oven has a press module; without one every row's press values
    // are 0.
    bool pressModule;
};

// The real board with extended process data, on loopback with a scripted
// panel.
class ProcessDataFiringTest : public ::testing::Test
{
protected:
    void startBoardOn(const char* scenario)
    {
        std::string problem;
        ASSERT_TRUE(panel.prepare(&problem)) << problem;
        boardtest::SimBoardProcess::Options options;
        options.scenario = scenario;
        options.timeScale = kTimeScale;
        options.arguments = {"--development=1"};
        ASSERT_TRUE(panel.startBoard(options));
        ASSERT_TRUE(panel.exchange().waitForState(OZR_BRX2::ST_READY, panel.board().hangBoundMs()))
            << panel.board().output().right(3000).constData();
        ASSERT_TRUE(panel.board().goOnAtTimeScale()) << panel.board().output().right(3000).constData();
    }

    // Downloads and starts the firing and waits until the board runs it.
    void startFiring(const std::vector<CProgramPhase>& phases)
    {
        lateness = std::make_unique<testsupport::LatenessProbe>();
        ASSERT_EQ(panel.download(phases, ShortVacuumFiring::taskData()),
                  (ByteVector{OZR_BRX2::D_COMU_CMD_INIT_BURN, 0xFF, 0x00, 0x05, 0x00}));
        ASSERT_EQ(panel.startProgram(), (ByteVector{OZR_BRX2::D_COMU_CMD_START_PROGRAM, 0xFF, 0x00, 0x05, 0x00}));
        ASSERT_TRUE(panel.exchange().waitForState(OZR_BRX2::ST_RUN, panel.board().hangBoundMs()));
    }

    // The rows of the only file of the prefix, once the board has uploaded
    // it whole.
    Rows uploadedRows(const char* prefix, const char* columns, int count)
    {
        const QStringList files = panel.processDataFiles(prefix);
        EXPECT_EQ(files.size(), 1) << prefix;
        if (files.isEmpty() || !panel.waitForProcessDataUpload(files.last()))
            return Rows();
        return progressRows(panel.processDataFile(files.last()), columns, count);
    }

    // How far (tenths) the muffle of the scenario may move at most while a
    // row's measurement grows as old as the longest hold of a test thread
    // since the firing started, times kStaleFactor.
    int staleTenths(const char* scenario) const
    {
        const std::chrono::duration<double> longestHold = lateness->longestLateness();
        const double seconds = kStaleFactor * longestHold.count() * kTimeScale;
        const sim::SimThermalParameters muffle = sim::SimScenario::getThermalParameters(scenario);
        return static_cast<int>(std::ceil(10.0 * seconds * muffle.fullPowerRiseKelvin / muffle.muffleSeconds));
    }

    ScriptedPanel panel;
    std::unique_ptr<testsupport::LatenessProbe> lateness;
};

class OvenBoardSimProcessDataTest : public ProcessDataFiringTest, public ::testing::WithParamInterface<FiringCase>
{
protected:
    void SetUp() override { startBoardOn(GetParam().scenario); }
};

// A firing with a vacuum phase, and on the press oven a compression phase:
// every column of the main and the extended file holds what the board's
// own status pushes said at the same program second, and what no push
// carries agrees with the row's other columns.
TEST_P(OvenBoardSimProcessDataTest, EveryColumnFollowsTheStatusPushes)
{
    const std::vector<CProgramPhase> phases = GetParam().phases();
    startFiring(phases);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(panel.exchange().waitForState(OZR_BRX2::ST_READY, panel.board().hangBoundMs()))
        << panel.board().output().right(3000).constData();
    const Rows main = uploadedRows("processdata_", kMainColumns, MAIN_COLUMNS);
    const Rows extended = uploadedRows("ext_processdata_", kExtendedColumns, EXTENDED_COLUMNS);

    const int total = ShortVacuumFiring::totalSeconds(phases);
    int rampAction = 0;
    std::vector<int> holdWays;
    for (int second = 1; second <= total; ++second) {
        ASSERT_TRUE(main.count(second) && extended.count(second)) << "second " << second;
        const Second row{main.at(second), extended.at(second)};
        for (const RowCheck& check : rowChecks())
            EXPECT_TRUE(check.holds(row)) << check.column << " in second " << second << ": " << describe(row.main)
                                          << " | " << describe(row.extended);
        if (!GetParam().pressModule) {
            EXPECT_EQ(describe({row.main[M_COMPRESSION], row.main[M_PRESS_WAY]}), "0;0") << "second " << second;
        }
        if (row.extended[E_PHASE_NUMBER] == ShortVacuumFiring::RAMP)
            rampAction = std::max(rampAction, row.extended[E_ACTION]);
        if (row.extended[E_PHASE_NUMBER] == ShortVacuumFiring::HOLD)
            holdWays.push_back(row.main[M_PRESS_WAY]);
    }
    EXPECT_GT(rampAction, 0);
    ASSERT_FALSE(holdWays.empty());
    const auto ways = std::minmax_element(holdWays.begin(), holdWays.end());
    EXPECT_EQ(*ways.first != *ways.second, GetParam().pressing) << *ways.first << ".." << *ways.second;

    // Only the pushes of a phase's seconds: before the first and after the
    // last the program's clock stands while the runner waits, writing no
    // rows. A push reads its measurements before the program's clock, after
    // the push before it read the clock, and the set temperature after the
    // clock, before the next push reads it: its values stem from moments
    // between the row before the previous push's second and the row after
    // the next push's second, whatever the load delayed.
    int pushes = 0;
    double stalledSeconds = 0.0;
    const int stale = staleTenths(GetParam().scenario);
    const std::vector<ScriptedPanel::TimedPush> timed = panel.timedPushes();
    std::vector<CoreStatusRecord> all;
    for (const ScriptedPanel::TimedPush& push : timed)
        all.push_back(push.status);
    for (std::size_t index = 0; index < all.size(); ++index) {
        const CoreStatusRecord& push = all[index];
        if (push.coreState != OZR_BRX2::ST_RUN || push.phaseTimeElapsed == 0 || push.phaseTimeRemaining == 0)
            continue;
        ++pushes;
        if (index > 0) {
            const std::chrono::duration<double> gap = timed[index].arrival - timed[index - 1].arrival;
            stalledSeconds += std::max(0.0, gap.count() * kTimeScale - 1.0);
        }
        const int first = index > 0 ? all[index - 1].programTimeElapsed - 1 : 0;
        const bool nextRunning = index + 1 < all.size() && all[index + 1].coreState == OZR_BRX2::ST_RUN;
        const int last = (nextRunning ? all[index + 1].programTimeElapsed : total) + 1;
        for (const PushCheck& check : pushChecks()) {
            int low = std::numeric_limits<int>::max();
            int high = std::numeric_limits<int>::min();
            for (int second = first; second <= last; ++second) {
                if (!main.count(second) || !extended.count(second))
                    continue;
                const std::pair<int, int> span = check.span(Second{main.at(second), extended.at(second)});
                low = std::min(low, span.first);
                high = std::max(high, span.second);
            }
            const int value = check.pushValue(push);
            const int tolerance = check.tolerance + (check.followsMuffle ? stale : 0);
            EXPECT_TRUE(value >= low - tolerance && value <= high + tolerance)
                << check.column << " at second " << push.programTimeElapsed << ": " << value << " outside [" << low
                << ", " << high << "] +/- " << tolerance << " of the rows of seconds " << first << ".." << last;
        }
    }
    // A push per control cycle, but for the oven seconds through which a
    // starved machine held the board: its runner catches up on them at once.
    EXPECT_GT(pushes + stalledSeconds, total / 2) << "stalled " << stalledSeconds << " oven seconds";
}

FiringCase kFirings[] = {
    {"default", ShortVacuumFiring::phases, false, false},
    {"press", ShortVacuumFiring::pressPhases, true, true},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, OvenBoardSimProcessDataTest, ::testing::ValuesIn(kFirings),
                         [](const ::testing::TestParamInfo<FiringCase>& info) {
                             return std::string(info.param.scenario);
                         });

// An empty program downloaded while one runs ends the run: the board
// takes the download, the runner fails for want of a heating phase and the
// core leaves RUN for ERROR with error 133; the restarted runner's process
// data keeps the program's file number and is closed and uploaded.
TEST_F(ProcessDataFiringTest, AnEmptyDownloadDuringTheRunEndsItWithError133)
{
    startBoardOn("default");
    if (HasFatalFailure())
        return;
    startFiring(ShortVacuumFiring::phases());
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(testsupport::PanelExchange::waitUntil(
        [&] {
            const std::vector<CoreStatusRecord> pushes = panel.pushes();
            return !pushes.empty() && pushes.back().coreState == OZR_BRX2::ST_RUN &&
                   pushes.back().programTimeElapsed >= 1;
        },
        panel.board().hangBoundMs()));

    EXPECT_EQ(panel.download({}, ShortVacuumFiring::taskData()),
              (ByteVector{OZR_BRX2::D_COMU_CMD_INIT_BURN, 0xFF, 0x00, 0x05, 0x00}));
    ASSERT_TRUE(panel.exchange().waitForState(OZR_BRX2::ST_ERROR, panel.board().hangBoundMs()))
        << panel.board().output().right(3000).constData();
    const std::vector<CoreStatusRecord> pushes = panel.pushes();
    EXPECT_EQ(pushes.back().lastError, 133);
    EXPECT_TRUE(panel.board().output().contains("//Error: A burn program without a heating phase was given\n"));
    // The core stopped the program: nothing is left to resume.
    EXPECT_TRUE(panel.board().waitForOutput("LEAVING CProgram::performProgramEnd() AFTER STOP REQUESTED",
                                            panel.board().hangBoundMs()))
        << panel.board().output().right(3000).constData();
    EXPECT_FALSE(QFile::exists(panel.rootPath(QString::fromLatin1(ScriptedPanel::mcszProgramFolder) + "/program")));
    // The restarted runner went on in the file number of the program.
    const QStringList files = panel.processDataFiles();
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files)
        EXPECT_TRUE(file.endsWith("_1")) << file.toStdString();
    EXPECT_TRUE(panel.waitForProcessDataUpload(files.last()));
}

} // namespace
