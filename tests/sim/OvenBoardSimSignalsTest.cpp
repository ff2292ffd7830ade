#include "core_comp/CoreFrame.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/CoreStates.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelExchange.h"
#include "tests/support/PanelPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/SimBoardProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <thread>

using boardtest::SimBoardProcess;
using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrame;
using testsupport::PanelExchange;
using testsupport::PanelPeer;

namespace {

// Room for the reconnect beyond its delay, real seconds on a quiet
// machine; a slower machine stretches it.
const double kReconnectRoomSeconds = 5.0;
// A clock value far from the host's time: 2000-01-01 00:00 UTC.
const std::uint32_t kPanelClock = 946684800;
// The host's clock may not have moved back to anything near the panel's.
const std::time_t kHostClockFloor = 1500000000;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The board on a temporary root, connected to the peer and READY.
class OvenBoardSimSignalsTest : public ::testing::Test
{
protected:
    OvenBoardSimSignalsTest()
        : board(dir.path())
        , exchange(peer)
    {}

    // The board starts at its start-up scale and goes on at the given scale
    // (the default one without) from READY on.
    void startReady(double timeScale = 0.0)
    {
        SimBoardProcess::Options options;
        if (timeScale > 0.0)
            options.timeScale = timeScale;
        ASSERT_TRUE(board.start(options, peer.port()));
        ASSERT_TRUE(peer.acceptBoard(board.hangBoundMs())) << tail();
        ASSERT_TRUE(exchange.waitForState(OZR_BRX2::ST_READY, board.hangBoundMs())) << tail();
        ASSERT_TRUE(board.goOnAtTimeScale()) << tail();
    }

    std::string tail() const { return board.output().right(3000).toStdString(); }

    testsupport::TempDir dir;
    PanelPeer peer;
    SimBoardProcess board;
    PanelExchange exchange;
};

// The program run directly, without the options that SimBoardProcess adds.
struct DirectRun
{
    int exitCode;
    QByteArray out;
    QByteArray err;
};

DirectRun runDirectly(const QStringList& arguments)
{
    QProcess process;
    process.start(SimBoardProcess::executablePath(), arguments);
    if (!process.waitForFinished(testsupport::hangBoundMs())) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAllStandardOutput(), process.readAllStandardError()};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

} // namespace

// Command 21 runs its text in the background and ends the program with an
// update stop: no reply, and the exit waits for SIGCONT.
TEST_F(OvenBoardSimSignalsTest, ExecuteRunsTheCommandAndWaitsForSigcontBeforeItEndsWithZero)
{
    startReady();
    const QString marker = dir.filePath(QStringLiteral("ran"));
    ASSERT_TRUE(peer.send(CoreFrame::withText(OZR_BRX2::D_COMU_CMD_EXECUTE, "touch " + marker.toStdString())));
    EXPECT_TRUE(PanelExchange::waitUntil([&] { return QFile::exists(marker); }, board.hangBoundMs()));
    ASSERT_TRUE(board.waitForOutput("=== UPDATE === WAIT BEFORE EXIT...\n", board.hangBoundMs())) << tail();
    EXPECT_TRUE(board.output().contains("=== UPDATE REQUEST DETECTED ===\n"));
    // The board keeps waiting until it is told to go on.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(board.isRunning());
    EXPECT_FALSE(board.output().contains("=== CONTINUE REQUEST DETECTED ==="));
    board.signal(SIGCONT);
    EXPECT_EQ(board.waitForExit(board.hangBoundMs()), 0) << tail();
    const QByteArray output = board.output();
    EXPECT_LT(output.indexOf("FINISHED\n"), output.indexOf("=== UPDATE REQUEST DETECTED ===\n"));
    EXPECT_TRUE(output.contains("=== CONTINUE REQUEST DETECTED ===\n")) << tail();
    const QByteArray executed =
        "IMPORTANT: Apparently terminating during execution of 'touch " + marker.toUtf8() + "'\n";
    EXPECT_TRUE(output.contains(executed)) << tail();
    EXPECT_TRUE(peer.framesWithCode(OZR_BRX2::D_COMU_CMD_EXECUTE).empty());
}

// A pass that served the panel for more than a second reconnects at once;
// one that ended within a second waits 2 oven seconds first.
TEST_F(OvenBoardSimSignalsTest, AConnectionClosedAtOnceDelaysTheReconnectByTwoSeconds)
{
    const double scale = 4.0;
    const double delaySeconds = 2.0 / scale;
    const int pushesAfterReady = 3;
    startReady(scale);
    // The board pushes its status once per control cycle, one oven second:
    // three more pushes, and the pass has lasted two oven seconds or more.
    // How much longer than their oven seconds they took in real time is how
    // much slower than real time the board runs here now.
    const auto pushes = [&] { return peer.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS).size(); };
    const std::size_t ready = pushes();
    const Clock::time_point readyAt = Clock::now();
    ASSERT_TRUE(PanelExchange::waitUntil([&] { return pushes() >= ready + pushesAfterReady; }, board.hangBoundMs()))
        << tail();
    const double slowdown = std::max(1.0, secondsSince(readyAt) * scale / pushesAfterReady);
    peer.closeBoard();
    const Clock::time_point closedFirst = Clock::now();
    ASSERT_TRUE(peer.acceptBoard(board.hangBoundMs())) << tail();
    const double undelayedGap = secondsSince(closedFirst);
    EXPECT_FALSE(board.output().contains("//delaying reconnect")) << tail();
    peer.closeBoard();
    const Clock::time_point closed = Clock::now();
    ASSERT_TRUE(peer.acceptBoard(board.hangBoundMs())) << tail();
    const double gap = secondsSince(closed);
    EXPECT_GE(gap, delaySeconds * 0.9);
    EXPECT_LT(gap, (delaySeconds + kReconnectRoomSeconds) * slowdown + undelayedGap)
        << "slowdown " << slowdown << ", reconnect without delay " << undelayedGap << " s";
    EXPECT_TRUE(board.waitForOutput("//delaying reconnect by 2\n", board.hangBoundMs())) << tail();
    // The new connection serves the panel as the first one did.
    EXPECT_TRUE(exchange.waitForState(OZR_BRX2::ST_READY, board.hangBoundMs())) << tail();
}

