/*
 * Checks ArchiveIn against tar archives that ArchiveOut writes in SetUp, and against archives
 * built directly with libarchive. Each test opens an archive and calls Read with a pattern, an
 * optional new name and a destination. It then compares what the RecordingArchiveOwner was told,
 * what landed on disk and the Qt messages captured during the call. Reads on one opened archive
 * continue where the previous read stopped, and after the end only a new Open starts over. A
 * second fixture writes pax archives whose members carry file flags or extended attributes, and
 * checks that extraction drops them.
 */
#include "SystemAccess/FSLib/ArchiveIn.h"
#include "SystemAccess/FSLib/ArchiveOut.h"
#include "SystemAccess/FSLib/DummyArchiveOwner.h"
#include "tests/SystemAccess/FSLib/RecordingArchiveOwner.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Returns the same bytes on every call, so a test can compare an extracted file with a fresh call.
// Each line is 8 bytes plus the digits of i, for example "<v>0</v>\n" is 9 bytes. That gives 90 +
// 900 + 9900 + 24000 = 34890 bytes, spread over many tar blocks.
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
    // Hidden and System make dot-files, links and other special entries show up, and
    // NoDotAndDotDot keeps . and .. out. Folders appear without a trailing slash.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    // Sorting makes the result independent of the order in which QDirIterator walks the tree.
    paths.sort();
    return paths;
}

// An archive as our writer makes it: data/, data/x.xml, database.xml, a.b, axb.
class ArchiveInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The four entries below become data/, data/x.xml, database.xml, a.b and axb in the
        // archive. The pattern cases depend on the names a.b and axb differing only where a
        // pattern holds a point.
        dir.write("src/data/x.xml", xmlContent());
        dir.write("src/database.xml", "db");
        dir.write("src/a.b", "ab");
        dir.write("src/axb", "axb");
        // chmod sets the mode regardless of the umask, so RestoresContentPermissionsAndTime can
        // expect exactly 0640 after extraction.
        ASSERT_EQ(::chmod(dir.localPath("src/data/x.xml").constData(), 0640), 0);
        // utimensat takes access time first and modification time second; both get the same value,
        // which the restore test reads back as st_mtime.
        const timespec times[2] = {{978307200, 0}, {978307200, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.localPath("src/data/x.xml").constData(), times, 0), 0);
        // The writer reports its entries to a separate owner, so the fixture's owner.entries holds
        // only what ArchiveIn reports.
        DummyArchiveOwner quiet;
        ArchiveOut out(&quiet);
        ASSERT_TRUE(out.Create(archivePath));
        // This loop sets the archive order that PatternCase entries and owner.entries are compared
        // against.
        for (const char* name : {"data", "database.xml", "a.b", "axb"})
            ASSERT_TRUE(out.AppendAs(dir.localPath(QString("src/") + name), name));
    }

    QString destination() const { return dir.filePath("dest"); }
    // Read takes local 8-bit bytes, while destination() is the QString form used to build the
    // expected owner paths.
    QByteArray dest() const { return destination().toLocal8Bit(); }
    QStringList extracted() const { return treeBelow(destination()); }

    testsupport::TempDir dir;
    // Initialised after dir because members are built in declaration order and localPath needs the
    // temporary folder to exist.
    const QByteArray archivePath = dir.localPath("in.tar");
    RecordingArchiveOwner owner;
};

struct PatternCase
{
    const char* what;
    const char* pattern;
    // Folders end in '/', as the owner is told them.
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
    // Read returns true only when the pattern selected at least one entry. "a+" selects nothing,
    // so Read returns false, yet failed() stays false.
    EXPECT_EQ(in.Read(c.pattern, nullptr, dest()), !c.entries.isEmpty());
    EXPECT_FALSE(in.failed());
    QStringList told;
    QStringList files;
    for (const QString& entry : c.entries) {
        told << destination() + '/' + entry;
        // The owner hears a folder with its slash, while treeBelow lists it without one. For
        // example, "data/" is expected as <dest>/data/ from the owner and as "data" on disk.
        files << QString(entry).remove(QRegExp("/$"));
    }
    EXPECT_EQ(owner.entries, told);
    files.sort();
    EXPECT_EQ(extracted(), files);
}

