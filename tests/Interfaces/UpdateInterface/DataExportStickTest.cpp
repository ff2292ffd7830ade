// The process-data copy to the stick and the all-data archives on the
// stick and on the panel, on the simulated platform.

#include "Interfaces/UpdateInterface/DataExportController.h"

#include "tests/Interfaces/UpdateInterface/ExportBench.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using EDR = DataExportController;

// Lays out the platform and writes the default panel settings; each test plugs the stick itself,
// so a test can also run without one.
class DataExportStickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bench.platformRoot.isLaidOut());
        bench.setSettings(ExportBench::PanelSettings());
    }

    // Mounts the simulated stick; the exports look for it under /media/sda1.
    bool plug() { return bench.platformRoot.platform().plugStick(); }

    // Process-data files named p0.dat ... with their own content.
    void writeProcessData(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(bench.write(QStringLiteral("/ovendata/processdata/p%1.dat").arg(i),
                                    "process data " + QByteArray::number(i)));
    }

    // The process-data files in the order the folder lists them.
    QStringList processDataNames() const
    {
        // Unsorted keeps the folder's own order, which the export walks too, so names.at(0) is the
        // first file copied and the archive's process-data entries come in this order.
        return QDir(bench.path(QStringLiteral("/ovendata/processdata"))).entryList(QDir::Files, QDir::Unsorted);
    }

    ExportBench bench;
};

// Three files give 33, 66 and 100, one per file, then a second 100 when the job ends; one sync
// follows, and the source files stay where they were.
TEST_F(DataExportStickTest, CopyReportsEachFileAndEndsWithTwoHundreds)
{
    ASSERT_TRUE(plug());
    writeProcessData(3);
    ASSERT_EQ(bench.controller->exportProcessingData(), EDR::EDR_Success);
    // The values are truncated: 100 * 1 / 3 gives 33 and 100 * 2 / 3 gives 66.
    EXPECT_EQ(bench.waitForProgress(4), (QList<int>{33, 66, 100, 100}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bench.read(QStringLiteral("/media/sda1/processdata/p%1.dat").arg(i)),
                  "process data " + QByteArray::number(i));
    EXPECT_EQ(bench.logCount(QStringLiteral("/bin/sync")), 1);
    EXPECT_TRUE(QFile::exists(bench.path(QStringLiteral("/ovendata/processdata/p0.dat"))));
}

// With no files only the closing 100 comes, and the target folder is still created on the stick.
TEST_F(DataExportStickTest, CopyOfAnEmptyFolderReportsOneHundred)
{
    ASSERT_TRUE(plug());
    ASSERT_EQ(bench.controller->exportProcessingData(), EDR::EDR_Success);
    EXPECT_EQ(bench.waitForProgress(1), QList<int>{100});
    // Turns the event loop 100 ms more with a condition that never holds, so a late extra signal
    // would show in the next check.
    ExportBench::processUntil([] { return false; }, 100);
    EXPECT_EQ(bench.progress(), QList<int>{100});
    EXPECT_TRUE(QFileInfo(bench.path(QStringLiteral("/media/sda1/processdata"))).isDir());
}

// A folder at the first file's name cannot be replaced by a file, so the job reports -1 and
// nothing more; once the folder is gone, a rerun overwrites the stale copy.
TEST_F(DataExportStickTest, CopyReplacesAFileAndStopsAtATargetThatCannotBeReplaced)
{
    ASSERT_TRUE(plug());
    writeProcessData(3);
    const QStringList names = processDataNames();
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/processdata/") + names.at(1), "old"));
    ASSERT_TRUE(QDir().mkpath(bench.path(QStringLiteral("/media/sda1/processdata/") + names.at(0) + "/inside")));
    ASSERT_EQ(bench.controller->exportProcessingData(), EDR::EDR_Success);
    // -1 is the only value: the job stops at the failing file and sends no closing 100.
    EXPECT_EQ(bench.waitForProgress(1), QList<int>{-1});
    ExportBench::processUntil([] { return false; }, 100);
    EXPECT_EQ(bench.progress(), QList<int>{-1});

    // Removing the blocking folder lets the same copy run through.
    ASSERT_TRUE(QDir(bench.path(QStringLiteral("/media/sda1/processdata/") + names.at(0))).removeRecursively());
    // Empties the spy so it no longer holds the -1 of the first run.
    bench.progressSpy->clear();
    ASSERT_EQ(bench.controller->exportProcessingData(), EDR::EDR_Success);
    EXPECT_EQ(bench.waitForProgress(4), (QList<int>{33, 66, 100, 100}));
    EXPECT_NE(bench.read(QStringLiteral("/media/sda1/processdata/") + names.at(1)), "old");
}

// Without a stick the call returns EDR_NoStick at once; with a plain file where the folder must
// be, it returns EDR_FileError.
TEST_F(DataExportStickTest, CopyNeedsTheStickAndItsFolder)
{
    EXPECT_EQ(bench.controller->exportProcessingData(), EDR::EDR_NoStick);
    ASSERT_TRUE(plug());
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/processdata"), "a file"));
    EXPECT_EQ(bench.controller->exportProcessingData(), EDR::EDR_FileError);
}

// A link at the stick's process-data folder, to a folder outside or to
// nothing, is replaced by a folder of its own: what the link names stays
// as it was.
TEST_F(DataExportStickTest, CopyNeverFollowsALinkAtTheFolder)
{
    ASSERT_TRUE(plug());
    writeProcessData(2);
    const QString folder = bench.path(QStringLiteral("/media/sda1/processdata"));
    const QString outside = bench.path(QStringLiteral("/data/outside"));
    // Runs once with a link to an existing folder and once with a dangling link; the outside file
    // is rewritten each round, so its check stands on its own.
    for (const QString& linked : {outside, bench.path(QStringLiteral("/data/missing"))}) {
        SCOPED_TRACE(linked.toStdString());
        ASSERT_TRUE(bench.write(QStringLiteral("/data/outside/p0.dat"), "outside"));
        ASSERT_TRUE(QFile::link(linked, folder));
        bench.progressSpy->clear();
        ASSERT_EQ(bench.controller->exportProcessingData(), EDR::EDR_Success);
        // Two files give 50 and 100, then the closing 100.
        EXPECT_EQ(bench.waitForProgress(3), (QList<int>{50, 100, 100}));
        EXPECT_FALSE(QFileInfo(folder).isSymLink());
        EXPECT_EQ(bench.read(QStringLiteral("/media/sda1/processdata/p0.dat")), "process data 0");
        // The outside folder still holds only its own file, so nothing was copied through the
        // link.
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"p0.dat"});
        EXPECT_EQ(bench.read(QStringLiteral("/data/outside/p0.dat")), "outside");
        EXPECT_FALSE(QFileInfo::exists(bench.path(QStringLiteral("/data/missing"))));
        // Removes the new folder so the next round can put a link at the same place.
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
}

