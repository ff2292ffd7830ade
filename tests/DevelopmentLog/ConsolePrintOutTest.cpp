/*
 * Pins the output rules of ConsolePrintOut: stamped info lines on stdout and warnings on stderr,
 * unstamped printTo, length limits, the debug line limit, folded errno reports, the debug tag, and
 * the console log file with its rotation and upload. A ManualClock fixes the stamp, so every
 * expected text is exact. Tests that open the log file, count debug lines or errno repetitions,
 * assign a tag or exit run their body through ChildProcess::run and check its exit code, its
 * stdout in output and its stderr in errors.
 */
#include "DevelopmentLog/ConsolePrintOut.h"

#include "tests/DevelopmentLog/FakeUploadTool.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/ManualClock.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using testsupport::ChildProcess;
using testsupport::ManualClock;
using testsupport::StdStreamCapture;

namespace {

const int mciTimeoutMs = testsupport::hangBoundMs();

std::string folderOf(const testsupport::TempDir& dir)
{
    return dir.path().toStdString();
}

} // namespace

// Clock time in milliseconds and the stamp it must print: seconds zero-padded to six digits, a dot
// and three millisecond digits, so 1234567 ms reads 001234.567, and a seven-digit second count
// such as 1234567890 ms widens to 1234567.890.
struct StampCase
{
    std::uint64_t clockMs;
    const char* stamp;
};

class ConsoleStampTest : public ::testing::TestWithParam<StampCase>
{
};

// Info lines go to stdout behind '=', warnings to stderr behind '!', each followed by the stamp,
// one space and the formatted text.
TEST_P(ConsoleStampTest, InfoAndWarningLinesCarryTheMonotonicStamp)
{
    ManualClock clock(GetParam().clockMs);
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    ConsolePrintOut::printInfo("state %d\n", 4);
    ConsolePrintOut::printWarning("fault %s\n", "lift");
    EXPECT_EQ(out.text(), QByteArray("=") + GetParam().stamp + " state 4\n");
    EXPECT_EQ(err.text(), QByteArray("!") + GetParam().stamp + " fault lift\n");
}

// The last case is 2^32 + 61002 ms and must print 000061.002, so only the clock value modulo 2^32
// reaches the stamp.
INSTANTIATE_TEST_SUITE_P(Stamps, ConsoleStampTest,
                         ::testing::Values(StampCase{0, "000000.000"}, StampCase{1234567, "001234.567"},
                                           StampCase{5001, "000005.001"}, StampCase{1234567890, "1234567.890"},
                                           // the clock wraps at 32 bits
                                           StampCase{0x100000000ull + 61002, "000061.002"}));

// Of the 700 characters, the stamped line keeps 500 after its 12-character prefix and printTo
// keeps 511; neither adds a newline, so both outputs run together in the capture.
TEST(ConsolePrintOutTest, StampedLinesShowAtMost500CharactersAndPrintToAtMost511)
{
    ManualClock clock(0);
    const std::string text(700, 'x');
    StdStreamCapture out(STDOUT_FILENO);
    ConsolePrintOut::printInfo("%s", text.c_str());
    ConsolePrintOut::printTo(stdout, "%s", text.c_str());
    EXPECT_EQ(out.text(), QByteArray("=000000.000 ") + QByteArray(500, 'x') + QByteArray(511, 'x'));
}

TEST(ConsolePrintOutTest, PrintToWritesTheTextWithoutStamp)
{
    StdStreamCapture err(STDERR_FILENO);
    ConsolePrintOut::printTo(stderr, "plain %u\n", 7u);
    EXPECT_EQ(err.text(), QByteArray("plain 7\n"));
}

TEST(ConsolePrintOutTest, DebugLinesStopAfterTheLimitWithOneNotice)
{
    testsupport::TempDir dir;
    const auto result = ChildProcess::run(
        [&] {
            ManualClock clock(2000);
            ConsolePrintOut::createLogOutput(folderOf(dir), 1, "");
            for (int i = 1; i <= 105; ++i)
                ConsolePrintOut::printDebug("debug %d\n", i);
            return 0;
        },
        mciTimeoutMs);
    ASSERT_EQ(result.exitCode, 0) << result.errors.constData();
    const QByteArray notice("[the debug messages above will be suppressed (limit = 100)!]\n");
    EXPECT_TRUE(result.output.endsWith("=000002.000 debug 100\n" + notice));
    EXPECT_FALSE(result.output.contains("debug 101"));
    EXPECT_EQ(result.output.count("=000002.000 debug "), 100);
    EXPECT_TRUE(dir.read("console_1_0.log").endsWith("=000002.000 debug 100\n" + notice));
}

