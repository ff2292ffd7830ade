/*
 * Checks ArchiveOut, which writes files and whole folders into a tar file under given names and
 * tells its owner of each entry. contentsOf reads an archive back with libarchive, so entry order
 * and data can be compared, and Qt messages are captured as text. Further tests cover a missing
 * name, compression, a target created afresh, running out of file size in a child process, and the
 * rule that after the first failed append every later append fails and Destroy reports it.
 */
#include "SystemAccess/FSLib/ArchiveOut.h"
#include "tests/SystemAccess/FSLib/FileSizeLimit.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/SystemAccess/FSLib/RecordingArchiveOwner.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

// Entry paths in archive order and the data of every entry.
struct ArchiveContents
{
    QStringList paths;
    QMap<QString, QByteArray> data;
};

ArchiveContents contentsOf(const QByteArray& archivePath)
{
    ArchiveContents contents;
    archive* reader = archive_read_new();
    archive_read_support_format_tar(reader);
    // 10240 is the block size asked of the reader. If opening fails, the result has no entries.
    if (archive_read_open_filename(reader, archivePath.constData(), 10240) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
            const QString path = QString::fromUtf8(archive_entry_pathname(entry));
            QByteArray data(static_cast<int>(archive_entry_size(entry)), '\0');
            archive_read_data(reader, data.data(), static_cast<size_t>(data.size()));
            contents.paths << path;
            // A path seen twice keeps only its last data in the map, while paths lists it twice.
            contents.data.insert(path, data);
        }
    }
    archive_read_free(reader);
    return contents;
}

// More than one copy piece, not a multiple of it.
QByteArray largeContent()
{
    QByteArray content;
    for (int i = 0; i < 20000; ++i)
        content.append(static_cast<char>(i * 7 % 251));
    return content;
}

class ArchiveOutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.write("tree/b.txt", "b");
        dir.write("tree/a.xml", "<a/>");
        dir.write("tree/a.txt", largeContent());
        dir.write("tree/.hidden", "h");
        dir.write("tree/sub1/x.txt", "x");
        QDir().mkpath(dir.filePath("tree/sub2"));
        // One link names a file and one names a folder; neither appears in the archive of tree.
        ASSERT_EQ(::symlink("a.txt", dir.localPath("tree/link").constData()), 0);
        ASSERT_EQ(::symlink("../sub2", dir.localPath("tree/sub1/folderlink").constData()), 0);
    }

    QByteArray archivePath() const { return dir.localPath("out.tar"); }

    testsupport::TempDir dir;
    RecordingArchiveOwner owner;
};

TEST_F(ArchiveOutTest, FolderComesFirstThenSubfoldersThenFilesByTypeAndName)
{
    testsupport::QtMessageCapture capture;
    {
        ArchiveOut out(&owner);
        ASSERT_TRUE(out.Create(archivePath()));
        EXPECT_TRUE(out.AppendAs(dir.localPath("tree"), "pkg"));
        EXPECT_FALSE(out.failed());
    }
    // The folder comes first, then each subfolder followed by its content, then the files grouped
    // by extension (.txt before .xml) and by name within a group. .hidden and both links are left
    // out. The owner hears folder names without a slash, while the archive stores them with one.
    EXPECT_EQ(owner.entries,
              QStringList({"pkg", "pkg/sub1", "pkg/sub1/x.txt", "pkg/sub2", "pkg/a.txt", "pkg/b.txt", "pkg/a.xml"}));
    const ArchiveContents contents = contentsOf(archivePath());
    EXPECT_EQ(contents.paths,
              QStringList({"pkg/", "pkg/sub1/", "pkg/sub1/x.txt", "pkg/sub2/", "pkg/a.txt", "pkg/b.txt", "pkg/a.xml"}));
    EXPECT_EQ(contents.data.value("pkg/a.txt"), largeContent());
    EXPECT_EQ(contents.data.value("pkg/a.xml"), QByteArray("<a/>"));
    EXPECT_TRUE(capture.has("AOut\tCreate( '" + QString(archivePath()) + "' )"));
    EXPECT_TRUE(capture.has("AOut\tDestroy() OK"));
}

