/*
 * Tests for the oven link manager, driven through LinkBench with fake boards on loopback
 * addresses. Each test starts a listener, lets boards greet with a name, type and position, and
 * then checks the slots, the oven count, the frames the boards received, the console messages and
 * when the connection objects are released. Weak pointers show when the manager lets go of a
 * connection, and the process-wide instance and the port binding are exercised in child processes
 * so their state and exit codes stay out of the test process.
 */
#include "panel/CoreComManager.h"

#include "core_comp/CoreProtocol.h"
#include "panel/CBrx2Core.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using OZR_BRX2::ByteVector;
using testsupport::FakeOvenBoard;
using testsupport::StdStreamCapture;

namespace {

std::string addressOf(int index)
{
    return "127.0.0." + std::to_string(index + 2);
}

// A socket of this process that the listener on the port accepted; -1
// without one.
int acceptedSocket(std::uint16_t port)
{
    // Scans the open descriptors of this process; if the folder cannot be opened the loop never
    // runs and -1 is returned.
    DIR* folder = ::opendir("/proc/self/fd");
    int found = -1;
    while (dirent* entry = folder ? ::readdir(folder) : nullptr) {
        // Entries "." and ".." convert to 0 with atoi, so the fd > 2 check skips them along with
        // the standard streams.
        const int fd = std::atoi(entry->d_name);
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        // A descriptor matches when its local side is IPv4 on the listener's port and it has a
        // peer; the listening socket itself has no peer, and a board's own socket has another
        // local port. The last match found wins.
        if (fd > 2 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
            local.sin_family == AF_INET && ntohs(local.sin_port) == port &&
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0)
            found = fd;
    }
    if (folder)
        ::closedir(folder);
    return found;
}

} // namespace

TEST(CoreComManager, BoundPortIsReadBack)
{
    // Service "0" lets the system pick a free port, so boundPort reads 0 until init binds.
    CoreComManager manager(CoreLinkConfig{"0"}, LinkBench::shrunkTiming());
    EXPECT_EQ(manager.boundPort(), 0);
    manager.init(4);
    EXPECT_NE(manager.boundPort(), 0);
    EXPECT_EQ(manager.getCore(0), nullptr);
    // Index 4 lies outside the four slots and yields null, like the empty slot 0.
    EXPECT_EQ(manager.getCore(4), nullptr);
    EXPECT_EQ(manager.countOvens(), 0u);
}

// Frames are written whole; a request written right after another must not
// wait for the board's delayed acknowledgement of the first.
TEST(CoreComManager, AcceptedConnectionSendsWithoutDelay)
{
    LinkBench bench;
    FakeOvenBoard board("127.0.0.2");
    board.setConfig(FakeOvenBoard::makeConfig("Alpha", 1, 0));
    ASSERT_TRUE(bench.connect(board, 0));
    // The panel's side of the connection, not the board's, carries the option being checked.
    const int fd = acceptedSocket(bench.port());
    ASSERT_GE(fd, 0);
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
    EXPECT_NE(noDelay, 0);
}

TEST(CoreComManager, DefaultsAreTheProductionValues)
{
    const CoreLinkConfig config;
    const CoreLinkTiming timing;
    // These pin the production port and timings; changing any default in the header fails this
    // test.
    EXPECT_EQ(config.service, "10822");
    EXPECT_EQ(timing.listenerWaitMs, 500);
    EXPECT_EQ(timing.receiveWaitMs, 5000);
    EXPECT_EQ(timing.stallLimit, 3);
    EXPECT_EQ(timing.sendWaitStepMs, 50);
    EXPECT_EQ(timing.sendWaitSteps, 101);
    EXPECT_EQ(timing.sendTimeoutMs, 1000);
    EXPECT_EQ(timing.greetingRepeatMs, 5000);
    EXPECT_EQ(timing.renumberWaitMs, 1000);
}

