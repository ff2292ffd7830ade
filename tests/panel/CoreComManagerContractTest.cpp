// The oven link against the real ovenboard-sim program: what the board
// sends is what the panel's copies show.
#include "panel/CoreComManager.h"

#include "core_comp/CoreProtocol.h"
#include "panel/CBrx2Core.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/BoardSim.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using testsupport::BoardSim;
using testsupport::FakeOvenBoard;
using testsupport::TempDir;

namespace {

// Real-time limits that only guard against a hang; the tests end as soon as
// their conditions hold.
const int kConnectMs = testsupport::hangBoundMs();
const int kReadyMs = testsupport::hangBoundMs();
const int kStopMs = testsupport::hangBoundMs();
// The boards run at their start-up scale throughout: no test here needs a
// faster oven clock once a board is READY.
const double kTimeScale = BoardSim::mcdStartUpTimeScale;

const std::uint8_t kStateReady = 0;
const std::uint8_t kStateShutdown = 5;
const std::uint8_t kStateVacCalibrate = 6;
const std::uint8_t kStateInit = 9;
const std::uint8_t kStateLiftReferenceRun = 10;
// The board's console line for a connection to the panel.
const char* const kConnected = "Connection successfull";
// The board's console line when it serves the request for its record.
const char* const kRecordServed = "//Sig_GetSysConf";
// The board's console line when it sets its clock.
const char* const kClockSet = "=== SystemTime::SetTime(";
// The board's console line when it takes the leakage-test flag 0.
const char* const kLeakageTestTaken = "Performing vacuum calibration ";
// The panel's console line for a request that waits for an earlier reply.
const char* const kWaitingForUnlock = "waiting for unlock of message";
// The panel's copy before the board's first push.
const std::uint8_t kStateBeforeFirstPush = 219;

BoardSim::Setup setupAt(int position)
{
    BoardSim::Setup setup;
    setup.position = position;
    setup.name = "Oven " + std::to_string(position);
    setup.serialNumber = "KX-2207-00" + std::to_string(40 + position);
    setup.timeScale = kTimeScale;
    return setup;
}

// A greeting that repeats its request quickly, so that a board that does not
// serve it is asked again within the test.
// The silence that counts a stall is long: the stall counter runs over a
// connection's whole life, and a simulated board on a loaded machine can be
// silent for seconds while it starts up, which must not end the connection
// before the test has seen what it waits for.
CoreLinkTiming contractTiming()
{
    CoreLinkTiming timing = LinkBench::shrunkTiming();
    timing.greetingRepeatMs = 300;
    timing.receiveWaitMs = 10000;
    return timing;
}

// A simulated board on a temporary root of its own.
struct SimOnRoot
{
    TempDir root;
    BoardSim sim{root.path()};
};

// The board's last lines without the power module's and the timer's
// routine lines, which fill a console in seconds.
std::string tail(const BoardSim& sim)
{
    QByteArray lines;
    for (const QByteArray& line : sim.console().split('\n')) {
        if (!line.contains("REPEAT FIRING") && !line.contains("PerfDump"))
            lines += line + '\n';
    }
    return lines.right(4000).toStdString();
}

} // namespace

class CoreComManagerContractTest : public ::testing::Test
{
protected:
    CoreComManagerContractTest()
        : mBench(contractTiming())
    {}

    CoreComManager::Connection waitForSlot(unsigned slot, int waitMs)
    {
        CoreComManager::Connection connection;
        LinkBench::waitUntil(
            [&] {
                connection = mBench.manager().getCore(slot);
                return connection != nullptr;
            },
            waitMs);
        return connection;
    }

    static bool waitForState(const CoreComManager::Connection& connection, std::uint8_t state, int waitMs)
    {
        return LinkBench::waitUntil([&] { return connection->GetCoreState() == state; }, waitMs);
    }

    LinkBench mBench;
};

