/*
 * Tests SyncOFileStream: Open creates name.tmp beside the target, streamed text is collected, and
 * Close stores it under the target name and removes the temporary. The checks look at the target,
 * at leftover .tmp files in the top folder and at the Qt messages the stream reports, which the
 * fixture captures. The cases cover a compressed variant, an empty stream, a double Open, bad
 * names, failed open, rename and write, and destruction without Close. One case runs in a child
 * limited in file size, whose messages come back on its standard error.
 */
#include "SystemAccess/FSLib/SyncOFileStream.h"
#include "tests/SystemAccess/FSLib/FileSizeLimit.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/ManualClock.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

class SyncOFileStreamTest : public ::testing::Test
{
protected:
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QByteArray local(const QString& relative) const { return dir.localPath(relative); }
    // Only the text between "DD: " and " at line " is given, so the line number in the message
    // does not matter.
    bool reported(const QString& text) const { return capture.contains("DD: " + text + " at line "); }
    // Lists only the top folder, so it finds temporaries of targets that lie directly in dir.
    QStringList leftovers() const { return QDir(dir.path()).entryList({"*.tmp"}, QDir::AllEntries); }

    testsupport::TempDir dir;
    // Time stands still: no timing line can appear in the captured messages.
    testsupport::ManualClock clock;
    testsupport::QtMessageCapture capture;
};

TEST_F(SyncOFileStreamTest, StoresTheCollectedTextOnClose)
{
    ASSERT_TRUE(dir.write("log.txt", "old"));
    YQ_API::SyncOFileStream stream;
    ASSERT_TRUE(stream.Open(local("log.txt").constData()));
    stream << "line " << 1 << '\n' << "line " << 2.5 << '\n';
    // Until Close the old content stays at the target and the text sits in the temporary.
    EXPECT_EQ(dir.read("log.txt"), "old");
    EXPECT_TRUE(dir.exists("log.txt.tmp"));

    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(dir.read("log.txt"), "line 1\nline 2.5\n");
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(capture.complaints().isEmpty());
    // Nothing is open after the first Close, so a second Close reports failure.
    EXPECT_FALSE(stream.Close());
}

TEST_F(SyncOFileStreamTest, OpenCreatesTheTemporaryFileAfresh)
{
    const QByteArray name = local("data/log.txt");
    ASSERT_TRUE(dir.write("data/log.txt", "old"));
    // The path is captured as bytes by value, because each case runs the save in a child process.
    preparedtemporary::expectSafeSaves(path("data/log.txt"), path("outside"), [name] {
        YQ_API::SyncOFileStream stream;
        if (!stream.Open(name.constData()))
            return false;
        stream << "line\n";
        return stream.Close();
    });
}

