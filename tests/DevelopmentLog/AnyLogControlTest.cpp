/*
 * Tests the log file writer through its console and packet-capture subclasses: file names built
 * from prefix, startup number and rotation index, appending on open, rotation with an upload call
 * to a host, reporting of failed opens and writes with a cap on reports, and whole writes under
 * concurrent rotation. Each test works in a temporary folder and captures stdout or stderr to
 * check the printed messages, while the upload test reads back the arguments the fake tool
 * recorded.
 */
#include "DevelopmentLog/AnyLogControl.h"
#include "DevelopmentLog/ConsoleLogControl.h"
#include "DevelopmentLog/PacketCaptureControl.h"

#include "tests/DevelopmentLog/FakeUploadTool.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using testsupport::StdStreamCapture;

namespace {

// Startup number that appears in every expected file name, as the 7 in console_7_0.log, whose 0 is
// the rotation index.
const std::uint32_t mcuStartup = 7;
// The rotation test's write counts, 3076 and 3077, are worked out for this chunk size.
const int mciChunk = 1024;

std::string folderOf(const testsupport::TempDir& dir)
{
    return dir.path().toStdString();
}

// With the default empty host a rotation uploads nothing, as EmptyHostRotatesWithoutUpload checks.
ConsoleLogControl makeConsoleLog(const testsupport::TempDir& dir, const std::string& host = std::string())
{
    return ConsoleLogControl(folderOf(dir), ConsoleLogControl::mcszConsoleLogFilePrefix,
                             ConsoleLogControl::mcszConsoleLogFileSuffix, mcuStartup, host);
}

void writeChunks(AnyLogControl& log, int count)
{
    const std::vector<char> chunk(mciChunk, 'c');
    for (int i = 0; i < count; ++i)
        log.write(chunk.data(), mciChunk);
}

qint64 sizeOf(const testsupport::TempDir& dir, const QString& name)
{
    return QFileInfo(dir.filePath(name)).size();
}

// Small limits, so that concurrent writers rotate often.
class SmallLogControl : public AnyLogControl
{
public:
    using AnyLogControl::AnyLogControl;
    // These small limits make 2400 short lines from six threads cross many rotations, so the
    // concurrent test can expect more than ten files.
    unsigned getCacheLimit() const override { return 512; }
    unsigned getTooBigLimit() const override { return 4096; }
};

} // namespace

TEST(AnyLogControlTest, FilesAreNumberedPerStartupAndOpenAppends)
{
    testsupport::TempDir dir;
    // A file that already has the name of the first file shows that open appends to it rather than
    // truncating it.
    dir.write("console_7_0.log", "earlier run\n");
    ConsoleLogControl log(folderOf(dir), "console", ".log", mcuStartup, "");
    log.open();
    EXPECT_EQ(log.getFileName(), "console_7_0.log");
    EXPECT_EQ(log.getFilePath(), dir.filePath("console_7_0.log").toStdString());
    log.write("more\n", 5);
    // Reopening moves on to rotation index 1, so the next write lands in console_7_1.log.
    log.reopen();
    log.write("next\n", 5);
    log.close();
    EXPECT_EQ(dir.read("console_7_0.log"), QByteArray("earlier run\nmore\n"));
    EXPECT_EQ(dir.read("console_7_1.log"), QByteArray("next\n"));
}

TEST(AnyLogControlTest, CaptureFilesAreNamedAfterTheBusLine)
{
    testsupport::TempDir dir;
    PacketCaptureControl capture(folderOf(dir), PacketCaptureControl::makePrefix("/dev/ttyS3"),
                                 PacketCaptureControl::mcszCapFileSuffix, 3, "");
    capture.open();
    // The four bytes include a NUL, so the expected array is built with an explicit length to
    // compare all four.
    std::copy_n("\x01\x02\x00\x03", 4, capture.getCaptureBuffer());
    capture.write(capture.getCaptureBuffer(), 4);
    capture.close();
    EXPECT_EQ(dir.read("uart_dev_ttyS3_3_0.pcap"), QByteArray("\x01\x02\x00\x03", 4));
}

// 1 KiB writes: syncs happen after every 17th write (more than 16384 bytes);
// the size passes 3145728 bytes with the 3073rd write, so the file is rotated
// at the sync after the 3077th write.
TEST(AnyLogControlTest, RotatesAtTheFirstSyncPastThreeMebibytesAndUploads)
{
    FakeUploadTool tool;
    testsupport::TempDir dir;
    auto log = makeConsoleLog(dir, "192.168.240.25");
    log.open();
    StdStreamCapture out(STDOUT_FILENO);
    // 3076 writes stay short of the rotating sync, so no second file exists yet.
    writeChunks(log, 3076);
    EXPECT_FALSE(dir.exists("console_7_1.log"));
    writeChunks(log, 4);
    log.close();
    // The first 3077 writes stay in file 0; the last 3 of the 3080 go to file 1.
    EXPECT_EQ(sizeOf(dir, "console_7_0.log"), 3077 * mciChunk);
    EXPECT_EQ(sizeOf(dir, "console_7_1.log"), 3 * mciChunk);
    EXPECT_TRUE(out.text().contains("'ftpput' (via system call): 'console_7_0.log'\n"));
    // The recorded call is tab-separated: user option, host, remote name, local path and an empty
    // last field.
    EXPECT_EQ(tool.waitForCalls(1),
              QStringList{"-uroot\t192.168.240.25\tconsole_7_0.log\t" + dir.filePath("console_7_0.log") + "\t"});
}