// The panel's clock command is recorded below the root; the host's clock
// stays where it is.
TEST_F(OvenBoardSimSignalsTest, SetTimeIsRecordedAndTheHostClockIsUntouched)
{
    startReady();
    const ByteVector reply =
        exchange.exchange(CoreFrame::withWord(OZR_BRX2::D_COMU_CMD_SET_TIME, kPanelClock), board.hangBoundMs());
    EXPECT_EQ(reply, CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_SET_TIME, OZR_BRX2::CORE_REPLY_DONE));
    EXPECT_EQ(dir.read(QStringLiteral("simulation/clock.log")), QByteArray::number(kPanelClock) + '\n');
    EXPECT_GT(std::time(nullptr), kHostClockFloor);
    board.signal(SIGTERM);
    EXPECT_EQ(board.waitForExit(board.hangBoundMs()), 0) << tail();
    EXPECT_GT(std::time(nullptr), kHostClockFloor);
}

// Options the simulation cannot use end the program before the board
// starts, with one line on the standard error.
TEST(OvenBoardSimCommandLineTest, RefusesUnusableOptionsWithOneLine)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(SimBoardProcess::prepareRoot(dir.path(), "default"));
    const QString root = QStringLiteral("--sim-root=") + dir.path();
    struct Case
    {
        QStringList arguments;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{root, QStringLiteral("--sim-scenario=kitchen")}, "unknown scenario 'kitchen'"},
        {{QStringLiteral("--sim-timescale=20")}, "--sim-root=<folder> is needed"},
        {{QStringLiteral("--sim-root=") + dir.filePath(QStringLiteral("missing"))}, "is not a folder"},
        {{root, QStringLiteral("--sim-timescale=0")}, "time scale '0' is not a positive number"},
        {{root, QStringLiteral("--sim-timescale=fast")}, "time scale 'fast' is not a positive number"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.reason);
        const DirectRun run = runDirectly(testCase.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.startsWith("ovenboard-sim: ")) << run.err.constData();
        EXPECT_TRUE(run.err.contains(testCase.reason)) << run.err.constData();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
        EXPECT_TRUE(run.err.endsWith('\n'));
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("simulation"))));
}

// Help needs no root: the board's usage text, then the simulation's options.
TEST(OvenBoardSimCommandLineTest, HelpListsTheSimulationOptionsAfterTheBoardsUsageText)
{
    const DirectRun run = runDirectly({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.startsWith("OZRI OVEN MAINBOARD APP\n  optional configuration parameters:\n"))
        << run.out.constData();
    const int boardEnd = run.out.indexOf("  --help\n    this text\n");
    ASSERT_GE(boardEnd, 0);
    for (const char* option : {"  --sim-root=<folder>\n", "  --sim-scenario=<name>\n", "  --sim-timescale=<factor>\n"})
        EXPECT_GT(run.out.indexOf(option), boardEnd) << option;
    EXPECT_TRUE(run.out.contains("sintering"));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
}

// The text options need no root and print as the board's do; a word that
// is none of the options, the board's or the simulation's, is passed over
// without a word, as the usage text says.
TEST(OvenBoardSimCommandLineTest, HelpVersionAndUnknownWordsAsTheUsageTextSays)
{
    const char* const usage = "OZRI OVEN MAINBOARD APP\n";
    const char* const ignored = "  any word that is not an option is ignored without a message.\n";
    const char* const version = "OMB APP: [01.11-b210414.mb] compiled May  5 2021 07:07:10\nOMB BSP: ";
    const struct
    {
        QStringList arguments;
        const char* outStart;
        const char* outPart;
    } cases[] = {
        {{QStringLiteral("--help")}, usage, ignored},
        {{QStringLiteral("--no-such-option"), QStringLiteral("--help")}, usage, ignored},
        {{QStringLiteral("--version")}, version, "\n"},
        {{QStringLiteral("--sim-no-such-option=1"), QStringLiteral("--no-such-option"), QStringLiteral("--version")},
         version,
         "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const DirectRun run = runDirectly(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.startsWith(c.outStart)) << run.out.constData();
        EXPECT_TRUE(run.out.contains(c.outPart)) << run.out.constData();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    }
}

// The version shows the revision file below the root, as a run does.
TEST(OvenBoardSimCommandLineTest, VersionPrintsTheBoardsTwoLinesWithTheRootsRevision)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.write(QStringLiteral("etc/revision"), "01.02.345\n"));
    const DirectRun run = runDirectly({QStringLiteral("--sim-root=") + dir.path(), QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "OMB APP: [01.11-b210414.mb] compiled May  5 2021 07:07:10\nOMB BSP: 01.02.345\n");
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
}
