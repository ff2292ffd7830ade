// The archive thread on real files: progress values, missing items, a
// failed open, append or rename, a refused second start, and the written
// tars read back with GNU tar.

#include "Interfaces/UpdateInterface/KxFileArchiveThread.h"

#include "tests/Interfaces/UpdateInterface/ExportBench.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::QtMessageCapture;
using testsupport::TempDir;

// Runs one job to its end; the progress values in order.
QList<int> runJob(KxFileArchiveThread& thread, const QString& archive, const T_TAR_LIST& list)
{
    // Filled by the worker thread through the direct connection below and read here only after
    // wait returns.
    QList<int> values;
    // Qt::DirectConnection runs the lambda in the emitting worker thread, so each value is
    // recorded as it is reported and the test thread needs no event loop.
    QObject::connect(
        &thread, &KxFileArchiveThread::updateProgress, &thread, [&values](int value) { values.append(value); },
        Qt::DirectConnection);
    thread.start(archive, list);
    // On a timeout the test is marked failed, but the values collected so far are still returned,
    // so the caller's comparison shows where the job stopped.
    if (!thread.wait(testsupport::hangBoundMs()))
        ADD_FAILURE() << "the archive job did not end";
    return values;
}

// One row of the progress table; progress is the full sequence expected from updateProgress.
struct ProgressCase
{
    const char* name;
    int items;
    // The item whose source is missing; -1: none.
    int missing;
    // The rows expect k*100/(items+1) for k = 1..items, then 100: three items give 25, 50, 75,
    // 100, one gives 50, 100, and none gives only 100.
    QList<int> progress;
};

class ArchiveProgress : public ::testing::TestWithParam<ProgressCase>
{
};

TEST_P(ArchiveProgress, ReportsEachItemAndWritesTheTar)
{
    const ProgressCase& row = GetParam();
    TempDir dir;
    T_TAR_LIST list;
    QStringList expectedEntries;
    // Every item goes into the job list, the missing one included, so it still takes a progress
    // step; only the items that exist become expected tar entries.
    for (int item = 0; item < row.items; ++item) {
        const QString name = QStringLiteral("item%1.txt").arg(item);
        if (item != row.missing) {
            ASSERT_TRUE(dir.write(QStringLiteral("source/") + name, "content of " + name.toUtf8()));
        }
        // The first member is the absolute source path under the temporary directory; the second
        // is the name inside the tar, here under "in/".
        list.append(qMakePair(dir.filePath(QStringLiteral("source/") + name), QStringLiteral("in/") + name));
        if (item != row.missing)
            expectedEntries.append(QStringLiteral("in/") + name);
    }
    QtMessageCapture messages;
    KxFileArchiveThread thread;
    const QString archive = dir.filePath(QStringLiteral("out.tar"));

    EXPECT_EQ(runJob(thread, archive, list), row.progress);

    EXPECT_EQ(tarEntries(archive), expectedEntries);
    for (const QString& entry : expectedEntries)
        EXPECT_EQ(tarEntryBytes(archive, entry), "content of " + entry.mid(3).toUtf8());
    // A finished job leaves no "<archive>.tmp" beside the tar.
    EXPECT_FALSE(QFile::exists(archive + QStringLiteral(".tmp")));
    if (row.missing >= 0) {
        // The warning names the source path, which is the first member of the pair, not the name
        // in the tar.
        EXPECT_TRUE(messages.has(QStringLiteral("Reference '%1' is missing").arg(list.at(row.missing).first)));
    }
}