// Both boards ask for position 0; the second must be moved to slot 1 by a position command while
// the first keeps slot 0 untouched.
TEST(CoreComManager, SecondOvenOfOnePositionGetsTheFirstFreeSlot)
{
    LinkBench bench;
    FakeOvenBoard first("127.0.0.2");
    FakeOvenBoard second("127.0.0.3");
    first.setConfig(FakeOvenBoard::makeConfig("First", 1, 0));
    second.setConfig(FakeOvenBoard::makeConfig("Second", 1, 0));
    ASSERT_TRUE(bench.connect(first, 0));
    auto core = bench.connect(second, 1);
    ASSERT_TRUE(core);
    // Waiting for the time frame lets the greeting finish before the received frames are compared.
    ASSERT_TRUE(second.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, testsupport::hangBoundMs()));

    EXPECT_EQ(second.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_POSITION),
              (std::vector<ByteVector>{{0x20, 0x0F, 0x00, 0x05, 0x01}}));
    EXPECT_EQ(core->GetPosition(), 1);
    EXPECT_EQ(core->GetName(), "Second");
    EXPECT_EQ(bench.manager().getCore(0)->GetName(), "First");
    EXPECT_TRUE(first.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_POSITION).empty());
}

TEST(CoreComManager, ReconnectFromTheSameAddressReplacesTheOldConnection)
{
    LinkBench bench;
    FakeOvenBoard old("127.0.0.2");
    FakeOvenBoard renewed("127.0.0.2");
    old.setConfig(FakeOvenBoard::makeConfig("Oven", 2, 1));
    renewed.setConfig(FakeOvenBoard::makeConfig("Oven", 2, 1));
    auto before = bench.connect(old, 1);
    ASSERT_TRUE(before);
    // The weak pointer only observes, so it expires once the manager releases the old connection
    // after the test's handle is dropped.
    std::weak_ptr<OZR_BRX2::CBrx2Core> released = before;
    before.reset();
    // Standard output is captured before the renewed board connects so the reconnect line is
    // caught.
    StdStreamCapture capture(1);
    ASSERT_TRUE(renewed.connect(bench.port()));

    EXPECT_TRUE(old.waitForClose(testsupport::hangBoundMs()));
    ASSERT_TRUE(renewed.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, testsupport::hangBoundMs()));
    EXPECT_NE(capture.text().toStdString().find("RECONNECT (127.0.0.2): Replacing oven @POS 1 (TYPE 2)\n"),
              std::string::npos);
    // The renewed board already asks for position 1, which it takes over, so no position command
    // is sent.
    EXPECT_TRUE(renewed.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_POSITION).empty());
    auto after = bench.manager().getCore(1);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->isConnected());
    EXPECT_EQ(bench.manager().countOvens(), 1u);
    EXPECT_TRUE(LinkBench::waitUntil([&] { return released.expired(); }, testsupport::hangBoundMs()));
}

// The count is checked before a replacement: with four slots taken even a
// board from the address of an occupied slot is refused.
TEST(CoreComManager, FifthOvenIsRefusedAndTheOthersStay)
{
    // The fifth board comes once from a new address (index 4) and once from the address of slot 0
    // (index 0), so both refusal paths are checked.
    for (int fifthAddress : {4, 0}) {
        SCOPED_TRACE(fifthAddress);
        LinkBench bench;
        std::vector<std::unique_ptr<FakeOvenBoard>> boards;
        std::vector<CoreComManager::Connection> cores;
        for (int i = 0; i < 4; ++i) {
            boards.push_back(std::make_unique<FakeOvenBoard>(addressOf(i)));
            boards.back()->setConfig(FakeOvenBoard::makeConfig("Oven" + std::to_string(i), 1, i));
            boards.back()->setPushInterval(20);
            cores.push_back(bench.connect(*boards.back(), static_cast<unsigned>(i)));
            ASSERT_TRUE(cores.back());
        }
        FakeOvenBoard fifth(addressOf(fifthAddress));
        fifth.setConfig(FakeOvenBoard::makeConfig("Fifth", 1, 0));
        // The refusal message is printed to standard error, descriptor 2.
        StdStreamCapture capture(2);
        ASSERT_TRUE(fifth.connect(bench.port()));

        EXPECT_TRUE(fifth.waitForClose(testsupport::hangBoundMs()));
        EXPECT_NE(capture.text().toStdString().find(
                      "virtual void OZR_BRX2::CBrx2Core::run(): cannot add oven to list, disconnecting\n"),
                  std::string::npos);
        EXPECT_EQ(bench.manager().countOvens(), 4u);
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_EQ(bench.manager().getCore(i), cores[i]);
            EXPECT_TRUE(cores[i]->isConnected());
            EXPECT_FALSE(boards[i]->closedByPanel());
            // Each remaining core must reach state 0 within the bound while its board keeps
            // pushing.
            EXPECT_TRUE(
                LinkBench::waitUntil([&] { return cores[i]->GetCoreState() == 0; }, testsupport::hangBoundMs()));
        }
    }
}

