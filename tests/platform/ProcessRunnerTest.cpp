#include "platform/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using platform::ProcessRunner;

namespace {
// A fake tool: records its arguments one per line.
QString writeRecorder(const testsupport::TempDir& dir, const QString& name)
{
    const QString script = QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"") +
                           dir.filePath(name + ".args") + QStringLiteral("\"\necho done\n");
    dir.write(name, script.toUtf8());
    QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir.filePath(name);
}
} // namespace

TEST(ProcessRunnerTest, ArgumentsReachTheToolUninterpreted)
{
    testsupport::TempDir dir;
    const QString tool = writeRecorder(dir, "tool");
    const auto result = ProcessRunner::run(tool, {"-uroot", "a b; touch x", "$(id)"});
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, QByteArray("done\n"));
    EXPECT_EQ(dir.read("tool.args"), QByteArray("-uroot\na b; touch x\n$(id)\n"));
    EXPECT_FALSE(dir.exists("x"));
}

TEST(ProcessRunnerTest, ReportsExitCodeAndErrors)
{
    const auto result = ProcessRunner::runShell("echo oops >&2; exit 3");
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.errors, QByteArray("oops\n"));
    EXPECT_FALSE(result.succeeded());
}

TEST(ProcessRunnerTest, MissingProgramIsNotStarted)
{
    const auto result = ProcessRunner::run("/nonexistent/tool", {});
    EXPECT_FALSE(result.started);
}

TEST(ProcessRunnerTest, TimeLimitKillsTheChild)
{
    const auto result = ProcessRunner::run("/bin/sleep", {"10"}, 100);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.signal, SIGKILL);
}

TEST(ProcessRunnerTest, DetachedToolRunsInTheBackground)
{
    testsupport::TempDir dir;
    const QString tool = writeRecorder(dir, "tool");
    ASSERT_TRUE(ProcessRunner::startDetached(tool, {"one", "two words"}));
    // The tool writes its record line by line: wait for all of it.
    const QByteArray expected("one\ntwo words\n");
    for (int i = 0; i < 1000 && dir.read("tool.args") != expected; ++i)
        QThread::msleep(10);
    EXPECT_EQ(dir.read("tool.args"), expected);
    EXPECT_FALSE(ProcessRunner::startDetached(dir.filePath("missing"), {}));
}
