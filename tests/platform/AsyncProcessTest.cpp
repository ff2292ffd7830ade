#include "platform/AsyncProcess.h"

#include "platform/SystemPaths.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <csignal>
#include <functional>

using platform::AsyncProcess;

namespace {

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

    // Runs the event loop until the condition holds or ten seconds pass.
    static bool processUntil(const std::function<bool()>& condition)
    {
        const QDeadlineTimer deadline(10000);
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
    ASSERT_TRUE(process.start("/sbin/tool", {"-f", "a b; touch x", "$(id)"}));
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
    ASSERT_TRUE(process.start("/sbin/crash", {}));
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
        ASSERT_TRUE(process.start(QLatin1String(program), {"x"}));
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
            EXPECT_TRUE(process.start("/sbin/second", {}));
        }
    });
    ASSERT_TRUE(process.start("/sbin/first", {}));
    EXPECT_FALSE(process.start("/sbin/second", {}));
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
        ASSERT_TRUE(process.start("/sbin/wait", {}));
        ASSERT_TRUE(processUntil([&] { return mDir.read("pid").endsWith('\n'); }));
        pid = mDir.read("pid").trimmed().toLongLong();
        ASSERT_GT(pid, 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(end.count, 0);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
}

} // namespace
