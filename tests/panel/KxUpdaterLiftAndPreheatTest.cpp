// The facade's lift down, lift stop and end-of-preheating commands against
// fake oven boards: their gates and results, and the heat state that sends
// them through the facade, its repeating timer taken from the link timing.

#include "panel/KxUpdater.h"

#include "core_comp/CoreProtocol.h"
#include "panel/oven/KxAbstractOvenState.h"
#include "panel/oven/KxOvenEvent.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <string>

using OZR_BRX2::CoreStatusRecord;
using testsupport::FakeOvenBoard;

namespace {

constexpr int mciPreheat = 7;
constexpr int mciStopIntervalMs = 30;

class KxUpdaterLiftAndPreheatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CoreLinkTiming timing = LinkBench::shrunkTiming();
        timing.heatStopIntervalMs = mciStopIntervalMs;
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, timing));
        m_facade = KxUpdater::instance();
    }

    void TearDown() override
    {
        KxOvenStatemachine::resetAll();
        KxUpdater::destroyInstance();
    }

    // Connects a board of the type code with the status and waits until the
    // facade reads the status (the phase number marks it).
    bool connect(FakeOvenBoard& board, int typeCode, CoreStatusRecord status)
    {
        board.setConfig(FakeOvenBoard::makeConfig("Oven", typeCode, 0));
        status.phaseNumber = 77;
        board.setStatus(status);
        if (!board.connect(CoreComManager::instance().boundPort()))
            return false;
        if (!LinkBench::waitUntil([&] { return m_facade->isOvenConnected(0); }, testsupport::hangBoundMs()))
            return false;
        board.pushStatus();
        return LinkBench::waitUntil([&] { return m_facade->getOvenCurrentPhaseNumber(0) == 77; },
                                    testsupport::hangBoundMs());
    }

    // Runs the GUI thread's events until the board has the frames.
    static bool processUntilFrames(const FakeOvenBoard& board, std::uint8_t code, std::size_t count)
    {
        QElapsedTimer clock;
        clock.start();
        while (board.framesWithCode(code).size() < count && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return board.framesWithCode(code).size() >= count;
    }

    KxUpdater* m_facade = nullptr;
};

TEST_F(KxUpdaterLiftAndPreheatTest, GatesAndResults)
{
    struct Case
    {
        const char* name;
        int typeCode;
        std::uint8_t lastError;
        int liftDown;
        int liftStop;
        int stopHeating;
        bool preheatSent;
    };
    // An oven with an error gives its error byte; stopHeating gives another
    // oven type's facade type (1 for an ordinary oven, 3 for type code 2).
    const Case cases[] = {
        {"press oven", 1, 0, 1, 1, 1, true},
        {"ordinary oven", 0, 0, 1, 1, 1, false},
        {"sintering oven", 2, 0, 1, 1, 3, false},
        {"press oven with error", 1, 17, 17, 17, 17, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOvenBoard board("127.0.0." + std::to_string(2 + round++));
        CoreStatusRecord status{};
        status.coreState = mciPreheat;
        status.lastError = c.lastError;
        ASSERT_TRUE(connect(board, c.typeCode, status));

        EXPECT_EQ(m_facade->ovenLiftDown(0), c.liftDown);
        EXPECT_EQ(m_facade->ovenLiftStop(0), c.liftStop);
        EXPECT_EQ(m_facade->stopHeating(0), c.stopHeating);
        const bool sent = c.lastError == 0;
        EXPECT_EQ(board.waitForFrames(OZR_BRX2::D_COMU_CMD_LIFT_DOWN, 1, sent ? testsupport::hangBoundMs() : 200),
                  sent);
        EXPECT_EQ(board.waitForFrames(OZR_BRX2::D_COMU_CMD_LIFT_STOP, 1, sent ? testsupport::hangBoundMs() : 200),
                  sent);
        EXPECT_EQ(
            board.waitForFrames(OZR_BRX2::D_COMU_CMD_END_PREHEAT, 1, c.preheatSent ? testsupport::hangBoundMs() : 200),
            c.preheatSent);
        if (c.preheatSent) {
            EXPECT_EQ(board.framesWithCode(OZR_BRX2::D_COMU_CMD_END_PREHEAT).front(),
                      (FakeOvenBoard::ByteVector{25, 0x0F, 0x00, 0x04}));
        }

        board.close();
        ASSERT_TRUE(LinkBench::waitUntil([&] { return !m_facade->isOvenConnected(0); }, testsupport::hangBoundMs()));
    }
    for (int oven : {-1, 0, 3, 4}) {
        EXPECT_EQ(m_facade->ovenLiftDown(oven), 0) << oven;
        EXPECT_EQ(m_facade->ovenLiftStop(oven), 0) << oven;
        EXPECT_EQ(m_facade->stopHeating(oven), 0) << oven;
    }
}

TEST_F(KxUpdaterLiftAndPreheatTest, HeatStateOpensTheLiftAndEndsThePreheatingOnItsTimer)
{
    FakeOvenBoard board("127.0.0.2");
    CoreStatusRecord status{};
    status.coreState = mciPreheat;
    status.liftPosition = 100;
    ASSERT_TRUE(connect(board, 1, status));

    KxOvenStatemachine::initAll();
    KxOvenStatemachine* machine = KxOvenStatemachine::getInstance(0);
    KxOvenStatemachine::pollAll();
    ASSERT_STREQ(machine->currentState()->metaObject()->className(), "KxHeatOvenState");
    EXPECT_TRUE(board.framesWithCode(OZR_BRX2::D_COMU_CMD_END_PREHEAT).empty());

    KxOvenEvent liftOpen(KxOvenEvent::LiftOpen);
    EXPECT_TRUE(machine->event(&liftOpen));
    EXPECT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_LIFT_DOWN, 1, testsupport::hangBoundMs()));
    // The timer repeats: the end of the preheating goes out again and again.
    EXPECT_TRUE(processUntilFrames(board, OZR_BRX2::D_COMU_CMD_END_PREHEAT, 2));
    EXPECT_STREQ(machine->currentState()->metaObject()->className(), "KxHeatOvenState");
}

} // namespace
