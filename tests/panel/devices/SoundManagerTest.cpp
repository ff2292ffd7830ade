#include "panel/devices/SoundManager.h"

#include "platform/SystemPaths.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

// A fake amixer below the system root that appends its arguments as one
// line to "amixer.calls" and fails.
class SoundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '") +
                               m_root.filePath("amixer.calls") + QStringLiteral("'\nexit 1\n");
        ASSERT_TRUE(m_root.write("usr/bin/amixer", script.toUtf8()));
        QFile::setPermissions(m_root.filePath("usr/bin/amixer"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        platform::SystemPaths::setRoot(m_root.path());
    }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    QStringList amixerCalls() const
    {
        return QString::fromUtf8(m_root.read("amixer.calls")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    testsupport::TempDir m_root;
};

// Each call has finished amixer when it returns, whatever amixer's status.
TEST_F(SoundManagerTest, VolumeSetsTheMixerValueOfTheLevel)
{
    struct Case
    {
        int level;
        const char* mixer;
    };
    const Case cases[] = {{0, "0"},     {1, "162"},   {9, "162"},   {10, "165"},
                          {50, "177"},  {95, "189"},  {100, "192"}, {-5, "-5"}};
    SoundManager* const sound = SoundManager::instance();
    ASSERT_NE(sound, nullptr);
    QStringList expected;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.level);
        sound->setVolume(test.level);
        expected << QStringLiteral("sset Master ") + test.mixer;
        EXPECT_EQ(amixerCalls(), expected);
        EXPECT_EQ(sound->getVolume(), test.level);
    }
}

// An amixer that never ends holds setVolume no longer than its wait: the
// call returns, amixer is killed and the level is kept. The window above
// the wait scales with a measured call of the recording amixer and with the
// longest stall of this thread's own polls meanwhile; the test waits for
// the call up to a hang bound.
TEST_F(SoundManagerTest, HangingMixerIsKilledAfterItsWait)
{
    SoundManager* const sound = SoundManager::instance();
    ASSERT_NE(sound, nullptr);
    QElapsedTimer timer;
    timer.start();
    sound->setVolume(50);
    const qint64 baselineMs = qMax<qint64>(timer.elapsed(), 10);

    const QString pidFile = m_root.filePath("amixer.pid");
    const QString script = QStringLiteral("#!/bin/sh\necho $$ > '") + pidFile + QStringLiteral("'\nexec sleep 600\n");
    ASSERT_TRUE(m_root.write("usr/bin/amixer", script.toUtf8()));
    ASSERT_TRUE(QFile::setPermissions(m_root.filePath("usr/bin/amixer"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    std::atomic<bool> returned(false);
    timer.restart();
    std::thread caller([&] {
        sound->setVolume(80);
        returned = true;
    });
    qint64 lastPoll = 0;
    qint64 longestStall = 0;
    while (!returned && timer.elapsed() < testsupport::hangBoundMs(baselineMs)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        longestStall = qMax(longestStall, timer.elapsed() - lastPoll);
        lastPoll = timer.elapsed();
    }
    const qint64 returnedMs = timer.elapsed();
    const qint64 windowMs = SoundManager::mciMixerWaitMs + 50 * baselineMs + 20 * longestStall;
    const bool returnedInTime = returned && returnedMs < windowMs;
    const pid_t mixer = pid_t(m_root.read("amixer.pid").trimmed().toLong());
    if (!returnedInTime && mixer > 0)
        ::kill(mixer, SIGKILL);
    caller.join();

    EXPECT_TRUE(returnedInTime) << "setVolume returned after " << returnedMs << " ms, window " << windowMs << " ms";
    EXPECT_GE(timer.elapsed(), SoundManager::mciMixerWaitMs);
    ASSERT_GT(mixer, 0);
    EXPECT_NE(::kill(mixer, 0), 0) << "amixer still runs";
    EXPECT_EQ(sound->getVolume(), 80);
}

} // namespace
