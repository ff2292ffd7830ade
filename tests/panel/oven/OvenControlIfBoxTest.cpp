// The oven list's look for the interface box over the real facade and
// link: fake oven boards on loopback, the box's marker file below a
// temporary root and a replaced look for the box's USB identifier.
#include "panel/oven/OvenControl.h"

#include "panel/CoreComManager.h"
#include "panel/DebugHelper.h"
#include "panel/KxUpdater.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/panel/LinkBench.h"
#include "tests/panel/oven/IfBoxBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using testsupport::FakeOvenBoard;

namespace {

const int kWaitMs = testsupport::hangBoundMs();
const int kDetectionIntervalMs = 30;

CoreLinkTiming linkTiming()
{
    CoreLinkTiming timing = LinkBench::shrunkTiming();
    timing.ifBoxDetectionIntervalMs = kDetectionIntervalMs;
    return timing;
}

class OvenControlIfBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, linkTiming()));
        bench.driver().SetUsbCheck([this] {
            ++usbChecks;
            return usbListed;
        });
    }

    void TearDown() override
    {
        KxOvenStatemachine::resetAll();
        KxUpdater::destroyInstance();
    }

    // Four boards, one in each slot.
    void connectAll()
    {
        for (int slot = 0; slot < 4; ++slot) {
            boards.push_back(std::make_unique<FakeOvenBoard>("127.0.0." + std::to_string(slot + 2)));
            boards.back()->setConfig(FakeOvenBoard::makeConfig("oven", 0, slot));
            ASSERT_TRUE(boards.back()->connect(CoreComManager::instance().boundPort()));
            ASSERT_TRUE(LinkBench::waitUntil([&] { return KxUpdater::instance()->isOvenConnected(slot); }, kWaitMs));
        }
    }

    int closedBoards() const
    {
        int closed = 0;
        for (const auto& board : boards)
            closed += board->closedByPanel() ? 1 : 0;
        return closed;
    }

    // Runs the GUI thread's events for a while.
    static void spin(int ms)
    {
        LinkBench::waitUntil(
            [] {
                QCoreApplication::processEvents();
                return false;
            },
            ms);
    }

    static bool spinUntil(const std::function<bool()>& condition)
    {
        return LinkBench::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return condition();
            },
            kWaitMs);
    }

    IfBoxBench bench;
    int usbChecks = 0;
    bool usbListed = false;
    std::vector<std::unique_ptr<FakeOvenBoard>> boards;
    QQmlEngine engine;
};

} // namespace

// Without the marker file a box counts as present at once: every oven is
// asked to reconnect, once (logged with the debug flag); detection then
// stops.
TEST_F(OvenControlIfBoxTest, WithoutMarkerEveryOvenReconnectsOnce)
{
    connectAll();
    DebugHelper::instance()->setDebuggingActivated(true);
    testsupport::QtMessageCapture messages;
    OvenControl control(&engine);
    DebugHelper::instance()->setDebuggingActivated(false);
    EXPECT_EQ(messages.count("check Init if box initialisation is set!"), 1);
    EXPECT_TRUE(spinUntil([&] { return closedBoards() == 4; }));

    FakeOvenBoard returning("127.0.0.7");
    returning.setConfig(FakeOvenBoard::makeConfig("oven", 0, 0));
    ASSERT_TRUE(returning.connect(CoreComManager::instance().boundPort()));
    ASSERT_TRUE(spinUntil([&] { return KxUpdater::instance()->isOvenConnected(0); }));
    spin(5 * kDetectionIntervalMs);
    EXPECT_FALSE(returning.closedByPanel());
    EXPECT_EQ(usbChecks, 0);
}

// With the marker file and no USB identifier detection repeats at the
// timing's pace and leaves the ovens alone; once the identifier is listed
// every oven is asked to reconnect and detection stops.
TEST_F(OvenControlIfBoxTest, WithMarkerAndNoUsbIdentifierDetectionKeepsLooking)
{
    ASSERT_TRUE(bench.root.write(QStringLiteral("system/ifbox"), QByteArray()));
    connectAll();
    OvenControl control(&engine);
    EXPECT_EQ(usbChecks, 1);
    EXPECT_TRUE(spinUntil([&] { return usbChecks >= 4; }));
    EXPECT_EQ(closedBoards(), 0);

    usbListed = true;
    EXPECT_TRUE(spinUntil([&] { return closedBoards() == 4; }));
    const int checks = usbChecks;
    spin(5 * kDetectionIntervalMs);
    EXPECT_EQ(usbChecks, checks);
}