TEST_F(ArchiveOutTest, SymbolicLinkGivenDirectlyIsSkippedWithSuccess)
{
    ArchiveOut out(&owner);
    ASSERT_TRUE(out.Create(archivePath()));
    // A symbolic link given directly returns true, adds nothing and does not set failed().
    EXPECT_TRUE(out.AppendAs(dir.localPath("tree/link"), "link"));
    EXPECT_TRUE(out.AppendAs(dir.localPath("tree/b.txt"), "b.txt"));
    out.Destroy();
    EXPECT_FALSE(out.failed());
    EXPECT_EQ(owner.entries, QStringList({"b.txt"}));
    EXPECT_EQ(contentsOf(archivePath()).paths, QStringList({"b.txt"}));
}

TEST_F(ArchiveOutTest, MissingNameMeansThePathItself)
{
    const QByteArray path = dir.localPath("tree/b.txt");
    ArchiveOut out(&owner);
    ASSERT_TRUE(out.Create(archivePath()));
    // A null name and an empty name both store the given path, here absolute. The archive then
    // holds that path twice.
    EXPECT_TRUE(out.AppendAs(path, nullptr));
    EXPECT_TRUE(out.AppendAs(path, ""));
    out.Destroy();
    EXPECT_EQ(owner.entries, QStringList({path, path}));
    EXPECT_EQ(contentsOf(archivePath()).paths, QStringList({path, path}));
}

TEST_F(ArchiveOutTest, GzipWriterCompresses)
{
    ArchiveOut out(&owner, true);
    ASSERT_TRUE(out.Create(archivePath()));
    EXPECT_TRUE(out.AppendAs(dir.localPath("tree/b.txt"), "b.txt"));
    out.Destroy();
    // Compression is checked only by the file's first two bytes.
    EXPECT_TRUE(dir.read("out.tar").startsWith("\x1f\x8b"));
}

