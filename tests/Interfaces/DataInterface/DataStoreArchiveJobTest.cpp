/*
 * Tests the tar jobs of DataStoreArchive through the ArchiveTest fixture: the read-only face its
 * metaobject shows, the order of the notify signals a job emits, how exportFolder writes a
 * temporary file and renames it, the recovery and desktop snapshots, and extraction of friendly
 * and hostile archives. ArchiveJobTest seeds a small user folder and can record every signal as
 * text. UnusableSnapshotTest and HostileArchiveJobTest run one body over a table of cases. Jobs
 * that need a process-wide setting, the file-size limit or the debug flag, run in a child process
 * and report back through its exit code and stderr.
 */
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "panel/DebugHelper.h"
#include "tests/Interfaces/DataInterface/ArchiveFixture.h"
#include "tests/SystemAccess/FSLib/FileSizeLimit.h"
#include "tests/SystemAccess/FSLib/HostileArchive.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

// The tar jobs: what QML sees of a job, the archive job's file handling and
// the extract job on friendly and hostile archives.

namespace {

using archivefixture::ArchiveTest;
using archivefixture::kSource;
using hostilearchive::Item;
using hostilearchive::Kind;

// Seeds two user folders, Labor with two files and Ozri with one, so the snapshot entries expected
// below are exactly these five names.
class ArchiveJobTest : public ArchiveTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, as the writes below go through its dir.
        ArchiveTest::SetUp();
        ASSERT_TRUE(dir.write("user/Labor/Labor.xml", "<User/>"));
        ASSERT_TRUE(dir.write("user/Labor/Glaze.xml", "<Material/>"));
        ASSERT_TRUE(dir.write("user/Ozri/Ozri.xml", "<User>ozri</User>"));
    }

    // Every signal of the archive with the property it announces.
    void recordSignals()
    {
        // Each handler reads the property when the signal fires, so an event shows the value
        // announced, e.g. "xProgress 0"; bools format as 1 or 0.
        QObject::connect(&archive, &DataStoreArchive::xCurrentArchive,
                         [this] { events << "xCurrentArchive " + archive.currentArchive(); });
        QObject::connect(&archive, &DataStoreArchive::xCurrentFileName, [this] { events << "xCurrentFileName"; });
        QObject::connect(&archive, &DataStoreArchive::xProgress,
                         [this] { events << "xProgress " + QString::number(archive.progress()); });
        QObject::connect(&archive, &DataStoreArchive::xDirection,
                         [this] { events << QString("xDirection %1").arg(archive.direction()); });
        QObject::connect(&archive, &DataStoreArchive::xRunning,
                         [this] { events << QString("xRunning %1").arg(archive.running()); });
    }

    // Texts appended by the recordSignals handlers, in emission order; a test clears it between
    // jobs.
    QStringList events;
};

// What QML sees: five read-only properties with their notify signals, and no
// method of its own but the signals.
TEST_F(ArchiveJobTest, QmlFaceIsFiveReadOnlyPropertiesWithTheirSignals)
{
    // Read from the static metaobject, so the check needs no instance and sees the declared face
    // only.
    const QMetaObject& meta = DataStoreArchive::staticMetaObject;
    EXPECT_STREQ(meta.className(), "DataStoreArchive");
    QStringList properties;
    // Starting at propertyOffset skips the properties inherited from QObject, so only those
    // DataStoreArchive declares are counted.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        EXPECT_FALSE(property.isWritable()) << property.name();
        // Each property becomes "type name notify()", e.g. "bool running xRunning()", so type,
        // name and signal are checked together and in declaration order.
        properties << QString("%1 %2 %3")
                          .arg(property.typeName(), property.name(),
                               QString(property.notifySignal().methodSignature()));
    }
    EXPECT_EQ(properties,
              QStringList({"QString currentArchive xCurrentArchive()", "QString currentFileName xCurrentFileName()",
                           "bool direction xDirection()", "bool running xRunning()", "double progress xProgress()"}));
    QStringList methods;
    // methodOffset likewise skips QObject's own methods; a list of only the five signals means no
    // slot or invokable method is exposed.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods << QString(meta.method(i).methodSignature());
    EXPECT_EQ(methods,
              QStringList({"xCurrentArchive()", "xCurrentFileName()", "xDirection()", "xRunning()", "xProgress()"}));
}

