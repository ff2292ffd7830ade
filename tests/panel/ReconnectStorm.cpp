#include "tests/panel/ReconnectStorm.h"

#include "core_comp/CoreProtocol.h"
#include "core_comp/CoreStatusRecord.h"
#include "tests/panel/LinkBench.h"
#include "tests/panel/WakeLag.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using OZR_BRX2::ByteVector;
using testsupport::FakeOvenBoard;

namespace {

// Bounds that only guard against a hang.
const int kWaitMs = testsupport::hangBoundMs();
const int kStallWaitMs = testsupport::hangBoundMs();
// The slot table of the panel holds four ovens; position 4 is outside it.
constexpr int kPositionOutsideTable = 4;
constexpr int kPushIntervalMs = 2;

using SteadyClock = std::chrono::steady_clock;

} // namespace

ReconnectStorm::ReconnectStorm(std::uint16_t port, int lanes, int foreignSlot)
    : mPort(port)
    , miLanes(lanes)
    , miForeignSlot(foreignSlot)
    , mConnectGate()
    , miGreeted(0)
    , miReplaced(0)
    , miMoved(0)
    , miRefused(0)
    , miStalled(0)
    , miDropped(0)
{}

std::string ReconnectStorm::laneAddress(int lane)
{
    return "127.0.0." + std::to_string(lane + 2);
}

CoreLinkTiming ReconnectStorm::timing()
{
    // A silent board counts its stalls soon; a steady board's pushes, late
    // on a busy machine, never fall silent for as long as this machine's
    // measured wake-up lag allows.
    CoreLinkTiming timing = LinkBench::shrunkTiming();
    timing.receiveWaitMs = 300 + 50 * wakeLagMs();
    return timing;
}

std::unique_ptr<FakeOvenBoard> ReconnectStorm::steadyBoard(const std::string& address, const std::string& name,
                                                           int position)
{
    auto board = std::make_unique<FakeOvenBoard>(address);
    board->setConfig(FakeOvenBoard::makeConfig(name, 1, position));
    OZR_BRX2::CoreStatusRecord status{};
    status.coreState = 0; // READY
    status.muffleTemperature = 8000 + position;
    board->setStatus(status);
    board->setPushInterval(10);
    return board;
}

void ReconnectStorm::run(int cycles)
{
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < miLanes; ++lane) {
        const int share = cycles / miLanes + (lane < cycles % miLanes ? 1 : 0);
        lanes.emplace_back(&ReconnectStorm::runLane, this, lane, share);
    }
    for (std::thread& lane : lanes)
        lane.join();
}

ReconnectStorm::Tally ReconnectStorm::tally() const
{
    Tally tally;
    tally.greeted = miGreeted.load();
    tally.replaced = miReplaced.load();
    tally.moved = miMoved.load();
    tally.refused = miRefused.load();
    tally.stalled = miStalled.load();
    tally.dropped = miDropped.load();
    return tally;
}

// A board left stale is followed by one that asks for the same slot, which
// must replace it when it gets a slot. From its second cycle on a lane plays
// one stall (again until a silent board had a slot).
void ReconnectStorm::runLane(int lane, int cycles)
{
    std::mt19937 random(static_cast<std::mt19937::result_type>(lane + 1));
    Board stale;
    bool staleHoldsItsSlot = false;
    bool stallSeen = false;
    for (int index = 0; index < cycles; ++index) {
        Cycle cycle = Cycle::Greet;
        if (!stale)
            cycle = (index > 0 && !stallSeen) ? Cycle::Stall : chooseCycle(random);
        Board board = makeBoard(lane, cycle);
        if (!connect(*board)) {
            ADD_FAILURE() << laneAddress(lane) << ": cycle " << index << " was never asked for its record";
            continue;
        }
        const bool greeted = play(cycle, *board);
        if (stale && staleHoldsItsSlot && greeted)
            checkReplaced(*stale);
        stale.reset();
        stallSeen = stallSeen || (cycle == Cycle::Stall && greeted);
        if (cycle == Cycle::LeaveStale && greeted) {
            staleHoldsItsSlot = board->framesWithCode(OZR_BRX2::D_COMU_CMD_SET_POSITION).empty();
            stale = std::move(board);
        }
    }
}

