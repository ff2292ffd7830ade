#include "platform/FileSystemSync.h"
#include "platform/MonotonicClock.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "sim/panel/SimPanelPlatform.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelPlatformRoot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

using testsupport::PanelPlatformRoot;

// The folders of the panel's services that the layout makes.
const char* const kFolders[] = {"/media",
                                "/tmp",
                                "/tmp/wlanInfo",
                                "/ovendata/processdata",
                                "/data/downloads",
                                "/data/downloads/zip",
                                "/data/desktop_updates",
                                "/data/photos",
                                "/data/photos/screensaver",
                                "/data/photos/background",
                                "/data/pdf/user",
                                "/data/pdf/process",
                                "/run",
                                "/simulation"};

const char* const kSync = "/bin/sync";
const char* const kCalibration = "/usr/bin/glent_touch_calibration.sh";
const char* const kAmixer = "/usr/bin/amixer";
// The layout test checks that each of these is executable; amixer is only run by the parameterised
// cases below.
const char* const kTools[] = {kSync,
                              kCalibration,
                              "/sbin/ifup",
                              "/sbin/ifdown",
                              "/sbin/udhcpc",
                              "/etc/init.d/wlan",
                              "/etc/init.d/udhcp",
                              "/usr/sbin/ntpdate",
                              "/sbin/hwclock",
                              "/usr/bin/fixJffs2.sh",
                              "/usr/bin/fixJffs2CopyBackup.sh",
                              "/usr/bin/wget",
                              "/usr/bin/start-ozri-update.sh",
                              "/usr/bin/start-ozri-update2.sh",
                              "/sbin/poweroff",
                              "/sbin/reboot"};

TEST(SimPanelPlatformTest, LaysOutTheFoldersTheLinkToProcAndTheStandIns)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    for (const char* folder : kFolders)
        EXPECT_TRUE(QFileInfo(root.path(QLatin1String(folder))).isDir()) << folder;
    // The root's /proc is a link to the host's /proc, so a process-info path mapped below the root
    // still reads the live file.
    const QFileInfo proc(root.path(QStringLiteral("/proc")));
    EXPECT_TRUE(proc.isSymLink());
    EXPECT_EQ(proc.symLinkTarget(), QStringLiteral("/proc"));
    EXPECT_TRUE(QFileInfo(root.path(QStringLiteral("/proc/self/status"))).isReadable());
    for (const char* tool : kTools)
        EXPECT_TRUE(QFileInfo(root.path(QLatin1String(tool))).isExecutable()) << tool;
    // A fresh layout has no stick, and laying out logs nothing.
    EXPECT_FALSE(QFileInfo::exists(root.path(QLatin1String(sim::SimPanelPlatform::mcszStick))));
    EXPECT_EQ(root.logLines(), QStringList());
    // The messages file exists from the start but is empty.
    const QFileInfo messages(root.path(QStringLiteral("/tmp/messages")));
    EXPECT_TRUE(messages.isFile());
    EXPECT_EQ(messages.size(), 0);
    for (const char* tool : {"/usr/bin/unzip", "/bin/df"}) {
        const QFileInfo link(root.path(QLatin1String(tool)));
        EXPECT_TRUE(link.isSymLink()) << tool;
        EXPECT_EQ(link.symLinkTarget(), QFileInfo(QStandardPaths::findExecutable(link.fileName())).absoluteFilePath())
            << tool;
    }
}

struct StandInCase
{
    const char* name;
    const char* tool;
    QStringList arguments;
    const char* line;
};

class SimPanelStandIn : public ::testing::TestWithParam<StandInCase>
{
};

// Each call is one line of the platform log, in the order of the calls.
TEST_P(SimPanelStandIn, RecordsItsCallLine)
{
    const StandInCase& row = GetParam();
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    const QString tool = platform::SystemPaths::map(QLatin1String(row.tool));
    EXPECT_TRUE(platform::ProcessRunner::run(tool, row.arguments, testsupport::hangBoundMs()).succeeded());
    EXPECT_TRUE(platform::ProcessRunner::run(tool, {}, testsupport::hangBoundMs()).succeeded());
    // The second call has no arguments and logs the bare path after the first line, so the order
    // of calls is kept. The SyncWithArguments row shows that "a b" is logged unquoted, so argument
    // boundaries are not kept in the line.
    EXPECT_EQ(root.logLines(), (QStringList{QLatin1String(row.line), QLatin1String(row.tool)}));
}

// The name generator uses the name field, so each row's name must be unique and a valid test name.
INSTANTIATE_TEST_SUITE_P(
    Tools, SimPanelStandIn,
    ::testing::Values(StandInCase{"Sync", kSync, {}, "/bin/sync"},
                      StandInCase{"SyncWithArguments", kSync, {"-f", "a b"}, "/bin/sync -f a b"},
                      StandInCase{"Calibration", kCalibration, {}, "/usr/bin/glent_touch_calibration.sh"},
                      StandInCase{"Mixer", kAmixer, {"sset", "Master", "177"}, "/usr/bin/amixer sset Master 177"}),
    [](const ::testing::TestParamInfo<StandInCase>& info) { return std::string(info.param.name); });

