/*
 * Exercises the maintenance side of ImageTransfer on a simulated panel platform laid out under a
 * temporary root. The tests cover USB stick and SD card detection and eject, time zones and
 * formatted time, choice of host address, setting the clock from the network, jffs2 error counting
 * and repair, the device log and scan file appends. Results are checked through the platform's log
 * of tool runs, files under the root, captured Qt messages and signal spies. The fixture attaches
 * a counting oven clock before each test and clears the network address function after it.
 */
#include "panel/devices/IOvenClock.h"
#include "panel/devices/ImageTransfer.h"

#include "platform/MountTable.h"
#include "platform/NetworkAddresses.h"
#include "sim/panel/SimPanelPlatform.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelPlatformRoot.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimeZone>

namespace {

// Only a guard against a hang.
const int kWaitMs = testsupport::hangBoundMs();

// Counts each request to set the date and time of all ovens, so a test can check it happens once
// on a successful clock set and never on a failed one.
class CountingOvenClock : public IOvenClock
{
public:
    void setDateTimeOfAllOvens() override { ++calls; }
    int calls = 0;
};

// On the simulated panel's platform: its stand-in tools, its message log
// and its mount table of the media folders below the root.
class ImageTransferMaintenanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test reads and writes below the root, so a root that is not laid out stops the
        // test here.
        ASSERT_TRUE(m_platform.isLaidOut());
        m_transfer.setOvenClock(&m_ovenClock);
    }
    // An empty function drops any scripted address list, whose lambda captures a loop element by
    // reference and must not outlive the test.
    void TearDown() override { platform::NetworkAddresses::setFunction({}); }

    // The leading slash joins a relative name such as "media/sda1" onto the platform root. write
    // and read reach the same names through the platform folder with a "root/" prefix.
    QString path(const QString& relative) const { return m_platform.path(QLatin1Char('/') + relative); }
    bool write(const QString& relative, const QByteArray& content) const
    {
        return m_platform.dir().write(QStringLiteral("root/") + relative, content);
    }
    QByteArray read(const QString& relative) const { return m_platform.dir().read(QStringLiteral("root/") + relative); }

    // A scripted mount table in place of the platform's, which the platform
    // root replaces at its end.
    void installMounts(QList<platform::MountedVolume> volumes)
    {
        // The volume list is captured by value, so the caller's list may go away. The unmount
        // function records each root path it is asked for and reports 0.
        platform::MountTable::setFunctions({[volumes] { return volumes; },
                                            [this](const QString& rootPath) {
                                                m_unmounted.append(rootPath);
                                                return 0;
                                            }});
    }

    testsupport::PanelPlatformRoot m_platform;
    QQmlEngine m_engine;
    ImageTransfer m_transfer{&m_engine, QStringLiteral("/views/main/MainView.qml"), QStringLiteral("/data/desktop")};
    CountingOvenClock m_ovenClock;
    QStringList m_unmounted;
};

// The mount table's flags and exact root paths, scripted.
TEST_F(ImageTransferMaintenanceTest, OnlyAWritableVolumeAtTheMountPointIsTheStick)
{
    const QString stick = path("media/sda1");
    // Only the first case counts as mounted: the exact stick path with flags true, true, false.
    // Changing any single flag, a path below or a prefix of it, or /media/sda1 outside the root
    // each leaves it unmounted.
    const struct
    {
        QList<platform::MountedVolume> volumes;
        bool mounted;
    } cases[] = {
        {{{stick, true, true, false}}, true},
        {{{stick, true, true, true}}, false},
        {{{stick, false, true, false}}, false},
        {{{stick, true, false, false}}, false},
        {{{path("media/sda1/usb"), true, true, false}, {path("media/sda"), true, true, false}}, false},
        {{{QStringLiteral("/media/sda1"), true, true, false}}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.volumes.front().rootPath.toStdString());
        installMounts(test.volumes);
        EXPECT_EQ(m_transfer.checkMountedUSB(), test.mounted);
        // Ejecting when no stick was found must unmount nothing, so m_unmounted stays empty in
        // every case but the first.
        m_transfer.ejectUSBStick();
        EXPECT_EQ(m_unmounted, test.mounted ? QStringList{stick} : QStringList());
        // Clearing keeps each case's recorded unmounts apart.
        m_unmounted.clear();
    }
}

