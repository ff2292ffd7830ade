// The settings backup on the stick, the stick's mode markers, and the
// platform's sync and touch calibration, on the simulated platform.

#include "Interfaces/UpdateInterface/DataExportController.h"

#include "SystemAccess/FSLib/ArchiveIn.h"
#include "SystemAccess/FSLib/DummyArchiveOwner.h"
#include "tests/Interfaces/UpdateInterface/ExportBench.h"
#include "tests/SystemAccess/FSLib/FileSizeLimit.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using EDR = DataExportController;

// Absolute path of the backup tree on the simulated platform; bench.path turns such paths into
// real locations.
const char* const kTree = "/media/sda1/qLumSystemBackup";
// Name of the settings list inside the tar, relative to the stick root, which is where the
// round-trip test extracts it.
const char* const kSettingsEntry = "qLumSystemBackup/qLumSystemSettings.dat";

// Every path below the folder with its size, to see that nothing changed.
QStringList snapshot(const QString& folder)
{
    QStringList entries;
    // Hidden and system entries count too, so a new dot file or pipe also shows up; sorting makes
    // the result independent of listing order.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries.append(path + QLatin1Char(' ') + QString::number(QFileInfo(path).size()));
    }
    entries.sort();
    return entries;
}

// Each test gets a fresh ExportBench with the platform laid out and a stick plugged; a failed
// assertion in SetUp stops the test before its body.
class DataExportBackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bench.platformRoot.isLaidOut());
        ASSERT_TRUE(bench.platformRoot.platform().plugStick());
    }

    DataExportController& controller() { return *bench.controller; }

    ExportBench bench;
};

// Each item ends in CR LF, the last one too. The export also creates the six media folders, and
// two calls to /bin/sync are expected over export and import together.
TEST_F(DataExportBackupTest, SettingsListIsWrittenWithCrLfAndReadBack)
{
    ASSERT_TRUE(controller().exportQlumSettings({"a", "b"}));
    EXPECT_EQ(bench.read(QStringLiteral("/media/sda1/qLumSystemBackup/qLumSystemSettings.dat")), "a\r\nb\r\n");
    EXPECT_EQ(controller().importQlumSettings(), (QStringList{"a", "b"}));
    for (const char* media : {"screensaver", "profiles", "photos", "background", "desktops", "processdata"})
        EXPECT_TRUE(QFileInfo(bench.path(QLatin1String(kTree) + QLatin1Char('/') + QLatin1String(media))).isDir())
            << media;
    EXPECT_EQ(bench.logCount(QStringLiteral("/bin/sync")), 2);
}

// An empty list gives an empty file; an empty item between others keeps its place, and UTF-8 text
// comes back unchanged.
TEST_F(DataExportBackupTest, EmptyListAndUtf8ItemsRoundTrip)
{
    ASSERT_TRUE(controller().exportQlumSettings({}));
    EXPECT_EQ(bench.read(QStringLiteral("/media/sda1/qLumSystemBackup/qLumSystemSettings.dat")), QByteArray());
    EXPECT_EQ(controller().importQlumSettings(), QStringList());
    ASSERT_TRUE(controller().exportQlumSettings({QStringLiteral("Grüße"), QString(), QStringLiteral("x")}));
    EXPECT_EQ(controller().importQlumSettings(), (QStringList{QStringLiteral("Grüße"), QString(), "x"}));
}