TEST_F(SyncOFileStreamTest, CompressedStreamStoresTheLzoVariant)
{
    const std::string text(5000, 'k');
    YQ_API::SyncOFileStream stream(true);
    ASSERT_TRUE(stream.Open(local("data.xml").constData()));
    stream << text;
    EXPECT_TRUE(stream.Close());
    // The compressed stream stores its text under name plus ".lzo" in a form that qUncompress
    // reads back, and never creates the plain name.
    EXPECT_EQ(qUncompress(dir.read("data.xml.lzo")), QByteArray::fromStdString(text));
    EXPECT_FALSE(dir.exists("data.xml"));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(SyncOFileStreamTest, EmptyStreamStoresAnEmptyFile)
{
    ASSERT_TRUE(dir.write("log.txt", "old"));
    YQ_API::SyncOFileStream stream;
    ASSERT_TRUE(stream.Open(local("log.txt").constData()));
    EXPECT_TRUE(stream.Close());
    // An empty stream still replaces the old content with an empty file; it only reports it.
    EXPECT_TRUE(reported("empty stream!"));
    EXPECT_TRUE(dir.exists("log.txt"));
    EXPECT_TRUE(dir.read("log.txt").isEmpty());
}

TEST_F(SyncOFileStreamTest, DoubleOpenCompletesThePreviousFile)
{
    YQ_API::SyncOFileStream stream;
    ASSERT_TRUE(stream.Open(local("first.txt").constData()));
    stream << "first";
    // Opening again while a file is open stores what was collected for the first file before the
    // second is started.
    ASSERT_TRUE(stream.Open(local("second.txt").constData()));
    EXPECT_TRUE(reported("double open?"));
    EXPECT_EQ(dir.read("first.txt"), "first");
    stream << "second";
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(dir.read("second.txt"), "second");
}

TEST_F(SyncOFileStreamTest, InvalidNamesAreRefused)
{
    YQ_API::SyncOFileStream stream;
    EXPECT_FALSE(stream.Open(nullptr));
    EXPECT_FALSE(stream.Open(""));
    // A null pointer and an empty name give the same message, so it is counted twice.
    EXPECT_EQ(capture.count("DD: invalid file name pointer? at line "), 2);
    EXPECT_FALSE(stream.Close());
}

TEST_F(SyncOFileStreamTest, OpenFailureIsReported)
{
    YQ_API::SyncOFileStream stream;
    EXPECT_FALSE(stream.Open(local("missing/log.txt").constData()));
    // The parent folder does not exist, so ::open fails with ENOENT, and the report names both the
    // target and the temporary.
    EXPECT_TRUE(capture.contains("DD: errno 2 ('No such file or directory') @ SyncOFileStream # "));
    EXPECT_TRUE(
        capture.has("DD: TARGET:\t'" + path("missing/log.txt") + "'\n\tTEMP:\t'" + path("missing/log.txt.tmp") + "'"));
    EXPECT_TRUE(reported("::open() failed!"));
    EXPECT_FALSE(stream.Close());
}

TEST_F(SyncOFileStreamTest, DestructionWithoutCloseKeepsTheTarget)
{
    ASSERT_TRUE(dir.write("log.txt", "old"));
    {
        YQ_API::SyncOFileStream stream;
        ASSERT_TRUE(stream.Open(local("log.txt").constData()));
        stream << "never stored";
    }
    // The destructor reports the missing Close, removes the temporary and leaves the old target.
    EXPECT_TRUE(reported("forgotten to close?"));
    EXPECT_EQ(dir.read("log.txt"), "old");
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(SyncOFileStreamTest, FailedRenameRemovesTheTemporaryFile)
{
    // A folder that is not empty stands at the target name, so renaming the temporary onto it
    // fails with EISDIR. The temporary must then be removed and the folder left intact.
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.xml/child"));
    YQ_API::SyncOFileStream stream;
    ASSERT_TRUE(stream.Open(local("folder.xml").constData()));
    stream << "text";
    EXPECT_FALSE(stream.Close());
    EXPECT_TRUE(capture.contains("DD: errno 21 ('Is a directory') @ SyncOFileStream # "));
    EXPECT_TRUE(reported("::rename() failed!"));
    EXPECT_TRUE(QFileInfo(path("folder.xml/child")).isDir());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(SyncOFileStreamTest, ShortWriteKeepsTheTarget)
{
    ASSERT_TRUE(dir.write("log.txt", "old"));
    const QByteArray name = local("log.txt");
    // The child may not write files beyond 4 KiB.
    const auto result = testsupport::ChildProcess::run(
        [name] {
            if (!limitFileSize(4096))
                return 1;
            YQ_API::SyncOFileStream stream;
            if (!stream.Open(name.constData()))
                return 2;
            stream << std::string(100000, 'x');
            return stream.Close() ? 3 : 0;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0);
    // The child's reports come back in its standard error, held in result.errors, not in the
    // fixture's capture.
    EXPECT_TRUE(result.errors.contains("@ SyncOFileStream # ")) << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains("DD: ::write() failed! at line "));
    EXPECT_EQ(dir.read("log.txt"), "old");
    EXPECT_TRUE(leftovers().isEmpty());
}

} // namespace
