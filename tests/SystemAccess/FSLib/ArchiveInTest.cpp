#include "SystemAccess/FSLib/ArchiveIn.h"
#include "SystemAccess/FSLib/ArchiveOut.h"
#include "SystemAccess/FSLib/DummyArchiveOwner.h"
#include "tests/SystemAccess/FSLib/RecordingArchiveOwner.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray xmlContent()
{
    QByteArray content;
    for (int i = 0; i < 3000; ++i)
        content.append("<v>" + QByteArray::number(i) + "</v>\n");
    return content;
}

// Everything below a folder, relative to it, sorted.
QStringList treeBelow(const QString& root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    paths.sort();
    return paths;
}

// An archive as our writer makes it: data/, data/x.xml, database.xml, a.b, axb.
class ArchiveInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.write("src/data/x.xml", xmlContent());
        dir.write("src/database.xml", "db");
        dir.write("src/a.b", "ab");
        dir.write("src/axb", "axb");
        ASSERT_EQ(::chmod(dir.localPath("src/data/x.xml").constData(), 0640), 0);
        const timespec times[2] = {{978307200, 0}, {978307200, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.localPath("src/data/x.xml").constData(), times, 0), 0);
        DummyArchiveOwner quiet;
        ArchiveOut out(&quiet);
        ASSERT_TRUE(out.Create(archivePath));
        for (const char* name : {"data", "database.xml", "a.b", "axb"})
            ASSERT_TRUE(out.AppendAs(dir.localPath(QString("src/") + name), name));
    }

    QString destination() const { return dir.filePath("dest"); }
    QByteArray dest() const { return destination().toLocal8Bit(); }
    QStringList extracted() const { return treeBelow(destination()); }

    testsupport::TempDir dir;
    const QByteArray archivePath = dir.localPath("in.tar");
    RecordingArchiveOwner owner;
};

struct PatternCase
{
    const char* what;
    const char* pattern;
    QStringList entries; // extracted, in archive order
};

class ArchiveInPatternTest : public ArchiveInTest, public ::testing::WithParamInterface<PatternCase>
{
};

// A pattern selects a path and everything that starts with it; each selected
// entry goes below the destination, and the owner hears that path.
TEST_P(ArchiveInPatternTest, SelectsByPathPrefix)
{
    const PatternCase& c = GetParam();
    ArchiveIn in(&owner);
    ASSERT_TRUE(in.Open(archivePath));
    EXPECT_EQ(in.Read(c.pattern, nullptr, dest()), !c.entries.isEmpty());
    EXPECT_FALSE(in.failed());
    QStringList told;
    QStringList files;
    for (const QString& entry : c.entries) {
        told << destination() + '/' + entry;
        files << QString(entry).remove(QRegExp("/$"));
    }
    EXPECT_EQ(owner.entries, told);
    files.sort();
    EXPECT_EQ(extracted(), files);
}

const QStringList kEverything = {"data/", "data/x.xml", "database.xml", "a.b", "axb"};

INSTANTIATE_TEST_SUITE_P(Patterns, ArchiveInPatternTest,
                         ::testing::Values(PatternCase{"prefix", "data", {"data/", "data/x.xml", "database.xml"}},
                                           PatternCase{"folder", "data/", {"data/", "data/x.xml"}},
                                           PatternCase{"escaped_point", "a.b", {"a.b"}},
                                           PatternCase{"escaped_plus", "a+", {}}, PatternCase{"star", "*", kEverything},
                                           PatternCase{"empty", "", kEverything},
                                           PatternCase{"null", nullptr, kEverything}),
                         [](const ::testing::TestParamInfo<PatternCase>& info) {
                             return std::string(info.param.what);
                         });

TEST_F(ArchiveInTest, RestoresContentPermissionsAndTime)
{
    ArchiveIn in(&owner);
    ASSERT_TRUE(in.Open(archivePath));
    ASSERT_TRUE(in.Read("data", nullptr, dest()));
    struct stat status;
    ASSERT_EQ(::stat(dir.localPath("dest/data/x.xml").constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtime, 978307200);
    EXPECT_EQ(dir.read("dest/data/x.xml"), xmlContent());
}

TEST_F(ArchiveInTest, WithoutDestinationEntriesKeepTheirPaths)
{
    QDir().mkpath(dir.filePath("work"));
    const QByteArray work = dir.localPath("work");
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [&] {
            if (::chdir(work.constData()) != 0)
                return 2;
            ArchiveIn in(&owner);
            return in.Open(archivePath) && in.Read("data", nullptr, nullptr) && !in.failed() ? 0 : 1;
        },
        10000);
    EXPECT_TRUE(child.succeeded()) << child.errors.constData();
    EXPECT_EQ(treeBelow(dir.filePath("work")), QStringList({"data", "data/x.xml", "database.xml"}));
}