// Position 4 is outside slots 0 to 3, so the board is refused although every slot is free; no time
// frame means the greeting never completed.
TEST(CoreComManager, PositionOutsideTheTableIsRefusedWithFreeSlots)
{
    LinkBench bench;
    FakeOvenBoard board;
    board.setConfig(FakeOvenBoard::makeConfig("Far", 1, 4));
    ASSERT_TRUE(board.connect(bench.port()));
    EXPECT_TRUE(board.waitForClose(testsupport::hangBoundMs()));
    EXPECT_EQ(bench.manager().countOvens(), 0u);
    EXPECT_TRUE(board.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_TIME).empty());
}

TEST(CoreComManager, BoardThatClosesFreesItsSlotAtOnce)
{
    LinkBench bench;
    FakeOvenBoard board;
    auto core = bench.connect(board, 0);
    ASSERT_TRUE(core);
    std::weak_ptr<OZR_BRX2::CBrx2Core> released = core;
    // The test's handle is dropped before the close, so the expiry below shows the manager held no
    // other reference.
    core.reset();
    board.close();

    EXPECT_TRUE(LinkBench::waitUntil([&] { return bench.manager().countOvens() == 0; }, testsupport::hangBoundMs()));
    EXPECT_EQ(bench.manager().getCore(0), nullptr);
    EXPECT_TRUE(LinkBench::waitUntil([&] { return released.expired(); }, testsupport::hangBoundMs()));
}

// Here the test keeps its handle, so the object survives the slot being cleared and must answer
// without a connection.
TEST(CoreComManager, HandleOutlivesTheSlotUntilReleased)
{
    LinkBench bench;
    FakeOvenBoard board;
    auto core = bench.connect(board, 0);
    ASSERT_TRUE(core);
    board.close();
    ASSERT_TRUE(LinkBench::waitUntil([&] { return bench.manager().countOvens() == 0; }, testsupport::hangBoundMs()));
    // The listener has let go; the caller's handle still works.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(core->isConnected());
    EXPECT_FALSE(core->sendCMD(OZR_BRX2::D_COMU_CMD_GET_SYSINFO));
    // The name is still the one the board greeted with.
    EXPECT_EQ(core->GetName(), "Fake oven");
}

TEST(CoreComManager, EndingListenerReleasesItsConnections)
{
    FakeOvenBoard board;
    std::weak_ptr<OZR_BRX2::CBrx2Core> released;
    {
        // Destroying the bench at the end of this scope ends the listener, which must release the
        // connection and close the board's socket.
        LinkBench bench;
        released = bench.connect(board, 0);
        ASSERT_FALSE(released.expired());
    }
    EXPECT_TRUE(released.expired());
    EXPECT_TRUE(board.waitForClose(testsupport::hangBoundMs()));
}

