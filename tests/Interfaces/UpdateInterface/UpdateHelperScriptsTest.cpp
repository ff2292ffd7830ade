// The panel's software update by its scripts, the marker of a finished
// update and the power tools, against the simulated panel's stand-ins.

#include "Interfaces/UpdateInterface/UpdateHelper.h"

#include "sim/panel/SimPanelPlatform.h"
#include "tests/Interfaces/UpdateInterface/UpdateServiceOnStore.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <functional>

namespace {

using Script = std::function<UpdateHelper::UpdateMessages(UpdateHelper&, const QString&)>;

const struct
{
    const char* path;
    Script start;
} kScripts[] = {
    {"/usr/bin/start-ozri-update.sh",
     [](UpdateHelper& service, const QString& argument) { return service.startQLumUpdate(argument); }},
    {"/usr/bin/start-ozri-update2.sh",
     [](UpdateHelper& service, const QString& argument) { return service.startQLumUpdateLocal(argument); }},
};

class UpdateHelperScriptsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bench.start()); }

    bool clearLog() const { return bench.write(QLatin1String(sim::SimPanelPlatform::mcszLog), QByteArray()); }
    QString marker() const { return bench.path(QLatin1String(sim::SimPanelPlatform::mcszUpdateMarker)); }

    UpdateServiceOnStore bench;
};

// Each call passes exactly its one argument, also an empty one, and the
// script's exit code gives the result.
TEST_F(UpdateHelperScriptsTest, ExitCodesGiveTheResults)
{
    const struct
    {
        const char* scenario;
        const char* argument;
        const char* recorded; // the argument as the stand-in records it
        UpdateHelper::UpdateMessages result;
    } cases[] = {
        {"exit:0", "", "''", UpdateHelper::Success},
        {"exit:3", "/data/downloads/zip/pkg.tar", "'/data/downloads/zip/pkg.tar'", UpdateHelper::Failed_NoFile},
        {"exit:1", "a b", "'a b'", UpdateHelper::Update_Failed},
        {"exit:2", "", "''", UpdateHelper::Update_Failed},
        {"exit:255", "it's", "'it'\\''s'", UpdateHelper::Update_Failed},
    };
    for (const auto& script : kScripts) {
        for (const auto& test : cases) {
            SCOPED_TRACE(std::string(script.path) + " " + test.scenario);
            ASSERT_TRUE(bench.platformRoot.platform().setUpdateScenario({QLatin1String(test.scenario)}));
            ASSERT_TRUE(clearLog());
            EXPECT_EQ(script.start(bench.service(), QString::fromUtf8(test.argument)), test.result);
            EXPECT_EQ(bench.platformRoot.logLines(),
                      QStringList{QLatin1String(script.path) + QLatin1Char(' ') + QLatin1String(test.recorded)});
        }
    }
}

TEST_F(UpdateHelperScriptsTest, MissingScriptFails)
{
    for (const auto& script : kScripts) {
        SCOPED_TRACE(script.path);
        ASSERT_TRUE(QFile::remove(bench.path(QLatin1String(script.path))));
        EXPECT_EQ(script.start(bench.service(), QStringLiteral("x")), UpdateHelper::Update_Failed);
    }
}

// A script still running when the wait ends is killed, and the update
// failed. The fake writes its pid and then becomes a long sleep. The wait
// is a second and a half, or ten times what a run of a fake that writes its
// pid and ends took just before, so that a machine that starts the script
// late still sees it write its pid.
TEST_F(UpdateHelperScriptsTest, ScriptStillRunningAtTheLimitFailsAndIsKilled)
{
    const QString pidFile = bench.platformRoot.dir().filePath(QStringLiteral("script.pid"));
    const auto writeScript = [&](const char* path, const QByteArray& end) {
        return bench.write(QLatin1String(path), "#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile) + "'\n" + end) &&
               QFile::setPermissions(bench.path(QLatin1String(path)),
                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    for (const auto& script : kScripts) {
        SCOPED_TRACE(script.path);
        UpdateTiming timing;
        bench.service().setTiming(timing);
        ASSERT_TRUE(writeScript(script.path, "exit 1\n"));
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(script.start(bench.service(), QString()), UpdateHelper::Update_Failed);
        timing.scriptWaitMs = int(qMax<qint64>(1500, 10 * clock.elapsed()));
        SCOPED_TRACE("wait " + std::to_string(timing.scriptWaitMs) + " ms");
        bench.service().setTiming(timing);
        ASSERT_TRUE(QFile::remove(pidFile));

        ASSERT_TRUE(writeScript(script.path, "exec sleep 600\n"));
        EXPECT_EQ(script.start(bench.service(), QString()), UpdateHelper::Update_Failed);
        QFile pid(pidFile);
        ASSERT_TRUE(pid.open(QIODevice::ReadOnly)) << "the script did not start within the limit";
        const pid_t process = pid.readAll().trimmed().toInt();
        ASSERT_GT(process, 0);
        EXPECT_EQ(::kill(process, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        pid.remove();
    }
}

// The marker is the platform's: the service only looks for it.
TEST_F(UpdateHelperScriptsTest, SuccessfulUpdateIsTheMarkerAlone)
{
    EXPECT_FALSE(bench.service().checkForSuccessfullUpdate());
    EXPECT_FALSE(QFileInfo::exists(marker()));
    ASSERT_TRUE(bench.platformRoot.platform().setUpdateScenario({}));
    EXPECT_EQ(bench.service().startQLumUpdate(QStringLiteral("pkg")), UpdateHelper::Success);
    EXPECT_TRUE(bench.service().checkForSuccessfullUpdate());
    EXPECT_TRUE(bench.service().checkForSuccessfullUpdate());
    EXPECT_TRUE(QFileInfo(marker()).isFile());
    ASSERT_TRUE(QFile::remove(marker()));
    EXPECT_FALSE(bench.service().checkForSuccessfullUpdate());
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

TEST_F(UpdateHelperScriptsTest, PowerToolsLeaveOnlyTheirLines)
{
    ASSERT_TRUE(clearLog());
    bench.service().shutdownQLum();
    bench.service().rebootQLum();
    EXPECT_EQ(bench.platformRoot.logLines(), (QStringList{"poweroff", "reboot"}));
}

} // namespace