TEST_F(ArchiveOutTest, CreateFailsOnBadPaths)
{
    const struct
    {
        QByteArray path;
        const char* text;
    } cases[] = {
        {"", "DD: Create() an invalid argument!"},
        {dir.localPath("missing/out.tar"), "DD: CreateFreshFile() failed!"},
        {dir.localPath("tree/sub1"), "DD: CreateFreshFile() failed!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::QtMessageCapture capture;
        ArchiveOut out(&owner);
        EXPECT_FALSE(out.Create(c.path));
        EXPECT_TRUE(out.failed());
        // After a failed Create, AppendAs also fails and logs its own failure.
        EXPECT_FALSE(out.AppendAs(dir.localPath("tree/b.txt"), "b.txt"));
        EXPECT_TRUE(capture.contains(c.text));
        EXPECT_TRUE(capture.contains("DD: AppendAs() failed!"));
        EXPECT_TRUE(owner.entries.isEmpty());
    }
    // Create does not make missing parent folders.
    EXPECT_FALSE(dir.exists("missing"));
}

// Whatever stands at the archive's name, the archive goes into a new file
// of its own and nothing a link names is written.
TEST_F(ArchiveOutTest, ArchiveIsCreatedAfresh)
{
    const QByteArray target = archivePath();
    const QByteArray source = dir.localPath("tree/a.xml");
    // The lambda returns true only when Create, AppendAs and Destroy all succeed with no failure
    // recorded.
    preparedtemporary::expectSafeWrites(dir.filePath("out.tar"), dir.filePath("outside"), [&] {
        RecordingArchiveOwner recorder;
        ArchiveOut out(&recorder);
        if (!out.Create(target) || !out.AppendAs(source, "a.xml"))
            return false;
        out.Destroy();
        return !out.failed();
    });
}

// An archive that does not fit on the medium ends as a failure.
TEST_F(ArchiveOutTest, ArchiveBeyondTheSpaceLeftFails)
{
    const QByteArray target = archivePath();
    const QByteArray source = dir.localPath("tree/a.txt");
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [&] {
            // In the child, files may not grow beyond 4096 bytes, so the 20000-byte a.txt cannot
            // fit. Codes 2 and 3 tell setup failures apart from the outcome under test.
            if (!limitFileSize(4096))
                return 2;
            RecordingArchiveOwner recorder;
            ArchiveOut out(&recorder);
            if (!out.Create(target))
                return 3;
            out.AppendAs(source, "a.txt");
            out.Destroy();
            // Success here means the failure was recorded by the time Destroy ran.
            return out.failed() ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(child.exitCode, 0) << child.errors.constData();
}

struct FailingAppend
{
    const char* what;
    QString path;      // relative to the temporary folder
    std::string name;  // in the archive
    QStringList texts; // among the messages
};

class ArchiveOutFailureTest : public ArchiveOutTest, public ::testing::WithParamInterface<FailingAppend>
{
};

// The first failure sticks: every later append fails at once, destroy reports
// it, and what was written before stays readable.
TEST_P(ArchiveOutFailureTest, FailureSticks)
{
    const FailingAppend& c = GetParam();
    // The name of 200 characters under long/ gives the third case a child whose archive path, pkg/
    // plus 200 characters, is too long.
    dir.write("long/" + QString(200, 'n'), "n");
    testsupport::QtMessageCapture capture;
    ArchiveOut out(&owner);
    ASSERT_TRUE(out.Create(archivePath()));
    // This entry is written before the failure and must still be readable afterwards.
    ASSERT_TRUE(out.AppendAs(dir.localPath("tree/b.txt"), "first"));
    EXPECT_FALSE(out.AppendAs(dir.localPath(c.path), c.name.c_str()));
    EXPECT_TRUE(out.failed());
    const QString texts = capture.messages().join('\n');
    for (const QString& text : c.texts)
        EXPECT_TRUE(texts.contains(text)) << qPrintable(text);

    capture.clear();
    // Once failed, AppendAs refuses at once, so "later" never reaches the archive.
    EXPECT_FALSE(out.AppendAs(dir.localPath("tree/a.xml"), "later"));
    out.Destroy();
    EXPECT_TRUE(capture.contains("DD: AppendAs() failed!"));
    EXPECT_TRUE(capture.has("AOut\tDestroy() ERROR IN PROCESS"));
    EXPECT_EQ(contentsOf(archivePath()).paths.first(), "first");
    EXPECT_FALSE(contentsOf(archivePath()).paths.contains("later"));
}

// The first case names a missing path, and the second a 300-character name that ustar headers
// cannot hold. In the third, a failing child makes its folder's append fail, and the messages name
// both the child's archive path and the folder's source path with its archive name.
INSTANTIATE_TEST_SUITE_P(
    Appends, ArchiveOutFailureTest,
    ::testing::Values(FailingAppend{"missing path", "tree/none", "none", {"DD: stat() failed!"}},
                      FailingAppend{"name too long for ustar",
                                    "tree/a.xml",
                                    std::string(300, 'x'),
                                    {"AOut\tarchive_write_header() returned (-25)\n\t\t36 'File name too long'",
                                     "DD: archive_write_header() failed!"}},
                      FailingAppend{"child of a folder fails",
                                    "long",
                                    "pkg",
                                    {"DD: archive_write_header() failed!", "\n\t\t\tas 'pkg/" + QString(200, 'n') + "'",
                                     "/long'\n\t\t\tas 'pkg'"}}),
    [](const ::testing::TestParamInfo<FailingAppend>& info) {
        // gtest test names may not contain spaces, so they become underscores.
        return QString(info.param.what).replace(' ', '_').toStdString();
    });

} // namespace