// The platform's media folders: a read-only stick is not reported and not
// ejected; an eject is recorded and leaves the stick unmounted; the SD card
// has no eject.
TEST_F(ImageTransferMaintenanceTest, MediaOfThePlatformAndTheirEject)
{
    // Before the media folders exist, no stick is reported.
    EXPECT_FALSE(m_transfer.checkMountedUSB());
    for (const char* folder : {"media/sda1", "media/sdb1", "media/mmc"})
        ASSERT_TRUE(QDir().mkpath(path(QLatin1String(folder))));
    // With the first stick read-only, it is not reported and its eject runs no umount, while the
    // second stick and the SD card are still seen.
    ASSERT_TRUE(m_platform.platform().setDevicesScenario({QStringLiteral("read-only:/media/sda1")}));
    EXPECT_FALSE(m_transfer.checkMountedUSB());
    EXPECT_TRUE(m_transfer.checkMountedUSB_2());
    EXPECT_TRUE(m_transfer.checkMountedSDCard());
    m_transfer.ejectUSBStick();
    EXPECT_EQ(m_platform.logLines(), QStringList());

    ASSERT_TRUE(m_platform.platform().setDevicesScenario({}));
    EXPECT_TRUE(m_transfer.checkMountedUSB());
    m_transfer.ejectUSBStick();
    m_transfer.ejectUSB_2_Stick();
    // Each eject logs one umount with the path as seen inside the platform, not the path under the
    // temporary root.
    EXPECT_EQ(m_platform.logLines(), (QStringList{"umount(/media/sda1)", "umount(/media/sdb1)"}));
    EXPECT_FALSE(m_transfer.checkMountedUSB());
    EXPECT_FALSE(m_transfer.checkMountedUSB_2());
    // The SD card is still reported after both ejects, since nothing here ejects it.
    EXPECT_TRUE(m_transfer.checkMountedSDCard());
}

TEST_F(ImageTransferMaintenanceTest, TimeZonesAndTheTimeInOne)
{
    const QStringList zones = m_transfer.listAvailableTimeZones();
    ASSERT_FALSE(zones.isEmpty());
    QStringList sorted = zones;
    std::sort(sorted.begin(), sorted.end());
    // The list must come back already sorted.
    EXPECT_EQ(zones, sorted);
    const int berlin = zones.indexOf(QStringLiteral("Europe/Berlin"));
    ASSERT_GE(berlin, 0);
    const QTimeZone zone("Europe/Berlin");
    const struct
    {
        const char* format;
        const char* shape;
        const char* dateFormat;
    } cases[] = {
        {"MM-dd-yyyy", "^\\d\\d:\\d\\d:\\d\\d/\\d\\d-\\d\\d-\\d{4}$", "MM-dd-yyyy"},
        {"mm-dd-yyyy", "^\\d\\d:\\d\\d:\\d\\d/\\d\\d\\.\\d\\d\\.\\d{4}$", "dd.MM.yyyy"},
        {"", "^\\d\\d:\\d\\d:\\d\\d/\\d\\d\\.\\d\\d\\.\\d{4}$", "dd.MM.yyyy"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.format);
        // Reading the expected date both before and after the call allows for midnight passing
        // during it; the result must end with one of the two.
        const QString before = QDateTime::currentDateTime().toTimeZone(zone).toString(test.dateFormat);
        const QString time = m_transfer.getTime(berlin, QString::fromLatin1(test.format));
        const QString after = QDateTime::currentDateTime().toTimeZone(zone).toString(test.dateFormat);
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(test.shape)).match(time).hasMatch()) << time.toStdString();
        EXPECT_TRUE(time.endsWith(before) || time.endsWith(after)) << time.toStdString();
    }
    // An index equal to the list size and an index of -1 both lie outside the list and give an
    // empty string.
    EXPECT_EQ(m_transfer.getTime(zones.size(), QStringLiteral("MM-dd-yyyy")), QString());
    EXPECT_EQ(m_transfer.getTime(-1, QString()), QString());
}

