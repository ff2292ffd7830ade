/*
 * Tests that the Oven object passes each command and request on to the value facade with its own
 * oven number, and which change signals it emits. A fake value source records every facade call as
 * its name followed by its arguments, and answers with values set per name. A signal recorder
 * catches the names of emitted signals. Sound playback runs in a child process with a fake output.
 * The shutdown test drives the periodic status collection through the source's signal.
 */
#include "panel/oven/Oven.h"
#include "panel/oven/OvenBrandAdditionalInfos.h"
#include "panel/devices/SoundManager.h"
#include "panel/oven/OvenValueSoundFlags.h"
#include "platform/SystemPaths.h"

#include "FakeOvenValueSource.h"
#include "SignalRecorder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeSoundOutput.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVariant>

#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

class OvenCommandTest : public ::testing::Test
{
protected:
    // The interface-box start of the numbering is not what these tests look at.
    OvenCommandTest()
    {
        // clear drops whatever construction and renumbering sent, so every case sees only its own
        // calls, and each line carries 2.
        oven.setOvenNumber(2);
        source.clear();
    }

    FakeOvenValueSource source;
    // Members are built in declaration order, so the fake source exists before the oven is
    // constructed.
    Oven oven{nullptr};
};

// An empty signalNames means the command must emit no signal at all.
struct CommandCase
{
    const char* name;
    std::function<void(Oven&)> call;
    QStringList sent;
    QStringList signalNames;
};

// The name is also the facade operation whose answer source.set chooses, and call returns the
// oven's success flag.
struct RequestCase
{
    const char* name;
    std::function<bool(Oven&)> call;
    QString sent;
};

} // namespace

// Every command goes to the facade operation of its name with the oven's
// number; the resets and nothing else announce the counter they reset.
TEST_F(OvenCommandTest, CommandsGoToTheirOvenAndAnnounceOnlyTheirCounter)
{
    // Enum arguments are sent as their numeric values, so SBM_StandbyOnFastCool and CJ_Pressure2
    // both appear as 2.
    const std::vector<CommandCase> cases = {
        {"ovenLiftUp", [](Oven& o) { o.ovenLiftUp(); }, {"ovenLiftUp 2"}, {}},
        {"ovenLiftDown", [](Oven& o) { o.ovenLiftDown(); }, {"ovenLiftDown 2"}, {}},
        {"ovenLiftStop", [](Oven& o) { o.ovenLiftStop(); }, {"ovenLiftStop 2"}, {}},
        {"ovenLift2Pos", [](Oven& o) { o.ovenLift2Pos(45); }, {"ovenLift2Pos 2 45"}, {}},
        {"ovenLiftReference", [](Oven& o) { o.ovenLiftReference(); }, {"ovenLiftReference 2"}, {}},
        {"ovenDisableUpperSwitch", [](Oven& o) { o.ovenDisableUpperSwitch(); }, {"ovenDisableUpperSwitch 2"}, {}},
        {"changeStandByMode",
         [](Oven& o) { o.changeStandByMode(Oven::SBM_StandbyOnFastCool); },
         {"changeStandByMode 2 2"},
         {}},
        {"stopBrand", [](Oven& o) { o.stopBrand(); }, {"stopBrand 2"}, {}},
        {"resetBurningHoursMuffel",
         [](Oven& o) { o.resetBurningHoursMuffel(); },
         {"resetBurningHoursMuffel 2"},
         {"ovenBurningMinutesMuffelChanged"}},
        {"resetNumberPrograms",
         [](Oven& o) { o.resetNumberPrograms(); },
         {"resetNumberPrograms 2"},
         {"ovenNumberOfProgramsChanged"}},
        {"resetCleaningBrandHours",
         [](Oven& o) { o.resetCleaningBrandHours(); },
         {"resetCleaningBrandHours 2"},
         {"ovenBurningMinutesCleanChanged"}},
        {"shutdownOven", [](Oven& o) { o.shutdownOven(); }, {"shutdownOven 2"}, {}},
        {"startVacuumCalibration", [](Oven& o) { o.startVacuumCalibration(); }, {"startVacuumCalibration 2"}, {}},
        {"startHeating", [](Oven& o) { o.startHeating(650); }, {"startHeating 2 650"}, {}},
        {"stopHeating", [](Oven& o) { o.stopHeating(); }, {"stopHeating 2"}, {}},
        {"setCompressionJoint",
         [](Oven& o) { o.setCompressionJoint(Oven::CJ_Pressure2); },
         {"setCompressionJoint 2 2"},
         {}},
        {"setLeakageTest", [](Oven& o) { o.setLeakageTest(1); }, {"setLeakageTest 2 1"}, {}},
        {"wakeUpOven", [](Oven& o) { o.wakeUpOven(); }, {"wakeUpOven 2"}, {}},
        {"sendOvenToSleep", [](Oven& o) { o.sendOvenToSleep(); }, {"sendOvenToSleep 2"}, {}},
        {"incrementOvenProgramCounter",
         [](Oven& o) { o.incrementOvenProgramCounter("Press"); },
         {"incrementOvenProgramCounter 2 Press"},
         {}},
    };
    for (const CommandCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The source is cleared for each case, so source.sent holds only this command's lines.
        source.clear();
        SignalRecorder recorder(&oven);
        test.call(oven);
        EXPECT_EQ(source.sent(), test.sent);
        EXPECT_EQ(recorder.names(), test.signalNames);
    }
}

