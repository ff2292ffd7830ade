#include "panel/devices/QSoundOutput.h"
#include "panel/devices/SoundManager.h"

#include "platform/SystemPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelAudioServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

// The sound bundle of the devices' library; outside any namespace, where its
// initialiser is declared.
static void initSoundResources()
{
    Q_INIT_RESOURCE(panel_sounds);
}

namespace {

// The real output, with the times at which its sounds start and finish.
class WatchedOutput : public SoundOutput
{
public:
    explicit WatchedOutput(QStringList& events)
        : mEvents(events)
    {
        mClock.start();
    }
    void play(const QString& file) override
    {
        mEvents << QStringLiteral("play %1 %2").arg(QFileInfo(file).fileName()).arg(mClock.elapsed());
        mInner.play(file);
        mWasPlaying = true;
    }
    bool isPlaying() const override { return mInner.isPlaying(); }
    void stop() override { mInner.stop(); }

    // Notes the end of the sound that played until now.
    void look()
    {
        if (mWasPlaying && !mInner.isPlaying()) {
            mWasPlaying = false;
            mEvents << QStringLiteral("finished %1").arg(mClock.elapsed());
        }
    }

private:
    QStringList& mEvents;
    QSoundOutput mInner;
    QElapsedTimer mClock;
    bool mWasPlaying = false;
};

// The simulated panel's sound server, a private PulseAudio daemon with a
// null sink below the test's root, as the panel's platform has a sound
// server; the sounds of the first group from the bundle.
class SoundRealAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.waitForSocket());
        initSoundResources();
        for (const char* file : {"Start.wav", "End.wav"}) {
            const QString target = root() + QStringLiteral("/usr/share/ozri/sounds/Gruppe1/") + file;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
            ASSERT_TRUE(QFile::copy(QStringLiteral(":/sounds/Gruppe1/") + file, target));
        }
    }

    QString root() const { return m_dir.filePath(QStringLiteral("root")); }

    testsupport::TempDir m_dir;
    testsupport::PanelAudioServer m_server{root()};
};

// Allows about 2 s for the first connection to the server; a 0.3 s sound
// then finishes within a few seconds, and the second starts only after the
// first has finished. The few seconds grow with the longest stall of the
// child's own loop meanwhile, as a busy machine delays the server alike.
TEST_F(SoundRealAudioTest, QueuedSoundsPlayOneAfterTheOtherThroughTheServer)
{
    const QString root = this->root();
    const QString server = m_server.address();
    const QString home = m_dir.filePath(QStringLiteral("home"));
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [root, server, home] {
            qputenv("PULSE_SERVER", server.toLocal8Bit());
            // The sound server's client keeps its cookie in the user's
            // configuration folder: the child's is below the test's folder.
            qputenv("HOME", QFile::encodeName(home));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
            platform::SystemPaths::setRoot(root);
            QStringList events;
            WatchedOutput* output = nullptr;
            SoundManager::setOutputFactory([&] {
                auto watched = std::make_unique<WatchedOutput>(events);
                output = watched.get();
                return watched;
            });
            SoundManager* const sound = SoundManager::instance();
            sound->testSound(0, 0);
            sound->testSound(0, 1);
            QElapsedTimer waited;
            waited.start();
            qint64 lastTurn = 0;
            qint64 longestStall = 0;
            while (events.size() < 4 && !waited.hasExpired(testsupport::hangBoundMs())) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                output->look();
                longestStall = qMax(longestStall, waited.elapsed() - lastTurn);
                lastTurn = waited.elapsed();
            }
            events << QStringLiteral("stall %1").arg(longestStall);
            std::fputs(events.join(QLatin1Char('\n')).toUtf8().constData(), stdout);
            return 0;
        },
        2 * testsupport::hangBoundMs());
    ASSERT_TRUE(result.succeeded()) << result.errors.toStdString();
    const QStringList events = QString::fromUtf8(result.output).split(QLatin1Char('\n'));
    ASSERT_EQ(events.size(), 5) << result.output.toStdString();
    auto at = [&](int i) { return events.at(i).section(QLatin1Char(' '), -1).toInt(); };
    EXPECT_TRUE(events.at(0).startsWith(QStringLiteral("play Start.wav "))) << result.output.toStdString();
    EXPECT_TRUE(events.at(1).startsWith(QStringLiteral("finished "))) << result.output.toStdString();
    EXPECT_TRUE(events.at(2).startsWith(QStringLiteral("play End.wav "))) << result.output.toStdString();
    EXPECT_TRUE(events.at(3).startsWith(QStringLiteral("finished "))) << result.output.toStdString();
    const int stallMs = at(4);
    EXPECT_GE(at(1) - at(0), 300);
    EXPECT_LT(at(1) - at(0), 6000 + 20 * stallMs) << result.output.toStdString();
    EXPECT_GE(at(2), at(1));
    EXPECT_LT(at(3) - at(0), 12000 + 40 * stallMs) << result.output.toStdString();
}

} // namespace