// The record comes from the board's configuration files (identity, user and
// run-time counters); the type code and the start time are filled in by the
// board. The clock command follows the greeting.
TEST_F(CoreComManagerContractTest, GreetingGivesTheSimsRecordAndTheClockFollows)
{
    struct Case
    {
        const char* scenario;
        int ovenType;
        int cleaningHoursLeft;
    };
    for (const Case& entry : {Case{"default", 1, 80}, Case{"sintering", 5, 280}}) {
        SCOPED_TRACE(entry.scenario);
        LinkBench bench(contractTiming());
        SimOnRoot board;
        BoardSim::Setup setup = setupAt(2);
        setup.scenario = entry.scenario;
        setup.ovenType = entry.ovenType;
        setup.name = "Lab <West> & \"Co\"";
        setup.counters.operatingMinutes = 7230;
        setup.counters.burningMinutesDevice = 3000;
        setup.counters.burningMinutesMuffle = 1830;
        setup.counters.burningMinutesClean = 1200;
        setup.counters.programs = 67;
        const auto before = static_cast<int>(std::time(nullptr));
        ASSERT_TRUE(board.sim.start(setup, bench.port()));

        CoreComManager::Connection core;
        ASSERT_TRUE(LinkBench::waitUntil([&] { return (core = bench.manager().getCore(2)) != nullptr; }, kConnectMs))
            << tail(board.sim);
        EXPECT_EQ(core->GetName(), setup.name);
        EXPECT_EQ(core->GetSerialNumber(), setup.serialNumber);
        EXPECT_EQ(core->GetPosition(), 2);
        EXPECT_EQ(core->GetOvenType(), entry.ovenType);
        EXPECT_EQ(core->GetOperatingHours(), 120);
        EXPECT_EQ(core->GetBurningHours(), 50);
        EXPECT_EQ(core->GetBurningHoursMuffle(), 30);
        EXPECT_EQ(core->GetCleaningHoursLeft(), entry.cleaningHoursLeft);
        EXPECT_EQ(core->GetNumberOfPrograms(), 67);
        // The board stamps its start on its own clock, which runs scaled
        // from the wall clock at its start.
        EXPECT_GE(core->GetCoreStartTime(), before - 60);
        EXPECT_LE(core->GetCoreStartTime(), static_cast<int>(std::time(nullptr)) + 3600);
        EXPECT_EQ(bench.manager().countOvens(), 1u);
        ASSERT_TRUE(board.sim.waitForConsole(kClockSet, kConnectMs)) << tail(board.sim);
        EXPECT_LT(board.sim.console().indexOf(kRecordServed), board.sim.console().indexOf(kClockSet));
        EXPECT_EQ(board.sim.stop(kStopMs), 0) << tail(board.sim);
    }
}

// The board runs its start-up (INIT, the lift's reference run) to READY, and
// its states reach the panel's status copy in that order. The board leaves
// INIT in the control cycle that finds its temperatures, without a push, and
// its one INIT push before that usually goes out before its link is up, so
// INIT shows only when the link was quicker.
TEST_F(CoreComManagerContractTest, StartUpStatesReachTheStatusCopy)
{
    SimOnRoot board;
    ASSERT_TRUE(board.sim.start(setupAt(0), mBench.port()));
    const auto core = waitForSlot(0, kConnectMs);
    ASSERT_TRUE(core) << tail(board.sim);

    std::vector<std::uint8_t> states;
    const bool ready = LinkBench::waitUntil(
        [&] {
            const std::uint8_t state = core->GetCoreState();
            if (state != kStateBeforeFirstPush && (states.empty() || states.back() != state))
                states.push_back(state);
            return state == kStateReady;
        },
        kReadyMs);
    ASSERT_TRUE(ready) << tail(board.sim);
    const std::vector<std::uint8_t> withInit{kStateInit, kStateLiftReferenceRun, kStateReady};
    const std::vector<std::uint8_t> withoutInit{kStateLiftReferenceRun, kStateReady};
    EXPECT_TRUE(states == withInit || states == withoutInit) << ::testing::PrintToString(states);
    EXPECT_TRUE(board.sim.waitForConsole("=== CoreApplication::changeState ==> [READY]", kConnectMs));
}