TEST(CoreComManager, ProcessInstanceTakesTheConfigurationGivenFirst)
{
    // The instance is per process, so it is created in a child; the exit codes 2 to 5 tell which
    // step failed.
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [] {
            if (!CoreComManager::createInstance(CoreLinkConfig{"0"}, LinkBench::shrunkTiming()))
                return 2;
            // A second creation must fail, whatever configuration it brings.
            if (CoreComManager::createInstance(CoreLinkConfig{}, CoreLinkTiming()))
                return 3;
            CoreComManager& manager = CoreComManager::instance();
            // The shrunk timing's wait of 20 shows the first configuration is kept.
            if (manager.timing().listenerWaitMs != 20)
                return 4;
            manager.init(4);
            return manager.boundPort() != 0 && manager.boundPort() != 10822 ? 0 : 5;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
}

// The parent binds a port first; the child binding the same port must end with EXIT_FAILURE and
// report both messages on standard error, so its return 0 is reached only if init comes back.
TEST(CoreComManager, PortInUseEndsTheProcess)
{
    CoreComManager taken(CoreLinkConfig{"0"}, LinkBench::shrunkTiming());
    taken.init(4);
    const std::string port = std::to_string(taken.boundPort());
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [port] {
            CoreComManager manager(CoreLinkConfig{port}, LinkBench::shrunkTiming());
            manager.init(4);
            return 0;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, EXIT_FAILURE);
    EXPECT_NE(result.errors.indexOf("CoreComManager: bind: Address already in use\n"), -1)
        << result.errors.toStdString();
    EXPECT_NE(result.errors.indexOf("CoreComManager: failed to bind\n"), -1);
}

// Boards come and go, every third one replacing a stale connection from its
// own address; afterwards only the connected boards hold connections.
TEST(CoreComManager, ConnectionsComingAndGoingLeaveNothingBehind)
{
    LinkBench bench;
    std::vector<std::weak_ptr<OZR_BRX2::CBrx2Core>> seen;
    std::unique_ptr<FakeOvenBoard> stale;
    // Cycles alternate between address indices 0 and 1 and their slots; every third cycle keeps
    // its board open as the stale one, and the last kept is cycle 27, at index 1 and slot 1.
    for (int cycle = 0; cycle < 30; ++cycle) {
        auto board = std::make_unique<FakeOvenBoard>(addressOf(cycle % 2));
        board->setConfig(FakeOvenBoard::makeConfig("Cycle", 1, cycle % 2));
        auto core = bench.connect(*board, static_cast<unsigned>(cycle % 2));
        ASSERT_TRUE(core);
        seen.push_back(core);
        if (cycle % 3 == 0) {
            // Moving into stale destroys the previously kept board.
            stale = std::move(board);
            continue;
        }
        board->close();
    }
    FakeOvenBoard last(addressOf(1));
    last.setConfig(FakeOvenBoard::makeConfig("Last", 1, 1));
    ASSERT_TRUE(last.connect(bench.port()));
    // The stale connection from the same address holds slot 1 until the
    // new one replaces it.
    CoreComManager::Connection core;
    ASSERT_TRUE(LinkBench::waitUntil(
        [&] {
            core = bench.manager().getCore(1);
            return core && core->GetName() == "Last";
        },
        testsupport::hangBoundMs()));
    // Dropped only after the new board holds slot 1, so the check below sees just that one oven
    // left.
    stale.reset();

    EXPECT_TRUE(LinkBench::waitUntil([&] { return bench.manager().countOvens() == 1; }, testsupport::hangBoundMs()));
    // Every one of the 30 connection objects ever handed out, replaced ones included, must be
    // released.
    EXPECT_TRUE(LinkBench::waitUntil(
        [&] {
            for (const auto& connection : seen) {
                if (!connection.expired())
                    return false;
            }
            return true;
        },
        testsupport::hangBoundMs()));
    // The surviving connection is still the one found under the name "Last".
    EXPECT_EQ(bench.manager().getCore(1), core);
}
