#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreDownloadFrame.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/CoreStates.h"
#include "tests/support/PanelExchange.h"
#include "tests/support/PanelPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/SimBoardProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <csignal>
#include <optional>
#include <set>
#include <string>
#include <vector>

using boardtest::SimBoardProcess;
using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrame;
using OZR_BRX2::CoreStatusRecord;
using OZR_BRX2::CProgramPhase;
using testsupport::PanelExchange;
using testsupport::PanelPeer;

namespace {

const double kTimeScale = 40.0;
const char* const kSintering = "sintering";
const char* const kProgramFolder = "ovendata/burnprogram";
const char* const kProcessDataFolder = "ovendata/processdata";

CProgramPhase sinteringPhase(std::int32_t type, int start, int stop, std::uint16_t seconds)
{
    CProgramPhase phase;
    phase.setPhaseType(type);
    phase.setStartTemperature(start, CProgramPhase::CONDITION_NONE);
    phase.setStopTemperature(stop, CProgramPhase::CONDITION_NONE);
    phase.setDuration(seconds);
    phase.setLiftPosition(100, CProgramPhase::CONDITION_NONE);
    phase.setExecute(1);
    return phase;
}

// A short sintering program a little above ambient: a ramp, a hold and a
// cooling gradient, about two and a half oven minutes.
std::vector<CProgramPhase> shortSinteringProgram()
{
    return {sinteringPhase(CProgramPhase::PHASE_PLOR_HEATING1, 35, 60, 60),
            sinteringPhase(CProgramPhase::PHASE_PLOR_PLATEAU1, 60, 60, 60),
            sinteringPhase(CProgramPhase::PHASE_PLOR_COOLDOWN_GRAD1, 60, 59, 20)};
}

// The same with a plateau of an oven hour, which outlasts any reconnect of
// a starved machine: the panel stops it.
std::vector<CProgramPhase> longSinteringProgram()
{
    std::vector<CProgramPhase> phases = shortSinteringProgram();
    phases[1].setDuration(3600);
    return phases;
}

ByteVector downloadOf(const std::vector<CProgramPhase>& phases)
{
    const std::optional<ByteVector> frame =
        OZR_BRX2::CoreDownloadFrame::build(phases, {{"job", "crown 11"}, {"material", "zirconia"}}, false, false);
    return frame ? *frame : ByteVector();
}

class OvenBoardSimSinteringTest : public ::testing::Test
{
protected:
    OvenBoardSimSinteringTest()
        : exchange(peer)
    {}

    // Starts the board on the root and waits until it is connected and in
    // the state, from which on it runs at the test's scale.
    void startBoard(SimBoardProcess& board, const std::string& scenario, std::uint8_t state)
    {
        SimBoardProcess::Options options;
        options.scenario = scenario;
        options.timeScale = kTimeScale;
        ASSERT_TRUE(board.start(options, peer.port()));
        ASSERT_TRUE(peer.acceptBoard(board.hangBoundMs())) << tail(board);
        ASSERT_TRUE(exchange.waitForState(state, board.hangBoundMs())) << tail(board);
        ASSERT_TRUE(board.goOnAtTimeScale()) << tail(board);
    }

