/*
 * Checks LogAdmin on files in temporary folders: cleanupFiles keeps the newest matches of a prefix
 * and suffix and deletes the rest, findFile picks one match counted from the newest, and
 * uploadFile starts ftpput through FakeUploadTool. Removals and errors are read from captured
 * stdout and stderr.
 */
#include "DevelopmentLog/LogAdmin.h"

#include "tests/DevelopmentLog/FakeUploadTool.h"
#include "tests/support/ManualClock.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

using testsupport::StdStreamCapture;

namespace {

// Writes the file with a modification time age seconds in the past.
void writeAged(const testsupport::TempDir& dir, const QString& name, int age)
{
    dir.write(name, name.toUtf8());
    QFile file(dir.filePath(name));
    // The file must be open for setFileTime, hence ReadWrite; its content is its own name.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
}

QStringList filesIn(const testsupport::TempDir& dir, const QString& folder = QString())
{
    return QDir(dir.filePath(folder)).entryList(QDir::Files, QDir::Name);
}

std::string folderOf(const testsupport::TempDir& dir)
{
    return dir.path().toStdString();
}

// Six console logs, console_1_0.log the oldest, and files that do not match.
void writeConsoleLogs(const testsupport::TempDir& dir, const QString& folder = QString())
{
    // console_1_0.log is 600 s old and each next index 10 s younger, so console_1_5.log at 550 s
    // is the newest; the three 1000 s old files fail the prefix, the suffix or both for 'console'
    // and '.log'.
    for (int i = 0; i < 6; ++i)
        writeAged(dir, folder + QStringLiteral("console_1_%1.log").arg(i), 600 - 10 * i);
    writeAged(dir, folder + "xconsole_0_0.log", 1000);
    writeAged(dir, folder + "console_0_0.log.old", 1000);
    writeAged(dir, folder + "uart_dev_ttyS3_0_0.pcap", 1000);
}

} // namespace

// Keeping 4 of the 6 matches removes the two oldest, each with a stamped CLEANUP line on stdout,
// and leaves every non-matching file.
TEST(LogAdminTest, CleanupKeepsTheNewestMatchingFiles)
{
    testsupport::TempDir dir;
    writeConsoleLogs(dir);
    testsupport::ManualClock clock(0);
    StdStreamCapture out(STDOUT_FILENO);
    LogAdmin::cleanupFiles(folderOf(dir), "console", ".log", true, 4);
    EXPECT_EQ(out.text(), "=000000.000 CLEANUP: Removed '" + dir.localPath("console_1_0.log") +
                              "'\n=000000.000 CLEANUP: Removed '" + dir.localPath("console_1_1.log") + "'\n");
    EXPECT_EQ(filesIn(dir), (QStringList{"console_0_0.log.old", "console_1_2.log", "console_1_3.log", "console_1_4.log",
                                         "console_1_5.log", "uart_dev_ttyS3_0_0.pcap", "xconsole_0_0.log"}));
}

// With keep 0 or below every match goes; a null suffix lets 'uart' match the .pcap file, the only
// removal, so 8 of 9 files remain.
TEST(LogAdminTest, CleanupWithKeepZeroOrLessRemovesEveryMatch)
{
    for (int keep : {0, -1}) {
        testsupport::TempDir dir;
        writeConsoleLogs(dir);
        StdStreamCapture out(STDOUT_FILENO);
        LogAdmin::cleanupFiles(folderOf(dir), "uart", nullptr, true, keep);
        EXPECT_EQ(out.text().count("CLEANUP: Removed"), 1);
        EXPECT_FALSE(dir.exists("uart_dev_ttyS3_0_0.pcap"));
        EXPECT_EQ(filesIn(dir).size(), 8);
    }
}

// Passing true leaves the subfolder alone; false descends and keeps only its newest match,
// console_1_5.log.
TEST(LogAdminTest, CleanupDescendsIntoSubfoldersUnlessFlat)
{
    testsupport::TempDir dir;
    writeConsoleLogs(dir, "sub/");
    StdStreamCapture out(STDOUT_FILENO);
    LogAdmin::cleanupFiles(folderOf(dir), "console", ".log", true, 1);
    EXPECT_EQ(filesIn(dir, "sub").size(), 9);
    LogAdmin::cleanupFiles(folderOf(dir), "console", ".log", false, 1);
    EXPECT_EQ(filesIn(dir, "sub"),
              (QStringList{"console_0_0.log.old", "console_1_5.log", "uart_dev_ttyS3_0_0.pcap", "xconsole_0_0.log"}));
}