INSTANTIATE_TEST_SUITE_P(Items, ArchiveProgress,
                         ::testing::Values(ProgressCase{"Three", 3, -1, {25, 50, 75, 100}},
                                           ProgressCase{"One", 1, -1, {50, 100}}, ProgressCase{"None", 0, -1, {100}},
                                           ProgressCase{"SecondOfThreeMissing", 3, 1, {25, 50, 75, 100}}),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

TEST(KxFileArchiveThreadTest, EmptyListWritesAValidEmptyTar)
{
    TempDir dir;
    KxFileArchiveThread thread;
    const QString archive = dir.filePath(QStringLiteral("empty.tar"));
    // An empty list still reports the final 100 and writes a tar.
    ASSERT_EQ(runJob(thread, archive, T_TAR_LIST()), QList<int>{100});
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // An empty tar holds at least the two 512-byte zero blocks that end a tar archive, so it has
    // at least 1024 bytes, and all of them are zero.
    EXPECT_GE(bytes.size(), 1024);
    EXPECT_EQ(bytes.count('\0'), bytes.size());
}

TEST(KxFileArchiveThreadTest, FolderItemsAreAppendedWithTheirFiles)
{
    TempDir dir;
    ASSERT_TRUE(dir.write(QStringLiteral("tree/a.txt"), "a"));
    ASSERT_TRUE(dir.write(QStringLiteral("tree/sub/b.txt"), "b"));
    // A dot file in the folder; the expected entries below leave it out.
    ASSERT_TRUE(dir.write(QStringLiteral("tree/.hidden"), "h"));
    KxFileArchiveThread thread;
    const QString archive = dir.filePath(QStringLiteral("tree.tar"));
    // The folder is one list item, so it takes one progress step (50) however many files it holds.
    EXPECT_EQ(runJob(thread, archive, {qMakePair(dir.filePath(QStringLiteral("tree")), QStringLiteral("t"))}),
              (QList<int>{50, 100}));
    // Each directory is its own entry with a trailing slash, and the subfolder and its file come
    // before the folder's own file.
    EXPECT_EQ(tarEntries(archive), (QStringList{"t/", "t/sub/", "t/sub/b.txt", "t/a.txt"}));
    EXPECT_EQ(tarEntryBytes(archive, QStringLiteral("t/sub/b.txt")), "b");
}

TEST(KxFileArchiveThreadTest, MissingTargetFolderFailsWithTheRemovalLine)
{
    TempDir dir;
    ASSERT_TRUE(dir.write(QStringLiteral("a.txt"), "a"));
    QtMessageCapture messages;
    KxFileArchiveThread thread;
    // The folder "missing" is never made, so the temporary file cannot be opened.
    const QString archive = dir.filePath(QStringLiteral("missing/out.tar"));
    // No item is reported: the failed open gives -1 as the only progress value.
    EXPECT_EQ(runJob(thread, archive, {qMakePair(dir.filePath(QStringLiteral("a.txt")), QStringLiteral("a.txt"))}),
              QList<int>{-1});
    // Even though nothing was created, the cleanup step logs that it could not remove
    // "<archive>.tmp".
    EXPECT_TRUE(messages.has(QStringLiteral("Error while removing '%1.tmp'").arg(archive)));
    EXPECT_FALSE(QFile::exists(archive));
}

// A file-size limit makes the writer fail in the middle of an item: the
// job stops there, removes its temporary file and reports -1. The limit
// holds for the whole process, so the job runs in a child.
TEST(KxFileArchiveThreadTest, FailedAppendRemovesTheTemporaryFile)
{
    TempDir dir;
    ASSERT_TRUE(dir.write(QStringLiteral("small.txt"), "small"));
    // 1 MiB is four times the 256 KiB limit set in the child, so the write fails during this
    // second item.
    ASSERT_TRUE(dir.write(QStringLiteral("large.bin"), QByteArray(1 << 20, 'x')));
    ASSERT_TRUE(dir.write(QStringLiteral("after.txt"), "after"));
    const QString large = dir.filePath(QStringLiteral("large.bin"));
    const QString archive = dir.filePath(QStringLiteral("out.tar"));
    const T_TAR_LIST list{qMakePair(dir.filePath(QStringLiteral("small.txt")), QStringLiteral("small.txt")),
                          qMakePair(large, QStringLiteral("large.bin")),
                          qMakePair(dir.filePath(QStringLiteral("after.txt")), QStringLiteral("after.txt"))};
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [&] {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending
            // the process, so the archiver sees the failure.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limits are both 256 KiB; the small first item fits under them.
            const rlimit limit{256 * 1024, 256 * 1024};
            // Each check returns its own exit code, from 2 to 5, so the child's code tells which
            // check failed.
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            QtMessageCapture messages;
            KxFileArchiveThread thread;
            const QList<int> values = runJob(thread, archive, list);
            // 25 is the step for the first of three items; -1 follows at once, with no step for
            // the large item or the third.
            if (values != QList<int>{25, -1})
                return 3;
            if (!messages.has(QStringLiteral("Failed to archivate '%1'").arg(large)))
                return 4;
            // Neither the temporary name nor the final name may be left after the failure.
            return QFile::exists(archive + QStringLiteral(".tmp")) || QFile::exists(archive) ? 5 : 0;
        },
        testsupport::hangBoundMs());
    // The child's error output is printed when its code is not 0.
    EXPECT_EQ(child.exitCode, 0) << child.errors.toStdString();
}