    // Downloads the program and starts it; the board is in RUN afterwards.
    void startProgram(const SimBoardProcess& board, const std::vector<CProgramPhase>& phases)
    {
        const ByteVector download = downloadOf(phases);
        ASSERT_FALSE(download.empty());
        EXPECT_EQ(exchange.exchange(download, board.hangBoundMs()),
                  CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_INIT_BURN, OZR_BRX2::CORE_REPLY_DONE))
            << tail(board);
        EXPECT_EQ(exchange.exchange(PanelExchange::request(OZR_BRX2::D_COMU_CMD_START_PROGRAM), board.hangBoundMs()),
                  CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_START_PROGRAM, OZR_BRX2::CORE_REPLY_DONE))
            << tail(board);
        ASSERT_TRUE(exchange.waitForState(OZR_BRX2::ST_RUN, board.hangBoundMs())) << tail(board);
    }

    // Waits for READY; notes the phase numbers pushed in RUN on the way.
    bool waitForProgramEnd(const SimBoardProcess& board, std::set<int>& runPhases)
    {
        return exchange.waitForStatus(
            [&runPhases](const CoreStatusRecord& record) {
                if (record.coreState == OZR_BRX2::ST_RUN)
                    runPhases.insert(record.phaseNumber);
                return record.coreState == OZR_BRX2::ST_READY;
            },
            board.hangBoundMs());
    }

    bool programFilesExist() const
    {
        for (const char* name : {"program", "taskdata", "progress"})
            if (dir.exists(QString::fromLatin1(kProgramFolder) + '/' + QString::fromLatin1(name)))
                return true;
        return false;
    }

    // The main process-data file of the last program.
    QByteArray processData() const
    {
        const QDir folder(dir.filePath(QString::fromLatin1(kProcessDataFolder)));
        const QStringList names =
            folder.entryList({QStringLiteral("processdata_*")}, QDir::Files, QDir::Name | QDir::Reversed);
        return names.isEmpty() ? QByteArray() : dir.read(QString::fromLatin1(kProcessDataFolder) + '/' + names.front());
    }

    static std::string tail(const SimBoardProcess& board) { return board.output().right(3000).toStdString(); }

    testsupport::TempDir dir;
    PanelPeer peer;
    PanelExchange exchange;
};

// Lines of the text that end with the suffix.
std::vector<QByteArray> linesEndingWith(const QByteArray& text, const QByteArray& suffix)
{
    std::vector<QByteArray> lines;
    for (const QByteArray& line : text.split('\n'))
        if (line.endsWith(suffix))
            lines.push_back(line);
    return lines;
}

} // namespace

TEST_F(OvenBoardSimSinteringTest, AShortSinteringProgramRunsToReady)
{
    SimBoardProcess board(dir.path());
    startBoard(board, kSintering, OZR_BRX2::ST_READY);
    const ByteVector sysinfo =
        exchange.exchange(PanelExchange::request(OZR_BRX2::D_COMU_CMD_GET_SYSINFO), board.hangBoundMs());
    ASSERT_EQ(sysinfo.size(), 357u);
    EXPECT_EQ(sysinfo.at(OZR_BRX2::kFrameHeaderSize + 128), 5); // oven type: sintering furnace
    startProgram(board, shortSinteringProgram());
    EXPECT_TRUE(programFilesExist());
    std::set<int> runPhases;
    ASSERT_TRUE(waitForProgramEnd(board, runPhases)) << tail(board);
    EXPECT_EQ(runPhases, (std::set<int>{0, 1, 2}));
    const std::optional<CoreStatusRecord> last = exchange.lastStatus();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->lastError, 0);
    EXPECT_TRUE(board.output().contains("//Burn program finished\n")) << tail(board);
    EXPECT_FALSE(programFilesExist());
    // No panel command ended the program: the runner's own finished command
    // never travels to the panel.
    EXPECT_TRUE(peer.framesWithCode(OZR_BRX2::D_COMU_CMD_STOP_PROGRAM).empty());
    board.signal(SIGTERM);
    EXPECT_EQ(board.waitForExit(board.hangBoundMs()), 0) << tail(board);
    // The logger writes its last rows after the core has left RUN; once the
    // board has ended, the file is complete.
    const QByteArray processData = this->processData();
    EXPECT_TRUE(processData.contains("recover;no\n")) << processData.left(500).constData();
    EXPECT_TRUE(processData.contains("\njob;crown 11\n"));
    // One row per program second up to the last one of the 140.
    EXPECT_TRUE(processData.contains("\nprg_seconds;temperature\n"));
    EXPECT_TRUE(processData.contains("\n140;")) << processData.right(300).constData();
}