TEST_F(ImageTransferMaintenanceTest, HostAddressIsTheLastUsableIpv4Address)
{
    const struct
    {
        QStringList addresses;
        const char* host;
    } cases[] = {
        {{"127.0.0.1", "192.168.240.25", "10.0.0.5", "::1"}, "10.0.0.5"},
        {{"10.0.0.5", "127.0.0.1", "172.16.1.9", "fe80::1"}, "172.16.1.9"},
        {{"127.0.0.1", "192.168.240.25", "::1"}, ""},
    };
    for (const auto& test : cases) {
        platform::NetworkAddresses::setFunction([&test] { return test.addresses; });
        EXPECT_EQ(m_transfer.getHostAddress(), QString::fromLatin1(test.host));
    }
}

TEST_F(ImageTransferMaintenanceTest, RemoteTimeSetsTheHardwareClockAndTheOvens)
{
    const struct
    {
        QStringList scenario;
        bool ntpdate; // whether the stand-in is there
        bool result;
        QStringList tools;
    } cases[] = {
        {{}, true, true, {"/usr/sbin/ntpdate pool.ntp.org", "/sbin/hwclock --systohc"}},
        {{"fail:ntpdate"}, true, false, {"/usr/sbin/ntpdate pool.ntp.org"}},
        {{}, false, false, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.tools.join('|').toStdString());
        ASSERT_TRUE(m_platform.platform().setDevicesScenario(test.scenario));
        if (!test.ntpdate) {
            // Only the last case removes the tool, so earlier cases still find it.
            ASSERT_TRUE(QFile::remove(path("usr/sbin/ntpdate")));
        }
        // Emptying the log first makes logLines show only this case's tool runs.
        ASSERT_TRUE(write(QStringLiteral("simulation/platform.log"), ""));
        m_ovenClock.calls = 0;
        QSignalSpy result(&m_transfer, &ImageTransfer::clockSetResultChanged);
        m_transfer.setRemoteTime();
        // The result arrives later as a signal, so the test waits for it before reading the
        // argument.
        ASSERT_TRUE(result.wait(kWaitMs));
        EXPECT_EQ(result.at(0).at(0).toBool(), test.result);
        EXPECT_EQ(m_ovenClock.calls, test.result ? 1 : 0);
        EXPECT_EQ(m_platform.logLines(), test.tools);
    }
}

TEST_F(ImageTransferMaintenanceTest, FlashErrorsAreCountedPerPatternAndLine)
{
    // allSix puts all six patterns on one line and counts 6, so each pattern found on a line adds
    // one. 11 and 12 are due and 10 is not, so a repair is due only above 10. A line matching no
    // pattern adds nothing.
    const QByteArray oneLine = "kernel: jffs2: jffs2_scan_eraseblock(): Magic bitmask 0x1985 not found\n";
    const QByteArray allSix = "jffs2: notice: (114) check_node_data: wrong data CRC in data node at "
                              "jffs2: jffs2_scan_eraseblock(): Magic bitmask "
                              "jffs2: jffs2_scan_inode_node(): CRC failed on node at "
                              "jffs2: jffs2_scan_dirent_node(): Name CRC failed on node at "
                              "jffs2: jffs2_scan_eraseblock(): Node at "
                              "jffs2: CLEANMARKER node found at\n";
    const struct
    {
        QByteArray messages;
        bool due;
        const char* count;
    } cases[] = {
        {oneLine.repeated(11) + "other\n", true, "jffs2ErrorCount:  11"},
        {oneLine.repeated(10), false, "jffs2ErrorCount:  10"},
        {allSix, false, "jffs2ErrorCount:  6"},
        {allSix + allSix, true, "jffs2ErrorCount:  12"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.count);
        ASSERT_TRUE(write(QStringLiteral("tmp/messages"), test.messages));
        testsupport::QtMessageCapture capture;
        EXPECT_EQ(m_transfer.checkForJffs2Errors(), test.due);
        EXPECT_TRUE(capture.has(QString::fromLatin1(test.count))) << capture.messages().join('|').toStdString();
    }
    ASSERT_TRUE(QFile::remove(path("tmp/messages")));
    // Without the messages file, no repair is due.
    EXPECT_FALSE(m_transfer.checkForJffs2Errors());
}