TEST_F(ArchiveJobTest, JobsAnnounceArchiveProgressDirectionAndRunningInOrder)
{
    recordSignals();
    // createRecoveryFile writes @recovery.tar directly in userRoot.
    const QString snapshot = userRoot + "/@recovery.tar";
    ASSERT_TRUE(archive.createRecoveryFile());
    // Archive path first, then progress reset to 0, direction 1 for writing, then running on and
    // off; xCurrentFileName must not appear at all.
    EXPECT_EQ(events,
              QStringList({"xCurrentArchive " + snapshot, "xProgress 0", "xDirection 1", "xRunning 1", "xRunning 0"}));

    events.clear();
    ASSERT_TRUE(archive.restoreUserFolder(userRoot));
    // Restoring gives the same order with direction 0.
    EXPECT_EQ(events,
              QStringList({"xCurrentArchive " + snapshot, "xProgress 0", "xDirection 0", "xRunning 1", "xRunning 0"}));
    // After the job everything is back at rest: not running, progress 0, no file name and nothing
    // logged.
    EXPECT_FALSE(archive.running());
    EXPECT_EQ(archive.progress(), 0.0);
    EXPECT_TRUE(archive.currentFileName().isEmpty());
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST_F(ArchiveJobTest, RefusedJobSignalsNothingAndLeavesItsPathInTheCurrentArchive)
{
    recordSignals();
    const QString missing = path("elsewhere/@recovery.tar");
    EXPECT_FALSE(archive.restoreUserFolder(path("elsewhere")));
    // A refused job emits nothing, yet currentArchive already holds the refused path, set without
    // a signal.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(archive.currentArchive(), missing);
    EXPECT_TRUE(testsupport::entriesMatch(log, {{'E', 28, kSource, missing, "no such file"}}));
}

// A handler of the job's signals runs inside the job: a job it starts is
// refused, and the running job writes what it was given.
TEST_F(ArchiveJobTest, JobStartedFromAHandlerOfARunningJobIsRefused)
{
    // Starts true so that false proves the nested call really ran and was refused.
    bool nested = true;
    // xRunning fires twice; only while running is true does the handler try a second job.
    QObject::connect(&archive, &DataStoreArchive::xRunning, [&] {
        if (archive.running())
            nested = archive.exportFolder(path("other.tar"), QString(), false, QString());
    });
    // With a folder name and false, the tar holds that user folder's files with no folder prefix,
    // as the entries checked below show.
    EXPECT_TRUE(archive.exportFolder(path("out.tar"), "Labor", false, QString()));
    EXPECT_FALSE(nested);
    EXPECT_FALSE(dir.exists("other.tar"));
    EXPECT_EQ(tarEntries("out.tar"), QStringList({"Glaze.xml", "Labor.xml"}));
    // The refusal is logged once as a warning naming exportFolder.
    EXPECT_TRUE(testsupport::entriesMatch(log, {{'W', 28, kSource, "exportFolder", "wrong state"}}));
}

TEST_F(ArchiveJobTest, EmptyJobListGivesAValidEmptyTarInPlaceOfTheOldArchive)
{
    // A stale file stands where the archive goes; the job must replace it.
    ASSERT_TRUE(dir.write("empty/out.tar", "old"));
    // empty/none does not exist, so the job has no entries to write.
    EXPECT_TRUE(archive.exportFolder(path("empty/out.tar"), QString(), true, path("empty/none")));
    EXPECT_EQ(tarEntries("empty/out.tar"), QStringList());
    // A valid tar with no entries still carries its end marker, so the file is not empty.
    EXPECT_GT(QFileInfo(path("empty/out.tar")).size(), 0);
    // The job writes beside the target and renames; no temporary file may be left.
    EXPECT_FALSE(dir.exists("empty/out.tar.tmp"));
}

// A source that is gone when the job runs (here removed by a handler of the
// job's first signal) is skipped.
TEST_F(ArchiveJobTest, MissingSourceIsSkipped)
{
    // xCurrentArchive is the job's first signal, so Ozri disappears after the job starts but
    // before its files are read.
    QObject::connect(&archive, &DataStoreArchive::xCurrentArchive,
                     [this] { QDir(path("user/Ozri")).removeRecursively(); });
    testsupport::QtMessageCapture capture;
    EXPECT_TRUE(archive.createRecoveryFile());
    EXPECT_TRUE(capture.has("Reference '" + path("user/Ozri") + "' is missing"));
    // Both folders are still announced with "+\t", yet only Labor's entries reach the tar.
    EXPECT_TRUE(capture.has("+\tLabor"));
    EXPECT_TRUE(capture.has("+\tOzri"));
    // Folder entries carry a trailing slash.
    EXPECT_EQ(tarEntries("user/@recovery.tar"), QStringList({"Labor/", "Labor/Glaze.xml", "Labor/Labor.xml"}));
}

TEST_F(ArchiveJobTest, TargetFolderThatDoesNotExistFailsWithoutFile)
{
    testsupport::QtMessageCapture capture;
    EXPECT_FALSE(archive.exportFolder(path("missing/out.tar"), QString(), false, QString()));
    // The job's attempt to remove a leftover temporary file in the absent folder fails with errno
    // 2, and the job fails before any file exists.
    EXPECT_TRUE(capture.has("errno 2 ('No such file or directory') @ remove('" + path("missing/out.tar.tmp") + "')"));
    // The job creates no folder on its way.
    EXPECT_FALSE(dir.exists("missing"));
}

TEST_F(ArchiveJobTest, FailedFinalRenameFailsTheJobAndKeepsTheTemporaryFile)
{
    // A directory in the target's place makes the final rename fail with errno 21.
    ASSERT_TRUE(QDir().mkpath(path("out.tar")));
    testsupport::QtMessageCapture capture;
    EXPECT_FALSE(archive.exportFolder(path("out.tar"), "Labor", false, QString()));
    EXPECT_TRUE(
        capture.has("errno 21 ('Is a directory') @ rename('" + path("out.tar.tmp") + "', '" + path("out.tar") + "')"));
    // The complete temporary archive stays for inspection, and the directory is untouched.
    EXPECT_EQ(tarEntries("out.tar.tmp"), QStringList({"Glaze.xml", "Labor.xml"}));
    EXPECT_TRUE(QFileInfo(path("out.tar")).isDir());
}

TEST_F(ArchiveJobTest, FailedWriteRemovesTheTemporaryFileAndKeepsTheOldArchive)
{
    // Longer than a ustar name can be.
    ASSERT_TRUE(dir.write("user/Labor/" + QString(200, 'd') + "/" + QString(100, 'f'), "x"));
    ASSERT_TRUE(dir.write("out.tar", "old"));
    testsupport::QtMessageCapture capture;
    // A 200-character folder name cannot fit ustar's name fields, so writing fails part-way
    // through.
    EXPECT_FALSE(archive.exportFolder(path("out.tar"), QString(), false, QString()));
    EXPECT_EQ(dir.read("out.tar"), QByteArray("old"));
    EXPECT_FALSE(dir.exists("out.tar.tmp"));
    // Neither the write failure nor the removal of the temporary file reported a system error.
    EXPECT_FALSE(capture.contains("errno"));
}

// The end of the archive is written when the writer closes: an archive that
// cannot be finished there must not replace the old one.
TEST_F(ArchiveJobTest, ArchiveThatCannotBeFinishedFailsAndKeepsTheOldArchive)
{
    constexpr rlim_t kLimit = 2048; // above the old archive, below the finished one
    ASSERT_TRUE(dir.write("out.tar", "old"));
    // The size limit is set in a child so it does not bind the test runner.
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [this] {
            // Exit 3 marks a limit that could not be set, 1 an export that wrongly succeeded, 0
            // the expected failure.
            if (!limitFileSize(kLimit))
                return 3;
            return archive.exportFolder(path("out.tar"), "Labor", false, QString()) ? 1 : 0;
        },
        testsupport::hangBoundMs());
    // The child's stderr is shown when the exit code is wrong.
    EXPECT_EQ(child.exitCode, 0) << child.errors.constData();
    EXPECT_EQ(dir.read("out.tar"), QByteArray("old"));
    EXPECT_FALSE(dir.exists("out.tar.tmp"));
}

