#include "platform/ProcessRunner.h"
#include "platform/MonotonicClock.h"
#include "platform/TerminationRequest.h"
#include "tests/platform/ToolEndPipe.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iostream>

using platform::ProcessRunner;

namespace {
// Far above what the short tools below need.
const int kToolWaitMs = testsupport::hangBoundMs();

// A fake tool: records its arguments one per line.
QString writeRecorder(const testsupport::TempDir& dir, const QString& name)
{
    const QString script = QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"") +
                           dir.filePath(name + ".args") + QStringLiteral("\"\necho done\n");
    dir.write(name, script.toUtf8());
    QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir.filePath(name);
}

// The longest of a few runs of a shell that does nothing: what starting a
// tool costs on this machine now.
std::uint64_t measuredStartMs()
{
    const platform::MonotonicClock clock;
    std::uint64_t longest = 0;
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t before = clock.nowMs();
        ProcessRunner::runShell(QStringLiteral("exit 0"), kToolWaitMs);
        longest = std::max(longest, clock.nowMs() - before);
    }
    return longest;
}

// Whether the process has ended: gone, or a zombie that nobody reaped yet.
bool hasEnded(const QByteArray& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const int nameEnd = text.lastIndexOf(") ");
    return nameEnd < 0 || text.mid(nameEnd + 2, 1) == "Z";
}

bool endsSoon(const QByteArray& pid, std::uint64_t startMs)
{
    const platform::MonotonicClock clock;
    const std::uint64_t deadline = clock.nowMs() + testsupport::hangBoundMs(static_cast<std::int64_t>(startMs));
    while (!hasEnded(pid) && clock.nowMs() < deadline)
        QThread::msleep(10);
    return hasEnded(pid);
}

void makeExecutable(const testsupport::TempDir& dir, const QString& name, const QByteArray& script)
{
    dir.write(name, script);
    QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The stand-in's own sleep, far beyond every wait of the test: a tool seen
// to end has been ended.
int standInSleepSeconds()
{
    return 10 * testsupport::hangBoundMs() / 1000;
}

// The end of the tool after the process that runs it has been killed or
// asked to end, on the pipe it holds.
qint64 awaitToolEnd(testsupport::ToolEndPipe& pipe, const char* after)
{
    const qint64 endMs = pipe.awaitEnd(testsupport::hangBoundMs());
    std::cout << "tool ended " << endMs << " ms after " << after << std::endl;
    return endMs;
}

// Stands in for the program's handler of its terminating signals.
void requestTermination(int)
{
    platform::TerminationRequest::set();
}
} // namespace

TEST(ProcessRunnerTest, ArgumentsReachTheToolUninterpreted)
{
    testsupport::TempDir dir;
    const QString tool = writeRecorder(dir, "tool");
    const auto result = ProcessRunner::run(tool, {"-uroot", "a b; touch x", "$(id)"}, kToolWaitMs);
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, QByteArray("done\n"));
    EXPECT_EQ(dir.read("tool.args"), QByteArray("-uroot\na b; touch x\n$(id)\n"));
    EXPECT_FALSE(dir.exists("x"));
}

TEST(ProcessRunnerTest, ReportsExitCodeAndErrors)
{
    const auto result = ProcessRunner::runShell("echo oops >&2; exit 3", kToolWaitMs);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.errors, QByteArray("oops\n"));
    EXPECT_FALSE(result.succeeded());
}

TEST(ProcessRunnerTest, MissingProgramIsNotStarted)
{
    const auto result = ProcessRunner::run("/nonexistent/tool", {}, kToolWaitMs);
    EXPECT_FALSE(result.started);
}

// No run without a bound: a limit that is not positive starts nothing.
TEST(ProcessRunnerTest, LimitThatIsNotPositiveStartsNothing)
{
    for (const int limit : {0, -1}) {
        SCOPED_TRACE(limit);
        testsupport::TempDir dir;
        const QString tool = writeRecorder(dir, "tool");
        const auto result = ProcessRunner::run(tool, {"a"}, limit);
        EXPECT_FALSE(result.started);
        EXPECT_FALSE(result.succeeded());
        EXPECT_FALSE(ProcessRunner::runShell(QStringLiteral("exit 0"), limit).started);
        QThread::msleep(50);
        EXPECT_FALSE(dir.exists("tool.args"));
    }
}

