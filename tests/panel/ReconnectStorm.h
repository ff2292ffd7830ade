#pragma once

#include "panel/CoreLinkTiming.h"
#include "tests/support/FakeOvenBoard.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>

// A reconnect storm against the oven link's listener: lanes of fake oven
// boards run in parallel, each lane with a loopback source address and a
// preferred slot of its own. Every cycle of a lane is one connection that
// greets and drops in one of several ways: it takes a slot and closes, stays
// connected but silent (a board that went away without closing) until the
// lane's next board replaces that stale connection from the same address,
// asks for the foreign slot and is moved to a free one, closes during the
// greeting (before or in the middle of its record), asks for a slot outside
// the table and is refused, or falls silent until the stall counter drops it
// (once per lane). The foreign slot must be held by a board from another
// address for the whole storm.
class ReconnectStorm
{
public:
    struct Tally
    {
        // Boards that got a slot (their clock command arrived).
        int greeted = 0;
        // Stale connections replaced by the next board from their address.
        int replaced = 0;
        // Boards told a slot other than the one they asked for.
        int moved = 0;
        // Boards the panel closed at the greeting.
        int refused = 0;
        // Silent boards the panel dropped.
        int stalled = 0;
        // Boards that closed during the greeting.
        int dropped = 0;
    };

    ReconnectStorm(std::uint16_t port, int lanes, int foreignSlot);

    // Runs that many connections, spread over the lanes, and returns once
    // every lane has closed all its boards.
    void run(int cycles);
    Tally tally() const;

    static std::string laneAddress(int lane);
    // The link's timing for a storm: shrunk, with silence counted after
    // 300 ms and this machine's measured wake-up lag 50 times, so a silent
    // board is dropped within about a second while pushing boards never come
    // near it.
    static CoreLinkTiming timing();
    // A board in READY that asks for the position and pushes every 10 ms,
    // chamber temperature 8000 + position; it holds the foreign slot.
    static std::unique_ptr<testsupport::FakeOvenBoard> steadyBoard(const std::string& address,
                                                                   const std::string& name, int position);

private:
    enum class Cycle
    {
        Greet,
        LeaveStale,
        Moved,
        DropInGreeting,
        DropMidRecord,
        Refused,
        Stall,
    };
    using Board = std::unique_ptr<testsupport::FakeOvenBoard>;

    void runLane(int lane, int cycles);
    static Cycle chooseCycle(std::mt19937& random);
    Board makeBoard(int lane, Cycle cycle) const;
    bool connect(testsupport::FakeOvenBoard& board);
    // Plays the cycle on a connected board; true when the board took a slot.
    bool play(Cycle cycle, testsupport::FakeOvenBoard& board);
    // Waits until the board has a slot (true) or the panel closed it.
    static bool awaitSlot(testsupport::FakeOvenBoard& board);
    void checkReplaced(testsupport::FakeOvenBoard& stale);

    const std::uint16_t mPort;
    const int miLanes;
    const int miForeignSlot;
    // The listener's backlog is 0: a second connection waiting for its
    // accept would have its handshake dropped and retried a second later,
    // so the lanes connect one at a time.
    std::mutex mConnectGate;
    std::atomic<int> miGreeted;
    std::atomic<int> miReplaced;
    std::atomic<int> miMoved;
    std::atomic<int> miRefused;
    std::atomic<int> miStalled;
    std::atomic<int> miDropped;
};