// Every entry in archive order, expected for the three patterns that select everything.
const QStringList kEverything = {"data/", "data/x.xml", "database.xml", "a.b", "axb"};

// "data" also selects database.xml because that name starts with "data", while "data/" keeps only
// the folder and its content. "a.b" leaves axb out, so the point matches only a point. "a+"
// matches no entry. "*", an empty pattern and a null pattern all select everything.
INSTANTIATE_TEST_SUITE_P(Patterns, ArchiveInPatternTest,
                         ::testing::Values(PatternCase{"prefix", "data", {"data/", "data/x.xml", "database.xml"}},
                                           PatternCase{"folder", "data/", {"data/", "data/x.xml"}},
                                           PatternCase{"escaped_point", "a.b", {"a.b"}},
                                           PatternCase{"escaped_plus", "a+", {}}, PatternCase{"star", "*", kEverything},
                                           PatternCase{"empty", "", kEverything},
                                           PatternCase{"null", nullptr, kEverything}),
                         [](const ::testing::TestParamInfo<PatternCase>& info) {
                             // gtest builds each instance's name from the case's what field.
                             return std::string(info.param.what);
                         });

TEST_F(ArchiveInTest, RestoresContentPermissionsAndTime)
{
    ArchiveIn in(&owner);
    ASSERT_TRUE(in.Open(archivePath));
    ASSERT_TRUE(in.Read("data", nullptr, dest()));
    struct stat status;
    ASSERT_EQ(::stat(dir.localPath("dest/data/x.xml").constData(), &status), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtime, 978307200);
    EXPECT_EQ(dir.read("dest/data/x.xml"), xmlContent());
}

