/*
 * Checks RegularFileRead's read, check and open against one table of entries in a prepared folder.
 * All three calls must give the same Result for each entry. read must leave content at the
 * expected size, and open must leave the file open only on Read. Files as large as the limit are
 * made sparse with ftruncate, so testing the 1 MiB limit costs no disk room.
 */
#include "SystemAccess/FSLib/RegularFileRead.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// atLimit has exactly this size and must be read; overLimit is one byte larger and must give
// TooLarge.
constexpr qint64 kLimit = 1024 * 1024;

// In the folder: the file good (3 bytes), empty, the sparse files atLimit
// and overLimit, the folder folder, the pipe pipe, and the links
// zero -> /dev/zero, toGood -> good and toPipe -> pipe.
class RegularFileReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.write("good", "abc"));
        ASSERT_TRUE(dir.write("empty", ""));
        ASSERT_TRUE(sparse("atLimit", kLimit));
        ASSERT_TRUE(sparse("overLimit", kLimit + 1));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("folder")));
        ASSERT_EQ(::mkfifo(dir.localPath("pipe").constData(), 0600), 0);
        ASSERT_EQ(::symlink("/dev/zero", dir.localPath("zero").constData()), 0);
        ASSERT_EQ(::symlink("good", dir.localPath("toGood").constData()), 0);
        ASSERT_EQ(::symlink("pipe", dir.localPath("toPipe").constData()), 0);
    }

    // ftruncate extends the new file without writing data. The descriptor is closed even if
    // ftruncate failed, and true comes back only when open, ftruncate and close all succeeded.
    bool sparse(const char* name, qint64 size) const
    {
        const int fd = ::open(dir.localPath(name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool sized = fd >= 0 && ::ftruncate(fd, size) == 0;
        return fd >= 0 && ::close(fd) == 0 && sized;
    }

    testsupport::TempDir dir;
};

struct Case
{
    const char* name;
    RegularFileRead::Result result;
    qint64 size;
};

// size is the expected content size after read. It is 0 for every result other than Read, so a
// refused read must empty content.
const Case kCases[] = {
    {"good", RegularFileRead::Read, 3},
    {"toGood", RegularFileRead::Read, 3},
    {"empty", RegularFileRead::Read, 0},
    {"atLimit", RegularFileRead::Read, kLimit},
    {"overLimit", RegularFileRead::TooLarge, 0},
    {"folder", RegularFileRead::Folder, 0},
    {"pipe", RegularFileRead::NotRegularFile, 0},
    {"toPipe", RegularFileRead::NotRegularFile, 0},
    {"zero", RegularFileRead::NotRegularFile, 0},
    {"missing", RegularFileRead::CannotOpen, 0},
};

// A pipe that were opened or read would hold the caller, /dev/zero would
// fill its memory: the table runs in a child, which must end. The opened
// file holds the whole content of a regular file and is closed otherwise.
TEST_F(RegularFileReadTest, OnlyARegularFileWithinTheLimitIsRead)
{
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [this]() {
            int failures = 0;
            for (const Case& c : kCases) {
                // The preset text is 9 bytes, so a read that leaves content untouched shows up as
                // size 9 instead of the expected 0.
                QByteArray content = "left over";
                const RegularFileRead::Result read = RegularFileRead::read(dir.filePath(c.name), kLimit, content);
                const RegularFileRead::Result checked = RegularFileRead::check(dir.filePath(c.name), kLimit);
                QFile file;
                const RegularFileRead::Result opened = RegularFileRead::open(dir.filePath(c.name), kLimit, file);
                // -1 stands for a file that open left closed, which is what every result other
                // than Read expects.
                const qint64 openedSize = file.isOpen() ? file.readAll().size() : -1;
                const qint64 expectedOpenedSize = c.result == RegularFileRead::Read ? c.size : -1;
                EXPECT_EQ(read, c.result) << c.name;
                EXPECT_EQ(checked, c.result) << c.name;
                EXPECT_EQ(opened, c.result) << c.name;
                EXPECT_EQ(content.size(), c.size) << c.name;
                EXPECT_EQ(openedSize, expectedOpenedSize) << c.name;
                // Each case adds one per mismatch. The parent sees only the child's exit code and
                // output, so a nonzero count is what fails the test there.
                failures += read != c.result || checked != c.result || opened != c.result || content.size() != c.size ||
                            openedSize != expectedOpenedSize;
            }
            return failures;
        },
        testsupport::hangBoundMs());
    // A child that hit the bound has no useful output to show, so only the timeout is named.
    EXPECT_TRUE(child.succeeded()) << (child.timedOut ? "timed out" : child.output.constData());
}

// Both files are regular and within the limit, so this test can run in the test process itself.
TEST_F(RegularFileReadTest, TheContentIsTheFilesWhole)
{
    QByteArray content;
    ASSERT_EQ(RegularFileRead::read(dir.filePath("good"), kLimit, content), RegularFileRead::Read);
    EXPECT_EQ(content, QByteArray("abc"));
    // content still holds "abc" here; the expected kLimit zero bytes show that read replaces
    // content instead of appending to it.
    ASSERT_EQ(RegularFileRead::read(dir.filePath("atLimit"), kLimit, content), RegularFileRead::Read);
    EXPECT_EQ(content, QByteArray(kLimit, '\0'));
}

} // namespace