// The finished archive replaces nothing: the old file stays, the new tar
// keeps its temporary name, and the job reports -1.
TEST(KxFileArchiveThreadTest, TakenFinalPathKeepsTheOldFileAndFails)
{
    TempDir dir;
    ASSERT_TRUE(dir.write(QStringLiteral("a.txt"), "a"));
    // An existing "out.tar" makes the final rename fail.
    ASSERT_TRUE(dir.write(QStringLiteral("out.tar"), "old"));
    QtMessageCapture messages;
    KxFileArchiveThread thread;
    const QString archive = dir.filePath(QStringLiteral("out.tar"));
    // The single item reports 50, then the failed rename makes the job end with -1 instead of 100.
    EXPECT_EQ(runJob(thread, archive, {qMakePair(dir.filePath(QStringLiteral("a.txt")), QStringLiteral("a.txt"))}),
              (QList<int>{50, -1}));
    EXPECT_EQ(dir.read(QStringLiteral("out.tar")), "old");
    // The complete tar stays readable under its temporary name.
    EXPECT_EQ(tarEntries(archive + QStringLiteral(".tmp")), QStringList{"a.txt"});
    EXPECT_TRUE(messages.has(QStringLiteral("Error while renaming '%1.tmp' to '%1'").arg(archive)));
}

// Which of the job's two names gets an entry before the job runs.
enum class Place
{
    Temporary,
    Final,
};

// What is put at that name: a FIFO, or a symbolic link to an existing or a missing file in the
// other temporary folder.
enum class Stand
{
    Fifo,
    LinkToOutsideFile,
    LinkToMissingFile,
};

struct EntryCase
{
    const char* name;
    Place place;
    Stand stand;
};

// Makes the entry at the raw path; returns true only when the system call succeeds, and false for
// any Stand the switch does not handle.
bool prepareEntry(const QByteArray& at, Stand stand, const TempDir& outside)
{
    switch (stand) {
    case Stand::Fifo:
        return ::mkfifo(at.constData(), 0644) == 0;
    case Stand::LinkToOutsideFile:
        return ::symlink(outside.localPath(QStringLiteral("victim.xml")).constData(), at.constData()) == 0;
    case Stand::LinkToMissingFile:
        return ::symlink(outside.localPath(QStringLiteral("missing.xml")).constData(), at.constData()) == 0;
    }
    return false;
}