TEST_F(ArchiveInTest, WithoutDestinationEntriesKeepTheirPaths)
{
    QDir().mkpath(dir.filePath("work"));
    const QByteArray work = dir.localPath("work");
    // Runs in a child process because chdir changes the working directory of the whole process.
    // The hang bound limits how long the child may run.
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [&] {
            // Exit code 2 tells a failed chdir apart from a failed read, which gives 1.
            if (::chdir(work.constData()) != 0)
                return 2;
            ArchiveIn in(&owner);
            return in.Open(archivePath) && in.Read("data", nullptr, nullptr) && !in.failed() ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_TRUE(child.succeeded()) << child.errors.constData();
    // With a null destination, entries land relative to the working directory, keeping their
    // archive paths; folders are listed without their slash.
    EXPECT_EQ(treeBelow(dir.filePath("work")), QStringList({"data", "data/x.xml", "database.xml"}));
}

// A new name selects one entry and extracts it under that name; the next read
// goes on after it.
TEST_F(ArchiveInTest, NewNameExtractsOneEntryAndTheNextReadGoesOn)
{
    ArchiveIn in(&owner);
    ASSERT_TRUE(in.Open(archivePath));
    // With a new name, only one entry is extracted, and it is stored as dest/x.xml with the
    // content of data/x.xml.
    EXPECT_TRUE(in.Read("data", "x.xml", dest()));
    EXPECT_EQ(owner.entries, QStringList({destination() + "/x.xml"}));
    EXPECT_EQ(dir.read("dest/x.xml"), xmlContent());
    // This read and the next continue past the entries already consumed. The final tree holds
    // x.xml, a.b and axb, and neither a data folder nor database.xml.
    EXPECT_TRUE(in.Read(nullptr, "a.b", dest()));
    EXPECT_TRUE(in.Read("*", nullptr, dest()));
    EXPECT_EQ(extracted(), QStringList({"a.b", "axb", "x.xml"}));
    EXPECT_FALSE(in.failed());
}

TEST_F(ArchiveInTest, ExactFilePathStopsTheReadAfterThatFile)
{
    ArchiveIn in(&owner);
    ASSERT_TRUE(in.Open(archivePath));
    // An exact file path ends this read after database.xml. The following read with an empty
    // pattern, which otherwise selects everything, finds only a.b and axb left.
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
    // Open logs the archive path in this exact form.
    EXPECT_TRUE(capture.has("AIn\tOpen( '" + QString(archivePath) + "' )"));
    EXPECT_TRUE(in.Read("*", nullptr, dest()));
    capture.clear();
    owner.entries.clear();
    // The first "*" read consumed the whole archive. Reading again returns false, but it sets no
    // failure, logs no complaint and tells the owner nothing.
    EXPECT_FALSE(in.Read("*", nullptr, dest()));
    EXPECT_TRUE(capture.complaints().isEmpty());
    EXPECT_TRUE(owner.entries.isEmpty());
    EXPECT_FALSE(in.failed());

    // Opening again on the same reader first tears down the old handle, which logs Destroy() OK.
    // Reading then starts again from the first entry, so axb is found.
    ASSERT_TRUE(in.Open(archivePath));
    EXPECT_TRUE(capture.has("AIn\tDestroy() OK"));
    EXPECT_TRUE(in.Read("axb", nullptr, dest()));
    EXPECT_EQ(owner.entries, QStringList({destination() + "/axb"}));
}

TEST_F(ArchiveInTest, CompressedArchiveCannotBeRead)
{
    {
        DummyArchiveOwner quiet;
        // The second argument makes the writer compress its output. The enclosing block destroys
        // the writer so the file is complete before it is read.
        ArchiveOut out(&quiet, true);
        ASSERT_TRUE(out.Create(archivePath));
        ASSERT_TRUE(out.AppendAs(dir.localPath("src/a.b"), "a.b"));
    }
    testsupport::QtMessageCapture capture;
    ArchiveIn in(&owner);
    // Either Open or Read may be the call that fails. The test requires only that the pair does
    // not succeed and that failed() is set.
    EXPECT_FALSE(in.Open(archivePath) && in.Read("*", nullptr, dest()));
    EXPECT_TRUE(in.failed());
    EXPECT_TRUE(capture.has("AIn\tDestroy() ERROR IN PROCESS"));
    // Nothing is extracted, and the destination folder is not even created.
    EXPECT_FALSE(QFileInfo::exists(destination()));
}

TEST_F(ArchiveInTest, BadCallsFail)
{
    // The cases fail at successive steps: Read before any Open, Open with an empty path, Open of a
    // file that does not exist, and a pattern that Read rejects as invalid.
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
        // A null open field skips Open, so Read runs on a reader that was never opened. Every case
        // must leave failed() set and the owner untold.
        EXPECT_FALSE((c.open.isNull() || in.Open(c.open)) && in.Read(c.pattern, nullptr, dest()));
        EXPECT_TRUE(in.failed());
        EXPECT_TRUE(capture.contains(c.text));
        EXPECT_TRUE(owner.entries.isEmpty());
    }
}

// GNU tar's long names are read; symbolic links are skipped unless asked for.
TEST_F(ArchiveInTest, ReadsGnuTarLongNamesAndSkipsSymbolicLinks)
{
    // Each part has 120 characters, 241 in all. No single part fits the 100-byte name field of a
    // tar header, so the GNU long-name extension must carry the path.
    const std::string longPath = std::string(120, 'd') + "/" + std::string(120, 'f');
    archive* writer = archive_write_new();
    archive_write_set_format_gnutar(writer);
    ASSERT_EQ(archive_write_open_filename(writer, archivePath.constData()), ARCHIVE_OK);
    // One entry object serves both headers, and archive_entry_clear resets it between the link and
    // the regular file.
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
    // The link is logged as skipped and never reported to the owner. The lstat failing below shows
    // that nothing was created at dest/link.
    EXPECT_TRUE(capture.has("AIn\tskipping link\tlink"));
    EXPECT_EQ(dir.read("dest/" + QString::fromStdString(longPath)), QByteArray("long"));
    EXPECT_EQ(owner.entries, QStringList({destination() + '/' + QString::fromStdString(longPath)}));
    struct stat status;
    EXPECT_NE(::lstat(dir.localPath("dest/link").constData(), &status), 0);
}