// A tool that does not end is killed at its bound, together with what it
// started, also when it has closed its output streams and only runs on.
TEST(ProcessRunnerTest, ToolThatDoesNotEndIsKilledAtItsBoundWithWhatItStarted)
{
    struct Case
    {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"sleeps with its streams open", "sleep 1000 & echo $! > \"$1\"\nexec sleep 1000\n"},
        {"closed its streams", "exec >/dev/null 2>&1\nsleep 1000 & echo $! > \"$1\"\nexec sleep 1000\n"},
        {"waits for its child", "sleep 1000 & echo $! > \"$1\"\nwait\n"},
    };
    const std::uint64_t startMs = measuredStartMs();
    const int boundMs = static_cast<int>(std::max<std::uint64_t>(200, 10 * startMs));
    const int hangMs = testsupport::hangBoundMs(static_cast<std::int64_t>(startMs));
    // The tools end by themselves long after the wait's bound, so that a
    // limit that is not kept fails the test instead of hanging it.
    const QByteArray sleep = "sleep " + QByteArray::number(2 * (boundMs + hangMs) / 1000 + 1);
    const platform::MonotonicClock clock;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        testsupport::TempDir dir;
        makeExecutable(dir, "tool", "#!/bin/sh\n" + QByteArray(row.body).replace("sleep 1000", sleep));
        const std::uint64_t before = clock.nowMs();
        const auto result = ProcessRunner::run(dir.filePath("tool"), {dir.filePath("child")}, boundMs);
        const std::uint64_t elapsed = clock.nowMs() - before;
        EXPECT_TRUE(result.started);
        EXPECT_TRUE(result.timedOut);
        EXPECT_FALSE(result.outputExceeded);
        EXPECT_EQ(result.signal, SIGKILL);
        EXPECT_FALSE(result.succeeded());
        EXPECT_GE(elapsed, static_cast<std::uint64_t>(boundMs));
        ASSERT_LT(elapsed, static_cast<std::uint64_t>(boundMs + hangMs));
        const QByteArray child = dir.read("child").trimmed();
        ASSERT_FALSE(child.isEmpty()) << "bound " << boundMs << " ms too short for the tool to start";
        EXPECT_TRUE(endsSoon(child, startMs));
    }
}

// What a tool writes is kept up to the output limit; a tool that writes
// more, on either stream, is killed and its run fails. The tools write a
// fixed amount just past the limit and then wait far beyond the run's
// bound, so that a limit that is not kept fails the test with no more than
// that held.
TEST(ProcessRunnerTest, OutputIsCutAtItsLimit)
{
    struct Case
    {
        const char* command;
        bool exceeded;
        bool onErrors;
    };
    static_assert(ProcessRunner::kOutputLimit == 4194304, "the cases write around the limit");
    const Case cases[] = {
        {"head -c 4259840 /dev/zero; exec sleep %1", true, false},
        {"head -c 4259840 /dev/zero >&2; exec sleep %1", true, true},
        {"exec head -c 4194304 /dev/zero", false, false},
    };
    const int boundMs = testsupport::hangBoundMs();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.command);
        const auto result = ProcessRunner::runShell(QString::fromLatin1(row.command).arg(2 * boundMs / 1000), boundMs);
        EXPECT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.outputExceeded, row.exceeded);
        EXPECT_EQ(result.succeeded(), !row.exceeded);
        EXPECT_EQ(result.signal, row.exceeded ? SIGKILL : 0);
        EXPECT_EQ((row.onErrors ? result.errors : result.output).size(), ProcessRunner::kOutputLimit);
        EXPECT_TRUE((row.onErrors ? result.output : result.errors).isEmpty());
    }
}

TEST(ProcessRunnerTest, DetachedToolRunsInTheBackground)
{
    testsupport::TempDir dir;
    const QString tool = writeRecorder(dir, "tool");
    ASSERT_TRUE(ProcessRunner::startDetached(tool, {"one", "two words"}));
    // The tool writes its record line by line: wait for all of it.
    const QByteArray expected("one\ntwo words\n");
    const platform::MonotonicClock clock;
    const std::uint64_t deadline = clock.nowMs() + testsupport::hangBoundMs();
    while (dir.read("tool.args") != expected && clock.nowMs() < deadline)
        QThread::msleep(10);
    EXPECT_EQ(dir.read("tool.args"), expected);
    EXPECT_FALSE(ProcessRunner::startDetached(dir.filePath("missing"), {}));
}

// A tool goes with the process that started it, also when that process is
// killed while it waits: the tool holds a pipe whose end of file shows its
// end, long before its own sleep would end it.
TEST(ProcessRunnerTest, ToolEndsWithTheProcessThatStartedIt)
{
    testsupport::TempDir dir;
    testsupport::ToolEndPipe pipe;
    ASSERT_TRUE(pipe.valid());
    makeExecutable(dir, "tool", "#!/bin/sh\n" + pipe.standInCommands(standInSleepSeconds()));
    testsupport::ChildProcess starter([&dir] {
        ProcessRunner::run(dir.filePath("tool"), {}, 1000 * standInSleepSeconds());
        return 0;
    });
    pipe.closeWriteEnd();
    ASSERT_TRUE(pipe.awaitStart(testsupport::hangBoundMs()));
    starter.kill(SIGKILL);
    EXPECT_GE(awaitToolEnd(pipe, "its starter was killed"), 0);
}

// A termination request ends a tool at once, however long its limit; the
// run says that the tool was killed, not that it timed out.
TEST(ProcessRunnerTest, TerminationRequestEndsTheToolAtOnce)
{
    testsupport::TempDir dir;
    testsupport::ToolEndPipe pipe;
    ASSERT_TRUE(pipe.valid());
    makeExecutable(dir, "tool", "#!/bin/sh\n" + pipe.standInCommands(standInSleepSeconds()));
    testsupport::ChildProcess starter([&dir] {
        std::signal(SIGTERM, requestTermination);
        const auto result = ProcessRunner::run(dir.filePath("tool"), {}, 1000 * standInSleepSeconds());
        return result.started && !result.timedOut && !result.outputExceeded && result.signal == SIGKILL ? 0 : 1;
    });
    pipe.closeWriteEnd();
    ASSERT_TRUE(pipe.awaitStart(testsupport::hangBoundMs()));
    ::kill(starter.pid(), SIGTERM);
    EXPECT_GE(awaitToolEnd(pipe, "the termination request"), 0);
    const platform::ProcessResult result = starter.wait(testsupport::hangBoundMs());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
}
