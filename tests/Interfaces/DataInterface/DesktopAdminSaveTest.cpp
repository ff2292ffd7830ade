// The desktop service's saving, recovery and backup unpacking over real
// desktop folders below a temporary root.

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "SystemAccess/FSLib/ArchiveOut.h"
#include "SystemAccess/FSLib/DummyArchiveOwner.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/QtMessageCapture.h"
#include "platform/SystemPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlEngine>

#include <functional>

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using desktoptest::desktopEntry;
using desktoptest::link;
using desktoptest::writeDesktop;
using testsupport::ExpectedEntry;

// Desktop folders relative to the temporary root; every desktop path the tests build or check
// starts here.
const QString kDesktops = QStringLiteral("data/desktop");

// The fixture writes a settings file, two desktop folders and a collection file, but does not load
// the service. Tests call root.init(access) themselves, so they can change files before loading.
// EmptyListSavesNothing relies on never loading.
class DesktopSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.writeSettings(QString(), QStringLiteral("<GuiType>1</GuiType>")));
        ASSERT_TRUE(writeDesktop(root, "A", "Alpha", 1, {link("L1", 1, "pic", "a.png"), link("L2", 2, "pdf", "b.pdf")}));
        ASSERT_TRUE(writeDesktop(root, "B", "Beta", 2, {}));
        // The collection names the selected desktop by its code "Alpha", not by its folder "A";
        // FactoryDesktopsReplaceAll checks after init that "Alpha" is selected.
        ASSERT_TRUE(root.write(kDesktops + "/DesktopCollection.xml",
                               "<DesktopCollection><Selected Desktop=\"Alpha\"/></DesktopCollection>"));
    }

    // A tar of the folders (relative to base) under their names.
    bool writeArchive(const QString& target, const QString& base, const QStringList& folders)
    {
        // The writer gets an owner object that lives only for this call.
        DummyArchiveOwner owner;
        ArchiveOut writer(&owner);
        // Paths go to the archive writer as local 8-bit C strings. A failed Create returns false
        // before anything is appended.
        if (!writer.Create(root.path(target).toLocal8Bit().constData()))
            return false;
        // Each folder is stored under its bare name, e.g. "data/desktop/A" goes in as "A".
        // Extracting into a desktop folder then recreates it directly below that folder.
        for (const QString& folder : folders)
            writer.AppendAs(root.path(base + QLatin1Char('/') + folder).toLocal8Bit().constData(),
                            folder.toLocal8Bit().constData());
        // The AppendAs calls are not checked one by one; the result is read from failed() after
        // Destroy.
        writer.Destroy();
        return !writer.failed();
    }

    // Lists only subfolders, sorted by name, so files such as DesktopCollection.xml or the
    // recovery tar never appear in the lists compared below.
    QStringList desktopFolders() const
    {
        return QDir(root.path(kDesktops)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The service is fetched from the access on every call, so tests see whichever admin the
    // access holds after init.
    DesktopAdmin* admin() { return access.getDesktopAdmin(); }

    StoreRoot root;
    // Declared before access, which is given its address, so the engine is built before the access
    // and destroyed after it.
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

// One failure case: a name for the test id, a call that must return false, and the single log
// entry it must produce.
struct ReportCase
{
    const char* name;
    std::function<bool(DesktopAdmin&)> call;
    ExpectedEntry entry;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ReportCase& c, std::ostream* os)
{
    *os << c.name;
}

class DesktopSaveReportTest : public DesktopSaveTest, public ::testing::WithParamInterface<ReportCase>
{
};

// Every report of the saving operations, each reached by its case.
TEST_P(DesktopSaveReportTest, ReportsItsFailure)
{
    // The service is loaded and then deselected, so the NoSelectedDesktop and
    // NoSelectedDesktopPath cases find no selection.
    ASSERT_TRUE(root.init(access));
    ASSERT_TRUE(admin()->setSelectedDesktop(QString()));
    // Capture starts after setup, so the list compared below holds only the entry from the case's
    // call.
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(GetParam().call(*admin()));
    EXPECT_EQ(loggedEntries(messages.messages()), QList<ExpectedEntry>{GetParam().entry});
}

INSTANTIATE_TEST_SUITE_P(
    Saving, DesktopSaveReportTest,
    ::testing::Values(
        ReportCase{"NoFileName",
                   [](DesktopAdmin& admin) {
                       // Clearing the current desktop's context path is what makes saveDesktop
                       // reach its "no file name passed" report.
                       admin.getCurrentDesktop()->setDesktop_Extended_ContextPath(QString());
                       return admin.saveDesktop(*admin.getCurrentDesktop());
                   },
                   desktopEntry('W', 36, "saveDesktop", "no file name passed")},
        ReportCase{"EmptyCode", [](DesktopAdmin& admin) { return admin.saveDesktop(QString()); },
                   desktopEntry('E', 36, "invalid", "empty desktop code")},
        ReportCase{"UnknownCode", [](DesktopAdmin& admin) { return admin.saveDesktopLink("Nope", "L1"); },
                   desktopEntry('W', 36, "Nope", "failed to find a desktop in a list")},
        ReportCase{"SerialiseFailed",
                   [](DesktopAdmin& admin) {
                       // Removing folder B behind the service's back makes serialising "Beta"
                       // fail. The path is built from SystemPaths::root(), which these tests
                       // expect to be the temporary root.
                       QDir(platform::SystemPaths::root() + "/data/desktop/B").removeRecursively();
                       return admin.saveDesktop(QStringLiteral("Beta"));
                   },
                   desktopEntry('W', 36, "Beta", "serialise failed")},
        ReportCase{"NoSelectedDesktop", [](DesktopAdmin& admin) { return admin.saveSelectedDesktop(); },
                   desktopEntry('E', 36, "empty", "no selected desktop")},
        ReportCase{"NoSelectedDesktopPath",
                   [](DesktopAdmin& admin) {
                       // Returns true if the call succeeds or touches out. The expected false
                       // therefore needs both a failed call and an untouched out.
                       QString out = "kept";
                       return admin.getSelectedDesktopPath(out) || out != "kept";
                   },
                   desktopEntry('E', 36, "invalid", "no selected desktop")}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

// Without root.init no desktops are loaded, so saving the empty list succeeds.
TEST_F(DesktopSaveTest, EmptyListSavesNothing)
{
    EXPECT_TRUE(admin()->saveDesktopList());
}

// One desktop that cannot be written (its temporary file name is taken by
// a folder): the others are saved, the result is false.
TEST_F(DesktopSaveTest, ListGoesOnPastAFailedSave)
{
    ASSERT_TRUE(root.init(access));
    // A folder that takes the temporary file name of A's Desktop.xml makes the save of "Alpha"
    // fail.
    ASSERT_TRUE(root.write(kDesktops + "/A/Desktop.xml.tmp/blocker", "x"));
    // The stale text lets the check below tell a fresh write of "Beta" from the old file.
    ASSERT_TRUE(root.write(kDesktops + "/B/Desktop.xml", "stale"));
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin()->saveDesktopList());
    EXPECT_TRUE(root.dir.read(kDesktops + "/B/Desktop.xml").contains("Beta"));
}

// The link code takes no part: the whole desktop is written.
TEST_F(DesktopSaveTest, SavingALinkWritesTheDesktop)
{
    ASSERT_TRUE(root.init(access));
    // Stale content first, so finding the code and both link codes proves the file was rewritten
    // from the loaded desktop.
    ASSERT_TRUE(root.write(kDesktops + "/A/Desktop.xml", "stale"));
    EXPECT_TRUE(admin()->saveDesktopLink("Alpha", "no such link"));
    const QByteArray written = root.dir.read(kDesktops + "/A/Desktop.xml");
    EXPECT_TRUE(written.contains("Alpha") && written.contains("L1") && written.contains("L2")) << written.constData();
}

TEST_F(DesktopSaveTest, FailedWriteKeepsTheOldFile)
{
    ASSERT_TRUE(root.init(access));
    // The blocker folder occupies the temporary file name. The check below expects the existing
    // Desktop.xml to stay byte for byte as it was.
    ASSERT_TRUE(root.write(kDesktops + "/B/Desktop.xml.tmp/blocker", "x"));
    const QByteArray before = root.dir.read(kDesktops + "/B/Desktop.xml");
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin()->saveDesktop(QStringLiteral("Beta")));
    EXPECT_EQ(root.dir.read(kDesktops + "/B/Desktop.xml"), before);
}

// The snapshot of an interrupted restore replaces every desktop folder.
TEST_F(DesktopSaveTest, DesasterRecoveryPutsTheSnapshotBack)
{
    // The snapshot holds only folder "A", taken before A's file is changed. Folder B exists on
    // disk but not in the snapshot.
    ASSERT_TRUE(writeArchive(kDesktops + "/@desktopRecovery.tar", kDesktops, {"A"}));
    ASSERT_TRUE(root.write(kDesktops + "/A/Desktop.xml", "changed"));
    // No root.init here: recovery is called with the desktop folder path only.
    EXPECT_TRUE(admin()->desasterRecovery(root.path(kDesktops)));
    // B is gone, so recovery replaces the folders rather than merging them with the snapshot.
    EXPECT_EQ(desktopFolders(), QStringList{"A"});
    EXPECT_TRUE(root.dir.read(kDesktops + "/A/Desktop.xml").contains("Alpha"));
    EXPECT_FALSE(root.dir.exists(kDesktops + "/@desktopRecovery.tar"));
    // The tar was removed by the first call, so a second call returns false and leaves the folders
    // as they are.
    EXPECT_FALSE(admin()->desasterRecovery(root.path(kDesktops)));
    EXPECT_EQ(desktopFolders(), QStringList{"A"});
}

class DesktopRestoreTest : public DesktopSaveTest
{
protected:
    // A factory archive of the desktop "Factory" in the schema folder.
    void writeFactoryArchive()
    {
        // Desktop paths are relative to the desktop folder, so "../factory/F" lands in
        // data/factory/F, the archive's base.
        ASSERT_TRUE(writeDesktop(root, "../factory/F", "Factory", 1, {link("FL", 1, "pic", "f.png")}));
        // The factory archive uses the same file name as the snapshot in the desktop folder.
        ASSERT_TRUE(writeArchive(StoreRoot::mcqsSchemes + "/@desktopRecovery.tar", "data/factory", {"F"}));
    }
};

TEST_F(DesktopRestoreTest, FactoryDesktopsReplaceAll)
{
    writeFactoryArchive();
    ASSERT_TRUE(root.init(access));
    // Precondition: the collection's selection was loaded, so the cleared selection at the end
    // shows the restore's effect.
    ASSERT_EQ(admin()->property("selectedDesktop").toString(), QStringLiteral("Alpha"));
    EXPECT_TRUE(admin()->restoreDesktopSettings());
    EXPECT_EQ(desktopFolders(), QStringList{"F"});
    // Only folders are purged; the collection file stays.
    EXPECT_TRUE(root.dir.exists(kDesktops + "/DesktopCollection.xml"));
    // The snapshot taken during the restore is removed once the restore succeeds.
    EXPECT_FALSE(root.dir.exists(kDesktops + "/@desktopRecovery.tar"));
    EXPECT_EQ(admin()->property("desktopNames").toStringList(), QStringList{"Factory"});
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Factory"), QStringList{"FL"});
    // The loaded list is replaced as well: Alpha's links are gone, and the old selection is
    // cleared.
    EXPECT_TRUE(admin()->getLinkListByDesktopCode("Alpha").isEmpty());
    EXPECT_TRUE(admin()->property("selectedDesktop").toString().isEmpty());
}

TEST_F(DesktopRestoreTest, MissingFactoryArchiveKeepsTheDesktops)
{
    // StoreRoot provides a factory archive by default. Without it the restore fails, and the
    // checks below expect the old folders, their files and no leftover snapshot.
    ASSERT_TRUE(QFile::remove(root.path(StoreRoot::mcqsSchemes + "/@desktopRecovery.tar")));
    ASSERT_TRUE(root.init(access));
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin()->restoreDesktopSettings());
    EXPECT_EQ(desktopFolders(), (QStringList{"A", "B"}));
    EXPECT_TRUE(root.dir.read(kDesktops + "/A/Desktop.xml").contains("Alpha"));
    EXPECT_FALSE(root.dir.exists(kDesktops + "/@desktopRecovery.tar"));
    // No snapshot restore was attempted, so its failure report is absent.
    EXPECT_FALSE(messages.contains("restore previous failed"));
}

// A factory archive whose extraction fails in its last folder: the folders
// before it are extracted.
class DesktopRestoreFailureTest : public DesktopRestoreTest
{
protected:
    // Archives the given folders plus a large folder "Z" last, then keeps only the first half of
    // the tar.
    void writeBrokenFactoryArchive(const QStringList& folders)
    {
        // 200000 bytes make Z the bulk of the archive. Cutting at half therefore falls inside Z,
        // and the folders stored before it stay whole.
        QByteArray big(200000, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char((i * 7919) % 251);
        ASSERT_TRUE(root.write("data/factory/Z/big", big));
        const QString archive = StoreRoot::mcqsSchemes + "/@desktopRecovery.tar";
        ASSERT_TRUE(writeArchive(archive, "data/factory", folders + QStringList{"Z"}));
        const QByteArray whole = root.dir.read(archive);
        ASSERT_TRUE(root.write(archive, whole.left(whole.size() / 2)));
    }
};

// A partly extracted factory set is purged before the snapshot goes back.
TEST_F(DesktopRestoreFailureTest, PartialFactoryFoldersDoNotMix)
{
    // The factory desktop F carries the same code "Alpha" as the real one in A. Any F left beside
    // the restored folders would show in the folder list checked below.
    ASSERT_TRUE(writeDesktop(root, "../factory/F", "Alpha", 1, {}));
    writeBrokenFactoryArchive({"F"});
    ASSERT_TRUE(root.init(access));
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin()->restoreDesktopSettings());
    // Only the snapshot's folders remain; F, extracted before the break, was purged.
    EXPECT_EQ(desktopFolders(), (QStringList{"A", "B"}));
    EXPECT_FALSE(root.dir.exists(kDesktops + "/@desktopRecovery.tar"));
    EXPECT_FALSE(messages.contains("restore previous failed"));
}

// The factory archive, before it breaks, puts a hand-made snapshot over
// the real one and a symbolic link "L" (which no purge removes) into the
// root. The snapshot's desktops go back, its entry "L/x" is refused: both
// failures are reported and the snapshot stays. Once the link is gone, the
// next start-up puts the snapshot back.
TEST_F(DesktopRestoreFailureTest, SnapshotStaysWhenItCannotGoBack)
{
    ASSERT_TRUE(writeDesktop(root, "../snap/A", "Alpha", 1, {}));
    ASSERT_TRUE(writeDesktop(root, "../snap/B", "Beta", 2, {}));
    // A plain file that the hand-made snapshot stores as "L/x", below the name the link takes
    // later.
    ASSERT_TRUE(root.write("data/snap/x", "x"));
    {
        DummyArchiveOwner owner;
        ArchiveOut writer(&owner);
        // The snapshot is built by hand so it can hold the entry "L/x" next to A and B.
        ASSERT_TRUE(writer.Create(root.path("data/snap.tar").toLocal8Bit().constData()));
        writer.AppendAs(root.path("data/snap/A").toLocal8Bit().constData(), "A");
        writer.AppendAs(root.path("data/snap/B").toLocal8Bit().constData(), "B");
        writer.AppendAs(root.path("data/snap/x").toLocal8Bit().constData(), "L/x");
        writer.Destroy();
        ASSERT_FALSE(writer.failed());
    }
    ASSERT_TRUE(root.write("data/factory/Y/y", "y"));
    // Under the snapshot's own name inside the factory folder, extracting the factory archive
    // writes it over the real snapshot in the desktop folder.
    ASSERT_TRUE(QFile::rename(root.path("data/snap.tar"), root.path("data/factory/@desktopRecovery.tar")));
    // A relative link, so once extracted into the desktop folder "L" points at the extracted "Y"
    // beside it.
    ASSERT_TRUE(QFile::link(QStringLiteral("Y"), root.path("data/factory/L")));
    // tar keeps the link as a link; the archive breaks in "Z".
    ASSERT_TRUE(root.write("data/factory/Z/big", QByteArray(200000, 'z')));
    const QString archive = root.path(StoreRoot::mcqsSchemes + "/@desktopRecovery.tar");
    // Order matters: the snapshot, Y and L come first, and Z last, so the truncation falls in Z
    // after the others are extracted. Exit code 0 is required.
    ASSERT_EQ(QProcess::execute("tar", {"-cf", archive, "-C", root.path("data/factory"), "@desktopRecovery.tar", "Y",
                                        "L", "Z"}),
              0);
    QFile tar(archive);
    // Halving the file, as writeBrokenFactoryArchive does.
    ASSERT_TRUE(tar.resize(tar.size() / 2));
    ASSERT_TRUE(root.init(access));
    // A separate service with its own EventLog, so its entries can be dumped on demand and checked
    // after the call.
    EventLog log(false);
    DesktopAdmin service(access.getDataStoreParser(), &log);
    service.loadDesktopHierarchy(root.path(kDesktops));
    EXPECT_FALSE(service.restoreDesktopSettings());
    // Capture starts just before the dump, so the compared entries are the dumped ones.
    testsupport::QtMessageCapture messages;
    log.dump();
    const QList<ExpectedEntry> entries = loggedEntries(messages.messages());
    const ExpectedEntry previous = desktopEntry('E', 28, "restoreDesktopSettings", "restore previous failed");
    const ExpectedEntry failed = desktopEntry('E', 28, "restoreDesktopSettings", "restore desktop settings failed");
    ASSERT_TRUE(entries.contains(previous));
    ASSERT_TRUE(entries.contains(failed));
    // The failed snapshot restore is reported before the overall restore failure.
    EXPECT_LT(entries.indexOf(previous), entries.indexOf(failed));
    // The snapshot stays for the next start-up.
    EXPECT_TRUE(root.dir.exists(kDesktops + "/@desktopRecovery.tar"));

    // With the link gone, "L/x" can be extracted into a real folder "L".
    ASSERT_TRUE(QFile::remove(root.path(kDesktops + "/L")));
    // A fresh engine and access stand for the next start-up; init alone must put the snapshot
    // back.
    QQmlEngine nextEngine;
    DataStoreAccess next(&nextEngine);
    ASSERT_TRUE(root.init(next));
    // "L" is now a folder made from the entry "L/x".
    EXPECT_EQ(desktopFolders(), (QStringList{"A", "B", "L"}));
    EXPECT_FALSE(root.dir.exists(kDesktops + "/@desktopRecovery.tar"));
    // "L" holds no desktop, so only the snapshot's two desktops are listed.
    EXPECT_EQ(next.getDesktopAdmin()->property("desktopNames").toStringList(), (QStringList{"Alpha", "Beta"}));
}

// The backup of the stick folder "/media/sda1/" below the system root.
TEST_F(DesktopSaveTest, BackupIsUnpackedOnTheStick)
{
    ASSERT_TRUE(root.write("media/sda1/content/settings.txt", "backup"));
    // The one archive the successful call below should unpack.
    ASSERT_TRUE(writeArchive("media/sda1/backup.tar", "media/sda1", {"content"}));
    // Archives with a hidden name and one outside the stick folder exist, so the refused names
    // below would find a file if they were accepted.
    ASSERT_TRUE(writeArchive("media/sda1/.x", "media/sda1", {"content"}));
    ASSERT_TRUE(writeArchive("media/x", "media/sda1", {"content"}));
    // The content is removed, so only a real unpack can bring it back.
    ASSERT_TRUE(QDir(root.path("media/sda1/content")).removeRecursively());
    // Names with a parent step, a subfolder, a leading dot, or no text at all are refused.
    for (const QString& name : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral(".x"), QString()})
        EXPECT_FALSE(admin()->systemBackupUntar(name)) << name.toStdString();
    // None of the refused names unpacked anything.
    EXPECT_FALSE(root.dir.exists("media/sda1/content"));
    // A plain name without a file fails too.
    EXPECT_FALSE(admin()->systemBackupUntar("missing.tar"));
    EXPECT_TRUE(admin()->systemBackupUntar("backup.tar"));
    EXPECT_EQ(root.dir.read("media/sda1/content/settings.txt"), QByteArray("backup"));
}

} // namespace
