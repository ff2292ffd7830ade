// The network time set end to end on the simulated panel's platform: its
// ntpdate and recording hwclock, and the per-oven facade against a fake
// oven board on loopback.

#include "panel/devices/ImageTransfer.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreProtocol.h"
#include "panel/CoreComManager.h"
#include "panel/KxDataModel.h"
#include "panel/KxUpdater.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelPlatformRoot.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QSignalSpy>

#include <ctime>

using OZR_BRX2::ByteVector;
using testsupport::FakeOvenBoard;

namespace {

class ImageTransferOvenClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_platform.isLaidOut());
        // The updater must exist before setOvenClock hands it to the transfer and before the board
        // connects, since the connection wait polls KxUpdater::instance().
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, LinkBench::shrunkTiming()));
        KxDataModel::instance()->setPanelType(PanelType::Standard);
        m_transfer.setOvenClock(KxUpdater::instance());
        m_board.setConfig(FakeOvenBoard::makeConfig("First", 0, 0));
        ASSERT_TRUE(m_board.connect(CoreComManager::instance().boundPort()));
        ASSERT_TRUE(
            LinkBench::waitUntil([] { return KxUpdater::instance()->isOvenConnected(0); }, testsupport::hangBoundMs()));
        // The greeting's clock command comes first.
        ASSERT_TRUE(m_board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, testsupport::hangBoundMs()));
    }

    void TearDown() override
    {
        KxOvenStatemachine::resetAll();
        KxUpdater::destroyInstance();
    }

    // Returns true only if exactly one clockSetResultChanged arrives within the hang bound and its
    // bool argument is true. A timeout, a second emission or a false result all give false.
    bool setRemoteTime()
    {
        QSignalSpy result(&m_transfer, &ImageTransfer::clockSetResultChanged);
        m_transfer.setRemoteTime();
        return result.wait(testsupport::hangBoundMs()) && result.count() == 1 && result.at(0).at(0).toBool();
    }

    // Declared first, so the platform root is built before the transfer and board and destroyed
    // after them.
    testsupport::PanelPlatformRoot m_platform;
    QQmlEngine m_engine;
    ImageTransfer m_transfer{&m_engine, QStringLiteral("/views/main/MainView.qml"), QStringLiteral("/data/desktop")};
    FakeOvenBoard m_board{"127.0.0.2"};
};

// On success the platform log shows ntpdate followed by hwclock --systohc. The board then gets a
// second SET_TIME frame of 8 bytes: four fixed leading bytes, then a 32-bit value at offset 4 that
// must lie within 2 seconds of the test's own clock.
TEST_F(ImageTransferOvenClockTest, SuccessfulTimeSetGoesToTheHardwareClockAndTheOvens)
{
    EXPECT_TRUE(setRemoteTime());
    EXPECT_EQ(m_platform.logLines(), (QStringList{"/usr/sbin/ntpdate pool.ntp.org", "/sbin/hwclock --systohc"}));
    ASSERT_TRUE(m_board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 2, testsupport::hangBoundMs()));
    const ByteVector clock = m_board.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_TIME).back();
    ASSERT_EQ(clock.size(), 8u);
    EXPECT_EQ(ByteVector(clock.begin(), clock.begin() + 4), (ByteVector{0x0A, 0x0F, 0x00, 0x08}));
    // u32 yields nothing if the frame is too short; the fallback 0 then fails the near check
    // instead of crashing.
    EXPECT_NEAR(static_cast<double>(OZR_BRX2::CoreFrame::u32(clock, 4).value_or(0)),
                static_cast<double>(std::time(nullptr)), 2.0);
}

TEST_F(ImageTransferOvenClockTest, FailedTimeSetTouchesNeitherClockNorOvens)
{
    // The scenario makes ntpdate fail, so the log must stop before hwclock.
    ASSERT_TRUE(m_platform.platform().setDevicesScenario({QStringLiteral("fail:ntpdate")}));
    EXPECT_FALSE(setRemoteTime());
    EXPECT_EQ(m_platform.logLines(), QStringList{"/usr/sbin/ntpdate pool.ntp.org"});
    // A clock command of the time set would have been sent before the
    // result, so it would arrive before this one.
    KxUpdater::instance()->setDateTimeOfAllOvens();
    ASSERT_TRUE(m_board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 2, testsupport::hangBoundMs()));
    // A timeout of 0 checks the count already received without waiting. Two frames are the
    // greeting and the explicit call, so a third would have to come from the failed time set.
    EXPECT_FALSE(m_board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 3, 0));
}

} // namespace
