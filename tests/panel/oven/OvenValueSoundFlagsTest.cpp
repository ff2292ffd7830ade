// The sound player's flags through the facade: the oven's sound bits in a
// fake oven board's configuration record decide what the player queues.

#include "panel/oven/OvenValueSoundFlags.h"

#include "core_comp/SysConfigRecord.h"
#include "panel/KxUpdater.h"
#include "panel/devices/SoundManager.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "platform/SystemPaths.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/FakeSoundOutput.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using testsupport::FakeOvenBoard;

namespace {

// The configuration record's sound word: the group in the low bits, then
// the start, stop and error flags.
const int kStartBit = 0x08;
const int kStopBit = 0x10;

const char* const kSounds = "usr/share/ozri/sounds/";

// Plays what the player hands over, finishing each sound, until the marker
// (the sounds folder's own "Start.wav", a test sound queued last) has
// played or the wait passes; what was queued before it has played by then.
QStringList playUntilMarker(SoundManager& sound, testsupport::FakeSoundOutput& output)
{
    sound.testSound(6, 0);
    QElapsedTimer waited;
    waited.start();
    while (!waited.hasExpired(testsupport::hangBoundMs())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (output.isPlaying()) {
            if (output.played().last().endsWith(QLatin1String("sounds/Start.wav")))
                break;
            output.finish();
        }
    }
    return output.played();
}

// The player's findings in a child process with a fresh player and facade:
// oven 0 is a fake board whose record holds the stop flag only, then the
// start flag only; oven 1 is not connected.
QStringList playedThroughTheFacade(const QString& root)
{
    platform::SystemPaths::setRoot(root);
    testsupport::FakeSoundOutput* output = nullptr;
    SoundManager::setOutputFactory([&output] {
        auto fake = std::make_unique<testsupport::FakeSoundOutput>();
        output = fake.get();
        return fake;
    });
    if (!KxUpdater::createInstance(CoreLinkConfig{"0"}, LinkBench::shrunkTiming()))
        return {QStringLiteral("no facade")};
    KxUpdater* const facade = KxUpdater::instance();
    OvenValueSoundFlags flags;
    SoundManager* const sound = SoundManager::instance();
    sound->setSoundFlags(&flags);

    FakeOvenBoard board("127.0.0.2");
    OZR_BRX2::SysConfigRecord config = FakeOvenBoard::makeConfig("Sound oven", 0, 0);
    config.sound = kStopBit | 1;
    board.setConfig(config);
    if (!board.connect(CoreComManager::instance().boundPort()) ||
        !LinkBench::waitUntil([&] { return facade->getOvenIsStopSoundEnabled(0); }, testsupport::hangBoundMs()))
        return {QStringLiteral("oven 0 not connected")};
    sound->playSound(0, 0, 0); // start flag off
    sound->playSound(1, 0, 1); // oven 1 not connected
    sound->playSound(0, 0, 1);
    sound->testSound(1, 2); // error flag off
    QStringList played = playUntilMarker(*sound, *output);

    config.sound = kStartBit | 1;
    board.setConfig(config);
    if (!facade->loadActualConfig(0) ||
        !LinkBench::waitUntil([&] { return facade->getOvenIsStartSoundEnabled(0); }, testsupport::hangBoundMs()))
        return {QStringLiteral("start flag not read")};
    sound->playSound(0, 1, 1); // stop flag off now
    sound->playSound(0, 1, 0);
    played << QStringLiteral("--");
    output->finish();
    played += playUntilMarker(*sound, *output).mid(played.size() - 1);

    sound->setSoundFlags(nullptr);
    board.close();
    KxOvenStatemachine::resetAll();
    KxUpdater::destroyInstance();
    return played;
}

TEST(OvenValueSoundFlagsTest, TheBoardsSoundFlagsDecideWhatThePlayerQueues)
{
    testsupport::TempDir root;
    for (const char* group : {"Gruppe1/", "Gruppe2/", ""})
        for (const char* file : {"Start.wav", "End.wav", "Alarm.wav"})
            ASSERT_TRUE(root.write(QLatin1String(kSounds) + QLatin1String(group) + QLatin1String(file), "RIFF"));
    const QString rootPath = root.path();
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [rootPath] {
            // The facade prints lines of its own.
            for (const QString& line : playedThroughTheFacade(rootPath))
                std::printf("played: %s\n", line.toUtf8().constData());
            return 0;
        },
        120000);
    ASSERT_TRUE(result.succeeded()) << result.errors.toStdString();
    const QString sounds = root.filePath(QLatin1String(kSounds));
    QStringList played;
    for (const QString& line : QString::fromUtf8(result.output).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("played: ")))
            played << line.mid(8).remove(sounds);
    }
    EXPECT_EQ(played, (QStringList{"Gruppe1/End.wav", "Gruppe2/Alarm.wav", "Start.wav", "--", "Gruppe2/Start.wav",
                                   "Start.wav"}));
}

// Until the assembly installs them, and without a facade, every flag reads
// false.
TEST(OvenValueSoundFlagsTest, WithoutAFacadeEveryFlagIsOff)
{
    OvenValueSoundFlags flags;
    for (int oven : {0, 3}) {
        EXPECT_FALSE(flags.isStartSoundEnabled(oven));
        EXPECT_FALSE(flags.isStopSoundEnabled(oven));
        EXPECT_FALSE(flags.isErrorSoundEnabled(oven));
    }
}

} // namespace
