#include "platform/AsyncProcess.h"

#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "tests/platform/ToolEndPipe.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>

using platform::AsyncProcess;

namespace {

// Far above what the short tools below need.
const int kToolWaitMs = testsupport::hangBoundMs();

// Fake tools below a temporary root, which is the root of SystemPaths for
// the test's life.
class AsyncProcessTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::SystemPaths::setRoot(mDir.path()); }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    void writeTool(const QString& systemPath, const QByteArray& body)
    {
        const QString relative = systemPath.mid(1);
        ASSERT_TRUE(mDir.write(relative, "#!/bin/sh\n" + body));
        QFile::setPermissions(mDir.filePath(relative), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Runs the event loop until the condition holds, or fails when it hangs.
    static bool processUntil(const std::function<bool()>& condition)
    {
        const QDeadlineTimer deadline(testsupport::hangBoundMs());
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }

    testsupport::TempDir mDir;
};

struct End
{
    int exitCode = -2;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int count = 0;
};

void recordEnds(AsyncProcess& process, End& end)
{
    QObject::connect(&process, &AsyncProcess::finished, [&end](int exitCode, QProcess::ExitStatus status) {
        end.exitCode = exitCode;
        end.status = status;
        ++end.count;
    });
}

// The program goes through SystemPaths; program() keeps it as given. The
// arguments reach the tool uninterpreted, and its output is whole.
TEST_F(AsyncProcessTest, ReportsExitCodeAndOutputOfTheMappedTool)
{
    writeTool("/sbin/tool", "for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done\nexit 3\n");
    AsyncProcess process;
    End end;
    recordEnds(process, end);
    ASSERT_TRUE(process.start("/sbin/tool", {"-f", "a b; touch x", "$(id)"}, kToolWaitMs));
    EXPECT_TRUE(process.isRunning());
    ASSERT_TRUE(processUntil([&] { return end.count > 0; }));
    EXPECT_EQ(end.count, 1);
    EXPECT_EQ(end.exitCode, 3);
    EXPECT_EQ(end.status, QProcess::NormalExit);
    EXPECT_FALSE(process.isRunning());
    EXPECT_EQ(process.output(), QByteArray("<-f>\n<a b; touch x>\n<$(id)>\n"));
    EXPECT_EQ(process.program(), QStringLiteral("/sbin/tool"));
    EXPECT_EQ(process.arguments(), (QStringList{"-f", "a b; touch x", "$(id)"}));
    EXPECT_FALSE(mDir.exists("x"));
}

TEST_F(AsyncProcessTest, ToolEndedByASignalDidNotExitNormally)
{
    writeTool("/sbin/crash", "ulimit -c 0\necho before\nkill -SEGV $$\n");
    AsyncProcess process;
    End end;
    recordEnds(process, end);
    ASSERT_TRUE(process.start("/sbin/crash", {}, kToolWaitMs));
    ASSERT_TRUE(processUntil([&] { return end.count > 0; }));
    EXPECT_EQ(end.status, QProcess::CrashExit);
    EXPECT_EQ(process.output(), QByteArray("before\n"));
}

// A tool that cannot be started ends like one that did not exit normally,
// reported once from the event loop, never inside start().
TEST_F(AsyncProcessTest, ToolThatCannotBeStartedIsReportedAsNotExitingNormally)
{
    ASSERT_TRUE(mDir.write("sbin/plain", "#!/bin/sh\nexit 0\n"));
    for (const char* program : {"/sbin/missing", "/sbin/plain", "/sbin"}) {
        SCOPED_TRACE(program);
        AsyncProcess process;
        End end;
        recordEnds(process, end);
        ASSERT_TRUE(process.start(QLatin1String(program), {"x"}, kToolWaitMs));
        EXPECT_EQ(end.count, 0);
        EXPECT_TRUE(process.isRunning());
        ASSERT_TRUE(processUntil([&] { return end.count > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(end.count, 1);
        EXPECT_EQ(end.exitCode, -1);
        EXPECT_EQ(end.status, QProcess::CrashExit);
        EXPECT_FALSE(process.isRunning());
        EXPECT_EQ(process.program(), QLatin1String(program));
        EXPECT_EQ(process.output(), QByteArray());
    }
}

// One tool at a time: a second start is refused until the first is
// reported; a handler of finished() starts the next, as a chain of
// commands does.
TEST_F(AsyncProcessTest, RunsOneToolAtATimeAndChainsFromItsHandler)
{
    writeTool("/sbin/first", "read line; echo \"first:$line\"\n");
    writeTool("/sbin/second", "echo second\n");
    AsyncProcess process;
    QList<QByteArray> outputs;
    QObject::connect(&process, &AsyncProcess::finished, [&](int, QProcess::ExitStatus) {
        outputs.append(process.program().toUtf8() + " " + process.output());
        if (process.program() == "/sbin/first") {
            EXPECT_TRUE(process.start("/sbin/second", {}, kToolWaitMs));
        }
    });
    ASSERT_TRUE(process.start("/sbin/first", {}, kToolWaitMs));
    EXPECT_FALSE(process.start("/sbin/second", {}, kToolWaitMs));
    EXPECT_EQ(process.program(), QStringLiteral("/sbin/first"));
    ASSERT_TRUE(processUntil([&] { return outputs.size() == 2; }));
    EXPECT_EQ(outputs, (QList<QByteArray>{"/sbin/first first:\n", "/sbin/second second\n"}));
}

// A process object that goes while its tool runs takes the tool with it and
// reports nothing.
TEST_F(AsyncProcessTest, DestructionEndsARunningTool)
{
    writeTool("/sbin/wait", QByteArray("echo $$ > \"") + mDir.localPath("pid") + "\"\nexec sleep 60\n");
    End end;
    qint64 pid = 0;
    {
        AsyncProcess process;
        recordEnds(process, end);
        ASSERT_TRUE(process.start("/sbin/wait", {}, kToolWaitMs));
        ASSERT_TRUE(processUntil([&] { return mDir.read("pid").endsWith('\n'); }));
        pid = mDir.read("pid").trimmed().toLongLong();
        ASSERT_GT(pid, 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(end.count, 0);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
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

// A tool that does not end is killed at its time limit together with what it
// started, and reported once as not exiting normally, with what it wrote.
// The limit follows what starting a tool costs here now.
TEST_F(AsyncProcessTest, ToolThatDoesNotEndIsKilledAtItsLimitAndReportedOnce)
{
    writeTool("/sbin/quick", "exit 0\n");
    writeTool("/sbin/hang", QByteArray("echo started\nsleep 1000 & echo $! > \"") + mDir.localPath("child") +
                                "\"\nexec sleep 1000\n");
    QElapsedTimer clock;
    qint64 startMs = 0;
    for (int i = 0; i < 3; ++i) {
        AsyncProcess quick;
        End quickEnd;
        recordEnds(quick, quickEnd);
        clock.start();
        ASSERT_TRUE(quick.start("/sbin/quick", {}, kToolWaitMs));
        ASSERT_TRUE(processUntil([&] { return quickEnd.count > 0; }));
        startMs = std::max(startMs, clock.elapsed());
    }
    const int limitMs = static_cast<int>(std::max<qint64>(200, 10 * startMs));

    AsyncProcess process;
    End end;
    recordEnds(process, end);
    clock.start();
    ASSERT_TRUE(process.start("/sbin/hang", {}, limitMs));
    const QDeadlineTimer deadline(limitMs + testsupport::hangBoundMs(startMs));
    while (end.count == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 elapsed = clock.elapsed();
    ASSERT_EQ(end.count, 1) << "not reported within " << elapsed << " ms";
    EXPECT_GE(elapsed, limitMs);
    EXPECT_EQ(end.exitCode, -1);
    EXPECT_EQ(end.status, QProcess::CrashExit);
    EXPECT_FALSE(process.isRunning());
    EXPECT_EQ(process.output(), QByteArray("started\n"));
    const QByteArray child = mDir.read("child").trimmed();
    ASSERT_FALSE(child.isEmpty()) << "limit " << limitMs << " ms too short for the tool to start";
    EXPECT_TRUE(processUntil([&] { return hasEnded(child); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(end.count, 1);
}

// What a tool writes is kept up to the output limit; a tool that writes on
// is killed and reported as not exiting normally. Exactly the limit is
// whole. The tool beyond it writes a fixed amount just past the limit, so
// that a limit that is not kept fails the test with no more than that held.
TEST_F(AsyncProcessTest, OutputIsCutAtItsLimit)
{
    static_assert(platform::ProcessRunner::kOutputLimit == 4194304, "the tools write around the limit");
    writeTool("/sbin/endless", "exec head -c 4259840 /dev/zero\n");
    writeTool("/sbin/full", "exec head -c 4194304 /dev/zero\n");
    struct Case
    {
        const char* program;
        int exitCode;
        QProcess::ExitStatus status;
    };
    for (const Case& row :
         {Case{"/sbin/endless", -1, QProcess::CrashExit}, Case{"/sbin/full", 0, QProcess::NormalExit}}) {
        SCOPED_TRACE(row.program);
        AsyncProcess process;
        End end;
        recordEnds(process, end);
        ASSERT_TRUE(process.start(QLatin1String(row.program), {}, kToolWaitMs));
        ASSERT_TRUE(processUntil([&] { return end.count > 0; }));
        EXPECT_EQ(end.exitCode, row.exitCode);
        EXPECT_EQ(end.status, row.status);
        EXPECT_EQ(process.output().size(), platform::ProcessRunner::kOutputLimit);
    }
}

// No tool without a bound: a limit that is not positive starts nothing and
// is reported like a tool that cannot be started, once, from the event loop.
TEST_F(AsyncProcessTest, LimitThatIsNotPositiveStartsNothing)
{
    writeTool("/sbin/mark", QByteArray("touch \"") + mDir.localPath("ran") + "\"\n");
    for (const int limit : {0, -1}) {
        SCOPED_TRACE(limit);
        AsyncProcess process;
        End end;
        recordEnds(process, end);
        ASSERT_TRUE(process.start("/sbin/mark", {}, limit));
        EXPECT_EQ(end.count, 0);
        ASSERT_TRUE(processUntil([&] { return end.count > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(end.count, 1);
        EXPECT_EQ(end.exitCode, -1);
        EXPECT_EQ(end.status, QProcess::CrashExit);
        EXPECT_FALSE(process.isRunning());
    }
    EXPECT_FALSE(mDir.exists("ran"));
}

// A tool goes with the process that started it, also when that process is
// killed while its event loop runs: the tool holds a pipe whose end of file
// shows its end, long before its own sleep would end it.
TEST_F(AsyncProcessTest, ToolEndsWithTheProcessThatStartedIt)
{
    const int sleepSeconds = 10 * testsupport::hangBoundMs() / 1000;
    testsupport::ToolEndPipe pipe;
    ASSERT_TRUE(pipe.valid());
    writeTool("/sbin/standin", pipe.standInCommands(sleepSeconds));
    testsupport::ChildProcess starter([sleepSeconds] {
        AsyncProcess process;
        process.start("/sbin/standin", {}, 1000 * sleepSeconds);
        return QCoreApplication::exec();
    });
    pipe.closeWriteEnd();
    ASSERT_TRUE(pipe.awaitStart(testsupport::hangBoundMs()));
    starter.kill(SIGKILL);
    const qint64 endMs = pipe.awaitEnd(testsupport::hangBoundMs());
    std::cout << "tool ended " << endMs << " ms after its starter was killed" << std::endl;
    EXPECT_GE(endMs, 0);
}

} // namespace