TEST(AnyLogControlTest, EmptyHostRotatesWithoutUpload)
{
    testsupport::TempDir dir;
    auto log = makeConsoleLog(dir);
    log.open();
    StdStreamCapture out(STDOUT_FILENO);
    writeChunks(log, 3077);
    log.close();
    EXPECT_TRUE(dir.exists("console_7_1.log"));
    EXPECT_FALSE(out.text().contains("ftpput"));
}

TEST(AnyLogControlTest, InvalidWritesAreReportedAndChangeNothing)
{
    testsupport::TempDir dir;
    auto log = makeConsoleLog(dir);
    StdStreamCapture err(STDERR_FILENO);
    // Written before open, so it fails with EBADF and the message has an empty path.
    log.write("x", 1);
    log.open();
    // Zero length, null data and negative length each fail with EINVAL and name the open file.
    log.write("x", 0);
    log.write(nullptr, 3);
    log.write("x", -1);
    log.close();
    const QByteArray path = dir.localPath("console_7_0.log");
    EXPECT_EQ(err.text(), "AnyLogControl --> WRITE FAILED: \n\t[9] Bad file descriptor\n"
                          "AnyLogControl --> WRITE FAILED: " +
                              path + "\n\t[22] Invalid argument\n" + "AnyLogControl --> WRITE FAILED: " + path +
                              "\n\t[22] Invalid argument\n" + "AnyLogControl --> WRITE FAILED: " + path +
                              "\n\t[22] Invalid argument\n");
    EXPECT_EQ(dir.read("console_7_0.log"), QByteArray());
}

TEST(AnyLogControlTest, AtMostFiveFailuresAreReported)
{
    testsupport::TempDir dir;
    // The folder does not exist, so open fails with ENOENT and every later write fails too.
    ConsoleLogControl log(dir.filePath("missing").toStdString(), "console", ".log", 1, "");
    StdStreamCapture err(STDERR_FILENO);
    log.open();
    for (int i = 0; i < 6; ++i)
        log.write("x", 1);
    const QByteArray text = err.text();
    EXPECT_TRUE(text.startsWith("AnyLogControl --> OPEN FAILED: " + dir.localPath("missing/console_1_0.log") +
                                "\n\t[2] No such file or directory\n"));
    // Seven failures happen, one open and six writes, but only five are reported: the open and
    // four writes.
    EXPECT_EQ(text.count("AnyLogControl --> "), 5);
    EXPECT_EQ(text.count("WRITE FAILED"), 4);
}

TEST(AnyLogControlTest, EmptyFolderOpensNothing)
{
    // With an empty folder the open fails and the file name stays empty.
    ConsoleLogControl log("", "console", ".log", 1, "");
    StdStreamCapture err(STDERR_FILENO);
    log.open();
    EXPECT_EQ(log.getFileName(), "");
    EXPECT_TRUE(err.text().startsWith("AnyLogControl --> OPEN FAILED: \n\t[2] "));
}

// Each write lands whole in one file, also while other threads rotate it.
TEST(AnyLogControlTest, ConcurrentWritesStayWholeAcrossRotations)
{
    testsupport::TempDir dir;
    SmallLogControl log(folderOf(dir), "console", ".log", 1, "");
    log.open();
    const int threads = 6;
    const int lines = 400;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&log, t] {
            for (int i = 0; i < lines; ++i) {
                // Each line is tagged with thread and index and padded with 0 to 49 dots, so
                // writes differ in length.
                const std::string line = "<" + std::to_string(t) + ":" + std::to_string(i) + ":" +
                                         std::string(static_cast<std::size_t>(i % 50), '.') + ">\n";
                log.write(line.data(), static_cast<int>(line.size()));
            }
        });
    for (auto& writer : writers)
        writer.join();
    log.close();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_GT(files.size(), 10);
    int total = 0;
    for (const QString& file : files) {
        for (const QByteArray& line : dir.read(file).split('\n')) {
            if (line.isEmpty())
                continue;
            // A write split across two files or mixed with another thread's write would break this
            // bracket check.
            EXPECT_TRUE(line.startsWith('<') && line.endsWith('>')) << line.constData();
            ++total;
        }
    }
    // Matching the 2400 written lines shows that none was lost or doubled across rotations.
    EXPECT_EQ(total, threads * lines);
}
