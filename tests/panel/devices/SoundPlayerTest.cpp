#include "panel/devices/OvenSoundFlags.h"
#include "panel/devices/SoundManager.h"

#include "platform/SystemPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeSoundOutput.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <new>

namespace {

const QString kSounds = QStringLiteral("usr/share/ozri/sounds/");

// Flags of one oven (number 1) by mode; every other oven is not connected.
class StubSoundFlags : public OvenSoundFlags
{
public:
    bool start = false;
    bool stop = false;
    bool error = false;

    bool isStartSoundEnabled(int oven) override { return oven == 1 && start; }
    bool isStopSoundEnabled(int oven) override { return oven == 1 && stop; }
    bool isErrorSoundEnabled(int oven) override { return oven == 1 && error; }
};

// The GUI thread runs its events until the condition holds; false after
// the limit, a hang bound.
bool runUntil(const std::function<bool()>& condition, int limitMs = testsupport::hangBoundMs())
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.hasExpired(limitMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Each test needs a fresh sound player with a fake output: it runs in a
// child process, which prints its findings one per line.
class SoundPlayerTest : public ::testing::Test
{
protected:
    using Scenario = std::function<QStringList(SoundManager&, testsupport::FakeSoundOutput&)>;

    void SetUp() override
    {
        for (const QString& folder : {QStringLiteral("Gruppe1/"), QStringLiteral("Gruppe2/"), QString()})
            for (const QString& file : {QStringLiteral("Start.wav"), QStringLiteral("End.wav"), QStringLiteral("Alarm.wav")})
                ASSERT_TRUE(m_root.write(kSounds + folder + file, "RIFF"));
        ASSERT_TRUE(m_root.write(kSounds + QStringLiteral("Gruppe3/Start.WAV"), "RIFF"));
    }

    QStringList run(const Scenario& scenario, int timeoutMs = 2 * testsupport::hangBoundMs()) const
    {
        const QString root = m_root.path();
        const platform::ProcessResult result = testsupport::ChildProcess::run(
            [root, scenario] {
                platform::SystemPaths::setRoot(root);
                testsupport::FakeSoundOutput* output = nullptr;
                SoundManager::setOutputFactory([&output] {
                    auto fake = std::make_unique<testsupport::FakeSoundOutput>();
                    output = fake.get();
                    return fake;
                });
                SoundManager* const sound = SoundManager::instance();
                if (!sound)
                    return 2;
                const QStringList findings = scenario(*sound, *output);
                std::fputs(findings.join(QLatin1Char('\n')).toUtf8().constData(), stdout);
                std::fflush(stdout);
                return 0;
            },
            timeoutMs);
        EXPECT_TRUE(result.succeeded()) << result.errors.toStdString();
        return QString::fromUtf8(result.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString soundFile(const QString& relative) const { return m_root.filePath(kSounds + relative); }

    testsupport::TempDir m_root;
};

// The file name of a played path below the sounds folder.
QStringList belowSounds(const QStringList& played)
{
    QStringList names;
    for (const QString& path : played)
        names << path.mid(path.indexOf(kSounds) + kSounds.size());
    return names;
}

TEST_F(SoundPlayerTest, PathsFollowTheGroupAndTheMode)
{
    const QStringList found = run([](SoundManager& sound, testsupport::FakeSoundOutput&) {
        QStringList paths;
        const int cases[][2] = {{0, 0}, {0, 1}, {0, 2}, {5, 2}, {6, 0}, {-1, 1}, {0, 3}, {2, 0}};
        for (const auto& c : cases)
            paths << sound.soundFilePath(c[0], c[1]) + QStringLiteral(" ") +
                         (SoundManager::isValidSoundFile(sound.soundFilePath(c[0], c[1])) ? "valid" : "invalid");
        return paths;
    });
    const QString sounds = m_root.filePath(kSounds);
    EXPECT_EQ(found, (QStringList{sounds + "Gruppe1/Start.wav valid", sounds + "Gruppe1/End.wav valid",
                                  sounds + "Gruppe1/Alarm.wav valid", sounds + "Gruppe6/Alarm.wav invalid",
                                  sounds + "Start.wav valid", sounds + "End.wav valid", sounds + "Gruppe1/ invalid",
                                  sounds + "Gruppe3/Start.wav invalid"}));
    EXPECT_FALSE(SoundManager::isValidSoundFile(soundFile(QStringLiteral("Gruppe3/Start.WAV"))));
}

// Plays the queued sounds one after the other, finishing each, and gives
// back what played; the last request, a test sound, plays in any case, so
// a dropped request would have played before it.
QStringList playAll(SoundManager& sound, testsupport::FakeSoundOutput& output, int count)
{
    const int before = output.played().size();
    sound.testSound(6, 0);
    for (int i = 1; i <= count + 1; ++i) {
        if (!runUntil([&] { return output.played().size() == before + i; }))
            break;
        output.finish();
    }
    return output.played();
}

TEST_F(SoundPlayerTest, OvenSoundsFollowTheOvensFlagsAndTestSoundsIgnoreThem)
{
    const QStringList played = run([](SoundManager& sound, testsupport::FakeSoundOutput& output) {
        StubSoundFlags flags;
        sound.playSound(1, 0, 1); // no flags installed yet
        sound.setSoundFlags(&flags);
        flags.stop = true;
        sound.playSound(1, 0, 0); // start flag off
        sound.playSound(2, 0, 1); // oven not connected
        sound.playSound(1, 0, 1);
        flags.start = true;
        sound.playSound(1, 1, 0);
        sound.playSound(1, 1, 2); // error flag off
        sound.testSound(1, 2);
        const QStringList result = playAll(sound, output, 3);
        sound.setSoundFlags(nullptr);
        return result;
    });
    EXPECT_EQ(belowSounds(played), (QStringList{"Gruppe1/End.wav", "Gruppe2/Start.wav", "Gruppe2/Alarm.wav", "Start.wav"}));
}

// While one sound plays, ten requests wait and the eleventh is dropped; each
// waiting file plays only after the one before it has finished.
TEST_F(SoundPlayerTest, TenRequestsWaitWhileASoundPlays)
{
    const QStringList played = run([](SoundManager& sound, testsupport::FakeSoundOutput& output) {
        sound.testSound(0, 0);
        if (!runUntil([&] { return output.isPlaying(); }))
            return QStringList{QStringLiteral("first sound never played")};
        const int requests[][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 0}};
        for (const auto& r : requests)
            sound.testSound(r[0], r[1]);
        QStringList findings;
        for (int i = 2; i <= 11; ++i) {
            QCoreApplication::processEvents();
            if (output.played().size() != i - 1)
                findings << QStringLiteral("started before the previous sound finished");
            output.finish();
            if (!runUntil([&] { return output.played().size() == i; }))
                break;
        }
        output.finish();
        return findings + playAll(sound, output, 0);
    });
    EXPECT_EQ(belowSounds(played),
              (QStringList{"Gruppe1/Start.wav", "Gruppe1/End.wav", "Gruppe1/Alarm.wav", "Gruppe2/Start.wav",
                           "Gruppe2/End.wav", "Gruppe2/Alarm.wav", "Gruppe1/End.wav", "Gruppe1/Alarm.wav",
                           "Gruppe2/Start.wav", "Gruppe2/End.wav", "Gruppe2/Alarm.wav", "Start.wav"}));
}

// The player goes when the application quits, while a sound plays: its
// thread ends and the process exits cleanly.
TEST_F(SoundPlayerTest, ThePlayerGoesWhenTheApplicationQuits)
{
    const QStringList found = run([](SoundManager& sound, testsupport::FakeSoundOutput& output) {
        sound.testSound(0, 0);
        runUntil([&] { return output.isPlaying(); });
        bool destroyed = false;
        QObject::connect(&sound, &QObject::destroyed, [&destroyed] { destroyed = true; });
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        return QStringList{destroyed ? QStringLiteral("destroyed") : QStringLiteral("alive")};
    });
    EXPECT_EQ(found, QStringList{"destroyed"});
}

// A player that cannot be made gives null and says so; the next call tries
// again.
TEST(SoundPlayerCreationTest, AFailedCreationGivesNullAndItsLine)
{
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [] {
            bool fail = true;
            SoundManager::setOutputFactory([&fail]() -> std::unique_ptr<SoundOutput> {
                if (fail)
                    throw std::bad_alloc();
                return std::make_unique<testsupport::FakeSoundOutput>();
            });
            if (SoundManager::instance())
                return 1;
            fail = false;
            return SoundManager::instance() ? 0 : 2;
        },
        60000);
    EXPECT_TRUE(result.succeeded()) << result.errors.toStdString();
    EXPECT_EQ(result.errors.count("SoundManager::instance() failed!\n"), 1) << result.errors.toStdString();
}

} // namespace