// A second export starts from an empty tree.
// A full stick: the settings list fails and leaves no empty or cut-off
// file. The limit holds for a whole process, so the export runs in a child.
TEST_F(DataExportBackupTest, SettingsListThatDoesNotFitFailsAndLeavesNoFile)
{
    const QString list = bench.path(QStringLiteral("/media/sda1/qLumSystemBackup/qLumSystemSettings.dat"));
    QStringList settings;
    // Each item is about 48 bytes with CR LF, so 200 of them come to about 9.7 KB, more than
    // either limit allows.
    for (int item = 0; item < 200; ++item)
        settings.append(QStringLiteral("Settings/Current/Item%1=a value of some length").arg(item));
    DataExportController* exporter = bench.controller.get();
    // A limit of 0 refuses every byte; 4096 lets part of the list through, where a cut-off file
    // could remain.
    for (const rlim_t limit : {rlim_t(0), rlim_t(4096)}) {
        SCOPED_TRACE(limit);
        // The child exits with 2 if the limit could not be set, 1 if the export claimed success
        // and 0 if it failed; only 0 passes.
        const platform::ProcessResult child = testsupport::ChildProcess::run(
            [&] {
                if (!limitFileSize(limit))
                    return 2;
                return exporter->exportQlumSettings(settings) ? 1 : 0;
            },
            testsupport::hangBoundMs());
        EXPECT_EQ(child.exitCode, 0) << child.errors.toStdString();
        // Checked from the parent, after the child has ended.
        EXPECT_FALSE(QFileInfo::exists(list));
    }
}

TEST_F(DataExportBackupTest, ExportReplacesAnEarlierTree)
{
    // The photo is added to the first tree; the second export must remove it.
    ASSERT_TRUE(controller().exportQlumSettings({"a"}));
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/qLumSystemBackup/photos/p.jpg"), "photo"));
    ASSERT_TRUE(controller().exportQlumSettings({"b"}));
    EXPECT_FALSE(QFile::exists(bench.path(QStringLiteral("/media/sda1/qLumSystemBackup/photos/p.jpg"))));
    EXPECT_EQ(controller().importQlumSettings(), QStringList{"b"});
}

// A stick may hold a link in the backup tree's place, into the panel's own
// folders. Preparing the tree and removing it after the tar take the link
// alone: what it points to stays as it was.
struct TreeLinkCase
{
    // Becomes the test's name suffix.
    const char* name;
    // The controller call made with the link in place.
    std::function<bool(DataExportController&)> step;
    // The call's expected result.
    bool result;
};

class DataExportBackupTreeLink : public DataExportBackupTest, public ::testing::WithParamInterface<TreeLinkCase>
{
};

