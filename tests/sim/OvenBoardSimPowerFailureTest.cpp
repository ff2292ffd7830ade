#include "core_comp/CoreErrors.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/CoreStates.h"
#include "sim/SimScenario.h"
#include "sim/SimStateFile.h"
#include "sim/SimThermalModel.h"
#include "tests/support/board/ScriptedPanel.h"
#include "tests/support/board/ShortVacuumFiring.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

using boardtest::ScriptedPanel;
using boardtest::ShortVacuumFiring;
using OZR_BRX2::CoreFrame;
using OZR_BRX2::CoreStatusRecord;

namespace {

const double kTimeScale = 30.0;
// A restarted board runs at its start-up scale until it is READY again.
const double kRestartTimeScale = boardtest::SimBoardProcess::mcdStartUpTimeScale;
// An outage of an oven hour: far more cooling than the factory's allowed
// temperature loss of 50 degrees.
const double kLongOutageOvenSeconds = 3600.0;
const char* const kBanner = "| !POWER OUTAGE DETECTED! |";

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The program's place in its progress file: phase number and elapsed
// program seconds.
struct Progress
{
    std::uint16_t phase = 0;
    std::uint16_t elapsed = 0;
};

std::optional<Progress> readProgress(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != 32)
        return std::nullopt;
    const auto word = [&bytes](int offset) {
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                          static_cast<std::uint8_t>(bytes[offset + 1]) << 8);
    };
    Progress progress;
    progress.phase = word(4);
    progress.elapsed = word(10);
    return progress;
}

// What the simulation reports when it starts from a saved state.
struct Restored
{
    double muffleCelsius = 0.0;
    double ovenSeconds = 0.0;
};

std::optional<Restored> restoredState(const QByteArray& output)
{
    const QByteArray marker("SIMULATION: muffle ");
    const int at = output.lastIndexOf(marker);
    Restored restored;
    if (at < 0 || std::sscanf(output.constData() + at + marker.size(), "%lf degC after %lf oven seconds",
                              &restored.muffleCelsius, &restored.ovenSeconds) != 2)
        return std::nullopt;
    return restored;
}

// Downloads and starts the short firing on a fresh board and waits until
// its hold has run half its time.
void runIntoTheHold(ScriptedPanel& panel)
{
    std::string problem;
    ASSERT_TRUE(panel.prepare(&problem)) << problem;
    ASSERT_TRUE(panel.startBoard(kTimeScale));
    ASSERT_TRUE(panel.exchange().waitForState(OZR_BRX2::ST_READY, panel.board().hangBoundMs()));
    ASSERT_TRUE(panel.board().goOnAtTimeScale()) << panel.board().output().right(3000).constData();
    ASSERT_EQ(panel.download(ShortVacuumFiring::phases(), ShortVacuumFiring::taskData()),
              CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_INIT_BURN, 0));
    ASSERT_EQ(panel.startProgram(), CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_START_PROGRAM, 0));
    ASSERT_TRUE(panel.exchange().waitForStatus(
        [](const CoreStatusRecord& push) {
            return push.coreState == OZR_BRX2::ST_RUN && push.phaseNumber == ShortVacuumFiring::HOLD &&
                   push.phaseTimeElapsed >= ShortVacuumFiring::mcuHoldSeconds / 2;
        },
        panel.board().hangBoundMs()))
        << panel.board().output().right(3000).constData();
}

// The program second of the first row of a process-data file; -1 without
// rows.
int firstRowSecond(const QByteArray& content)
{
    const QList<QByteArray> lines = content.split('\n');
    const int columns = lines.indexOf("prg_seconds;temperature;pressure;compression;press_way");
    return columns >= 0 && columns + 1 < lines.size() ? lines[columns + 1].split(';').front().toInt() : -1;
}

bool programFilesExist(const ScriptedPanel& panel)
{
    for (const char* name : {"program", "taskdata", "progress"})
        if (QFile::exists(panel.rootPath(QString::fromLatin1(ScriptedPanel::mcszProgramFolder) + '/' + name)))
            return true;
    return false;
}

} // namespace