TEST_F(ImageTransferMaintenanceTest, InterruptedRepairIsRestoredBeforeTheRepairStarts)
{
    const QString marker = m_platform.path(QLatin1String(sim::SimPanelPlatform::mcszFixMarker));
    QSignalSpy start(&m_transfer, &ImageTransfer::startJffs2Fix);
    // With no in-progress file, startJffs2Fix is emitted within the call and no tool runs.
    m_transfer.checkForOldJffs2FixBackup();
    EXPECT_EQ(start.count(), 1);
    EXPECT_EQ(m_platform.logLines(), QStringList());

    // With the in-progress file present, the copy-back script runs first. The signal count is
    // still 1 right after the call, so the start comes later, even though the script fails, and
    // the marker is gone by then.
    ASSERT_TRUE(write(QStringLiteral("data/jffs2FixInProgress"), ""));
    ASSERT_TRUE(m_platform.platform().setDevicesScenario({QStringLiteral("fail:fixJffs2CopyBackup.sh")}));
    m_transfer.checkForOldJffs2FixBackup();
    EXPECT_EQ(start.count(), 1);
    ASSERT_TRUE(start.wait(kWaitMs));
    EXPECT_EQ(m_platform.logLines(), QStringList{"/usr/bin/fixJffs2CopyBackup.sh"});
    EXPECT_FALSE(QFileInfo::exists(marker));

    // A copy-back that cannot be started still lets the repair start.
    ASSERT_TRUE(QFile::remove(path("usr/bin/fixJffs2CopyBackup.sh")));
    ASSERT_TRUE(write(QStringLiteral("data/jffs2FixInProgress"), ""));
    m_transfer.checkForOldJffs2FixBackup();
    ASSERT_TRUE(start.wait(kWaitMs));
    EXPECT_EQ(start.count(), 3);
}

TEST_F(ImageTransferMaintenanceTest, RepairEndsDoneWhateverItsExitCode)
{
    const QString script = path("usr/bin/fixJffs2.sh");
    const struct
    {
        const char* scenario;
        const char* replacement; // empty: the stand-in; null: no script
        bool done;
    } cases[] = {
        {nullptr, "", true},
        {"fail:fixJffs2.sh", "", true},
        {nullptr, "#!/bin/sh\nkill -SEGV $$\n", false},
        {nullptr, nullptr, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.replacement ? test.replacement : "no script");
        ASSERT_TRUE(m_platform.platform().setDevicesScenario(
            test.scenario ? QStringList{QLatin1String(test.scenario)} : QStringList()));
        if (!test.replacement) {
            ASSERT_TRUE(QFile::remove(script));
        } else if (*test.replacement) {
            ASSERT_TRUE(QFile::remove(script));
            ASSERT_TRUE(write(QStringLiteral("usr/bin/fixJffs2.sh"), test.replacement));
            ASSERT_TRUE(QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner));
        }
        QSignalSpy done(&m_transfer, &ImageTransfer::jffsFixDone);
        EXPECT_TRUE(m_transfer.fixJffs2());
        ASSERT_TRUE(done.wait(kWaitMs));
        EXPECT_EQ(done.at(0).at(0).toBool(), test.done);
        // Letting pending events run shows that no second jffsFixDone follows the first.
        QCoreApplication::processEvents();
        EXPECT_EQ(done.count(), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(m_platform.path(QLatin1String(sim::SimPanelPlatform::mcszFixMarker))));
    // Only the two cases that use the platform's own script log a run of it.
    EXPECT_EQ(m_platform.logLines().count(QStringLiteral("/usr/bin/fixJffs2.sh")), 2);
}

