/*
 * Checks the atomic file helpers. SaveFileAtomicHelper writes data into a temporary file beside
 * the target, whose name ends in GetAtomicTmpSuffix, and renames it over the target; a compressed
 * variant is stored under a .lzo name. RetrieveFileAtomicHelper reads one variant and falls back
 * to the other. Further tests cover the lower pieces (fresh files, RenameReplacing, the close
 * helpers), inode conflicts, start-up repair of leftovers and StoreData. Messages are captured and
 * compared as exact text. Cases that need a file-size limit or dropped rights run in a child
 * process.
 */
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "platform/Clock.h"
#include "tests/SystemAccess/FSLib/FileSizeLimit.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/SystemAccess/FSLib/ReadOnlyFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/ManualClock.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only the start of each line is given, so tests look for these with contains or count.
const QString kErrnoNoEntry = QStringLiteral("DD: errno 2 ('No such file or directory') @ SaveFileAtomicHelper # ");
const QString kErrnoIsDirectory = QStringLiteral("DD: errno 21 ('Is a directory') @ SaveFileAtomicHelper # ");

class AtomicFileHelpersTest : public ::testing::Test
{
protected:
    QString path(const QString& relative) const { return dir.filePath(relative); }
    // path gives QString names for the helpers, and local gives 8-bit bytes for system calls.
    QByteArray local(const QString& relative) const { return dir.localPath(relative); }

    int save(const QString& relative, const QByteArray& data, bool compress = false) const
    {
        // Passes the size explicitly, so the data is written in full even when it holds zero
        // bytes.
        return SaveFileAtomicHelper(path(relative), data.constData(), data.size(), compress);
    }

    // Files or folders ending in .tmp directly in the temporary folder, hidden ones included. An
    // empty list means no temporary file stayed behind.
    QStringList leftovers() const { return QDir(dir.path()).entryList({"*.tmp"}, QDir::AllEntries | QDir::Hidden); }

    // A fixed text printed through DebugDumpAt.
    bool reported(const QString& text) const { return capture.contains("DD: " + text + " at line "); }

    long inode(const QString& relative) const
    {
        struct stat info;
        // Returns -1 when stat fails, so a missing file never matches a real inode.
        return ::stat(local(relative).constData(), &info) == 0 ? static_cast<long>(info.st_ino) : -1;
    }

    // A descriptor number that is not open.
    static int closedDescriptor()
    {
        // Opening and closing at once yields a number that is free until the next open in this
        // process.
        const int fd = ::open("/", O_RDONLY | O_CLOEXEC);
        ::close(fd);
        return fd;
    }

    testsupport::TempDir dir;
    // Time stands still: no timing line can appear in the captured messages.
    testsupport::ManualClock clock;
    testsupport::QtMessageCapture capture;
};

