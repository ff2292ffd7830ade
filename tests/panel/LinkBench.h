#pragma once

#include "panel/CoreComManager.h"
#include "tests/support/FakeOvenBoard.h"

#include <functional>
#include <memory>

// A started listener on a free loopback port with shrunk timing, for the
// tests of the oven link.
class LinkBench
{
public:
    explicit LinkBench(const CoreLinkTiming& timing = shrunkTiming());
    ~LinkBench();

    // Short waits; the receive time-out is a hang bound, so that a test
    // never sees a stall it did not ask for, however slow the machine.
    static CoreLinkTiming shrunkTiming();
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs);
    // The threads of this process (-1 when they cannot be read), to see
    // the link's threads come and go.
    static int threadCount();

    CoreComManager& manager() { return *mManager; }
    std::uint16_t port() const { return mManager->boundPort(); }

    // Connects the board and waits until its connection is ready in the slot.
    CoreComManager::Connection connect(testsupport::FakeOvenBoard& board, unsigned slot);

private:
    std::unique_ptr<CoreComManager> mManager;
};
