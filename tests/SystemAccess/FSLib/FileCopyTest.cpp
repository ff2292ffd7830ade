/*
 * Checks copyToNewFile, which copies a source file to a target name that must still be free and
 * returns whether it did. Each case works in its own TempDir. The copy's bytes and permission bits
 * are compared with the source's, and a refused or failed copy must leave no target behind. Cases
 * that could block forever (a FIFO, /dev/zero) or that change process-wide state (a file-size
 * limit) run in a child process bounded by hangBoundMs, so a hang shows up as timedOut instead of
 * stalling the suite.
 */
#include "SystemAccess/FSLib/FileCopy.h"

#include "tests/SystemAccess/FSLib/FileSizeLimit.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Byte at is (at*131)%251, e.g. 0, 131, 11 (262%251). The period of 251 is no power of two, so a
// chunk written 4096 bytes off shifts the pattern by 80 and the comparison fails.
QByteArray patterned(int size)
{
    QByteArray bytes(size, '\0');
    for (int at = 0; at < size; ++at)
        bytes[at] = char((at * 131) % 251);
    return bytes;
}

// Masks to permission and special bits, which keeps the file-type bits out of the comparison. A
// failed stat gives 0, which no case expects.
mode_t modeOf(const testsupport::TempDir& dir, const QString& relative)
{
    struct stat status;
    return ::stat(dir.localPath(relative).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

struct CopyCase
{
    const char* label;
    QByteArray content;
    mode_t mode;
    bool throughLink;
};

// The copy holds the source's bytes and permission bits; a symbolic link
// to a file is copied as that file.
TEST(FileCopyTest, CopyHoldsTheBytesAndPermissions)
{
    // 3 MiB + 17 takes many reads and ends with a partial chunk. 0600 and 0755 check that
    // restrictive bits and execute bits both survive.
    const CopyCase cases[] = {
        {"empty file", QByteArray(), 0644, false},
        {"small file, executable", QByteArray("#!/bin/sh\n"), 0755, false},
        {"several megabytes, private", patterned(3 * 1024 * 1024 + 17), 0600, false},
        {"through a symbolic link", QByteArray("linked"), 0640, true},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir;
        ASSERT_TRUE(dir.write("source", c.content));
        // The mode is set after writing, so the expected value does not depend on the umask at
        // creation.
        ASSERT_EQ(::chmod(dir.localPath("source").constData(), c.mode), 0);
        QString source = dir.filePath("source");
        // The copy must follow the link and produce the linked file's content and mode, not
        // another link.
        if (c.throughLink) {
            ASSERT_TRUE(QFile::link(source, dir.filePath("link")));
            source = dir.filePath("link");
        }
        EXPECT_TRUE(copyToNewFile(source, dir.filePath("copy")));
        EXPECT_EQ(dir.read("copy"), c.content);
        EXPECT_EQ(modeOf(dir, "copy"), c.mode);
    }
}

TEST(FileCopyTest, ExistingTargetIsLeftAlone)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.write("source", "new"));
    ASSERT_TRUE(dir.write("copy", "old"));
    EXPECT_FALSE(copyToNewFile(dir.filePath("source"), dir.filePath("copy")));
    EXPECT_EQ(dir.read("copy"), QByteArray("old"));
}

// A missing source and a folder give no target at all.
TEST(FileCopyTest, SourceThatIsNoFileGivesNoTarget)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.write("folder/inside", "x"));
    for (const char* source : {"missing", "folder"}) {
        SCOPED_TRACE(source);
        EXPECT_FALSE(copyToNewFile(dir.filePath(source), dir.filePath("copy")));
        EXPECT_FALSE(dir.exists("copy"));
    }
}

// A FIFO or a device as source fails at once, without waiting for a
// writer or reading without end.
TEST(FileCopyTest, SourceThatIsNoRegularFileFailsAtOnce)
{
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.localPath("fifo").constData(), 0644), 0);
    for (const QString& source : {dir.filePath("fifo"), QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(source.toStdString());
        // Returns 1 on an unexpected success, so exit code 0 means refused. A blocking open of the
        // FIFO or an endless read of /dev/zero would end as timedOut.
        const platform::ProcessResult child = testsupport::ChildProcess::run(
            [&] { return copyToNewFile(source, dir.filePath("copy")) ? 1 : 0; }, testsupport::hangBoundMs());
        EXPECT_FALSE(child.timedOut);
        EXPECT_EQ(child.exitCode, 0);
        EXPECT_FALSE(dir.exists("copy"));
    }
}

struct LimitCase
{
    const char* label;
    int size;
    qint64 limit;
    bool copies;
};

// A source up to the limit is copied; a larger one leaves no target.
TEST(FileCopyTest, SizeLimitIsKept)
{
    // The pair 300000/300000 and 300001/300000 shows the limit is inclusive; -1 means no limit.
    const LimitCase cases[] = {
        {"no limit", 300000, -1, true},
        {"exactly at the limit", 300000, 300000, true},
        {"one byte beyond", 300001, 300000, false},
        {"empty file, zero limit", 0, 0, true},
        {"far beyond", 3 * 1024 * 1024, 1024, false},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir;
        ASSERT_TRUE(dir.write("source", patterned(c.size)));
        EXPECT_EQ(copyToNewFile(dir.filePath("source"), dir.filePath("copy"), c.limit), c.copies);
        EXPECT_EQ(dir.exists("copy"), c.copies);
        if (c.copies) {
            EXPECT_EQ(dir.read("copy"), patterned(c.size));
        }
    }
}

// A link at the target's name, even to a missing file, is no free name.
TEST(FileCopyTest, LinkAtTheTargetIsNeverWrittenThrough)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.write("source", "new"));
    // copy is a dangling link to outside. Writing through it would create outside.
    ASSERT_EQ(::symlink(dir.localPath("outside").constData(), dir.localPath("copy").constData()), 0);
    EXPECT_FALSE(copyToNewFile(dir.filePath("source"), dir.filePath("copy")));
    EXPECT_FALSE(dir.exists("outside"));
}

// A copy that cannot be written completely leaves no partial target.
TEST(FileCopyTest, FailedWriteRemovesThePartialTarget)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.write("source", patterned(256 * 1024)));
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [&] {
            // Exit code 2 separates a failure to set the limit from copyToNewFile wrongly
            // succeeding (1).
            if (!limitFileSize(64 * 1024))
                return 2;
            // A 256 KiB source under a 64 KiB cap gets a short write after 64 KiB, which the copy
            // must notice and undo.
            return copyToNewFile(dir.filePath("source"), dir.filePath("copy")) ? 1 : 0;
        },
        testsupport::hangBoundMs());
    EXPECT_TRUE(child.succeeded()) << child.errors.constData();
    EXPECT_FALSE(dir.exists("copy"));
}

} // namespace