TEST_F(OvenCommandTest, ClearErrorsWritesItsLineBeforeTheFacadeClears)
{
    // The line is expected on standard output, which is captured through its file descriptor.
    testsupport::StdStreamCapture capture(STDOUT_FILENO);
    oven.clearErrors();
    EXPECT_EQ(capture.text(), QByteArray("============= Oven::clearErrors()\n"));
    EXPECT_EQ(source.sent(), QStringList{"clearErrors 2"});
}

// The requests report success only for the facade's 0; -1 (refused) and
// any other value are failures.
TEST_F(OvenCommandTest, RequestsAreTakenOnlyWhenTheFacadeGivesZero)
{
    const std::vector<RequestCase> cases = {
        {"setProgWaitTime", [](Oven& o) { return o.setProgWaitTime(120); }, "setProgWaitTime 2 120"},
        {"startVacuum", [](Oven& o) { return o.startVacuum(); }, "startVacuum 2"},
        {"startFlooding", [](Oven& o) { return o.startFlooding(); }, "startFlooding 2"},
        {"startFastCoolDown", [](Oven& o) { return o.startFastCoolDown(); }, "startFastCoolDown 2"},
        {"stopFastCoolDown", [](Oven& o) { return o.stopFastCoolDown(); }, "stopFastCoolDown 2"},
        {"setTestSignal", [](Oven& o) { return o.setTestSignal(); }, "setTestSignal 2"},
    };
    for (const RequestCase& test : cases) {
        SCOPED_TRACE(test.name);
        // 0 is success, -1 is the refusal, and 1 stands for any other value. Each value still
        // sends the request and emits no signal.
        for (const int result : {0, -1, 1}) {
            source.clear();
            source.set(test.name, result);
            SignalRecorder recorder(&oven);
            EXPECT_EQ(test.call(oven), result == 0) << result;
            EXPECT_EQ(source.sent(), QStringList{test.sent});
            EXPECT_TRUE(recorder.names().isEmpty());
        }
    }
}

TEST_F(OvenCommandTest, StandbyToggleAnnouncesTheActiveStandbyOnlyWhenItChanged)
{
    SignalRecorder recorder(&oven);
    // The facade's answer becomes the result: 0 gives false and no signal, while 1 gives true and
    // ovenActiveStandbyChanged.
    source.set("changeStandBy", 0);
    EXPECT_FALSE(oven.changeStandBy());
    EXPECT_TRUE(recorder.names().isEmpty());
    source.set("changeStandBy", 1);
    EXPECT_TRUE(oven.changeStandBy());
    EXPECT_EQ(recorder.names(), QStringList{"ovenActiveStandbyChanged"});
    EXPECT_EQ(source.sent(), (QStringList{"changeStandBy 2", "changeStandBy 2"}));
}

TEST_F(OvenCommandTest, RenumberingAsksOnlyForAnotherNumberAndKeepsTheObjectsNumber)
{
    SignalRecorder recorder(&oven);
    // Asking for the number the object already has sends nothing. A different number is only
    // requested, and getOvenNumber still returns 2 afterwards.
    oven.updateOvenNumber(2);
    EXPECT_TRUE(source.sent().isEmpty());
    oven.updateOvenNumber(0);
    EXPECT_EQ(source.sent(), QStringList{"updateOvenNumber 2 0"});
    EXPECT_EQ(oven.getOvenNumber(), 2);
    EXPECT_TRUE(recorder.names().isEmpty());
}