TEST_F(AtomicFileHelpersTest, SaveReplacesTargetAndLeavesNoTemporaryFile)
{
    ASSERT_TRUE(dir.write("data.xml", "old content, longer than the new one"));
    EXPECT_EQ(save("data.xml", "<new/>"), 0);
    EXPECT_EQ(dir.read("data.xml"), "<new/>");
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(capture.complaints().isEmpty());

    // The umask can only be read by setting it, so it is set to 0 and restored at once. With a
    // mask of 077, for example, the expected mode is 0644 & ~077 = 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info;
    ASSERT_EQ(::stat(local("data.xml").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644 & ~mask);
}

TEST_F(AtomicFileHelpersTest, SlowSavesAndReadsAreReportedWithTheFileName)
{
    // Every reading of this clock is 20 ms later than the one before.
    class SteppingClock : public platform::Clock
    {
    public:
        // Each reading adds 20, so two readings around one call always differ by exactly 20 ms.
        std::uint64_t nowMs() const override { return m_now += 20; }
        void sleepMs(std::uint64_t ms) const override { m_now += ms; }

    private:
        mutable std::uint64_t m_now = 5000000;
    };
    SteppingClock stepping;
    platform::Clock::setInstance(&stepping);
    const QString name = path(QString(150, QLatin1Char('n')));
    // The log shows only the first 127 bytes of the full path's UTF-8 form.
    const QString detail = QString::fromUtf8(name.toUtf8().left(127));
    // Length 0 makes the helper take "data" as a zero-ended text.
    EXPECT_EQ(SaveFileAtomicHelper(name, "data", 0, false), 0);
    QByteArray out;
    EXPECT_EQ(RetrieveFileAtomicHelper(out, name, false), 0);
    // The stepping clock is a local, so the fixture's clock is installed again before this one
    // goes out of scope.
    platform::Clock::setInstance(&clock);

    const QStringList messages = capture.messages();
    // With these readings, the save and the retrieve each log one PerfDump line, and nothing else
    // is logged.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith("DD: PerfDump (@@@ SaveFileAtomicHelper::" + detail + "):  "));
    EXPECT_TRUE(messages[1].startsWith("DD: PerfDump (@@@ RetrieveFileAtomicHelper::" + detail + "):  "));
    EXPECT_TRUE(messages[0].endsWith(" + 20 msecs"));
}

TEST_F(AtomicFileHelpersTest, SaveWithLengthZeroStopsAtTheTerminatingZero)
{
    const char binary[] = {'a', 'b', '\0', 'c', 'd'};
    EXPECT_EQ(SaveFileAtomicHelper(path("explicit.bin"), binary, sizeof binary, false), 0);
    // Length 0 means the buffer is a zero-ended text, so only 'a' and 'b' are written, not the
    // bytes after the zero.
    EXPECT_EQ(SaveFileAtomicHelper(path("text.bin"), binary, 0, false), 0);
    EXPECT_EQ(dir.read("explicit.bin"), QByteArray(binary, sizeof binary));
    EXPECT_EQ(dir.read("text.bin"), "ab");
}

TEST_F(AtomicFileHelpersTest, EmptyTextReplacesTargetWithEmptyFile)
{
    ASSERT_TRUE(dir.write("data.xml", "old"));
    // An empty text is reported, but the save still succeeds and replaces the target with an empty
    // file.
    EXPECT_EQ(SaveFileAtomicHelper(path("data.xml"), "", 0, false), 0);
    EXPECT_TRUE(reported("empty stream!"));
    EXPECT_TRUE(dir.exists("data.xml"));
    EXPECT_TRUE(dir.read("data.xml").isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(AtomicFileHelpersTest, InvalidArgumentsTouchNothing)
{
    struct Case
    {
        const char* name;
        const char* data;
        int length;
        const char* text;
    };
    // An empty name, a null buffer and a negative length, each refused before any file is touched.
    const Case cases[] = {
        {"", "data", 0, "invalid file name!"},
        {"data.xml", nullptr, 0, "invalid buffer pointer!"},
        {"data.xml", "data", -1, "invalid buffer length!"},
    };
    ASSERT_TRUE(dir.write("data.xml", "old"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        capture.clear();
        // An empty name stays a null QString rather than path(""), which would name the temporary
        // folder itself.
        const QString name = *c.name ? path(c.name) : QString();
        EXPECT_EQ(SaveFileAtomicHelper(name, c.data, c.length, false), -1);
        // The compressed save refuses the same arguments, so no .lzo file appears either.
        EXPECT_EQ(SaveFileAtomicHelper(name, c.data, c.length, true), -1);
        EXPECT_TRUE(reported(c.text));
        EXPECT_EQ(dir.read("data.xml"), "old");
        EXPECT_FALSE(dir.exists("data.xml.lzo"));
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(AtomicFileHelpersTest, CompressedSaveLeavesThePlainFileAlone)
{
    const QByteArray text = QByteArray("<settings>compressible</settings>\n").repeated(100);
    ASSERT_TRUE(dir.write("data.xml", "old"));
    EXPECT_EQ(save("data.xml", text, true), 0);
    EXPECT_TRUE(leftovers().isEmpty());

    const QByteArray stored = dir.read("data.xml.lzo");
    // The stored data starts with the plain text's length as 4 big-endian bytes, the layout
    // qCompress writes, so qUncompress can read it directly.
    ASSERT_GE(stored.size(), 4);
    EXPECT_LT(stored.size(), text.size());
    EXPECT_EQ(qFromBigEndian<quint32>(stored.constData()), static_cast<quint32>(text.size()));
    EXPECT_EQ(qUncompress(stored), text);

    QByteArray plain;
    // The plain variant was not touched by the compressed save and still holds "old".
    EXPECT_EQ(RetrieveFileAtomicHelper(plain, path("data.xml"), false), 0);
    EXPECT_EQ(plain, "old");
    QByteArray compressed;
    EXPECT_EQ(RetrieveFileAtomicHelper(compressed, path("data.xml"), true), 0);
    EXPECT_EQ(compressed, text);
}

TEST_F(AtomicFileHelpersTest, RetrieveFallsBackToTheOtherVariant)
{
    const QByteArray text = "plain and compressed content";
    struct Case
    {
        bool storeCompressed;
        bool askCompressed;
        QString missing;
    };
    // Each case stores one variant and asks for the other.
    const Case cases[] = {{false, true, "data.xml.lzo"}, {true, false, "data.xml"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing.toStdString());
        // A fresh folder per case ensures the variant asked for does not exist.
        testsupport::TempDir folder;
        const QString name = folder.filePath("data.xml");
        ASSERT_EQ(SaveFileAtomicHelper(name, text.constData(), text.size(), c.storeCompressed), 0);
        capture.clear();
        QByteArray out;
        EXPECT_EQ(RetrieveFileAtomicHelper(out, name, c.askCompressed), 0);
        EXPECT_EQ(out, text);
        // Exactly two lines appear: the errno line and the SOURCE line naming the missing variant.
        EXPECT_EQ(capture.messages().size(), 2);
        EXPECT_TRUE(capture.contains(kErrnoNoEntry));
        EXPECT_TRUE(capture.has("DD: SOURCE:\t'" + folder.filePath(c.missing) + "'"));
    }
}

TEST_F(AtomicFileHelpersTest, RetrieveOfAnEmptyFileKeepsTheOutput)
{
    ASSERT_TRUE(dir.write("empty.xml", QByteArray()));
    QByteArray out = "previous";
    EXPECT_EQ(RetrieveFileAtomicHelper(out, path("empty.xml"), false), 0);
    // An empty file counts as success but leaves the output as it was.
    EXPECT_EQ(out, "previous");
}

TEST_F(AtomicFileHelpersTest, RetrieveOfAMissingFileFails)
{
    QByteArray out;
    EXPECT_EQ(RetrieveFileAtomicHelper(out, path("missing.xml"), false), -1);
    // Both variants are tried, and each missing one logs its own errno line.
    EXPECT_EQ(capture.count(kErrnoNoEntry), 2);
    EXPECT_TRUE(capture.has("DD: SOURCE:\t'" + path("missing.xml") + "'"));
    EXPECT_TRUE(capture.has("DD: SOURCE:\t'" + path("missing.xml.lzo") + "'"));
    EXPECT_TRUE(reported("::open() failed!"));
    // A null name fails as well.
    EXPECT_EQ(RetrieveFileAtomicHelper(out, QString(), false), -1);
}

TEST_F(AtomicFileHelpersTest, DamagedCompressedFileIsAnError)
{
    // A length header claiming 1000 bytes, followed by text that is no zlib stream.
    QByteArray damaged(4, '\0');
    qToBigEndian<quint32>(1000, damaged.data());
    damaged += "this is no zlib stream";
    struct Case
    {
        QByteArray stored;
        int result;
    };
    // "xy" is too short for the length header. Four zero bytes declare a length of 0 with nothing
    // after it, which qUncompress accepts, so the retrieve succeeds and empties the output.
    const Case cases[] = {
        {damaged, -1}, {"xy", -1}, {QByteArray(4, '\0'), 0}, // qCompress of an empty text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toHex().toStdString());
        capture.clear();
        ASSERT_TRUE(dir.write("data.xml.lzo", c.stored));
        QByteArray out = "previous";
        EXPECT_EQ(RetrieveFileAtomicHelper(out, path("data.xml"), true), c.result);
        EXPECT_EQ(reported("damaged compressed data!"), c.result != 0);
        if (c.result == 0) {
            EXPECT_TRUE(out.isEmpty());
        }
    }
}

TEST_F(AtomicFileHelpersTest, FailingSystemCallsLeaveTheTargetAlone)
{
    struct Case
    {
        const char* title;
        std::function<void()> prepare;
        QString name;
        QString errnoLine;
        QString failure;
    };
    // In order: the folder is missing, so opening the temporary file fails; a folder at
    // data.xml.tmp blocks opening the temporary file; and a non-empty folder at the target lets
    // the write succeed but makes the rename fail.
    const Case cases[] = {
        {"missing folder", [] {}, "missing/data.xml", kErrnoNoEntry, "::open() failed!"},
        {"temporary name taken by a folder", [this] { QDir(dir.path()).mkdir("data.xml.tmp"); }, "data.xml",
         kErrnoIsDirectory, "::open() failed!"},
        {"target is a folder", [this] { QDir(dir.path()).mkpath("folder.xml/child"); }, "folder.xml", kErrnoIsDirectory,
         "::rename() failed!"},
    };
    // data.xml exists throughout, and no case may change it.
    ASSERT_TRUE(dir.write("data.xml", "old"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.prepare();
        capture.clear();
        EXPECT_EQ(save(c.name, "new"), -1);
        EXPECT_TRUE(capture.contains(c.errnoLine));
        EXPECT_TRUE(reported(c.failure));
        const QString names = "DD: TARGET:\t'" + path(c.name) + "'\n\tTEMP:\t'" + path(c.name) + ".tmp'";
        // The TARGET and TEMP names are logged for open failures but not for the rename failure.
        EXPECT_EQ(capture.has(names), c.failure == "::open() failed!");
    }
    EXPECT_EQ(dir.read("data.xml"), "old");
    // The blocking folders stay. The failed rename leaves no folder.xml.tmp behind.
    EXPECT_TRUE(QFileInfo(path("data.xml.tmp")).isDir());
    EXPECT_TRUE(QFileInfo(path("folder.xml/child")).isDir());
    EXPECT_FALSE(dir.exists("folder.xml.tmp"));
}

// Whatever stands at the temporary file's name, the data goes into a new
// file of its own.
TEST_F(AtomicFileHelpersTest, SaveCreatesItsTemporaryFileAfresh)
{
    const QString name = path("data/data.xml");
    ASSERT_TRUE(dir.write("data/data.xml", "old"));
    preparedtemporary::expectSafeSaves(name, path("outside"),
                                       [name] { return SaveFileAtomicHelper(name, "<new/>", 0, false) == 0; });
}

// The rename replaces whatever but a folder stands at the target as an
// entry; a link there is never written through.
TEST_F(AtomicFileHelpersTest, RenameReplacesTheEntryAtTheTarget)
{
    const QString staged = path("staged");
    const QString target = path("final.tar");
    preparedtemporary::expectSafeWrites(target, path("outside"), [staged, target] {
        const int fd = CreateFreshFile(QFile::encodeName(staged));
        const bool written = fd >= 0 && ::write(fd, "<new/>", 6) == 6;
        // close runs even after a failed write, so the descriptor is never left open. The rename
        // runs only after a complete write and a good close.
        return ::close(fd) == 0 && written && RenameReplacing(staged, target);
    });
}

TEST_F(AtomicFileHelpersTest, RenameOntoAFolderFailsAndKeepsTheSource)
{
    ASSERT_TRUE(dir.write("staged", "new"));
    ASSERT_TRUE(QDir().mkpath(path("empty")));
    // errno is cleared so the check sees only what RenameReplacing sets.
    errno = 0;
    EXPECT_FALSE(RenameReplacing(path("staged"), path("empty")));
    // Renaming onto a folder fails with EISDIR and keeps both the source and the folder.
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(dir.read("staged"), "new");
    EXPECT_TRUE(QFileInfo(path("empty")).isDir());
    EXPECT_FALSE(RenameReplacing(path("missing"), path("target")));
    // A missing source fails with ENOENT.
    EXPECT_EQ(errno, ENOENT);
}

// A file that could not be written whole does not stay: neither after a
// write that already failed nor after a flush beyond the space left.
TEST_F(AtomicFileHelpersTest, FreshFileThatCouldNotBeWrittenWholeIsRemoved)
{
    const QString name = path("text.txt");
    const auto result = testsupport::ChildProcess::run(
        [name] {
            if (!limitFileSize(4096))
                return 1;
            QFile full(name);
            // 10000 bytes exceed the 4096-byte limit. QFile may still accept them into its buffer,
            // so the failure can appear only when CloseFreshFile flushes; it must return false and
            // remove the file.
            if (!OpenFreshFile(full) || full.write(QByteArray(10000, 'x')) != 10000 || CloseFreshFile(full) ||
                QFile::exists(name))
                return 2;
            QFile failed(name);
            // Given false, CloseFreshFile returns false and removes the file, although its five
            // bytes were written.
            if (!OpenFreshFile(failed) || failed.write("short") != 5 || CloseFreshFile(failed, false) ||
                QFile::exists(name))
                return 3;
            QFile whole(name);
            // Only this third file survives, and the parent process reads it back as "whole".
            return OpenFreshFile(whole) && whole.write("whole") == 5 && CloseFreshFile(whole) ? 0 : 4;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0) << result.errors.constData();
    EXPECT_EQ(dir.read("text.txt"), "whole");
}

TEST_F(AtomicFileHelpersTest, SaveIntoAReadOnlyFolderFails)
{
    ASSERT_TRUE(dir.write("ro/data.xml", "old"));
    const QString name = path("ro/data.xml");
    const auto result =
        readonlyfolder::run(dir, "ro", [name] { return SaveFileAtomicHelper(name, "new", 0, false) == -1 ? 0 : 1; });
    // readonlyfolder::run reports kCannotDropRights when the child cannot lose root rights, which
    // would let it write anyway.
    if (result.exitCode == readonlyfolder::kCannotDropRights)
        GTEST_SKIP() << "cannot drop root rights";
    EXPECT_EQ(result.exitCode, 0);
    // The child's messages arrive in result.errors.
    EXPECT_TRUE(result.errors.contains("DD: errno 13 ('Permission denied') @ SaveFileAtomicHelper # "));
    EXPECT_TRUE(result.errors.contains("DD: ::open() failed! at line "));
    EXPECT_EQ(dir.read("ro/data.xml"), "old");
    EXPECT_FALSE(dir.exists("ro/data.xml.tmp"));
}

TEST_F(AtomicFileHelpersTest, ShortWriteFailsAndRemovesTheTemporaryFile)
{
    ASSERT_TRUE(dir.write("data.xml", "old"));
    const QString name = path("data.xml");
    // The child may not write files beyond 4 KiB.
    const auto result = testsupport::ChildProcess::run(
        [name] {
            if (!limitFileSize(4096))
                return 1;
            const QByteArray big(100000, 'x');
            // 100000 bytes cannot be written under the 4096-byte limit. The save must fail, remove
            // its temporary file and leave data.xml at "old".
            return SaveFileAtomicHelper(name, big.constData(), big.size(), false) == -1 ? 0 : 2;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.errors.contains("DD: ::write() failed! at line "));
    EXPECT_EQ(dir.read("data.xml"), "old");
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(AtomicFileHelpersTest, ConflictOnASharedInodeIsResolved)
{
    ASSERT_TRUE(dir.write("data.xml", "content"));
    // A hard link makes the temporary name and the target share one inode.
    ASSERT_EQ(::link(local("data.xml").constData(), local("data.xml.tmp").constData()), 0);
    const long shared = inode("data.xml");

    // The helper returns true, logs the conflict with both names and the inode, and unlinks the
    // temporary name; the target keeps its content.
    EXPECT_TRUE(ResolveAtomicConflictHelper(path("data.xml")));
    const QString temp = path("data.xml.tmp");
    EXPECT_EQ(capture.messages(), QStringList({QString("DD: CONFLICT: Both '%1' and '%2' are referenced by the same "
                                                       "inode %3")
                                                   .arg(temp, path("data.xml"))
                                                   .arg(shared),
                                               QString("DD: HINT: Conflict resolved successfully, '%1' has been "
                                                       "unlinked")
                                                   .arg(temp)}));
    EXPECT_FALSE(dir.exists("data.xml.tmp"));
    EXPECT_EQ(dir.read("data.xml"), "content");
}

TEST_F(AtomicFileHelpersTest, ConflictResolutionIgnoresSeparateOrUnpairedFiles)
{
    ASSERT_TRUE(dir.write("data.xml", "target"));
    ASSERT_TRUE(dir.write("data.xml.tmp", "unfinished save"));
    ASSERT_TRUE(dir.write("alone.xml.tmp", "no target"));
    ASSERT_TRUE(dir.write("plain.xml", "no temporary file"));
    // A separate file at the temporary name, a temporary file without a target, a target without
    // one, and nothing at all: each returns true and changes nothing.
    for (const char* name : {"data.xml", "alone.xml", "plain.xml", "missing.xml"})
        EXPECT_TRUE(ResolveAtomicConflictHelper(path(name))) << name;
    EXPECT_EQ(dir.read("data.xml.tmp"), "unfinished save");
    EXPECT_EQ(dir.read("alone.xml.tmp"), "no target");
    EXPECT_TRUE(capture.complaints().isEmpty());
}

TEST_F(AtomicFileHelpersTest, ConflictThatCannotBeResolvedIsReported)
{
    ASSERT_TRUE(dir.write("ro/data.xml", "content"));
    ASSERT_EQ(::link(local("ro/data.xml").constData(), local("ro/data.xml.tmp").constData()), 0);
    const QString name = path("ro/data.xml");
    // The child exits with 0 when the helper reports failure, because the read-only folder keeps
    // the temporary name from being unlinked.
    const auto result = readonlyfolder::run(dir, "ro", [name] { return ResolveAtomicConflictHelper(name) ? 1 : 0; });
    if (result.exitCode == readonlyfolder::kCannotDropRights)
        GTEST_SKIP() << "cannot drop root rights";
    EXPECT_EQ(result.exitCode, 0);
    const QString expected = QString("DD: FATAL ERROR: '%1' could not have been unlinked from inode %2")
                                 .arg(path("ro/data.xml.tmp"))
                                 .arg(inode("ro/data.xml"));
    EXPECT_TRUE(QString::fromUtf8(result.errors).contains(expected)) << result.errors.toStdString();
    EXPECT_TRUE(dir.exists("ro/data.xml.tmp"));
}

// At start-up, what a killed save left beside an intact target goes. A
// temporary file without its target may be the only copy of the data and
// stays; anything but a regular file is left to the next save.
TEST_F(AtomicFileHelpersTest, StartUpRepairRemovesLeftoversBesideIntactTargets)
{
    struct Case
    {
        const char* title;
        bool target;
        std::function<bool(const QByteArray& temp)> prepare;
        bool stays;
    };
    // Only a regular file at the temporary name beside an existing target is removed, whether it
    // is separate or a second name of the target. Without a target it stays, and so do a folder, a
    // link and a FIFO.
    const Case cases[] = {
        {"leftover beside the target", true, [this](const QByteArray&) { return dir.write("data.xml.tmp", "half"); },
         false},
        {"second name of the target", true,
         [this](const QByteArray& temp) { return ::link(local("data.xml").constData(), temp.constData()) == 0; },
         false},
        {"only copy", false, [this](const QByteArray&) { return dir.write("data.xml.tmp", "whole"); }, true},
        {"folder", true, [](const QByteArray& temp) { return QDir().mkdir(QFile::decodeName(temp)); }, true},
        {"link", true,
         [this](const QByteArray& temp) { return ::symlink(local("other").constData(), temp.constData()) == 0; }, true},
        {"FIFO", true, [](const QByteArray& temp) { return ::mkfifo(temp.constData(), 0644) == 0; }, true},
    };
    ASSERT_TRUE(dir.write("other", "other"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QByteArray temp = local("data.xml.tmp");
        ::unlink(local("data.xml").constData());
        // Each case starts clean. The temporary name is removed whether it is a file, link, FIFO
        // or empty folder, and ENOENT accepts that nothing was there.
        ASSERT_TRUE(::unlink(temp.constData()) == 0 || ::rmdir(temp.constData()) == 0 || errno == ENOENT);
        if (c.target) {
            ASSERT_TRUE(dir.write("data.xml", "intact"));
        }
        ASSERT_TRUE(c.prepare(temp));
        EXPECT_TRUE(RepairAtomicLeftover(path("data.xml")));
        struct stat info;
        // lstat checks the entry itself, so a link counts as staying even though the file it names
        // exists.
        EXPECT_EQ(::lstat(temp.constData(), &info) == 0, c.stays);
        if (c.target) {
            EXPECT_EQ(dir.read("data.xml"), "intact");
        }
    }
    // The link's target is never written or removed.
    EXPECT_EQ(dir.read("other"), "other");
}

TEST_F(AtomicFileHelpersTest, TemporarySuffix)
{
    EXPECT_STREQ(GetAtomicTmpSuffix(), ".tmp");
}

TEST_F(AtomicFileHelpersTest, ExistenceOfEitherVariant)
{
    ASSERT_TRUE(dir.write("plain.xml", "x"));
    ASSERT_TRUE(dir.write("packed.xml.lzo", "x"));
    struct Case
    {
        const char* name;
        bool compressed;
        int result;
        int missingLines;
    };
    // Asking for one variant when only the other exists succeeds but logs one missing line. When
    // both are missing, the result is -1 and two lines are logged.
    const Case cases[] = {
        {"plain.xml", false, 0, 0},  {"plain.xml", true, 0, 1},     {"packed.xml", true, 0, 0},
        {"packed.xml", false, 0, 1}, {"missing.xml", false, -1, 2}, {"missing.xml", true, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.compressed ? " compressed" : " plain"));
        capture.clear();
        EXPECT_EQ(ExistsFileAtomicHelper(path(c.name), c.compressed), c.result);
        EXPECT_EQ(capture.count("DD: SOURCE:\t'" + path(c.name) + "' is obviously missing!"), c.missingLines);
        EXPECT_EQ(capture.count(kErrnoNoEntry), c.missingLines);
    }
}

TEST_F(AtomicFileHelpersTest, ResolvingTheStoredName)
{
    ASSERT_TRUE(dir.write("both.xml", "x"));
    ASSERT_TRUE(dir.write("both.xml.lzo", "x"));
    ASSERT_TRUE(dir.write("plain.xml", "x"));
    struct Case
    {
        const char* name;
        int result;
        const char* resolved;
    };
    // When both exist the .lzo name wins. A missing file gives -1 and leaves the name unchanged.
    const Case cases[] = {
        {"both.xml", 0, "both.xml.lzo"}, {"plain.xml", 0, "plain.xml"}, {"missing.xml", -1, "missing.xml"}};
    for (const Case& c : cases) {
        QString name = path(c.name);
        EXPECT_EQ(ResolveFileAtomicName(name), c.result) << c.name;
        EXPECT_EQ(name, path(c.resolved));
    }
    EXPECT_TRUE(capture.complaints().isEmpty());
}

TEST_F(AtomicFileHelpersTest, ClosingFunctionsRefuseInvalidArguments)
{
    // A negative descriptor, a null QFile and an unopened QFile are all refused with -1.
    EXPECT_EQ(CloseHelper(-1), -1);
    EXPECT_EQ(SyncCloseHelper(-1), -1);
    EXPECT_EQ(CloseAtomicHelper(-1, "a", "b"), -1);
    QFile notOpen(path("file"));
    EXPECT_EQ(CloseAtomicHelper(nullptr, "a", "b"), -1);
    EXPECT_EQ(CloseAtomicHelper(&notOpen, "a", "b"), -1);
    EXPECT_EQ(CloseAtomicHelper(&notOpen, QStringLiteral("a"), QStringLiteral("b")), -1);

    ASSERT_TRUE(dir.write("data.xml.tmp", "new"));
    QFile open(path("data.xml.tmp"));
    ASSERT_TRUE(open.open(QIODevice::ReadOnly));
    const QByteArray temp = local("data.xml.tmp");
    // Empty or null names are refused before anything happens: the file stays open, no target
    // appears and nothing is logged.
    EXPECT_EQ(CloseAtomicHelper(&open, temp.constData(), ""), -1);
    EXPECT_EQ(CloseAtomicHelper(&open, nullptr, temp.constData()), -1);
    EXPECT_EQ(CloseAtomicHelper(&open, QString(), path("data.xml")), -1);
    EXPECT_TRUE(open.isOpen());
    EXPECT_FALSE(dir.exists("data.xml"));
    EXPECT_TRUE(capture.complaints().isEmpty());
}

TEST_F(AtomicFileHelpersTest, AtomicCloseOfADescriptor)
{
    ASSERT_TRUE(dir.write("data.xml", "old"));
    const QByteArray temp = local("data.xml.tmp");
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    EXPECT_EQ(CloseAtomicHelper(fd, temp.constData(), local("data.xml").constData()), 0);
    EXPECT_EQ(dir.read("data.xml"), "new");
    EXPECT_TRUE(leftovers().isEmpty());
    // fcntl failing shows that the helper closed the descriptor.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

TEST_F(AtomicFileHelpersTest, FailedSyncOrCloseNeverReplacesTheTarget)
{
    ASSERT_TRUE(dir.write("data.xml", "old"));
    ASSERT_TRUE(dir.write("data.xml.tmp", "unsynced"));
    const int fd = closedDescriptor();

    // Closing a descriptor that is not open fails and logs once. SyncCloseHelper logs its fsync
    // failure and still tries the close, which makes a second close line.
    EXPECT_EQ(CloseHelper(fd), -1);
    EXPECT_EQ(capture.count(" close() failed at line "), 1);
    EXPECT_EQ(SyncCloseHelper(fd), -1);
    EXPECT_TRUE(reported("fsync() failed"));
    EXPECT_EQ(capture.count(" close() failed at line "), 2);

    capture.clear();
    // After the fsync and close failures no rename is attempted. The target keeps "old", and the
    // temporary file written before is removed.
    EXPECT_EQ(CloseAtomicHelper(fd, local("data.xml.tmp").constData(), local("data.xml").constData()), -1);
    EXPECT_TRUE(reported("fsync() failed"));
    EXPECT_TRUE(reported("close() failed"));
    EXPECT_FALSE(capture.contains("rename"));
    EXPECT_EQ(dir.read("data.xml"), "old");
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(AtomicFileHelpersTest, AtomicCloseOfAQtFileWritesItsBufferFirst)
{
    using Close = std::function<int(QFile&, const QString&, const QString&)>;
    const Close byCharacters = [](QFile& file, const QString& temp, const QString& target) {
        return CloseAtomicHelper(&file, temp.toUtf8().constData(), target.toUtf8().constData());
    };
    const Close byStrings = [](QFile& file, const QString& temp, const QString& target) {
        return CloseAtomicHelper(&file, temp, target);
    };
    for (const Close& close : {byCharacters, byStrings}) {
        ASSERT_TRUE(dir.write("data.xml", "old"));
        QFile file(path("data.xml.tmp"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The 20 bytes may still sit in QFile's buffer. The helper must write them out before the
        // rename, or the target would come out empty.
        ASSERT_EQ(file.write("still in Qt's buffer"), 20);
        EXPECT_EQ(close(file, path("data.xml.tmp"), path("data.xml")), 0);
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(dir.read("data.xml"), "still in Qt's buffer");
        EXPECT_TRUE(leftovers().isEmpty());
    }
    EXPECT_TRUE(capture.complaints().isEmpty());
}

TEST_F(AtomicFileHelpersTest, AtomicCloseReportsAFailedRename)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.xml/child"));
    const QByteArray temp = local("folder.xml.tmp");
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // A rename onto a non-empty folder fails for both overloads. The folder keeps its child, and
    // the temporary file is removed.
    EXPECT_EQ(CloseAtomicHelper(fd, temp.constData(), local("folder.xml").constData()), -1);
    EXPECT_TRUE(reported("CloseAtomicHelper() rename() failed"));

    capture.clear();
    QFile file(path("folder.xml.tmp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(CloseAtomicHelper(&file, path("folder.xml.tmp"), path("folder.xml")), -1);
    EXPECT_TRUE(reported("CloseAtomicHelper() rename() failed"));
    EXPECT_TRUE(QFileInfo(path("folder.xml/child")).isDir());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(AtomicFileHelpersTest, SelfTestSavesAndReadsBackNumberedLines)
{
    // Each line is a 5-digit number, a tab, one letter and body (69 bytes plus a newline), so 7 +
    // 70 = 77 bytes. Four lines make the 308 bytes in the logged message.
    const QByteArray body = QByteArray("bla").repeated(23) + '\n';
    const QByteArray expected = "00001\tB" + body + "00002\tC" + body + "00003\tA" + body + "00004\tB" + body;
    TestFileAtomicHelpers(local("lines.txt").constData(), false, 4);
    EXPECT_EQ(dir.read("lines.txt"), expected);
    EXPECT_EQ(capture.messages(), QStringList({"DD: retrieved 308 bytes"}));

    capture.clear();
    TestFileAtomicHelpers(local("packed.txt").constData(), true, 4);
    EXPECT_EQ(qUncompress(dir.read("packed.txt.lzo")), expected);
    EXPECT_EQ(capture.messages(), QStringList({"DD: retrieved 308 bytes"}));

    capture.clear();
    // A null name makes the self-test do nothing and log no complaint.
    TestFileAtomicHelpers(nullptr, false, 4);
    EXPECT_TRUE(capture.complaints().isEmpty());
}

TEST_F(AtomicFileHelpersTest, StoreDataWritesLittleEndianUtf16WithByteOrderMark)
{
    ASSERT_TRUE(dir.write("text.txt", "a much longer previous content"));
    // 'H', U+00E4 and U+20AC, ended by a zero.
    const ushort text[] = {'H', 0x00E4, 0x20AC, 0};
    EXPECT_TRUE(YQ_API::StoreData(path("text.txt"), text));
    // The bytes are FF FE, then each code unit low byte first: 48 00, E4 00, AC 20. The message
    // counts the 6 text bytes, leaving out the 2-byte mark. The longer old content is gone
    // completely.
    EXPECT_EQ(dir.read("text.txt"), QByteArray("\xFF\xFE\x48\x00\xE4\x00\xAC\x20", 8));
    EXPECT_EQ(capture.messages(), QStringList({"Hint: Storing 6 bytes to '" + path("text.txt") + "'..."}));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(AtomicFileHelpersTest, StoreDataRefusesEmptyTextAndReportsFailures)
{
    const ushort empty[] = {0};
    // Empty and null texts are refused without any message and without creating a file.
    EXPECT_FALSE(YQ_API::StoreData(path("empty.txt"), empty));
    EXPECT_FALSE(YQ_API::StoreData(path("empty.txt"), nullptr));
    EXPECT_FALSE(dir.exists("empty.txt"));
    EXPECT_TRUE(capture.complaints().isEmpty());

    const ushort text[] = {'x', 0};
    EXPECT_FALSE(YQ_API::StoreData(path("missing/text.txt"), text));
    // A missing folder makes the store fail and log its failure.
    EXPECT_TRUE(reported("YQ_API::StoreData() failed"));
}

} // namespace