// After ERRNO come the errno value and its strerror text, then in brackets the number and source
// the caller passed.
TEST(ConsolePrintOutTest, PrintErrnoNamesErrorTextLineAndSource)
{
    StdStreamCapture err(STDERR_FILENO);
    ManualClock clock(0);
    ConsolePrintOut::printErrno("module_if/Translation/Node", 42, ENOENT);
    EXPECT_EQ(err.text(),
              QByteArray("!000000.000 ERRNO: # 2 'No such file or directory' (# 42 @ 'module_if/Translation/Node')\n"));
}

// The expected stderr traces as follows: errno 0 reports nothing and returns 0; the first EIO
// report prints in full and the next 100 identical calls fold into one 'repeated 100 times' line;
// the three calls after them print nothing and only appear as the count 3 in the hint the EBADF
// report prints before its own full line.
TEST(ConsolePrintOutTest, ReportErrnoFoldsRepetitions)
{
    const auto result = ChildProcess::run(
        [] {
            ManualClock clock(0);
            errno = 0;
            if (ConsolePrintOut::reportErrno("src", 5) != 0)
                return 10;
            errno = EIO; // the first report and 100 repetitions
            for (int i = 0; i < 101; ++i)
                ConsolePrintOut::reportErrno("src", 10);
            errno = EIO; // the same errno elsewhere and another errno here
            ConsolePrintOut::reportErrno("src", 11);
            errno = ENOENT;
            ConsolePrintOut::reportErrno("src", 10);
            errno = EIO;
            ConsolePrintOut::reportErrno("src", 10);
            errno = EBADF;
            const int reported = ConsolePrintOut::reportErrno("src", 20);
            // reportErrno returns the errno it reported and leaves errno as it found it.
            return reported == EBADF && errno == EBADF ? 0 : 11;
        },
        mciTimeoutMs);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, QByteArray());
    EXPECT_EQ(result.errors.toStdString(),
              std::string("!000000.000 ERRNO: # 5 'Input/output error' (# 10 @ 'src')\n"
                          "!000000.000 ERRNO: # 5 'Input/output error' has been repeated 100 times\n"
                          "!000000.000 Hint: The previous error 5 has been repeated 3 times\n"
                          "!000000.000 ERRNO: # 9 'Bad file descriptor' (# 20 @ 'src')\n"));
}

// The hint only follows repetitions: two different errnos from two places give two full lines and
// no hint.
TEST(ConsolePrintOutTest, NoHintWithoutRepetitions)
{
    const auto result = ChildProcess::run(
        [] {
            errno = EIO;
            ConsolePrintOut::reportErrno("a", 1);
            errno = ENOENT;
            ConsolePrintOut::reportErrno("b", 2);
            return 0;
        },
        mciTimeoutMs);
    EXPECT_EQ(result.errors.count("ERRNO: #"), 2);
    EXPECT_FALSE(result.errors.contains("Hint"));
}

// A tag is made on the first request and kept on later ones unless renewal is asked for; each
// assignment prints a two-line notice, so the kept request prints nothing. 5001 ms gives
// _LOG_TS_000005.001, and 2500 ms later the renewal gives _LOG_TS_000007.501.
TEST(ConsolePrintOutTest, DebugTagIsStampedAndRenewedOnRequest)
{
    const auto result = ChildProcess::run(
        [] {
            ManualClock clock(5001);
            const std::string first = ConsolePrintOut::getDebugTag(false);
            clock.advance(2500);
            const std::string kept = ConsolePrintOut::getDebugTag(false);
            const std::string renewed = ConsolePrintOut::getDebugTag(true);
            return first == "_LOG_TS_000005.001" && kept == first && renewed == "_LOG_TS_000007.501" ? 0 : 10;
        },
        mciTimeoutMs);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, QByteArray("=000005.001 === ASSIGNED NEW DEBUG TAG ===\n\t[_LOG_TS_000005.001]\n"
                                        "=000007.501 === ASSIGNED NEW DEBUG TAG ===\n\t[_LOG_TS_000007.501]\n"));
}