// lstat does not follow links, so a symbolic link at the path counts as not a regular file even
// when it points to one.
bool isRegularFile(const QByteArray& path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

class ArchiveNameEntry : public ::testing::TestWithParam<EntryCase>
{
};

// Whatever another process or the stick put at the temporary or the final
// name, the archive ends as a file of its own under its final name and
// nothing a link names changes. The job runs in a child, under a deadline
// scaled from an unhindered job, as a FIFO could hold it.
TEST_P(ArchiveNameEntry, ArchiveEndsUnderItsNameAndNothingOutsideChanges)
{
    const EntryCase& row = GetParam();
    TempDir dir;
    TempDir outside;
    ASSERT_TRUE(dir.write(QStringLiteral("a.txt"), "a"));
    ASSERT_TRUE(outside.write(QStringLiteral("victim.xml"), "<victim/>"));
    const QString archive = dir.filePath(QStringLiteral("out.tar"));
    const T_TAR_LIST list{qMakePair(dir.filePath(QStringLiteral("a.txt")), QStringLiteral("a.txt"))};
    // The job returns 0 only for the full sequence 50, 100, and it runs in a child process both
    // times.
    const auto job = [&] {
        KxFileArchiveThread thread;
        return runJob(thread, archive, list) == QList<int>{50, 100} ? 0 : 1;
    };
    QElapsedTimer timer;
    timer.start();
    // A first, unhindered run with a ten-minute bound measures how long the job takes on this
    // machine.
    ASSERT_EQ(testsupport::ChildProcess::run(job, 600000).exitCode, 0);
    // hangBoundMs derives the deadline for the hindered run from that elapsed time.
    const int deadlineMs = testsupport::hangBoundMs(timer.elapsed());
    // The first run's archive is removed so that the entry can be put at the final name.
    ASSERT_TRUE(QFile::remove(archive));
    // s_tmpExt is the suffix the thread adds to make its temporary name.
    const QString at = row.place == Place::Final ? archive : archive + KxFileArchiveThread::s_tmpExt;
    ASSERT_TRUE(prepareEntry(QFile::encodeName(at), row.stand, outside));

    const platform::ProcessResult child = testsupport::ChildProcess::run(job, deadlineMs);

    // A timeout would mean the job blocked on the entry, for example when opening the FIFO.
    EXPECT_FALSE(child.timedOut);
    EXPECT_EQ(child.exitCode, 0) << child.errors.toStdString();
    // Checked with lstat, so a link left at the final name fails here.
    EXPECT_TRUE(isRegularFile(QFile::encodeName(archive)));
    EXPECT_EQ(tarEntries(archive), QStringList{"a.txt"});
    EXPECT_FALSE(QFileInfo::exists(archive + KxFileArchiveThread::s_tmpExt));
    // Only victim.xml may stand in the outside folder: a file made through the link to
    // "missing.xml" would show up, and QDir::System also lists special files.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"victim.xml"});
    // The file the link points to keeps its content.
    EXPECT_EQ(outside.read(QStringLiteral("victim.xml")), "<victim/>");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ArchiveNameEntry,
    ::testing::Values(EntryCase{"FifoAtTheTemporaryName", Place::Temporary, Stand::Fifo},
                      EntryCase{"LinkToAFileOutsideAtTheTemporaryName", Place::Temporary, Stand::LinkToOutsideFile},
                      EntryCase{"LinkToAMissingFileAtTheTemporaryName", Place::Temporary, Stand::LinkToMissingFile},
                      EntryCase{"FifoAtTheFinalName", Place::Final, Stand::Fifo},
                      EntryCase{"LinkToAFileOutsideAtTheFinalName", Place::Final, Stand::LinkToOutsideFile},
                      EntryCase{"LinkToAMissingFileAtTheFinalName", Place::Final, Stand::LinkToMissingFile}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

// The first job is held in its first progress report while the second
// start comes.
TEST(KxFileArchiveThreadTest, SecondStartWhileRunningIsRefused)
{
    TempDir dir;
    ASSERT_TRUE(dir.write(QStringLiteral("a.txt"), "a"));
    ASSERT_TRUE(dir.write(QStringLiteral("b.txt"), "b"));
    const T_TAR_LIST list{qMakePair(dir.filePath(QStringLiteral("a.txt")), QStringLiteral("a.txt")),
                          qMakePair(dir.filePath(QStringLiteral("b.txt")), QStringLiteral("b.txt"))};
    // reported signals that the first value has arrived; release lets the worker go on.
    QSemaphore reported;
    QSemaphore release;
    QList<int> values;
    KxFileArchiveThread thread;
    QObject::connect(
        &thread, &KxFileArchiveThread::updateProgress, &thread,
        [&](int value) {
            values.append(value);
            // Only the first report blocks, which holds the first job inside its run while the
            // test thread calls start again.
            if (values.size() == 1) {
                reported.release();
                release.acquire();
            }
        },
        Qt::DirectConnection);
    QtMessageCapture messages;
    const QString first = dir.filePath(QStringLiteral("first.tar"));
    const QString second = dir.filePath(QStringLiteral("second.tar"));
    thread.start(first, list);
    // Waits until the worker is held; a timeout fails the test instead of hanging it.
    ASSERT_TRUE(reported.tryAcquire(1, testsupport::hangBoundMs()));
    // This start arrives while the first job is running and must be refused with a warning.
    thread.start(second, list);
    // Lets the first job finish.
    release.release();
    ASSERT_TRUE(thread.wait(testsupport::hangBoundMs()));

    // The message is compared exactly as the thread logs it.
    EXPECT_EQ(messages.count(QStringLiteral("Thread not ready in KxFileAchiveThread::start")), 1);
    // Only the first job's values appear: two items give 33 and 66 (100/3 and 200/3 rounded down),
    // then 100.
    EXPECT_EQ(values, (QList<int>{33, 66, 100}));
    EXPECT_EQ(tarEntries(first), (QStringList{"a.txt", "b.txt"}));
    // The refused job creates neither its tar nor its temporary file.
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_FALSE(QFile::exists(second + QStringLiteral(".tmp")));
}

} // namespace