// A new name selects one entry and extracts it under that name; the next read
// goes on after it.
TEST_F(ArchiveInTest, NewNameExtractsOneEntryAndTheNextReadGoesOn)
{
    ArchiveIn in(&owner);
    ASSERT_TRUE(in.Open(archivePath));
    EXPECT_TRUE(in.Read("data", "x.xml", dest()));
    EXPECT_EQ(owner.entries, QStringList({destination() + "/x.xml"}));
    EXPECT_EQ(dir.read("dest/x.xml"), xmlContent());
    EXPECT_TRUE(in.Read(nullptr, "a.b", dest()));
    EXPECT_TRUE(in.Read("*", nullptr, dest()));
    EXPECT_EQ(extracted(), QStringList({"a.b", "axb", "x.xml"}));
    EXPECT_FALSE(in.failed());
}

TEST_F(ArchiveInTest, ExactFilePathStopsTheReadAfterThatFile)
{
    ArchiveIn in(&owner);
    ASSERT_TRUE(in.Open(archivePath));
    EXPECT_TRUE(in.Read("database.xml", nullptr, dest()));
    EXPECT_EQ(extracted(), QStringList({"database.xml"}));
    EXPECT_TRUE(in.Read("", nullptr, dest()));
    EXPECT_EQ(extracted(), QStringList({"a.b", "axb", "database.xml"}));
}

TEST_F(ArchiveInTest, ReadAfterTheEndReturnsFalseUntilReopened)
{
    testsupport::QtMessageCapture capture;
    ArchiveIn in(&owner);
    ASSERT_TRUE(in.Open(archivePath));
    EXPECT_TRUE(capture.has("AIn\tOpen( '" + QString(archivePath) + "' )"));
    EXPECT_TRUE(in.Read("*", nullptr, dest()));
    capture.clear();
    owner.entries.clear();
    EXPECT_FALSE(in.Read("*", nullptr, dest()));
    EXPECT_TRUE(capture.complaints().isEmpty());
    EXPECT_TRUE(owner.entries.isEmpty());
    EXPECT_FALSE(in.failed());

    ASSERT_TRUE(in.Open(archivePath));
    EXPECT_TRUE(capture.has("AIn\tDestroy() OK"));
    EXPECT_TRUE(in.Read("axb", nullptr, dest()));
    EXPECT_EQ(owner.entries, QStringList({destination() + "/axb"}));
}

TEST_F(ArchiveInTest, CompressedArchiveCannotBeRead)
{
    {
        DummyArchiveOwner quiet;
        ArchiveOut out(&quiet, true);
        ASSERT_TRUE(out.Create(archivePath));
        ASSERT_TRUE(out.AppendAs(dir.localPath("src/a.b"), "a.b"));
    }
    testsupport::QtMessageCapture capture;
    ArchiveIn in(&owner);
    EXPECT_FALSE(in.Open(archivePath) && in.Read("*", nullptr, dest()));
    EXPECT_TRUE(in.failed());
    EXPECT_TRUE(capture.has("AIn\tDestroy() ERROR IN PROCESS"));
    EXPECT_FALSE(QFileInfo::exists(destination()));
}

TEST_F(ArchiveInTest, BadCallsFail)
{
    const struct
    {
        QByteArray open; // null: no open
        const char* pattern;
        const char* text;
    } cases[] = {
        {QByteArray(), "*", "DD: Read() in an invalid state!"},
        {"", "*", "DD: Open() an invalid argument!"},
        {"/nonexistent/in.tar", "*", "DD: archive_read_open_filename() failed!"},
        {archivePath, "data(", "DD: Read() an invalid pattern!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::QtMessageCapture capture;
        ArchiveIn in(&owner);
        EXPECT_FALSE((c.open.isNull() || in.Open(c.open)) && in.Read(c.pattern, nullptr, dest()));
        EXPECT_TRUE(in.failed());
        EXPECT_TRUE(capture.contains(c.text));
        EXPECT_TRUE(owner.entries.isEmpty());
    }
}

// GNU tar's long names are read; symbolic links are skipped unless asked for.
TEST_F(ArchiveInTest, ReadsGnuTarLongNamesAndSkipsSymbolicLinks)
{
    const std::string longPath = std::string(120, 'd') + "/" + std::string(120, 'f');
    archive* writer = archive_write_new();
    archive_write_set_format_gnutar(writer);
    ASSERT_EQ(archive_write_open_filename(writer, archivePath.constData()), ARCHIVE_OK);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, "link");
    archive_entry_set_filetype(entry, AE_IFLNK);
    archive_entry_set_perm(entry, 0777);
    archive_entry_set_symlink(entry, "data");
    archive_write_header(writer, entry);
    archive_entry_clear(entry);
    archive_entry_set_pathname(entry, longPath.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, 4);
    archive_write_header(writer, entry);
    archive_write_data(writer, "long", 4);
    archive_entry_free(entry);
    archive_write_free(writer);

    testsupport::QtMessageCapture capture;
    ArchiveIn in(&owner);
    ASSERT_TRUE(in.Open(archivePath));
    EXPECT_TRUE(in.Read("*", nullptr, dest()));
    EXPECT_TRUE(capture.has("AIn\tskipping link\tlink"));
    EXPECT_EQ(dir.read("dest/" + QString::fromStdString(longPath)), QByteArray("long"));
    EXPECT_EQ(owner.entries, QStringList({destination() + '/' + QString::fromStdString(longPath)}));
    struct stat status;
    EXPECT_NE(::lstat(dir.localPath("dest/link").constData(), &status), 0);
}

} // namespace