TEST_P(DataExportBackupTreeLink, LeavesWhatTheLinkPointsTo)
{
    const QString outside = bench.path(QStringLiteral("/data/outside"));
    ASSERT_TRUE(bench.write(QStringLiteral("/data/outside/photos/p.jpg"), "photo"));
    ASSERT_TRUE(bench.write(QStringLiteral("/data/outside/kept.xml"), "<kept/>"));
    // The tree's place on the stick becomes a link to a folder outside the stick holding a photo
    // and an XML file.
    ASSERT_TRUE(QFile::link(outside, bench.path(QLatin1String(kTree))));
    const QStringList before = snapshot(outside);

    EXPECT_EQ(GetParam().step(controller()), GetParam().result);
    // Paths and sizes outside are unchanged, and the link is no longer at the tree's place.
    EXPECT_EQ(snapshot(outside), before);
    EXPECT_FALSE(QFileInfo(bench.path(QLatin1String(kTree))).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DataExportBackupTreeLink,
    ::testing::Values(TreeLinkCase{"Export", [](DataExportController& c) { return c.exportQlumSettings({"a"}); }, true},
                      TreeLinkCase{"BackupTar",
                                   [](DataExportController& c) { return c.systemBackupTar(QStringLiteral("b.tar")); },
                                   true}),
    [](const ::testing::TestParamInfo<TreeLinkCase>& info) { return std::string(info.param.name); });

// A pipe, a link to /dev/zero or a folder in place of the settings list or
// the demo marker gives no lines: a pipe that were opened would hold the
// caller for good. The reads run in a child, which must end.
TEST_F(DataExportBackupTest, AnythingButARegularFileOnTheStickGivesNoLines)
{
    const QString settings = bench.path(QStringLiteral("/media/sda1/qLumSystemBackup/qLumSystemSettings.dat"));
    const QString demo = bench.path(QStringLiteral("/media/sda1/.demomode.dat"));
    // The tree folder exists first, so the settings list's path can be created in it.
    ASSERT_TRUE(QDir().mkpath(bench.path(QLatin1String(kTree))));
    // Each maker puts one kind of entry at a path: a named pipe, a link to /dev/zero, a folder;
    // each is made at both paths.
    const std::function<bool(const QString&)> makers[] = {
        [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
        [](const QString& path) { return ::symlink("/dev/zero", QFile::encodeName(path).constData()) == 0; },
        [](const QString& path) { return QDir().mkpath(path); },
    };
    for (const auto& make : makers) {
        ASSERT_TRUE(make(settings) && make(demo));
        const platform::ProcessResult child = testsupport::ChildProcess::run(
            [this]() {
                const QStringList settingsLines = controller().importQlumSettings();
                const QStringList demoLines = controller().isInDemoMode();
                EXPECT_EQ(settingsLines, QStringList());
                EXPECT_EQ(demoLines, QStringList());
                return settingsLines.isEmpty() && demoLines.isEmpty() ? 0 : 1;
            },
            testsupport::hangBoundMs());
        EXPECT_TRUE(child.succeeded()) << (child.timedOut ? "timed out" : child.output.constData());
        // A pipe or link goes with QFile::remove, a folder with removeRecursively, so the next
        // maker starts from empty paths.
        ASSERT_TRUE((QFile::remove(settings) || QDir(settings).removeRecursively()) &&
                    (QFile::remove(demo) || QDir(demo).removeRecursively()));
    }
}

TEST_F(DataExportBackupTest, WithoutStickNothingIsMade)
{
    // Without a stick every call fails or answers empty, and /media/sda1 is not created as a side
    // effect.
    ASSERT_TRUE(bench.platformRoot.platform().pullStick());
    EXPECT_FALSE(controller().exportQlumSettings({"a"}));
    EXPECT_FALSE(QFile::exists(bench.path(QStringLiteral("/media/sda1"))));
    EXPECT_EQ(controller().importQlumSettings(), QStringList());
    EXPECT_FALSE(controller().systemBackupTar(QStringLiteral("b.tar")));
    EXPECT_FALSE(QFile::exists(bench.path(QStringLiteral("/media/sda1"))));
    EXPECT_FALSE(controller().isInServiceMode());
    EXPECT_FALSE(controller().isInAssemblyMode());
    EXPECT_EQ(controller().isInDemoMode(), QStringList());
}

TEST_F(DataExportBackupTest, BackupOfEmptyMediaHoldsTheSettingsList)
{
    ASSERT_TRUE(controller().exportQlumSettings({"a"}));
    EXPECT_TRUE(controller().systemBackupTar(QStringLiteral("b.tar")));
    const QString archive = bench.path(QStringLiteral("/media/sda1/b.tar"));
    EXPECT_EQ(tarEntries(archive), QStringList{kSettingsEntry});
    EXPECT_EQ(tarEntryBytes(archive, QLatin1String(kSettingsEntry)), "a\r\n");
    // Both the tree and the temporary .tmp file are gone after a successful backup.
    EXPECT_FALSE(QFile::exists(bench.path(QLatin1String(kTree))));
    EXPECT_FALSE(QFile::exists(archive + QStringLiteral(".tmp")));
}

// Files directly in the media folders, by the folders' order; subfolders
// stay out. The tar read back into the stick root gives the tree again.
TEST_F(DataExportBackupTest, BackupListsTheMediaInFolderOrderAndRoundTrips)
{
    ASSERT_TRUE(controller().exportQlumSettings({"a", QStringLiteral("Grüße")}));
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/qLumSystemBackup/photos/p.jpg"), "photo"));
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/qLumSystemBackup/profiles/u.xml"), "profile"));
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/qLumSystemBackup/processdata/d.dat"), "data"));
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/qLumSystemBackup/screensaver/s.png"), "saver"));
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/qLumSystemBackup/desktops/sub/x.xml"), "below"));
    ASSERT_TRUE(controller().systemBackupTar(QStringLiteral("b.tar")));
    const QString archive = bench.path(QStringLiteral("/media/sda1/b.tar"));
    // Order follows the controller's folder order, not alphabetical order; desktops/sub/x.xml lies
    // in a subfolder and stays out, and empty media folders give no entries.
    EXPECT_EQ(tarEntries(archive),
              (QStringList{kSettingsEntry, "qLumSystemBackup/profiles/u.xml", "qLumSystemBackup/screensaver/s.png",
                           "qLumSystemBackup/photos/p.jpg", "qLumSystemBackup/processdata/d.dat"}));

    DummyArchiveOwner owner;
    ArchiveIn in(&owner);
    // The backup removed the tree, so reading every entry into the stick root recreates it from
    // the tar alone.
    ASSERT_TRUE(in.Open(QFile::encodeName(archive).constData()));
    ASSERT_TRUE(in.Read("*", nullptr, QFile::encodeName(bench.path(QStringLiteral("/media/sda1"))).constData()));
    EXPECT_EQ(bench.read(QStringLiteral("/media/sda1/qLumSystemBackup/photos/p.jpg")), "photo");
    EXPECT_EQ(bench.read(QStringLiteral("/media/sda1/qLumSystemBackup/processdata/d.dat")), "data");
    EXPECT_EQ(controller().importQlumSettings(), (QStringList{"a", QStringLiteral("Grüße")}));
}

TEST_F(DataExportBackupTest, ExistingBackupIsReplaced)
{
    // A regular file already at the backup's name is overwritten by the new archive.
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/b.tar"), "old backup"));
    ASSERT_TRUE(controller().exportQlumSettings({"a"}));
    ASSERT_TRUE(controller().systemBackupTar(QStringLiteral("b.tar")));
    EXPECT_EQ(tarEntries(bench.path(QStringLiteral("/media/sda1/b.tar"))), QStringList{kSettingsEntry});
}

// A link at the backup's name, to a missing file, is replaced by the
// backup; nothing is written where it points.
TEST_F(DataExportBackupTest, LinkAtTheBackupNameIsReplaced)
{
    const QString backup = bench.path(QStringLiteral("/media/sda1/Backup.tar"));
    // The link's target does not exist; the backup must not create it.
    const QString missing = bench.path(QStringLiteral("/data/outside/missing.tar"));
    ASSERT_TRUE(QFile::link(missing, backup));
    ASSERT_TRUE(controller().exportQlumSettings({"a"}));
    ASSERT_TRUE(controller().systemBackupTar(QStringLiteral("Backup.tar")));
    EXPECT_FALSE(QFileInfo(backup).isSymLink());
    EXPECT_EQ(tarEntries(backup), QStringList{kSettingsEntry});
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// A running all-data job is left alone: no backup, the tree stays.
TEST_F(DataExportBackupTest, BackupIsRefusedWhileAnArchiveJobRuns)
{
    // Twelve files of 4 MiB, 48 MiB in all, keep the all-data job running while the backup is
    // asked for.
    const QByteArray block(4 << 20, 'p');
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(bench.write(QStringLiteral("/ovendata/processdata/big%1.dat").arg(i), block));
    ASSERT_TRUE(controller().exportQlumSettings({"a"}));
    ASSERT_EQ(controller().exportAllData(0), EDR::EDR_Success);
    EXPECT_FALSE(controller().systemBackupTar(QStringLiteral("b.tar")));
    // Waits for the job to reach 100 so that the checks below see its final state.
    ASSERT_EQ(bench.waitForArchive().last(), 100);
    EXPECT_FALSE(QFile::exists(bench.path(QStringLiteral("/media/sda1/b.tar"))));
    EXPECT_TRUE(QFile::exists(bench.path(QStringLiteral("/media/sda1/qLumSystemBackup/qLumSystemSettings.dat"))));
}

class DataExportBackupNames : public DataExportBackupTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(DataExportBackupNames, NameThatIsNotOnePlainFileNameChangesNothing)
{
    ASSERT_TRUE(controller().exportQlumSettings({"a"}));
    // One level above the stick, where "../x.tar" would land.
    ASSERT_TRUE(bench.write(QStringLiteral("/media/x.tar"), "outside"));
    // The whole platform root is compared, so a write anywhere fails the test.
    const QStringList before = snapshot(bench.platformRoot.root());
    EXPECT_FALSE(controller().systemBackupTar(QString::fromUtf8(GetParam())));
    EXPECT_EQ(snapshot(bench.platformRoot.root()), before);
}

// Names are a parent path, a subfolder, a hidden name and an empty name; tests are named by index
// since these strings cannot serve as test names.
INSTANTIATE_TEST_SUITE_P(Names, DataExportBackupNames, ::testing::Values("../x.tar", "a/b.tar", ".x.tar", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::to_string(info.index); });

TEST_F(DataExportBackupTest, ServiceAndAssemblyMarkersAreAnsweredIndependently)
{
    EXPECT_FALSE(controller().isInServiceMode());
    EXPECT_FALSE(controller().isInAssemblyMode());
    // Each marker is an empty file at the stick root, read on its own.
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/.service"), ""));
    EXPECT_TRUE(controller().isInServiceMode());
    EXPECT_FALSE(controller().isInAssemblyMode());
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/.assembly"), ""));
    EXPECT_TRUE(controller().isInServiceMode());
    EXPECT_TRUE(controller().isInAssemblyMode());
    ASSERT_TRUE(QFile::remove(bench.path(QStringLiteral("/media/sda1/.service"))));
    EXPECT_FALSE(controller().isInServiceMode());
    EXPECT_TRUE(controller().isInAssemblyMode());
}

struct DemoCase
{
    // Becomes the test's name suffix.
    const char* name;
    // Contents written to .demomode.dat.
    QByteArray file;
    // Lines isInDemoMode must return.
    QStringList lines;
};

class DataExportDemoMode : public DataExportBackupTest, public ::testing::WithParamInterface<DemoCase>
{
};

TEST_P(DataExportDemoMode, LinesWhenTheFirstNamesAFileOnTheStick)
{
    // A real file on the stick that the first line of the marker can name.
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/demo/show.mp4"), "video"));
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/.demomode.dat"), GetParam().file));
    EXPECT_EQ(controller().isInDemoMode(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DataExportDemoMode,
    ::testing::Values(DemoCase{"MissingFile", "demo/none.mp4\r\nsecond\r\n", {}},
                      DemoCase{"PresentFile", "demo/show.mp4\r\nsecond\r\n", {"demo/show.mp4", "second"}},
                      DemoCase{"EmptyFirstLine", "\nsecond\nthird\n", {"", "second", "third"}},
                      DemoCase{"EmptyFile", "", {}}),
    [](const ::testing::TestParamInfo<DemoCase>& info) { return info.param.name; });

TEST_F(DataExportBackupTest, NoDemoFileGivesNoLines)
{
    EXPECT_EQ(controller().isInDemoMode(), QStringList());
}

TEST_F(DataExportBackupTest, SyncScreenshotRunsTheSyncToolAndTheSystemCall)
{
    controller().syncScreenshot();
    // The tool runs first, then the system call, and both are logged in that order.
    EXPECT_EQ(bench.platformRoot.logLines(), (QStringList{"/bin/sync", "sync()"}));
}

// The calibration stand-in takes half a second and records its call when
// it ends; the call returns only after that.
TEST_F(DataExportBackupTest, CalibrationReturnsAfterTheScript)
{
    // The log is read as soon as the call returns, so the line appears only if the call waited for
    // the script.
    controller().calibrateQLumTouch();
    EXPECT_EQ(bench.platformRoot.logLines(), QStringList{"/usr/bin/glent_touch_calibration.sh"});
}

} // namespace