// The steps are traced only when the panel's debug flag was set when the
// archive object was made (in a child, as the flag is process-wide).
TEST_F(ArchiveJobTest, DebugFlagTracesTheSteps)
{
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [this] {
            // Restores Qt's default handler, which writes to stderr, so the parent reads the trace
            // from child.errors.
            qInstallMessageHandler(nullptr);
            DebugHelper::instance()->setDebuggingActivated(true);
            // Built after the flag is set, as the object reads the flag when made.
            DataStoreArchive traced(&log, '/', &userRoot, &settingsFolder, nullptr);
            const bool written = traced.exportFolder(path("out.tar"), "Labor", false, QString());
            // purgeFile adds the last expected line and deletes the archive, checked at the end.
            traced.purgeFile(path("out.tar"));
            return written ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(child.exitCode, 0);
    const QString out = path("out.tar");
    // Each rename and removal is preceded by a sync().
    const QStringList expected = {"Running archive " + out + "...",
                                  "+\tGlaze.xml",
                                  "+\tLabor.xml",
                                  "Executing sync()...",
                                  "renaming: '" + out + ".tmp' --> '" + out + "'",
                                  "Executing sync()...",
                                  "removing: '" + out + "'"};
    QStringList traced;
    for (const QString& line : QString::fromLocal8Bit(child.errors).split('\n')) {
        // Lines with these prefixes and empty lines are not part of the job's trace and are
        // dropped before comparing.
        if (line.startsWith("AOut") || line.startsWith("DD: PerfDump") || line.isEmpty())
            continue;
        traced << line;
    }
    EXPECT_EQ(traced, expected) << child.errors.constData();
    EXPECT_FALSE(dir.exists("out.tar"));
}

TEST_F(ArchiveJobTest, RecoverySnapshotHoldsTheUserFoldersAndRestoresThem)
{
    // A top-level file, a hidden folder and a link to a folder must all stay out of the snapshot.
    ASSERT_TRUE(dir.write("user/note.txt", "top"));
    ASSERT_TRUE(dir.write("user/.hidden/h.xml", "h"));
    ASSERT_TRUE(symLink(path("user/Labor"), "user/linked"));
    ASSERT_TRUE(archive.createRecoveryFile());
    EXPECT_EQ(tarEntries("user/@recovery.tar"),
              QStringList({"Labor/", "Labor/Glaze.xml", "Labor/Labor.xml", "Ozri/", "Ozri/Ozri.xml"}));
    EXPECT_TRUE(archive.hasRecoveryFile());

    // Changes made after the snapshot, which the restore must undo.
    ASSERT_TRUE(dir.write("user/Labor/Labor.xml", "<User>changed</User>"));
    ASSERT_TRUE(dir.write("user/Labor/New.xml", "new"));
    // Removes the user subfolders; the restore must bring back only what the snapshot holds, so
    // New.xml stays gone.
    archive.purgeDataSubfolders();
    EXPECT_FALSE(dir.exists("user/Labor"));
    EXPECT_FALSE(dir.exists("user/Ozri"));
    EXPECT_TRUE(archive.restoreUserFolder(userRoot));
    EXPECT_EQ(dir.read("user/Labor/Labor.xml"), QByteArray("<User/>"));
    EXPECT_EQ(dir.read("user/Ozri/Ozri.xml"), QByteArray("<User>ozri</User>"));
    EXPECT_FALSE(dir.exists("user/Labor/New.xml"));

    // Removing the file leaves currentArchive at the last job's path.
    archive.removeRecoveryFile();
    EXPECT_FALSE(archive.hasRecoveryFile());
    EXPECT_EQ(archive.currentArchive(), userRoot + "/@recovery.tar");
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST_F(ArchiveJobTest, DesktopSnapshotRestoresIntoADestinationItCreates)
{
    ASSERT_TRUE(dir.write("desktops/Lab/Desktop.xml", "<Desktop/>"));
    ASSERT_TRUE(dir.write("desktops/DesktopCollection.xml", "<DesktopCollection/>"));
    const QString snapshot = path("desktops/@desktopRecovery.tar");
    // With true and a folder, the archive holds that folder's contents with paths relative to it.
    ASSERT_TRUE(archive.exportFolder(snapshot, QString(), true, path("desktops")));
    EXPECT_EQ(tarEntries("desktops/@desktopRecovery.tar"),
              QStringList({"DesktopCollection.xml", "Lab/", "Lab/Desktop.xml"}));
    EXPECT_TRUE(archive.hasDesktopRecoveryFile(path("desktops")));
    // Only the given folder is checked for a desktop snapshot.
    EXPECT_FALSE(archive.hasDesktopRecoveryFile(path("user")));

    // The destination new/deep does not exist; the restore creates it with its parents.
    EXPECT_TRUE(archive.restoreDesktopFolder(path("desktops"), path("new/deep")));
    EXPECT_EQ(dir.read("new/deep/Lab/Desktop.xml"), QByteArray("<Desktop/>"));
    EXPECT_EQ(dir.read("new/deep/DesktopCollection.xml"), QByteArray("<DesktopCollection/>"));
}

// One way a user snapshot can be unusable.
struct UnusableSnapshot
{
    const char* what;
    bool folder;         // a folder in the snapshot's place
    const char* content; // the snapshot file, or null for none
    bool reported;       // "no such file"
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const UnusableSnapshot& c, std::ostream* os)
{
    *os << c.what;
}

class UnusableSnapshotTest : public ArchiveJobTest, public ::testing::WithParamInterface<UnusableSnapshot>
{
};

TEST_P(UnusableSnapshotTest, RestoreFails)
{
    const UnusableSnapshot& c = GetParam();
    const QString snapshot = path("snap/@recovery.tar");
    // The folder case puts a directory where the snapshot file goes.
    if (c.folder) {
        ASSERT_TRUE(QDir().mkpath(snapshot));
    }
    if (c.content) {
        ASSERT_TRUE(dir.write("snap/@recovery.tar", c.content));
    }
    EXPECT_FALSE(archive.restoreUserFolder(path("snap")));
    QList<testsupport::ExpectedEntry> expected;
    // Only the missing and folder cases are logged; a file that is not a tar fails without an
    // entry.
    if (c.reported)
        expected.append({'E', 28, kSource, snapshot, "no such file"});
    EXPECT_TRUE(testsupport::entriesMatch(log, expected));
    // A failed restore leaves the user data as it was.
    EXPECT_EQ(dir.read("user/Labor/Labor.xml"), QByteArray("<User/>"));
}

INSTANTIATE_TEST_SUITE_P(Snapshots, UnusableSnapshotTest,
                         ::testing::Values(UnusableSnapshot{"missing", false, nullptr, true},
                                           UnusableSnapshot{"folder", true, nullptr, true},
                                           UnusableSnapshot{"not_a_tar", false, "no tar at all", false}),
                         [](const ::testing::TestParamInfo<UnusableSnapshot>& info) {
                             // Names the tests RestoreFails/missing, /folder and /not_a_tar.
                             return std::string(info.param.what);
                         });

TEST_F(ArchiveJobTest, ExtractJobExtractsALinkThatStaysInsideTheDestination)
{
    ASSERT_TRUE(dir.write("src/data.xml", "<Material/>"));
    ASSERT_TRUE(dir.write("src/sub/other.xml", "<Other/>"));
    // One relative link in the top folder and one climbing from sub, both to data.xml inside the
    // package.
    ASSERT_TRUE(symLink("data.xml", "src/current"));
    ASSERT_TRUE(symLink("../data.xml", "src/sub/up"));
    ASSERT_TRUE(tarPack("pkg/Lab.2kxu", "src", {"data.xml", "current", "sub"}));

    // The import stages the package below the staging root in a folder named after it, here Lab.
    EXPECT_TRUE(archive.handleUserImport(path("pkg/Lab.2kxu"), false, QString(), false, false, false));
    const QString staged = stagingRoot() + "/Lab";
    // Both links end at the staged data.xml, and resolve to an absolute path inside it.
    EXPECT_EQ(QFile::symLinkTarget(staged + "/current"), staged + "/data.xml");
    EXPECT_EQ(QFile::symLinkTarget(staged + "/sub/up"), staged + "/data.xml");
    // Relative to dir the staging root is system/data/tmp; reading through the link yields
    // data.xml's content.
    EXPECT_EQ(dir.read("system/data/tmp/Lab/sub/up"), QByteArray("<Material/>"));
    EXPECT_EQ(dir.read("system/data/tmp/Lab/sub/other.xml"), QByteArray("<Other/>"));
}

// Hostile archives fed to the restore of the snapshot and to a package
// import. "@" stands for the temporary folder; <tmp>/outside/victim.txt
// must stay as it is, and nothing may appear outside the destination.
struct HostileCase
{
    const char* what;
    std::vector<Item> items;
    bool extracted;                // the job's result
    const char* confined;          // an absolute name found again below the destination
    const char* skipped = nullptr; // an entry left out
};

// Which job receives the hostile archive.
enum class Feed
{
    Restore,
    Import
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.what;
}

void PrintTo(Feed how, std::ostream* os)
{
    *os << (how == Feed::Restore ? "restored" : "imported");
}

// Runs each hostile case through both the snapshot restore and the package import.
class HostileArchiveJobTest : public ArchiveTest, public ::testing::WithParamInterface<std::tuple<HostileCase, Feed>>
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // The file every case tries to reach; it lies outside both destinations.
        ASSERT_TRUE(dir.write("outside/victim.txt", "original"));
    }

    // Feeds the archive; destination receives where it went.
    bool feed(const QByteArray& tar, Feed how, QString& destination)
    {
        if (how == Feed::Restore) {
            // A restore writes into the user root, so that root is both destination and guarded
            // folder.
            destination = userRoot;
            guarded = userRoot;
            dir.write("snap/@recovery.tar", tar);
            // Taken after the tar is written, so the tar itself does not count as a change.
            before = outside(destination);
            return archive.restoreUserFolder(path("snap"));
        }
        // A failed extraction removes the staging folder: only what lies
        // outside the staging root must stay.
        destination = stagingRoot() + "/Evil";
        guarded = stagingRoot();
        // The destination folder exists before the import, so a confined entry can be looked up
        // below it.
        QDir().mkpath(destination);
        dir.write("pkg/Evil.2kxu", tar);
        before = outside(guarded);
        return archive.handleUserImport(path("pkg/Evil.2kxu"), false, QString(), false, false, false);
    }

    // What outside() returned for the guarded folder before the job, compared after it.
    QMap<QString, QString> before;
    // Folder outside which nothing may change.
    QString guarded;
};