// The file flags of a file or folder, or -1 when they cannot be read.
long fileFlags(const QByteArray& path)
{
    // O_NONBLOCK keeps open from waiting on a FIFO. Folders open read-only too, so the flags of
    // files and folders can both be queried.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int flags = 0;
    // The descriptor is closed whether or not the ioctl succeeded. A failed query gives -1, which
    // no flag set read here takes.
    const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return read ? flags : -1;
}

bool setFileFlags(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return set;
}

// The three flags the attribute cases carry. Masking with them ignores any other bits fileFlags
// reports for an entry.
constexpr int kForeignFlags = FS_IMMUTABLE_FL | FS_APPEND_FL | FS_NODUMP_FL;

// A member of a pax archive made elsewhere that carries file flags or an
// extended attribute (SCHILY.fflags, SCHILY.xattr.*).
struct AttributeCase
{
    const char* what;
    const char* member; // "stage" or "stage/member.xml"
    // Zero means no flags; any other value is written as the entry's fflags.
    int flags;
    // Null means no attribute; otherwise this is the attribute's name, stored with the value
    // "panel".
    const char* xattr;
};

// gtest prints a parameter through this overload, so failure output names the case.
void PrintTo(const AttributeCase& c, std::ostream* os)
{
    *os << c.what;
}

class ArchiveInAttributeTest : public ::testing::TestWithParam<AttributeCase>
{
protected:
    // Whatever the extraction made immutable or append-only is released, so
    // that the temporary folder can go even when the test failed.
    void TearDown() override
    {
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QByteArray path = QFile::encodeName(it.next());
            const long flags = fileFlags(path);
            // flags > 0 skips entries whose flags could not be read (-1) and those with none set.
            // Only the foreign bits are cleared; the rest are written back unchanged.
            if (flags > 0 && (flags & kForeignFlags) != 0)
                setFileFlags(path, static_cast<int>(flags & ~kForeignFlags));
        }
    }

    // Whether the temporary folder's file system keeps the case's flag or
    // attribute at all.
    bool fileSystemHolds(const AttributeCase& c) const
    {
        const QByteArray probe = dir.localPath("probe");
        // A probe file in the same folder tests the same file system the extraction will use.
        if (!dir.write("probe", "p"))
            return false;
        const long flags = fileFlags(probe);
        bool holds = flags >= 0;
        if (holds && c.flags != 0) {
            // Setting the flag can fail, for example without the privilege it needs. Either way
            // the old flags are written back at once, so the probe can be unlinked.
            holds = setFileFlags(probe, static_cast<int>(flags | c.flags));
            setFileFlags(probe, static_cast<int>(flags));
        }
        if (holds && c.xattr)
            holds = ::setxattr(probe.constData(), c.xattr, "p", 1, 0) == 0;
        ::unlink(probe.constData());
        return holds;
    }

    bool writeArchive(const AttributeCase& c) const
    {
        archive* writer = archive_write_new();
        archive_write_set_format_pax(writer);
        bool written = archive_write_open_filename(writer, archivePath.constData()) == ARCHIVE_OK;
        archive_entry* entry = archive_entry_new();
        // Always writes the folder stage and then the six-byte file stage/member.xml. Only the
        // member named by the case gets the flag or the attribute.
        for (const char* member : {"stage", "stage/member.xml"}) {
            const bool folder = std::strcmp(member, "stage") == 0;
            archive_entry_clear(entry);
            archive_entry_set_pathname(entry, member);
            archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
            archive_entry_set_perm(entry, folder ? 0755 : 0644);
            archive_entry_set_size(entry, folder ? 0 : 6);
            if (std::strcmp(member, c.member) == 0) {
                if (c.flags != 0)
                    archive_entry_set_fflags(entry, static_cast<unsigned long>(c.flags), 0);
                if (c.xattr)
                    archive_entry_xattr_add_entry(entry, c.xattr, "panel", 5);
            }
            // Once written is false, short-circuiting skips later header and data writes, but the
            // loop still runs and the entry and writer are still freed.
            written = written && archive_write_header(writer, entry) == ARCHIVE_OK &&
                      (folder || archive_write_data(writer, "<x/>\n\n", 6) == 6);
        }
        archive_entry_free(entry);
        // archive_write_free also closes the archive, so its result counts: buffered data can fail
        // to reach the file only at this point.
        return archive_write_free(writer) == ARCHIVE_OK && written;
    }

    testsupport::TempDir dir;
    // Declared after dir, so the temporary folder exists when localPath runs.
    const QByteArray archivePath = dir.localPath("foreign.tar");
};