// The oven reports group 3 with start and error sound on, stop sound off.
TEST_F(OvenCommandTest, SoundSettingsAreSentWhenAnyOfTheFourDiffers)
{
    source.set("getOvenSoundGroup", 3);
    source.set("getOvenIsStartSoundEnabled", true);
    source.set("getOvenIsStopSoundEnabled", false);
    source.set("getOvenIsErrorSoundEnabled", true);
    struct Case
    {
        int group;
        bool start;
        bool stop;
        bool error;
        bool sent;
    };
    // The first row matches the reported settings and sends nothing. Every other row changes
    // exactly one of the four values and must send all four together with ovenSoundChanged.
    const std::vector<Case> cases = {
        {3, true, false, true, false}, {4, true, false, true, true},  {3, false, false, true, true},
        {3, true, true, true, true},   {3, true, false, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.group << test.start << test.stop << test.error);
        source.clear();
        SignalRecorder recorder(&oven);
        oven.setOvenSound(test.group, test.start, test.stop, test.error);
        const QString expected =
            QString("setOvenSound 2 %1 %2 %3 %4").arg(test.group).arg(test.start).arg(test.stop).arg(test.error);
        EXPECT_EQ(source.sent(), test.sent ? QStringList{expected} : QStringList());
        EXPECT_EQ(recorder.names(), test.sent ? QStringList{"ovenSoundChanged"} : QStringList());
    }
}

// The oven's sound asks its own flag through the facade's getters; the
// test sound plays whatever the flags say. A fresh sound player with a fake
// output runs in a child process.
TEST_F(OvenCommandTest, SoundsGoToTheSoundPlayer)
{
    testsupport::TempDir root;
    // Only the two files that the calls must pick are created, below the temporary root.
    for (const char* file : {"usr/share/ozri/sounds/Gruppe6/Alarm.wav", "usr/share/ozri/sounds/Gruppe2/End.wav"})
        ASSERT_TRUE(root.write(QString::fromLatin1(file), "RIFF"));
    // The sound player is a shared instance, so a fresh one is built in a child process with its
    // own QCoreApplication. The child prints the played paths, and the parent compares them.
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [this, &root] {
            int argc = 1;
            char name[] = "sounds";
            char* argv[] = {name, nullptr};
            QCoreApplication application(argc, argv);
            platform::SystemPaths::setRoot(root.path());
            testsupport::FakeSoundOutput* output = nullptr;
            // The factory hands the fake output over but keeps a raw pointer to it, so the loop
            // below can read what was played.
            SoundManager::setOutputFactory([&output] {
                auto fake = std::make_unique<testsupport::FakeSoundOutput>();
                output = fake.get();
                return fake;
            });
            OvenValueSoundFlags flags;
            SoundManager::instance()->setSoundFlags(&flags);
            oven.playSound(5, Oven::SDM_Error); // error flag off
            source.set("getOvenIsErrorSoundEnabled", true);
            oven.playSound(5, Oven::SDM_Error);
            oven.testSound(1, Oven::SDM_Stop);
            // For each expected sound, events are processed until that sound has been played or
            // the hang bound has passed. finish then ends it before the wait for the next sound.
            for (int sounds = 1; sounds <= 2; ++sounds) {
                QElapsedTimer waited;
                waited.start();
                while (output->played().size() < sounds && !waited.hasExpired(testsupport::hangBoundMs()))
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                output->finish();
            }
            // flags lives on this stack, so the player must drop its pointer before flags goes out
            // of scope.
            SoundManager::instance()->setSoundFlags(nullptr);
            std::fputs(output->played().join(QLatin1Char('\n')).toUtf8().constData(), stdout);
            return 0;
        },
        3 * testsupport::hangBoundMs());
    ASSERT_TRUE(result.succeeded()) << result.errors.toStdString();
    EXPECT_EQ(QString::fromUtf8(result.output),
              root.filePath("usr/share/ozri/sounds/Gruppe6/Alarm.wav") + "\n" +
                  root.filePath("usr/share/ozri/sounds/Gruppe2/End.wav"));
    // Playing sounds only reads flags, so no command reaches the facade.
    EXPECT_TRUE(source.sent().isEmpty());
}

// After its own shutdown request the object drops the connection at the
// first second in which the lift stands above 89 %, and only once.
TEST_F(OvenCommandTest, ShutdownEndsWithADroppedConnectionOnceTheLiftOpened)
{
    // Without a shutdown request from this object, even a lift at 95 drops nothing.
    source.set("getOvenLiftPos", 95);
    emit source.statusHasToBeCollected();
    EXPECT_FALSE(source.sent().contains("reconnectOven 2"));

    oven.shutdownOven();
    // 89 is not above 89 %, so the connection stays.
    source.set("getOvenLiftPos", 89);
    emit source.statusHasToBeCollected();
    EXPECT_EQ(source.sent(), QStringList{"shutdownOven 2"});

    source.set("getOvenLiftPos", 90);
    emit source.statusHasToBeCollected();
    // At 90 the first collection sends reconnectOven; the second must not send it again.
    emit source.statusHasToBeCollected();
    EXPECT_EQ(source.sent(), (QStringList{"shutdownOven 2", "reconnectOven 2"}));
}