// The standby marker outlives a power failure: the restarted board goes
// back to STANDBY by itself.
TEST_F(OvenBoardSimSinteringTest, ABoardKilledInStandbyReturnsToStandby)
{
    const QString marker = QString::fromLatin1(kProgramFolder) + QStringLiteral("/standby");
    {
        SimBoardProcess board(dir.path());
        startBoard(board, "default", OZR_BRX2::ST_READY);
        EXPECT_FALSE(dir.exists(marker));
        EXPECT_EQ(exchange.exchange(CoreFrame::withByte(OZR_BRX2::D_COMU_CMD_STANDBY, 0), board.hangBoundMs()),
                  CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_STANDBY, OZR_BRX2::CORE_REPLY_DONE));
        ASSERT_TRUE(exchange.waitForState(OZR_BRX2::ST_STANDBY, board.hangBoundMs())) << tail(board);
        EXPECT_TRUE(dir.exists(marker));
        board.kill();
    }
    // Only what the restarted board pushes counts from here on.
    peer.closeBoard();
    peer.clearFrames();
    SimBoardProcess restarted(dir.path());
    startBoard(restarted, "default", OZR_BRX2::ST_STANDBY);
    EXPECT_TRUE(restarted.output().contains("standbyActiveFileExists() TRUE ST_STANDBY allowed\n")) << tail(restarted);
    EXPECT_TRUE(dir.exists(marker));
}

// A panel that goes away while a program runs is noted in the program's
// process data, and so is its return; the connection before the program
// is not. The returned panel stops the program.
TEST_F(OvenBoardSimSinteringTest, TheProcessDataRecordADisconnectAndTheReconnect)
{
    SimBoardProcess board(dir.path());
    startBoard(board, kSintering, OZR_BRX2::ST_READY);
    startProgram(board, longSinteringProgram());
    ASSERT_TRUE(exchange.waitForStatus([](const CoreStatusRecord& record) { return record.programTimeElapsed > 5; },
                                       board.hangBoundMs()))
        << tail(board);
    peer.closeBoard();
    ASSERT_TRUE(peer.acceptBoard(board.hangBoundMs())) << tail(board);
    EXPECT_EQ(exchange.exchange(PanelExchange::request(OZR_BRX2::D_COMU_CMD_STOP_PROGRAM), board.hangBoundMs()),
              CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_STOP_PROGRAM, OZR_BRX2::CORE_REPLY_DONE))
        << tail(board);
    std::set<int> runPhases;
    ASSERT_TRUE(waitForProgramEnd(board, runPhases)) << tail(board);
    board.signal(SIGTERM);
    EXPECT_EQ(board.waitForExit(board.hangBoundMs()), 0) << tail(board);
    const QByteArray processData = this->processData();
    const std::vector<QByteArray> disconnects = linesEndingWith(processData, ";disconnect");
    const std::vector<QByteArray> connects = linesEndingWith(processData, ";connect");
    ASSERT_EQ(disconnects.size(), 1u) << processData.constData();
    ASSERT_EQ(connects.size(), 1u) << processData.constData();
    // No panel asked for the system information: the file still has the
    // sintering furnace's device name and narrower columns.
    EXPECT_TRUE(processData.contains("device;PLORINAX 310 AS\n"));
    EXPECT_TRUE(processData.contains("\nstart_temp;stop_temp;duration;lift;type\n"));
    EXPECT_TRUE(processData.contains("\nprg_seconds;temperature\n"));
    EXPECT_LT(processData.indexOf(disconnects.front()), processData.indexOf(connects.front()));
    // Stamps of the monotonic clock: "seconds.milliseconds", the connect
    // after the disconnect.
    const double disconnected = disconnects.front().split(';').front().toDouble();
    const double connected = connects.front().split(';').front().toDouble();
    EXPECT_GT(disconnected, 0.0);
    EXPECT_GE(connected, disconnected);
}
