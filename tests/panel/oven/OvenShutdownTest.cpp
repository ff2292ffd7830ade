// The end of a shutdown asked for by a QML oven object, over the real
// facade and link with a fake oven board on loopback.
#include "panel/oven/Oven.h"

#include "core_comp/CoreProtocol.h"
#include "panel/CoreComManager.h"
#include "panel/KxUpdater.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using OZR_BRX2::CoreStatusRecord;
using testsupport::FakeOvenBoard;

namespace {

// A shared upper bound for every wait, so a broken link fails the test instead of hanging it.
const int kWaitMs = testsupport::hangBoundMs();
// Replaces the production pause checked at the end of the file; it is short enough for a fast run
// but long enough to measure.
const int kPauseMs = 300;

class OvenShutdownTest : public ::testing::Test
{
protected:
    // The updater must exist before the board connects, because the board dials the port that
    // CoreComManager has bound; the oven number is set only once oven 0 reports as connected.
    void SetUp() override
    {
        CoreLinkTiming timing = LinkBench::shrunkTiming();
        timing.shutdownReconnectPauseMs = kPauseMs;
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, timing));
        board.setConfig(FakeOvenBoard::makeConfig("kiln", 1, 0));
        ASSERT_TRUE(board.connect(CoreComManager::instance().boundPort()));
        ASSERT_TRUE(LinkBench::waitUntil([] { return KxUpdater::instance()->isOvenConnected(0); }, kWaitMs));
        oven = std::make_unique<Oven>(nullptr);
        oven->setOvenNumber(0);
    }

    // Teardown runs in reverse: the oven object goes first, then the shared state machines are
    // reset, and finally the updater singleton is destroyed.
    void TearDown() override
    {
        oven.reset();
        KxOvenStatemachine::resetAll();
        KxUpdater::destroyInstance();
    }

    // Pushes the lift position and waits until the facade reports it.
    bool reportLift(int percent)
    {
        CoreStatusRecord status{};
        status.coreState = 5; // SHUTDOWN
        status.liftPosition = static_cast<std::uint8_t>(percent);
        board.setStatus(status);
        // Waiting until the facade reports the new lift value ensures that the following status
        // collection sees it.
        return board.pushStatus() &&
               LinkBench::waitUntil([&] { return KxUpdater::instance()->getOvenLiftPos(0) == percent; }, kWaitMs);
    }

    FakeOvenBoard board{"127.0.0.2"};
    std::unique_ptr<Oven> oven;
};

} // namespace

TEST_F(OvenShutdownTest, ConnectionIsDroppedAfterThePauseOnceTheLiftStandsAt90)
{
    oven->shutdownOven();
    // The shutdown command must reach the board before any lift report.
    ASSERT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_SHUTDOWN, 1, kWaitMs));

    // At 89 the link is expected to stay up, which fixes 90 as the threshold.
    ASSERT_TRUE(reportLift(89));
    KxUpdater::instance()->emitStatusHasToBeCollected();
    EXPECT_TRUE(KxUpdater::instance()->isOvenConnected(0));
    EXPECT_FALSE(board.closedByPanel());

    ASSERT_TRUE(reportLift(90));
    const auto before = std::chrono::steady_clock::now();
    KxUpdater::instance()->emitStatusHasToBeCollected();
    const auto waited = std::chrono::steady_clock::now() - before;
    // The collection call blocks for the reconnect pause before the link is dropped, so its
    // duration must be at least kPauseMs.
    EXPECT_GE(waited, std::chrono::milliseconds(kPauseMs));
    EXPECT_TRUE(board.waitForClose(kWaitMs));
    EXPECT_TRUE(LinkBench::waitUntil([] { return !KxUpdater::instance()->isOvenConnected(0); }, kWaitMs));
}

TEST_F(OvenShutdownTest, OpenLiftWithoutAShutdownRequestKeepsTheConnection)
{
    // Even a fully open lift does not end the link while no shutdown has been requested.
    ASSERT_TRUE(reportLift(100));
    KxUpdater::instance()->emitStatusHasToBeCollected();
    EXPECT_TRUE(KxUpdater::instance()->isOvenConnected(0));
    EXPECT_FALSE(board.closedByPanel());
}

TEST(OvenShutdownTimingTest, ProductionPauseIsThreeSeconds)
{
    // A default-constructed timing holds the production value, 3000 ms.
    EXPECT_EQ(CoreLinkTiming().shutdownReconnectPauseMs, 3000);
}