// A board that stops answering is replaced by a new board from the same
// address on the same position: one oven stays listed, the new one.
TEST_F(CoreComManagerContractTest, StoppedSimReplacedOnItsPositionLeavesOneOven)
{
    SimOnRoot stale;
    SimOnRoot renewed;
    ASSERT_TRUE(stale.sim.start(setupAt(1), mBench.port()));
    const auto old = waitForSlot(1, kConnectMs);
    ASSERT_TRUE(old) << tail(stale.sim);
    stale.sim.pause();

    BoardSim::Setup setup = setupAt(1);
    setup.name = "Replacement";
    ASSERT_TRUE(renewed.sim.start(setup, mBench.port()));
    ASSERT_TRUE(LinkBench::waitUntil(
        [&] {
            const auto core = mBench.manager().getCore(1);
            return core && core->GetName() == "Replacement";
        },
        kConnectMs))
        << tail(renewed.sim);
    EXPECT_FALSE(old->isConnected());
    EXPECT_EQ(mBench.manager().countOvens(), 1u);
    stale.sim.kill();
    // Nothing of the stale board comes back.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(mBench.manager().countOvens(), 1u);
    ASSERT_TRUE(mBench.manager().getCore(1));
    EXPECT_EQ(mBench.manager().getCore(1)->GetName(), "Replacement");
    EXPECT_EQ(renewed.sim.stop(kStopMs), 0) << tail(renewed.sim);
}

// A board in VAC_CALIBRATE does not serve the request for its record, one in
// SHUTDOWN echoes it: neither ever fills the panel's copy with zeros, not on
// a request during the connection nor in the greeting of a reconnect. The
// greeting repeats its request, so the calibrating board is listed with its
// whole record once it has finished; the shut-down one is never listed.
struct UnservedRecordCase
{
    std::uint8_t command;
    std::uint8_t state;
    // The state's name in the board's console.
    const char* name;
    bool listedAfterwards;
};

// Whether the board's console shows it entering the state: by a command
// ("processEvent @ NEW [SHUTDOWN]") or on its own ("changeState ==> [...]").
bool consoleShowsState(const BoardSim& sim, const char* name)
{
    const QByteArray console = sim.console();
    return console.contains(QByteArray("@ NEW ") + name) || console.contains(QByteArray("==> ") + name);
}

class CoreComManagerContractRecordTest : public CoreComManagerContractTest,
                                         public ::testing::WithParamInterface<UnservedRecordCase>
{
};

TEST_P(CoreComManagerContractRecordTest, SimThatDoesNotServeTheRecordNeverGivesAZeroedOne)
{
    const UnservedRecordCase& entry = GetParam();
    SimOnRoot board;
    const BoardSim::Setup setup = setupAt(3);
    ASSERT_TRUE(board.sim.start(setup, mBench.port()));
    const auto core = waitForSlot(3, kConnectMs);
    ASSERT_TRUE(core) << tail(board.sim);
    ASSERT_TRUE(waitForState(core, kStateReady, kReadyMs)) << tail(board.sim);
    ASSERT_TRUE(core->sendCMD(entry.command));
    // A board in SHUTDOWN stops pushing once its lift is closed, which on a
    // loaded machine can happen before its first push in that state: its own
    // line for the change counts as well.
    ASSERT_TRUE(LinkBench::waitUntil(
        [&] { return core->GetCoreState() == entry.state || consoleShowsState(board.sim, entry.name); }, kConnectMs))
        << tail(board.sim);

    ASSERT_TRUE(core->ReadSysConfig());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(core->GetName(), setup.name);
    EXPECT_EQ(core->GetSerialNumber(), setup.serialNumber);
    EXPECT_EQ(core->GetPosition(), 3);

    // The board reconnects in its state.
    core->disconnect();
    ASSERT_TRUE(LinkBench::waitUntil([&] { return board.sim.console().count(kConnected) >= 2; }, kConnectMs))
        << tail(board.sim);
    const int servedBefore = board.sim.console().count(kRecordServed);
    CoreComManager::Connection listed;
    const bool listedAgain = LinkBench::waitUntil(
        [&] {
            listed = mBench.manager().getCore(3);
            return listed && listed != core;
        },
        entry.listedAfterwards ? kReadyMs : 2000);
    EXPECT_EQ(listedAgain, entry.listedAfterwards) << tail(board.sim);
    if (listedAgain) {
        EXPECT_EQ(listed->GetName(), setup.name);
        EXPECT_EQ(listed->GetSerialNumber(), setup.serialNumber);
        EXPECT_EQ(listed->GetPosition(), 3);
        EXPECT_GT(board.sim.console().count(kRecordServed), servedBefore);
    }
    EXPECT_EQ(board.sim.stop(kStopMs), 0) << tail(board.sim);
}