TEST_F(ImageTransferMaintenanceTest, DeviceLogKeepsItsNewest1000Lines)
{
    const QString log = path("ovendata/deviceLog.txt");
    // Without a log, the first call creates an empty file and returns false; "first" is not
    // written.
    EXPECT_FALSE(m_transfer.writeLog(QStringLiteral("first")));
    ASSERT_TRUE(QFileInfo::exists(log));
    EXPECT_EQ(QFileInfo(log).size(), 0);
    EXPECT_TRUE(m_transfer.writeLog(QStringLiteral("second")));
    const QString entry = QString::fromUtf8(read(QStringLiteral("ovendata/deviceLog.txt")));
    // Each entry is the date, two spaces, the time, two spaces and the text, ending in a newline.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}  \\d\\d:\\d\\d:\\d\\d  second\n$"))
                    .match(entry)
                    .hasMatch())
        << entry.toStdString();

    QByteArray full;
    for (int i = 0; i < 1000; ++i)
        full += "old " + QByteArray::number(i) + "\n";
    // A log of exactly 1000 lines plus one new entry drops "old 0". What remains is "old 1" to
    // "old 999" and then the new entry, 1000 lines in all.
    ASSERT_TRUE(write(QStringLiteral("ovendata/deviceLog.txt"), full));
    EXPECT_TRUE(m_transfer.writeLog(QStringLiteral("newest")));
    const QList<QByteArray> lines = read(QStringLiteral("ovendata/deviceLog.txt")).split('\n');
    ASSERT_EQ(lines.size(), 1001); // the last split part is empty
    EXPECT_EQ(lines.at(0), QByteArray("old 1"));
    EXPECT_EQ(lines.at(998), QByteArray("old 999"));
    EXPECT_TRUE(lines.at(999).endsWith("  newest"));
}

TEST_F(ImageTransferMaintenanceTest, DeviceLogThatCannotBeReadStaysUntouched)
{
    // A folder at the log's name cannot be read as a file: writeLog fails and leaves the folder
    // and its contents in place.
    ASSERT_TRUE(QDir().mkpath(path("ovendata/deviceLog.txt/inner")));
    EXPECT_FALSE(m_transfer.writeLog(QStringLiteral("entry")));
    EXPECT_TRUE(QFileInfo(path("ovendata/deviceLog.txt/inner")).isDir());
}

// A link to nothing at the log's name is replaced by an empty log of its
// own; what the link names is never made.
TEST_F(ImageTransferMaintenanceTest, DeviceLogNeverFollowsALinkToNothing)
{
    const QString log = path("ovendata/deviceLog.txt");
    // The link points at a file that does not exist under the root.
    ASSERT_TRUE(QFile::link(path("missing.txt"), log));
    EXPECT_FALSE(m_transfer.writeLog(QStringLiteral("entry")));
    EXPECT_FALSE(QFileInfo(log).isSymLink());
    EXPECT_EQ(QFileInfo(log).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(path("missing.txt")));
}

TEST_F(ImageTransferMaintenanceTest, ScanFileGetsItsHeaderOnce)
{
    const QString file = path("scan.txt");
    EXPECT_TRUE(m_transfer.saveScanModuls(QStringLiteral("modules A"), file, QStringLiteral("HEADER")));
    EXPECT_TRUE(m_transfer.saveScanModuls(QStringLiteral("modules B"), file, QStringLiteral("HEADER")));
    // The header goes in only when the file is new and is followed by a carriage return; each
    // module line ends with a newline.
    EXPECT_EQ(read(QStringLiteral("scan.txt")), QByteArray("HEADER\rmodules A\nmodules B\n"));
    EXPECT_FALSE(m_transfer.saveScanModuls(QStringLiteral("x"), path("no/folder/scan.txt"), QString()));
    // sync runs after each of the three calls, including the one whose folder is missing.
    EXPECT_EQ(m_platform.logLines(), (QStringList{"/bin/sync", "/bin/sync", "/bin/sync"}));
}

// The scan file's path comes from QML and may lead onto a stick: a FIFO, a
// link or a second name of another file at the name takes nothing and never
// holds the caller; a regular file there is appended to.
TEST_F(ImageTransferMaintenanceTest, ScanFileIsAppendedToOnlyAsARegularFileOfItsOwn)
{
    const QString file = path("scan.txt");
    // The helper runs the append against each kind of entry it prepares at the file name, with
    // "outside" as the folder any such entry may point into.
    preparedtemporary::expectSafeAppends(file, path("outside"), [this, file] {
        return m_transfer.saveScanModuls(QStringLiteral("modules"), file, QStringLiteral("HEADER"));
    });
}

} // namespace