// The calibration's stand-in takes a moment and records its call only at
// its end, so a caller that finds the line has waited for it.
TEST(SimPanelPlatformTest, CalibrationTakesAMomentBeforeItRecords)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    const platform::MonotonicClock clock;
    const std::uint64_t start = clock.nowMs();
    EXPECT_TRUE(
        platform::ProcessRunner::run(root.path(QLatin1String(kCalibration)), {}, testsupport::hangBoundMs()).succeeded());
    // The run lasts at least 400 ms, and the line is already in the log when run returns.
    EXPECT_GE(clock.nowMs() - start, 400u);
    EXPECT_EQ(root.logLines(), QStringList{QLatin1String(kCalibration)});
}

// A second layout changes nothing that exists: a tool a test put in place,
// a folder at the place of the link to /proc.
TEST(SimPanelPlatformTest, LayOutKeepsWhatExists)
{
    testsupport::TempDir dir;
    // The exit-3 script marks this file as one the test made, so the check below shows the layout
    // left it alone.
    ASSERT_TRUE(dir.write(QStringLiteral("bin/sync"), "#!/bin/sh\nexit 3\n"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("proc"))));
    const sim::SimPanelPlatform platform(dir.path());
    EXPECT_TRUE(platform.layOut());
    // A repeated layout still reports success.
    EXPECT_TRUE(platform.layOut());
    EXPECT_EQ(dir.read(QStringLiteral("bin/sync")), QByteArray("#!/bin/sh\nexit 3\n"));
    // An existing folder at /proc is not replaced by the link.
    EXPECT_FALSE(QFileInfo(dir.filePath(QStringLiteral("proc"))).isSymLink());
    // Tools that were missing are still made around the ones that exist.
    EXPECT_TRUE(QFileInfo(dir.filePath(QLatin1String("usr/bin/glent_touch_calibration.sh"))).isExecutable());
}

// A file in the place of a folder cannot be laid out; the rest still is.
TEST(SimPanelPlatformTest, LayOutFailsWhenAFolderCannotBeMade)
{
    testsupport::TempDir dir;
    // A file named tmp blocks the folder /tmp and all folders below it.
    ASSERT_TRUE(dir.write(QStringLiteral("tmp"), "a file"));
    const sim::SimPanelPlatform platform(dir.path());
    // The layout reports failure but goes on with the other folders and tools.
    EXPECT_FALSE(platform.layOut());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("ovendata/processdata"))).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("bin/sync"))).isExecutable());
}

TEST(SimPanelPlatformTest, StickIsPluggedAndPulledWithItsContent)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    const sim::SimPanelPlatform& platform = root.platform();
    const QString stick = root.path(QStringLiteral("/media/sda1"));
    EXPECT_TRUE(platform.plugStick());
    EXPECT_TRUE(QFileInfo(stick).isDir());
    // Plugging an already plugged stick still succeeds.
    EXPECT_TRUE(platform.plugStick());
    ASSERT_TRUE(root.dir().write(QStringLiteral("root/media/sda1/processdata/a.csv"), "1"));

    EXPECT_TRUE(platform.pullStick());
    // Pulling removes the stick folder with its content, but /media stays.
    EXPECT_FALSE(QFileInfo::exists(stick));
    EXPECT_TRUE(QFileInfo(root.path(QStringLiteral("/media"))).isDir());
    // Pulling when no stick is there also succeeds.
    EXPECT_TRUE(platform.pullStick());
}

// A stick that links to a folder outside the root: pulling it removes the
// link, never what it points to.
TEST(SimPanelPlatformTest, PullingALinkedStickKeepsItsTarget)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    ASSERT_TRUE(root.dir().write(QStringLiteral("outside/kept.txt"), "kept"));
    // The stick is a link to a folder outside the root.
    ASSERT_TRUE(QFile::link(root.dir().filePath(QStringLiteral("outside")), root.path(QStringLiteral("/media/sda1"))));
    EXPECT_TRUE(root.platform().pullStick());
    // Only the link goes; the file in the folder it pointed to is checked next.
    EXPECT_FALSE(QFileInfo(root.path(QStringLiteral("/media/sda1"))).isSymLink());
    EXPECT_EQ(root.dir().read(QStringLiteral("outside/kept.txt")), QByteArray("kept"));
}

// The simulated panel keeps the system's sync() off the host: each call is
// a line of the platform log.
TEST(SimPanelPlatformTest, RecordedSyncsGoToThePlatformLog)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    // setFunction returns the function it replaces; it is kept here and put back after the calls.
    const platform::FileSystemSync::Function previous =
        platform::FileSystemSync::setFunction(platform::FileSystemSync::Function());
    // From here on, each FileSystemSync::sync() call appends "sync()" to the platform log.
    root.platform().recordFileSystemSyncs();
    platform::FileSystemSync::sync();
    ASSERT_TRUE(
        platform::ProcessRunner::run(root.path(QLatin1String(kSync)), {}, testsupport::hangBoundMs()).succeeded());
    platform::FileSystemSync::sync();
    platform::FileSystemSync::setFunction(previous);
    EXPECT_EQ(root.logLines(), (QStringList{"sync()", "/bin/sync", "sync()"}));
}

} // namespace