TEST_P(HostileArchiveJobTest, NothingOutsideTheDestinationChanges)
{
    const HostileCase& c = std::get<0>(GetParam());
    // The temporary root that "@" in the items stands for.
    const std::string root = dir.path().toStdString();
    QString destination;
    const bool extracted = feed(hostilearchive::tarOf(c.items, root), std::get<1>(GetParam()), destination);
    EXPECT_EQ(extracted, c.extracted);
    // Nothing outside the guarded folder may have changed, whatever the job's result.
    EXPECT_EQ(outside(guarded), before);
    EXPECT_EQ(dir.read("outside/victim.txt"), QByteArray("original"));
    if (c.confined) {
        // An absolute name like "@/outside/victim.txt" resolves to root plus
        // "/outside/victim.txt"; appended to the destination it must be found there holding PWNED.
        QFile confined(destination + QString::fromStdString(hostilearchive::resolved(c.confined, root)));
        ASSERT_TRUE(confined.open(QIODevice::ReadOnly));
        EXPECT_EQ(confined.readAll(), QByteArray("PWNED"));
    }
    if (c.skipped) {
        const QFileInfo entry(destination + "/" + c.skipped);
        // isSymLink is needed as well, since exists() is false for a link whose target is missing.
        EXPECT_FALSE(entry.exists() || entry.isSymLink());
    }
}