// Mostly boards that take a slot and go.
ReconnectStorm::Cycle ReconnectStorm::chooseCycle(std::mt19937& random)
{
    struct Share
    {
        Cycle cycle;
        double weight;
    };
    static const Share kMix[] = {
        {Cycle::Greet, 8},          {Cycle::LeaveStale, 4},    {Cycle::Moved, 2},
        {Cycle::DropInGreeting, 2}, {Cycle::DropMidRecord, 2}, {Cycle::Refused, 2},
    };
    std::vector<double> weights;
    for (const Share& share : kMix)
        weights.push_back(share.weight);
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    return kMix[pick(random)].cycle;
}

ReconnectStorm::Board ReconnectStorm::makeBoard(int lane, Cycle cycle) const
{
    Board board = std::make_unique<FakeOvenBoard>(laneAddress(lane));
    int position = lane;
    if (cycle == Cycle::Moved)
        position = miForeignSlot;
    else if (cycle == Cycle::Refused)
        position = kPositionOutsideTable;
    board->setConfig(FakeOvenBoard::makeConfig("Storm " + std::to_string(lane), 1, position));
    OZR_BRX2::CoreStatusRecord status{};
    status.coreState = 0; // READY
    status.muffleTemperature = 2000 + lane;
    board->setStatus(status);
    board->setPushInterval(kPushIntervalMs);
    if (cycle == Cycle::DropInGreeting || cycle == Cycle::DropMidRecord)
        board->setReply(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, FakeOvenBoard::ReplyPolicy::None);
    return board;
}

// Connected once the panel's request for the record has arrived, which
// means the listener has accepted the connection.
bool ReconnectStorm::connect(FakeOvenBoard& board)
{
    std::lock_guard<std::mutex> guard(mConnectGate);
    return board.connect(mPort) && board.waitForFrames(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, 1, kWaitMs);
}

bool ReconnectStorm::play(Cycle cycle, FakeOvenBoard& board)
{
    if (cycle == Cycle::DropInGreeting || cycle == Cycle::DropMidRecord) {
        if (cycle == Cycle::DropMidRecord) {
            const ByteVector record = FakeOvenBoard::configFrame(board.config());
            board.sendRaw(ByteVector(record.begin(), record.begin() + static_cast<long>(record.size() / 2)));
        }
        ++miDropped;
        return false;
    }
    if (!awaitSlot(board)) {
        ++miRefused;
        return false;
    }
    ++miGreeted;
    EXPECT_NE(cycle, Cycle::Refused) << "a board outside the table got a slot";
    if (!board.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_POSITION).empty())
        ++miMoved;
    else
        EXPECT_NE(cycle, Cycle::Moved) << "a board took the foreign slot";
    if (cycle == Cycle::LeaveStale || cycle == Cycle::Stall)
        board.setSilent(true);
    if (cycle == Cycle::Stall) {
        EXPECT_TRUE(board.waitForClose(kStallWaitMs)) << "a silent board was never dropped";
        ++miStalled;
    }
    return true;
}

bool ReconnectStorm::awaitSlot(FakeOvenBoard& board)
{
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(kWaitMs);
    while (SteadyClock::now() < deadline) {
        // Returns at the next frame or close, or after a short wait.
        if (board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, 1))
            return true;
        if (board.closedByPanel())
            return false;
    }
    ADD_FAILURE() << "a greeted board got neither a slot nor a close";
    return false;
}

void ReconnectStorm::checkReplaced(FakeOvenBoard& stale)
{
    EXPECT_TRUE(stale.waitForClose(kWaitMs)) << "a stale connection was not replaced";
    ++miReplaced;
}