// Killed in the middle of its hold, the board starts again on the same
// root: the muffle has cooled for the time it was off, the board detects
// the outage, resumes the program in its phase with the elapsed time kept
// and ends it as usual; the process data of the first part is uploaded when
// the resumed program starts, the resumed file keeps its number.
TEST(OvenBoardSimPowerFailureTest, AProgramKilledInItsHoldResumesAfterTheRestart)
{
    ScriptedPanel panel;
    runIntoTheHold(panel);
    if (HasFatalFailure())
        return;
    panel.board().kill();
    const std::optional<Progress> stored =
        readProgress(panel.rootPath(QString::fromLatin1(ScriptedPanel::mcszProgramFolder) + "/progress"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->phase, ShortVacuumFiring::HOLD);
    std::string problem;
    const std::optional<sim::SimOvenState> killed = sim::SimStateFile(panel.rootPath("")).load(&problem);
    ASSERT_TRUE(killed) << problem;
    const QStringList firstFiles = panel.processDataFiles();
    ASSERT_EQ(firstFiles.size(), 1);
    const std::size_t pushesBefore = panel.pushes().size();

    const double restartedAt = wallSeconds();
    ASSERT_TRUE(panel.startBoard(kTimeScale));
    ASSERT_TRUE(panel.board().waitForOutput(kBanner, panel.board().hangBoundMs()))
        << panel.board().output().right(3000).constData();
    const double bannerAt = wallSeconds();
    ASSERT_TRUE(panel.exchange().waitForState(OZR_BRX2::ST_READY, panel.board().hangBoundMs()))
        << panel.board().output().right(5000).constData();
    ASSERT_TRUE(panel.board().goOnAtTimeScale()) << panel.board().output().right(3000).constData();

    // The muffle cooled from its saved state for the wall time in between
    // times the time scale the board restarted at.
    const std::optional<Restored> restored = restoredState(panel.board().output());
    ASSERT_TRUE(restored);
    EXPECT_GE(restored->ovenSeconds, (restartedAt - killed->stampSeconds) * kRestartTimeScale - 1.0);
    EXPECT_LE(restored->ovenSeconds, (bannerAt - killed->stampSeconds) * kRestartTimeScale + 1.0);
    sim::SimThermalModel model(sim::SimScenario::getThermalParameters("default"));
    model.restore(killed->muffleCelsius, killed->wallSensorCelsius, restored->ovenSeconds);
    EXPECT_NEAR(restored->muffleCelsius, model.getMuffleCelsius(), 0.1);
    EXPECT_LT(restored->muffleCelsius, killed->muffleCelsius);

    // RECOVER runs the rest of the hold from where it stood, then COOLING
    // (left in the push that finds the vacuum released, so it shows in the
    // log) and READY.
    const std::vector<CoreStatusRecord> all = panel.pushes();
    const std::vector<CoreStatusRecord> pushes(all.begin() + static_cast<std::ptrdiff_t>(pushesBefore), all.end());
    std::vector<std::uint8_t> states;
    std::optional<CoreStatusRecord> firstResumed;
    for (const CoreStatusRecord& push : pushes) {
        if (states.empty() || states.back() != push.coreState)
            states.push_back(push.coreState);
        if (!firstResumed && push.coreState == OZR_BRX2::ST_RECOVER && push.programTimeElapsed != 0)
            firstResumed = push;
    }
    const auto recover = std::find(states.begin(), states.end(), OZR_BRX2::ST_RECOVER);
    ASSERT_NE(recover, states.end());
    EXPECT_EQ(states.back(), OZR_BRX2::ST_READY);
    for (auto state = recover + 1; state + 1 < states.end(); ++state)
        EXPECT_EQ(*state, OZR_BRX2::ST_COOLING);
    ASSERT_TRUE(firstResumed);
    EXPECT_EQ(firstResumed->phaseNumber, ShortVacuumFiring::HOLD);
    EXPECT_GE(firstResumed->programTimeElapsed, stored->elapsed);
    EXPECT_EQ(firstResumed->programTimeElapsed + firstResumed->programTimeRemaining, ShortVacuumFiring::totalSeconds());
    EXPECT_FALSE(panel.sentFrameWithCode(OZR_BRX2::D_COMU_CMD_PROGRAM_FINISHED));
    EXPECT_TRUE(testsupport::PanelExchange::waitUntil([&panel] { return !programFilesExist(panel); },
                                                      panel.board().hangBoundMs()));

    // The file of the first part went up when the program resumed, before
    // the resumed file, which keeps the number.
    const QStringList files = panel.processDataFiles();
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    EXPECT_EQ(files[0], firstFiles[0]);
    EXPECT_EQ(files[0].section('_', -1), files[1].section('_', -1));
    EXPECT_TRUE(panel.processDataFile(files[0]).contains("\nrecover;no\n"));
    EXPECT_TRUE(panel.processDataFile(files[1]).contains("\nrecover;yes\n"));
    // The resumed program went on from the second it had stored: the first
    // row of its file is of the next second. A push may show a later one,
    // as a starved machine delays the pushes.
    EXPECT_EQ(firstRowSecond(panel.processDataFile(files[1])), stored->elapsed + 1);
    for (const QString& name : files)
        EXPECT_TRUE(panel.waitForProcessDataUpload(name)) << name.toStdString();
    // The server logs a transfer once it has completed.
    QByteArray ftpLog;
    EXPECT_TRUE(testsupport::PanelExchange::waitUntil(
        [&] {
            ftpLog = panel.ftp().log();
            return ftpLog.contains(files[1].toUtf8());
        },
        panel.board().hangBoundMs()));
    EXPECT_LT(ftpLog.indexOf(files[0].toUtf8()), ftpLog.indexOf(files[1].toUtf8())) << ftpLog.constData();

    EXPECT_EQ(panel.endBoard(), 0);
    const QByteArray output = panel.board().output();
    const int resumed = output.indexOf("//Resume burn program after power failure");
    const int cooling = output.indexOf("=== CoreApplication::processEvent @ NEW [COOLING]", resumed);
    EXPECT_GE(resumed, 0);
    EXPECT_GT(cooling, resumed);
    EXPECT_GT(output.indexOf("=== CoreApplication::changeState ==> [READY]", cooling), cooling);
}

// An outage in which the muffle cools by more than the factory's allowed
// temperature loss: the resumption fails with error 90 and the program files
// are removed. The outage is made long by moving the saved state's time
// stamp back, as if the board had been off that long.
TEST(OvenBoardSimPowerFailureTest, AnOutageThatCoolsTheMuffleTooFarEndsInError90)
{
    ScriptedPanel panel;
    runIntoTheHold(panel);
    if (HasFatalFailure())
        return;
    panel.board().kill();
    const sim::SimStateFile stateFile(panel.rootPath(""));
    std::string problem;
    std::optional<sim::SimOvenState> state = stateFile.load(&problem);
    ASSERT_TRUE(state) << problem;
    state->stampSeconds -= kLongOutageOvenSeconds / kRestartTimeScale;
    ASSERT_TRUE(stateFile.save(*state));
    ASSERT_TRUE(programFilesExist(panel));

    ASSERT_TRUE(panel.startBoard(kTimeScale));
    ASSERT_TRUE(panel.board().waitForOutput(kBanner, panel.board().hangBoundMs()))
        << panel.board().output().right(3000).constData();
    const std::optional<Restored> restored = restoredState(panel.board().output());
    ASSERT_TRUE(restored);
    EXPECT_LT(restored->muffleCelsius, ShortVacuumFiring::mciHoldCelsius - 50);
    EXPECT_TRUE(panel.exchange().waitForStatus(
        [](const CoreStatusRecord& push) {
            return push.coreState == OZR_BRX2::ST_ERROR && push.lastError == OZR_BRX2::USR_ERROR_RECOVER_FAILED;
        },
        panel.board().hangBoundMs()))
        << panel.board().output().right(5000).constData();
    EXPECT_TRUE(testsupport::PanelExchange::waitUntil([&panel] { return !programFilesExist(panel); },
                                                      panel.board().hangBoundMs()));
}