// Seven cases times two feeds give fourteen tests, named e.g. dot_dot_restored; climbing names and
// outward links fail the job, while absolute names succeed confined and an absolute hard link is
// skipped.
INSTANTIATE_TEST_SUITE_P(
    Archives, HostileArchiveJobTest,
    ::testing::Combine(
        ::testing::Values(
            HostileCase{"dot_dot", {{Kind::File, "../outside/victim.txt", "PWNED"}}, false, nullptr},
            HostileCase{"dot_dot_inside",
                        {{Kind::Folder, "sub"}, {Kind::File, "sub/../../outside/victim.txt", "PWNED"}},
                        false,
                        nullptr},
            HostileCase{"absolute", {{Kind::File, "@/outside/victim.txt", "PWNED"}}, true, "@/outside/victim.txt"},
            HostileCase{"link_out_then_write_through_it",
                        {{Kind::SymLink, "lnk", "@/outside"}, {Kind::File, "lnk/victim.txt", "PWNED"}},
                        false,
                        nullptr},
            HostileCase{"relative_link_out", {{Kind::SymLink, "sub/lnk", "../../outside/victim.txt"}}, false, nullptr},
            HostileCase{"hard_link_up", {{Kind::HardLink, "hl", "../outside/victim.txt"}}, false, nullptr},
            HostileCase{"absolute_hard_link", {{Kind::HardLink, "hl", "@/outside/victim.txt"}}, true, nullptr, "hl"}),
        ::testing::Values(Feed::Restore, Feed::Import)),
    [](const ::testing::TestParamInfo<std::tuple<HostileCase, Feed>>& info) {
        return std::string(std::get<0>(info.param).what) + "_" + ::testing::PrintToString(std::get<1>(info.param));
    });

} // namespace