TEST(LogAdminTest, CleanupCreatesAMissingFolder)
{
    testsupport::TempDir dir;
    StdStreamCapture out(STDOUT_FILENO);
    // A missing nested folder is created, and with nothing in it nothing is reported.
    LogAdmin::cleanupFiles(dir.filePath("a/b/logs").toStdString(), "console", ".log", true, 4);
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b/logs")).isDir());
    EXPECT_EQ(out.text(), QByteArray());
}

TEST(LogAdminTest, CleanupOfAFileReportsIt)
{
    testsupport::TempDir dir;
    dir.write("plain", "x");
    StdStreamCapture err(STDERR_FILENO);
    // A path that names a file gives a FATAL ERROR report on stderr with LogAdmin as the source,
    // and the file stays.
    LogAdmin::cleanupFiles(dir.filePath("plain").toStdString(), "console", ".log", true, 0);
    const QByteArray text = err.text();
    EXPECT_TRUE(text.contains(" FATAL ERROR # "));
    EXPECT_TRUE(text.contains(" @ DevelopmentLog/LogAdmin\n"));
    EXPECT_TRUE(text.endsWith(" ERROR: Parsing '" + dir.localPath("plain") + "'...\n"));
    EXPECT_TRUE(dir.exists("plain"));
}

TEST(LogAdminTest, FindFileCountsFromTheNewest)
{
    testsupport::TempDir dir;
    writeConsoleLogs(dir);
    std::string name;
    const struct
    {
        int index;
        const char* expected;
    } cases[] = {{0, "console_1_5.log"}, {3, "console_1_5.log"}, {-1, "console_1_4.log"}, {-5, "console_1_0.log"}};
    // Index 0 and 3 both give the newest, -1 the next older and -5 the oldest of six; -6 runs past
    // the end, returns false and clears the name.
    for (const auto& c : cases) {
        EXPECT_TRUE(LogAdmin::findFile(folderOf(dir), "console", ".log", name, c.index)) << c.index;
        EXPECT_EQ(name, c.expected) << c.index;
    }
    EXPECT_FALSE(LogAdmin::findFile(folderOf(dir), "console", ".log", name, -6));
    EXPECT_EQ(name, "");
    EXPECT_TRUE(LogAdmin::findFile(folderOf(dir), "uart", nullptr, name, 0));
    EXPECT_EQ(name, "uart_dev_ttyS3_0_0.pcap");
    EXPECT_FALSE(LogAdmin::findFile(folderOf(dir), "uart", "", name, -1));
}

// A missing folder fails with an error on stderr and clears the stale name.
TEST(LogAdminTest, FindFileInAMissingFolderFails)
{
    testsupport::TempDir dir;
    std::string name = "stale";
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(LogAdmin::findFile(dir.filePath("none").toStdString(), "console", ".log", name, 0));
    EXPECT_EQ(name, "");
    EXPECT_TRUE(err.text().endsWith(" ERROR: Folder '" + dir.localPath("none") + "' is missing!\n"));
}

// The file name carries a shell command separator; ftpput gets it as one argument, as the remote
// name and inside the local path, and no 'pwned' file appears, so no shell split it. stdout shows
// the stamped notice and then the command line joined with spaces.
TEST(LogAdminTest, UploadStartsFtpputWithAnArgumentVector)
{
    FakeUploadTool tool;
    testsupport::ManualClock clock(0);
    // A name as a peer could place it in a log folder.
    const QString name = "console_1_0.log; touch " + tool.root().filePath("pwned");
    StdStreamCapture out(STDOUT_FILENO);
    LogAdmin::uploadFile("192.168.240.25", "/data/log", name.toStdString());
    EXPECT_EQ(tool.waitForCalls(1), QStringList{"-uroot\t192.168.240.25\t" + name + "\t/data/log/" + name + "\t"});
    EXPECT_EQ(out.text(), "=000000.000 'ftpput' (via system call): '" + name.toUtf8() + "'\n" +
                              tool.root().localPath("usr/bin/ftpput") + " -uroot 192.168.240.25 " + name.toUtf8() +
                              " /data/log/" + name.toUtf8() + "\n");
    EXPECT_FALSE(tool.root().exists("pwned"));
}

// An empty host skips both the notice and the call.
TEST(LogAdminTest, UploadWithoutHostDoesNothing)
{
    FakeUploadTool tool;
    StdStreamCapture out(STDOUT_FILENO);
    LogAdmin::uploadFile("", "/data/log", "console_1_0.log");
    EXPECT_EQ(out.text(), QByteArray());
    EXPECT_EQ(tool.calls(), QStringList());
}