// A link or a FIFO at a copy's name on the stick goes as an entry and the
// copy takes its place: what the link names stays as it was, and nothing is
// written into the FIFO, whose reading end the test holds open so that a
// write through it would show instead of waiting for a reader, and no name
// is read before it is known to be a file.
TEST_F(DataExportStickTest, CopyReplacesALinkOrAFifoAtAFileName)
{
    ASSERT_TRUE(plug());
    writeProcessData(2);
    const QString folder = bench.path(QStringLiteral("/media/sda1/processdata/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(bench.write(QStringLiteral("/data/outside/p0.dat"), "outside"));
    ASSERT_TRUE(QFile::link(bench.path(QStringLiteral("/data/outside/p0.dat")), folder + "p0.dat"));
    // mkfifo takes the path in the local 8-bit encoding, hence encodeName.
    const QByteArray fifo = QFile::encodeName(folder + "p1.dat");
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // With O_NONBLOCK the open returns at once although no writer exists; while it stays open, a
    // writer's open would not block, so any write would land in the FIFO.
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    ASSERT_EQ(bench.controller->exportProcessingData(), EDR::EDR_Success);
    EXPECT_EQ(bench.waitForProgress(3), (QList<int>{50, 100, 100}));
    char byte = 0;
    // A result of 0 (no writer) or -1 (no data) shows that no byte went into the FIFO; a written
    // byte would make it 1.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
    for (const char* name : {"p0.dat", "p1.dat"}) {
        SCOPED_TRACE(name);
        const QFileInfo target(folder + name);
        // Both names now hold regular files, not the link and the FIFO.
        ASSERT_TRUE(target.isFile() && !target.isSymLink());
    }
    EXPECT_EQ(bench.read(QStringLiteral("/media/sda1/processdata/p0.dat")), "process data 0");
    EXPECT_EQ(bench.read(QStringLiteral("/media/sda1/processdata/p1.dat")), "process data 1");
    EXPECT_EQ(bench.read(QStringLiteral("/data/outside/p0.dat")), "outside");
}

// The destructor waits for a running copy: once it has returned, the job
// has run to its end (its sync comes after the last file).
TEST_F(DataExportStickTest, DestroyingTheControllerWaitsForTheCopy)
{
    ASSERT_TRUE(plug());
    // Twelve files of 4 MiB each, so the copy is still running when the controller is destroyed.
    const QByteArray block(4 << 20, 'p');
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(bench.write(QStringLiteral("/ovendata/processdata/big%1.dat").arg(i), block));
    ASSERT_EQ(bench.controller->exportProcessingData(), EDR::EDR_Success);
    // The spy is connected to the controller, so it is dropped before the controller goes.
    bench.progressSpy.reset();
    // Returns only after the copy job has ended.
    bench.controller.reset();
    // The sync comes after the last file, so one logged sync means the job ran to its end; the
    // sizes show that each file was written whole.
    EXPECT_EQ(bench.logCount(QStringLiteral("/bin/sync")), 1);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(QFileInfo(bench.path(QStringLiteral("/media/sda1/processdata/big%1.dat").arg(i))).size(),
                  block.size());
}

// The stick's archive name of variant n: 0 is the plain name.
QString stickArchive(int variant)
{
    // Variant 3 gives /media/sda1/qLumAllData (3).tar.
    return variant == 0 ? QStringLiteral("/media/sda1/qLumAllData.tar")
                        : QStringLiteral("/media/sda1/qLumAllData (%1).tar").arg(variant);
}

// One row: a test name, the variants already on the stick and the variant the new archive must
// take.
struct FreeNameCase
{
    const char* name;
    QList<int> taken;
    int expected;
};

class DataExportFreeArchiveName : public DataExportStickTest, public ::testing::WithParamInterface<FreeNameCase>
{
};

// Fills each taken variant with its own number as content, exports, then checks that the archive
// is at the expected variant and that no taken file changed.
TEST_P(DataExportFreeArchiveName, IsTheFirstVariantNoFileHas)
{
    const FreeNameCase& row = GetParam();
    ASSERT_TRUE(plug());
    for (int variant : row.taken)
        ASSERT_TRUE(bench.write(stickArchive(variant), QByteArray::number(variant)));
    ASSERT_EQ(bench.controller->exportAllData(0), EDR::EDR_Success);
    // waitForArchive returns the progress values; a last value of 100 means the archive is
    // finished.
    EXPECT_EQ(bench.waitForArchive().last(), 100);
    EXPECT_EQ(tarEntries(bench.path(stickArchive(row.expected))), QStringList{"DeviceData.txt"});
    for (int variant : row.taken)
        EXPECT_EQ(bench.read(stickArchive(variant)), QByteArray::number(variant)) << variant;
}

// Returns 0 to end - 1; for example, variantsBelow(3) gives {0, 1, 2}.
QList<int> variantsBelow(int end)
{
    QList<int> variants;
    for (int n = 0; n < end; ++n)
        variants.append(n);
    return variants;
}

// The gap row shows that the lowest free variant is taken, not one above the highest; with 0 to 98
// taken, 99 is still free.
INSTANTIATE_TEST_SUITE_P(Table, DataExportFreeArchiveName,
                         ::testing::Values(FreeNameCase{"TwoTaken", {0, 1}, 2},
                                           FreeNameCase{"AGapIsTakenFirst", {0, 2}, 1},
                                           FreeNameCase{"AllButTheLastTaken", variantsBelow(99), 99}),
                         [](const ::testing::TestParamInfo<FreeNameCase>& info) { return info.param.name; });

// With the plain name and variants 1 to 99 taken no name is free: the call returns EDR_FileError,
// sends no progress and leaves an earlier DeviceData.txt as it was, so the name is sought before
// DeviceData.txt is written.
TEST_F(DataExportStickTest, AllNamesTakenStartsNothing)
{
    ASSERT_TRUE(plug());
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/qLumAllData.tar"), "x"));
    for (int n = 1; n <= 99; ++n)
        ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/qLumAllData (%1).tar").arg(n), "x"));
    ASSERT_TRUE(bench.write(QStringLiteral("/tmp/DeviceData.txt"), "earlier"));
    EXPECT_EQ(bench.controller->exportAllData(0), EDR::EDR_FileError);
    ExportBench::processUntil([] { return false; }, 200);
    EXPECT_TRUE(bench.progress().isEmpty());
    EXPECT_EQ(bench.read(QStringLiteral("/tmp/DeviceData.txt")), "earlier");
}

// One row: the GUI type set in the panel settings, which optional files exist, and the entries
// expected before the process data in the stick archive and in the local archive.
struct EntryCase
{
    const char* name;
    int guiType;
    bool userInfo;
    bool deviceLog;
    QStringList stickEntries;
    QStringList localEntries;
};

class DataExportArchiveEntries : public DataExportStickTest, public ::testing::WithParamInterface<EntryCase>
{
};

// Builds both archives from the same sources and checks their entry lists; the stick's
// DeviceData.txt entry must equal the file left in /tmp, and a process-data entry must equal its
// source.
TEST_P(DataExportArchiveEntries, FollowTheEntryTable)
{
    const EntryCase& row = GetParam();
    ExportBench::PanelSettings settings;
    settings.guiType = row.guiType;
    bench.setSettings(settings);
    ASSERT_TRUE(plug());
    writeProcessData(2);
    if (row.userInfo) {
        ASSERT_TRUE(bench.write(QStringLiteral("/tmp/UserInfo.txt"), "user info"));
    }
    if (row.deviceLog) {
        ASSERT_TRUE(bench.write(QStringLiteral("/ovendata/deviceLog.txt"), "device log"));
    }
    // The process data follows the fixed entries in folder order, so the expected list is built
    // from the folder.
    QStringList processEntries;
    for (const QString& name : processDataNames())
        processEntries.append(QStringLiteral("processdata/") + name);

    ASSERT_EQ(bench.controller->exportAllData(0), EDR::EDR_Success);
    ASSERT_EQ(bench.waitForArchive().last(), 100);
    const QString stick = bench.path(QStringLiteral("/media/sda1/qLumAllData.tar"));
    EXPECT_EQ(tarEntries(stick), row.stickEntries + processEntries);
    EXPECT_EQ(tarEntryBytes(stick, QStringLiteral("DeviceData.txt")),
              bench.read(QStringLiteral("/tmp/DeviceData.txt")));
    EXPECT_EQ(tarEntryBytes(stick, processEntries.first()),
              bench.read(QStringLiteral("/ovendata/") + processEntries.first()));

    // Clears the stick export's progress, so waitForArchive sees only the local one.
    bench.progressSpy->clear();
    ASSERT_EQ(bench.controller->exportAllDataLocal(0), EDR::EDR_Success);
    ASSERT_EQ(bench.waitForArchive().last(), 100);
    EXPECT_EQ(tarEntries(bench.path(QStringLiteral("/data/downloads/qLumAllDataLocal.tar"))),
              row.localEntries + processEntries);
}

// GUI type 0 leaves UserInfo.txt out of the stick archive but keeps it in the local one; a missing
// optional file is left out without failing the export.
INSTANTIATE_TEST_SUITE_P(
    Table, DataExportArchiveEntries,
    ::testing::Values(
        EntryCase{"GuiType0",
                  0,
                  true,
                  true,
                  {"DeviceData.txt", "DeviceLog.txt"},
                  {"DeviceData.txt", "UserInfo.txt", "DeviceLog.txt"}},
        EntryCase{"GuiType1",
                  1,
                  true,
                  true,
                  {"DeviceData.txt", "UserInfo.txt", "DeviceLog.txt"},
                  {"DeviceData.txt", "UserInfo.txt", "DeviceLog.txt"}},
        EntryCase{"GuiType1WithoutUserInfo",
                  1,
                  false,
                  true,
                  {"DeviceData.txt", "DeviceLog.txt"},
                  {"DeviceData.txt", "DeviceLog.txt"}},
        EntryCase{"GuiType0WithoutDeviceLog", 0, true, false, {"DeviceData.txt"}, {"DeviceData.txt", "UserInfo.txt"}}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

// A folder at /tmp/DeviceData.txt makes writing that file fail: the export returns
// EDR_MinOneFailed, still finishes, and the archive holds only the process data.
TEST_F(DataExportStickTest, FailingDeviceDataLeavesItOut)
{
    ASSERT_TRUE(plug());
    writeProcessData(1);
    ASSERT_TRUE(QDir().mkpath(bench.path(QStringLiteral("/tmp/DeviceData.txt"))));
    ASSERT_EQ(bench.controller->exportAllData(0), EDR::EDR_MinOneFailed);
    ASSERT_EQ(bench.waitForArchive().last(), 100);
    EXPECT_EQ(tarEntries(bench.path(QStringLiteral("/media/sda1/qLumAllData.tar"))), QStringList{"processdata/p0.dat"});
}

// The second export finds the archive thread busy (48 MiB take far longer
// to write than the calls that follow the start): it writes nothing, not
// even DeviceData.txt under the running job, and the first archive is
// whole.
TEST_F(DataExportStickTest, SecondExportWhileTheFirstRunsIsRefused)
{
    ASSERT_TRUE(plug());
    const QByteArray block(4 << 20, 'p');
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(bench.write(QStringLiteral("/ovendata/processdata/big%1.dat").arg(i), block));
    ASSERT_EQ(bench.controller->exportAllData(0), EDR::EDR_Success);
    // Read right after the start, so the later comparison shows that the refused calls did not
    // rewrite it.
    const QByteArray deviceData = bench.read(QStringLiteral("/tmp/DeviceData.txt"));
    const DataExportController::ExportDataResult second = bench.controller->exportAllData(0);
    const DataExportController::ExportDataResult local = bench.controller->exportAllDataLocal(0);
    const QList<int> progress = bench.waitForArchive();
    // Both calls made while the first job runs return EDR_FileError.
    EXPECT_EQ(second, EDR::EDR_FileError);
    EXPECT_EQ(local, EDR::EDR_FileError);
    // A single 100 means that only one archive job ended.
    EXPECT_EQ(progress.count(100), 1);
    EXPECT_FALSE(QFile::exists(bench.path(QStringLiteral("/media/sda1/qLumAllData (1).tar"))));
    EXPECT_FALSE(QFile::exists(bench.path(QStringLiteral("/data/downloads/qLumAllDataLocal.tar"))));
    ASSERT_EQ(progress.last(), 100);
    EXPECT_EQ(bench.read(QStringLiteral("/tmp/DeviceData.txt")), deviceData);
    const QStringList entries = tarEntries(bench.path(QStringLiteral("/media/sda1/qLumAllData.tar")));
    // Twelve process files plus DeviceData.txt; the last entry's bytes show that a big file went
    // in whole.
    EXPECT_EQ(entries.size(), 13);
    EXPECT_EQ(tarEntryBytes(bench.path(QStringLiteral("/media/sda1/qLumAllData.tar")), entries.last()), block);
}

// A link to a missing file counts as a free name: the archive replaces the
// link and is written nowhere else.
TEST_F(DataExportStickTest, LinkToAMissingFileAtTheArchiveNameIsReplaced)
{
    ASSERT_TRUE(plug());
    const QString archive = bench.path(QStringLiteral("/media/sda1/qLumAllData.tar"));
    const QString missing = bench.path(QStringLiteral("/data/outside/missing.tar"));
    ASSERT_TRUE(QFile::link(missing, archive));
    ASSERT_EQ(bench.controller->exportAllData(0), EDR::EDR_Success);
    ASSERT_EQ(bench.waitForArchive().last(), 100);
    // The link itself is gone, and nothing was created at the path it named.
    EXPECT_FALSE(QFileInfo(archive).isSymLink());
    EXPECT_EQ(tarEntries(archive), QStringList{"DeviceData.txt"});
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// An existing local archive is overwritten rather than given a numbered variant, unlike on the
// stick.
TEST_F(DataExportStickTest, LocalArchiveReplacesAnOlderOne)
{
    ASSERT_TRUE(plug());
    ASSERT_TRUE(bench.write(QStringLiteral("/data/downloads/qLumAllDataLocal.tar"), "older archive"));
    ASSERT_EQ(bench.controller->exportAllDataLocal(0), EDR::EDR_Success);
    ASSERT_EQ(bench.waitForArchive().last(), 100);
    EXPECT_EQ(tarEntries(bench.path(QStringLiteral("/data/downloads/qLumAllDataLocal.tar"))),
              QStringList{"DeviceData.txt"});
}

// Without a stick neither archive starts: no progress, no DeviceData.txt in /tmp and no local
// archive, so the stick is checked before anything else, even for the local archive.
TEST_F(DataExportStickTest, ArchivesNeedTheStick)
{
    EXPECT_EQ(bench.controller->exportAllData(0), EDR::EDR_NoStick);
    EXPECT_EQ(bench.controller->exportAllDataLocal(0), EDR::EDR_NoStick);
    ExportBench::processUntil([] { return false; }, 200);
    EXPECT_TRUE(bench.progress().isEmpty());
    EXPECT_FALSE(QFile::exists(bench.path(QStringLiteral("/tmp/DeviceData.txt"))));
    EXPECT_FALSE(QFile::exists(bench.path(QStringLiteral("/data/downloads/qLumAllDataLocal.tar"))));
}

} // namespace