INSTANTIATE_TEST_SUITE_P(CalibratingAndShutDown, CoreComManagerContractRecordTest,
                         ::testing::Values(UnservedRecordCase{OZR_BRX2::D_COMU_CMD_VAC_CALIBRATE, kStateVacCalibrate,
                                                              "[VAC_CALIBRATE]", true},
                                           UnservedRecordCase{OZR_BRX2::D_COMU_CMD_SHUTDOWN, kStateShutdown,
                                                              "[SHUTDOWN]", false}));

// The calibrating board takes the leakage-test flag without a reply, so the
// request after it goes out at once, without waiting for an answer that
// never comes: the board sets its clock from the next request.
TEST_F(CoreComManagerContractTest, TheRequestAfterALeakageTestGoesOutAtOnce)
{
    SimOnRoot board;
    ASSERT_TRUE(board.sim.start(setupAt(0), mBench.port()));
    const auto core = waitForSlot(0, kConnectMs);
    ASSERT_TRUE(core) << tail(board.sim);
    ASSERT_TRUE(waitForState(core, kStateReady, kReadyMs)) << tail(board.sim);
    ASSERT_TRUE(board.sim.waitForConsole(kClockSet, kConnectMs)) << tail(board.sim);
    ASSERT_TRUE(core->VacuumCalibrate());
    ASSERT_TRUE(waitForState(core, kStateVacCalibrate, kConnectMs)) << tail(board.sim);
    const int clockSetBefore = board.sim.console().count(kClockSet);

    testsupport::StdStreamCapture out(STDOUT_FILENO);
    core->LeakageTest(0);
    core->SetTime(static_cast<std::uint32_t>(std::time(nullptr)));
    const bool clockSet =
        LinkBench::waitUntil([&] { return board.sim.console().count(kClockSet) > clockSetBefore; }, kConnectMs);
    const std::string panelLines = out.text().toStdString();
    EXPECT_TRUE(clockSet) << tail(board.sim);
    EXPECT_TRUE(LinkBench::waitUntil([&] { return board.sim.console().contains(kLeakageTestTaken); }, kConnectMs))
        << tail(board.sim);
    EXPECT_EQ(panelLines.find(kWaitingForUnlock), std::string::npos) << panelLines;
    EXPECT_EQ(core->GetCoreState(), kStateVacCalibrate);
    EXPECT_EQ(board.sim.stop(kStopMs), 0) << tail(board.sim);
}

// Four boards on one loopback address with positions 0-3 take the four slots
// at once; a fifth board is refused and closed, and the four keep their slots
// and their status pushes: each one's next state reaches its copy.
TEST_F(CoreComManagerContractTest, FourSimsTakeTheFourSlotsAndAFifthBoardIsRefused)
{
    std::vector<std::unique_ptr<SimOnRoot>> boards;
    for (int position = 0; position < 4; ++position) {
        boards.push_back(std::make_unique<SimOnRoot>());
        ASSERT_TRUE(boards.back()->sim.start(setupAt(position), mBench.port()));
    }
    std::vector<CoreComManager::Connection> cores;
    for (unsigned slot = 0; slot < 4; ++slot) {
        cores.push_back(waitForSlot(slot, kConnectMs));
        ASSERT_TRUE(cores.back()) << tail(boards[slot]->sim);
        EXPECT_EQ(cores.back()->GetName(), "Oven " + std::to_string(slot));
    }
    EXPECT_EQ(mBench.manager().countOvens(), 4u);

    FakeOvenBoard fifth("127.0.0.6");
    fifth.setConfig(FakeOvenBoard::makeConfig("Fifth", 1, 0));
    ASSERT_TRUE(fifth.connect(mBench.port()));
    EXPECT_TRUE(fifth.waitForClose(kConnectMs));
    EXPECT_TRUE(fifth.closedByPanel());

    for (unsigned slot = 0; slot < 4; ++slot) {
        EXPECT_TRUE(waitForState(cores[slot], kStateReady, kReadyMs)) << tail(boards[slot]->sim);
        ASSERT_TRUE(cores[slot]->sendCMD(OZR_BRX2::D_COMU_CMD_VAC_CALIBRATE));
    }
    for (unsigned slot = 0; slot < 4; ++slot) {
        EXPECT_TRUE(waitForState(cores[slot], kStateVacCalibrate, kConnectMs)) << tail(boards[slot]->sim);
        EXPECT_EQ(mBench.manager().getCore(slot), cores[slot]);
        EXPECT_TRUE(cores[slot]->isConnected());
    }
    EXPECT_EQ(mBench.manager().countOvens(), 4u);
}