// Only output after createLogOutput reaches the file, which opens with a line naming its own path;
// a second createLogOutput with id 10 while id 9 is open makes no file. delLogOutput prints the
// close line, and later lines stay on the console only.
TEST(ConsolePrintOutTest, ConsoleLogMirrorsEverythingAfterItsCreation)
{
    testsupport::TempDir dir;
    const auto result = ChildProcess::run(
        [&] {
            ManualClock clock(3000);
            ConsolePrintOut::printInfo("before\n");
            ConsolePrintOut::createLogOutput(folderOf(dir), 9, "");
            ConsolePrintOut::createLogOutput(folderOf(dir), 10, "");
            ConsolePrintOut::printWarning("warn\n");
            ConsolePrintOut::printTo(stderr, "raw\n");
            ConsolePrintOut::delLogOutput();
            ConsolePrintOut::printInfo("after\n");
            return 0;
        },
        mciTimeoutMs);
    ASSERT_EQ(result.exitCode, 0);
    const QString path = dir.filePath("console_9_0.log");
    EXPECT_EQ(dir.read("console_9_0.log"), "=000003.000 CONSOLE LOG: '" + path.toUtf8() + "'\n!000003.000 warn\nraw\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"console_9_0.log"});
    EXPECT_TRUE(result.output.endsWith("ConsoleLogControl::close() called @ EXIT\n=000003.000 after\n"));
}

// std::exit runs the exit-time close, whose line is the last stdout output; the return after it
// only gives the lambda its int result.
TEST(ConsolePrintOutTest, ConsoleLogIsClosedAtProcessExit)
{
    testsupport::TempDir dir;
    const auto result = ChildProcess::run(
        [&] {
            ConsolePrintOut::createLogOutput(folderOf(dir), 2, "");
            std::exit(0);
            return 1;
        },
        mciTimeoutMs);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.output.endsWith("ConsoleLogControl::close() called @ EXIT\n"));
}

// reopenLogOutput ends console_4_0.log with a line naming the call, goes on in console_4_1.log,
// records the upload there and runs ftpput with the user option, host, file name and full path,
// which the fake joins with tabs.
TEST(ConsolePrintOutTest, ReopenRotatesAndUploadsTheClosedFile)
{
    FakeUploadTool tool;
    testsupport::TempDir dir;
    const auto result = ChildProcess::run(
        [&] {
            ConsolePrintOut::createLogOutput(folderOf(dir), 4, "192.168.240.25");
            ConsolePrintOut::reopenLogOutput();
            ConsolePrintOut::printInfo("next\n");
            return 0;
        },
        mciTimeoutMs);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(dir.read("console_4_0.log").endsWith(" ConsolePrintOut::reopenLogOutput()\n"));
    EXPECT_TRUE(dir.read("console_4_1.log").contains(" next\n"));
    EXPECT_TRUE(dir.read("console_4_1.log").contains("'ftpput' (via system call): 'console_4_0.log'\n"));
    // The fake writes its record from its own process, so the test polls for it instead of reading
    // once.
    EXPECT_EQ(tool.waitForCalls(1),
              QStringList{"-uroot\t192.168.240.25\tconsole_4_0.log\t" + dir.filePath("console_4_0.log") + "\t"});
}

// Without an open log both calls stay silent; delLogOutput does not print the close line then.
TEST(ConsolePrintOutTest, ReopenWithoutConsoleLogDoesNothing)
{
    StdStreamCapture out(STDOUT_FILENO);
    ConsolePrintOut::reopenLogOutput();
    ConsolePrintOut::delLogOutput();
    EXPECT_EQ(out.text(), QByteArray());
}

// Threads that log while the process exits must never touch a deleted log
// file object: the exit handler removes it while they are writing. The race
// is run a few times to give a fault a fair chance to show.
TEST(ConsolePrintOutTest, LoggingThreadsSurviveTheRemovalAtExit)
{
    for (int run = 0; run < 4; ++run) {
        testsupport::TempDir dir;
        const auto result = ChildProcess::run(
            [&] {
                ManualClock clock(0);
                ConsolePrintOut::createLogOutput(folderOf(dir), 5, "");
                std::atomic<int> lines{0};
                for (int t = 0; t < 8; ++t)
                    std::thread([&lines, t] {
                        for (;;)
                            ConsolePrintOut::printWarning("thread %d line %d\n", t, lines.fetch_add(1));
                    }).detach();
                // lines counts calls started, so reaching 20000 means the threads are busy writing
                // when std::exit runs the close.
                while (lines.load() < 20000)
                    std::this_thread::yield();
                std::exit(0);
                return 1;
            },
            mciTimeoutMs);
        ASSERT_EQ(result.exitCode, 0) << result.errors.right(2000).constData();
        EXPECT_TRUE(result.output.contains("ConsoleLogControl::close() called @ EXIT\n"));
        EXPECT_FALSE(result.errors.contains("AddressSanitizer"));
        EXPECT_FALSE(result.errors.contains("FAILED"));
        // More than 1000 lines in the file shows the threads wrote to it before the close.
        EXPECT_GT(dir.read("console_5_0.log").count("line "), 1000);
    }
}