// Members arrive without the sender's flags and attributes, and the folder
// they went into can be emptied afterwards.
TEST_P(ArchiveInAttributeTest, ExtractsWithoutFlagsOrAttributes)
{
    const AttributeCase& c = GetParam();
    if (!fileSystemHolds(c))
        GTEST_SKIP() << "the temporary folder's file system cannot hold " << c.what;
    ASSERT_TRUE(writeArchive(c));
    DummyArchiveOwner quiet;
    ArchiveIn in(&quiet);
    ASSERT_TRUE(in.Open(archivePath));
    // A null pattern and a null new name extract every member into dest.
    EXPECT_TRUE(in.Read(nullptr, nullptr, dir.localPath("dest")));
    in.Destroy();
    EXPECT_EQ(dir.read("dest/stage/member.xml"), QByteArray("<x/>\n\n"));
    const QByteArray member = dir.localPath(QString("dest/") + c.member);
    // Only the foreign bits must be absent. A failed fileFlags gives -1, and -1 & kForeignFlags is
    // nonzero, so an unreadable entry fails the check too.
    EXPECT_EQ(fileFlags(member) & kForeignFlags, 0);
    if (c.xattr) {
        char value[16];
        // getxattr returns -1 when the named attribute is absent.
        EXPECT_EQ(::getxattr(member.constData(), c.xattr, value, sizeof value), -1);
    }
    // An immutable or append-only entry would stop removeRecursively, so success shows that
    // extraction left none behind.
    EXPECT_TRUE(QDir(dir.filePath("dest")).removeRecursively());
}

// Four cases put the flag or attribute on the file and two on the folder stage. The trusted
// namespace usually needs privilege, so that case may skip.
INSTANTIATE_TEST_SUITE_P(
    Foreign, ArchiveInAttributeTest,
    ::testing::Values(AttributeCase{"immutable_file", "stage/member.xml", FS_IMMUTABLE_FL, nullptr},
                      AttributeCase{"append_only_file", "stage/member.xml", FS_APPEND_FL, nullptr},
                      AttributeCase{"no_dump_file", "stage/member.xml", FS_NODUMP_FL, nullptr},
                      AttributeCase{"immutable_folder", "stage", FS_IMMUTABLE_FL, nullptr},
                      AttributeCase{"user_attribute", "stage/member.xml", 0, "user.origin"},
                      AttributeCase{"trusted_attribute", "stage", 0, "trusted.origin"}),
    [](const ::testing::TestParamInfo<AttributeCase>& info) { return std::string(info.param.what); });

} // namespace
