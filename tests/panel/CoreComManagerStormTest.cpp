// A reconnect storm against the oven link: hundreds of fake boards from
// several loopback addresses connect, greet and drop while one oven stays
// connected throughout. Afterwards the link holds exactly the connections,
// receive threads and slots of the boards still connected.
#include "panel/CoreComManager.h"

#include "panel/CBrx2Core.h"
#include "tests/panel/LinkBench.h"
#include "tests/panel/ReconnectStorm.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using testsupport::FakeOvenBoard;

namespace {

constexpr int kCycles = 500;
constexpr int kLanes = 3;
// The steady oven holds this slot from another address for the whole storm.
constexpr unsigned kSteadySlot = 3;
// A bound that only guards against a hang.
const int kSettleMs = testsupport::hangBoundMs();

int count(const std::string& text, const std::string& fragment)
{
    int found = 0;
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++found;
    return found;
}

class CoreComManagerStormTest : public ::testing::Test
{
protected:
    // The base is taken before the listener starts.
    void SetUp() override
    {
        baseThreads = LinkBench::threadCount();
        bench = std::make_unique<LinkBench>(ReconnectStorm::timing());
    }

    // What the link holds, in the order of the expectation.
    std::vector<int> holdings() const
    {
        int occupied = 0;
        for (unsigned slot = 0; slot < 4; ++slot) {
            if (bench->manager().getCore(slot))
                ++occupied;
        }
        return {static_cast<int>(bench->manager().countOvens()), occupied,
                static_cast<int>(OZR_BRX2::CBrx2Core::existingCount()), LinkBench::threadCount() - baseThreads - 1};
    }

    // The count, the occupied slots and the connection objects come to
    // these ovens, and so do the threads beside the listener: a receive
    // thread per oven and the board's own.
    bool settlesAt(int ovens)
    {
        const std::vector<int> expected{ovens, ovens, ovens, 2 * ovens};
        const bool settled = LinkBench::waitUntil([&] { return holdings() == expected; }, kSettleMs);
        EXPECT_EQ(holdings(), expected);
        return settled;
    }

    int baseThreads = 0;
    std::unique_ptr<LinkBench> bench;
};

} // namespace

TEST_F(CoreComManagerStormTest, LinkHoldsOnlyTheConnectedOvensAfterAStorm)
{
    auto steady = ReconnectStorm::steadyBoard("127.0.0.9", "Steady", kSteadySlot);
    CoreComManager::Connection steadyCore = bench->connect(*steady, kSteadySlot);
    ASSERT_TRUE(steadyCore);

    testsupport::StdStreamCapture console(1);
    ReconnectStorm storm(bench->port(), kLanes, kSteadySlot);
    storm.run(kCycles);
    const std::string lines = console.text().toStdString();
    // The capture also took the messages of failed checks.
    if (HasFailure())
        std::fputs(lines.c_str(), stdout);
    const ReconnectStorm::Tally tally = storm.tally();

    // Every way through the greeting was taken, and often.
    EXPECT_EQ(tally.greeted + tally.refused + tally.dropped, kCycles);
    EXPECT_GE(tally.greeted, 150);
    EXPECT_GE(tally.replaced, 20);
    EXPECT_GE(tally.moved, 10);
    EXPECT_GE(tally.refused, 10);
    EXPECT_EQ(tally.stalled, kLanes);
    EXPECT_GE(tally.dropped, 20);
    EXPECT_GE(count(lines, "RECONNECT ("), tally.replaced);
    EXPECT_EQ(count(lines, "CBrx2Core created: "), kCycles);

    // The steady oven kept its connection and its pushes.
    ASSERT_TRUE(settlesAt(1));
    EXPECT_EQ(bench->manager().getCore(kSteadySlot), steadyCore);
    EXPECT_TRUE(steadyCore->isConnected());
    EXPECT_FALSE(steady->closedByPanel());
    EXPECT_EQ(steadyCore->GetTemperature(), 8000 + static_cast<int>(kSteadySlot));

    // Three more ovens fill the table in their own slots.
    std::vector<std::unique_ptr<FakeOvenBoard>> boards;
    for (int lane = 0; lane < kLanes; ++lane) {
        boards.push_back(ReconnectStorm::steadyBoard(ReconnectStorm::laneAddress(lane), "Final", lane));
        ASSERT_TRUE(bench->connect(*boards.back(), static_cast<unsigned>(lane)));
    }
    ASSERT_TRUE(settlesAt(4));
    for (int lane = 0; lane < kLanes; ++lane)
        EXPECT_EQ(bench->manager().getCore(static_cast<unsigned>(lane))->peerAddress(),
                  ReconnectStorm::laneAddress(lane));

    // When all have gone only the listener is left.
    steadyCore.reset();
    steady.reset();
    boards.clear();
    EXPECT_TRUE(settlesAt(0));

    // The listener ends with the link.
    bench.reset();
    EXPECT_EQ(LinkBench::threadCount(), baseThreads);
}
