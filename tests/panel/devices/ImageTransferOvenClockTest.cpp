// The network time set end to end: the stand-in ntpdate, the recording
// hwclock and the per-oven facade against a fake oven board on loopback.

#include "panel/devices/ImageTransfer.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreProtocol.h"
#include "panel/CoreComManager.h"
#include "panel/KxDataModel.h"
#include "panel/KxUpdater.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "platform/SystemPaths.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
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
        platform::SystemPaths::setRoot(m_root.path());
        writeTool("sbin/hwclock", "");
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, LinkBench::shrunkTiming()));
        KxDataModel::instance()->setPanelType(PanelType::Standard);
        m_transfer.setOvenClock(KxUpdater::instance());
        m_board.setConfig(FakeOvenBoard::makeConfig("First", 0, 0));
        ASSERT_TRUE(m_board.connect(CoreComManager::instance().boundPort()));
        ASSERT_TRUE(LinkBench::waitUntil([] { return KxUpdater::instance()->isOvenConnected(0); }, 3000));
        // The greeting's clock command comes first.
        ASSERT_TRUE(m_board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, 10000));
    }

    void TearDown() override
    {
        KxOvenStatemachine::resetAll();
        KxUpdater::destroyInstance();
        platform::SystemPaths::setRoot(QString());
    }

    void writeTool(const QString& relative, const QByteArray& body) const
    {
        ASSERT_TRUE(m_root.write(relative, "#!/bin/sh\necho \"$*\" >> '" + m_root.localPath(relative) + ".log'\n" +
                                               body));
        const QString tool = m_root.filePath(relative);
        ASSERT_TRUE(QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner));
    }

    bool setRemoteTime()
    {
        QSignalSpy result(&m_transfer, &ImageTransfer::clockSetResultChanged);
        m_transfer.setRemoteTime();
        return result.wait(20000) && result.count() == 1 && result.at(0).at(0).toBool();
    }

    testsupport::TempDir m_root;
    QQmlEngine m_engine;
    ImageTransfer m_transfer{&m_engine, QStringLiteral("/views/main/MainView.qml"), QStringLiteral("/data/desktop")};
    FakeOvenBoard m_board{"127.0.0.2"};
};

TEST_F(ImageTransferOvenClockTest, SuccessfulTimeSetGoesToTheHardwareClockAndTheOvens)
{
    writeTool("usr/sbin/ntpdate", "exit 0\n");
    EXPECT_TRUE(setRemoteTime());
    EXPECT_EQ(m_root.read(QStringLiteral("sbin/hwclock.log")), QByteArray("--systohc\n"));
    ASSERT_TRUE(m_board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 2, 10000));
    const ByteVector clock = m_board.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_TIME).back();
    ASSERT_EQ(clock.size(), 8u);
    EXPECT_EQ(ByteVector(clock.begin(), clock.begin() + 4), (ByteVector{0x0A, 0x0F, 0x00, 0x08}));
    EXPECT_NEAR(static_cast<double>(OZR_BRX2::CoreFrame::u32(clock, 4).value_or(0)),
                static_cast<double>(std::time(nullptr)), 2.0);
}

TEST_F(ImageTransferOvenClockTest, FailedTimeSetTouchesNeitherClockNorOvens)
{
    writeTool("usr/sbin/ntpdate", "exit 1\n");
    EXPECT_FALSE(setRemoteTime());
    EXPECT_FALSE(m_root.exists(QStringLiteral("sbin/hwclock.log")));
    // A clock command of the time set would have been sent before the
    // result, so it would arrive before this one.
    KxUpdater::instance()->setDateTimeOfAllOvens();
    ASSERT_TRUE(m_board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 2, 10000));
    EXPECT_FALSE(m_board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 3, 0));
}

} // namespace
