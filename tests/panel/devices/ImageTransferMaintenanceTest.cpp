#include "panel/devices/IOvenClock.h"
#include "panel/devices/ImageTransfer.h"

#include "platform/MountTable.h"
#include "platform/NetworkAddresses.h"
#include "platform/SystemPaths.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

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

const int kWaitMs = 20000;

class CountingOvenClock : public IOvenClock
{
public:
    void setDateTimeOfAllOvens() override { ++calls; }
    int calls = 0;
};

class ImageTransferMaintenanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(m_root.path());
        m_transfer.setOvenClock(&m_ovenClock);
    }
    void TearDown() override
    {
        platform::SystemPaths::setRoot(QString());
        platform::MountTable::setFunctions({});
        platform::NetworkAddresses::setFunction({});
    }

    QString path(const QString& relative) const { return m_root.filePath(relative); }

    // A tool stand-in that records its arguments in "<root>/tools.log".
    void writeTool(const char* systemPath, const QByteArray& body) const
    {
        const QString relative = QString::fromLatin1(systemPath).mid(1);
        ASSERT_TRUE(m_root.write(relative, "#!/bin/sh\necho \"$0 $*\" >> '" + path("tools.log").toLocal8Bit() +
                                               "'\n" + body));
        ASSERT_TRUE(QFile::setPermissions(path(relative), QFile::permissions(path(relative)) | QFileDevice::ExeOwner));
    }

    QString toolsLog() const { return QString::fromLocal8Bit(m_root.read(QStringLiteral("tools.log"))); }

    void installMounts(QList<platform::MountedVolume> volumes)
    {
        platform::MountTable::setFunctions({[volumes] { return volumes; },
                                            [this](const QString& rootPath) {
                                                m_unmounted.append(rootPath);
                                                return 0;
                                            }});
    }

    testsupport::TempDir m_root;
    QQmlEngine m_engine;
    ImageTransfer m_transfer{&m_engine, QStringLiteral("/views/main/MainView.qml"), QStringLiteral("/data/desktop")};
    CountingOvenClock m_ovenClock;
    QStringList m_unmounted;
};

TEST_F(ImageTransferMaintenanceTest, OnlyAWritableVolumeAtTheMountPointIsTheStick)
{
    const QString stick = path("media/sda1");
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
        m_transfer.ejectUSBStick();
        EXPECT_EQ(m_unmounted, test.mounted ? QStringList{stick} : QStringList());
        m_unmounted.clear();
    }
}

TEST_F(ImageTransferMaintenanceTest, SecondStickAndSdCard)
{
    installMounts({{path("media/sdb1"), true, true, false}, {path("media/mmc"), true, true, false}});
    EXPECT_FALSE(m_transfer.checkMountedUSB());
    EXPECT_TRUE(m_transfer.checkMountedUSB_2());
    EXPECT_TRUE(m_transfer.checkMountedSDCard());
    m_transfer.ejectUSBStick();
    EXPECT_TRUE(m_unmounted.isEmpty());
    m_transfer.ejectUSB_2_Stick();
    EXPECT_EQ(m_unmounted, QStringList{path("media/sdb1")});
}

TEST_F(ImageTransferMaintenanceTest, TimeZonesAndTheTimeInOne)
{
    const QStringList zones = m_transfer.listAvailableTimeZones();
    ASSERT_FALSE(zones.isEmpty());
    QStringList sorted = zones;
    std::sort(sorted.begin(), sorted.end());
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
        const QString before = QDateTime::currentDateTime().toTimeZone(zone).toString(test.dateFormat);
        const QString time = m_transfer.getTime(berlin, QString::fromLatin1(test.format));
        const QString after = QDateTime::currentDateTime().toTimeZone(zone).toString(test.dateFormat);
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(test.shape)).match(time).hasMatch()) << time.toStdString();
        EXPECT_TRUE(time.endsWith(before) || time.endsWith(after)) << time.toStdString();
    }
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
    writeTool("/sbin/hwclock", "");
    const struct
    {
        const char* ntpdate; // empty: no ntpdate at all
        bool result;
        QStringList tools;
    } cases[] = {
        {"exit 0\n", true, {"usr/sbin/ntpdate pool.ntp.org", "sbin/hwclock --systohc"}},
        {"exit 1\n", false, {"usr/sbin/ntpdate pool.ntp.org"}},
        {"", false, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.ntpdate);
        QFile::remove(path("tools.log"));
        QFile::remove(path("usr/sbin/ntpdate"));
        if (*test.ntpdate)
            writeTool("/usr/sbin/ntpdate", test.ntpdate);
        m_ovenClock.calls = 0;
        QSignalSpy result(&m_transfer, &ImageTransfer::clockSetResultChanged);
        m_transfer.setRemoteTime();
        ASSERT_TRUE(result.wait(kWaitMs));
        EXPECT_EQ(result.at(0).at(0).toBool(), test.result);
        EXPECT_EQ(m_ovenClock.calls, test.result ? 1 : 0);
        QString expected;
        for (const QString& call : test.tools)
            expected += path(call) + QLatin1Char('\n');
        EXPECT_EQ(toolsLog(), expected);
    }
}

TEST_F(ImageTransferMaintenanceTest, FlashErrorsAreCountedPerPatternAndLine)
{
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
        ASSERT_TRUE(m_root.write(QStringLiteral("tmp/messages"), test.messages));
        testsupport::QtMessageCapture capture;
        EXPECT_EQ(m_transfer.checkForJffs2Errors(), test.due);
        EXPECT_TRUE(capture.has(QString::fromLatin1(test.count))) << capture.messages().join('|').toStdString();
    }
    ASSERT_TRUE(QFile::remove(path("tmp/messages")));
    EXPECT_FALSE(m_transfer.checkForJffs2Errors());
}

TEST_F(ImageTransferMaintenanceTest, InterruptedRepairIsRestoredBeforeTheRepairStarts)
{
    writeTool("/usr/bin/fixJffs2CopyBackup.sh", "rm -f '" + path("data/jffs2FixInProgress").toLocal8Bit() + "'\nexit 3\n");
    QSignalSpy start(&m_transfer, &ImageTransfer::startJffs2Fix);
    m_transfer.checkForOldJffs2FixBackup();
    EXPECT_EQ(start.count(), 1);
    EXPECT_EQ(toolsLog(), QString());

    ASSERT_TRUE(m_root.write(QStringLiteral("data/jffs2FixInProgress"), ""));
    m_transfer.checkForOldJffs2FixBackup();
    EXPECT_EQ(start.count(), 1);
    ASSERT_TRUE(start.wait(kWaitMs));
    EXPECT_EQ(toolsLog(), path("usr/bin/fixJffs2CopyBackup.sh") + " \n");
    EXPECT_FALSE(QFileInfo::exists(path("data/jffs2FixInProgress")));

    // A copy-back that cannot be started still lets the repair start.
    ASSERT_TRUE(QFile::remove(path("usr/bin/fixJffs2CopyBackup.sh")));
    ASSERT_TRUE(m_root.write(QStringLiteral("data/jffs2FixInProgress"), ""));
    m_transfer.checkForOldJffs2FixBackup();
    ASSERT_TRUE(start.wait(kWaitMs));
    EXPECT_EQ(start.count(), 3);
}

TEST_F(ImageTransferMaintenanceTest, RepairEndsDoneWhateverItsExitCode)
{
    const struct
    {
        const char* script; // empty: no script
        bool done;
    } cases[] = {{"exit 0\n", true}, {"exit 1\n", true}, {"kill -SEGV $$\n", false}, {"", false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.script);
        QFile::remove(path("usr/bin/fixJffs2.sh"));
        if (*test.script)
            writeTool("/usr/bin/fixJffs2.sh", test.script);
        QSignalSpy done(&m_transfer, &ImageTransfer::jffsFixDone);
        EXPECT_TRUE(m_transfer.fixJffs2());
        ASSERT_TRUE(done.wait(kWaitMs));
        EXPECT_EQ(done.at(0).at(0).toBool(), test.done);
        QCoreApplication::processEvents();
        EXPECT_EQ(done.count(), 1);
    }
}

TEST_F(ImageTransferMaintenanceTest, DeviceLogKeepsItsNewest1000Lines)
{
    const QString log = path("ovendata/deviceLog.txt");
    ASSERT_TRUE(QDir().mkpath(path("ovendata")));
    EXPECT_FALSE(m_transfer.writeLog(QStringLiteral("first")));
    ASSERT_TRUE(QFileInfo::exists(log));
    EXPECT_EQ(QFileInfo(log).size(), 0);
    EXPECT_TRUE(m_transfer.writeLog(QStringLiteral("second")));
    const QString entry = QString::fromUtf8(m_root.read(QStringLiteral("ovendata/deviceLog.txt")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}  \\d\\d:\\d\\d:\\d\\d  second\n$"))
                    .match(entry)
                    .hasMatch())
        << entry.toStdString();

    QByteArray full;
    for (int i = 0; i < 1000; ++i)
        full += "old " + QByteArray::number(i) + "\n";
    ASSERT_TRUE(m_root.write(QStringLiteral("ovendata/deviceLog.txt"), full));
    EXPECT_TRUE(m_transfer.writeLog(QStringLiteral("newest")));
    const QList<QByteArray> lines = m_root.read(QStringLiteral("ovendata/deviceLog.txt")).split('\n');
    ASSERT_EQ(lines.size(), 1001); // the last split part is empty
    EXPECT_EQ(lines.at(0), QByteArray("old 1"));
    EXPECT_EQ(lines.at(998), QByteArray("old 999"));
    EXPECT_TRUE(lines.at(999).endsWith("  newest"));
}

TEST_F(ImageTransferMaintenanceTest, DeviceLogThatCannotBeReadStaysUntouched)
{
    ASSERT_TRUE(QDir().mkpath(path("ovendata/deviceLog.txt/inner")));
    EXPECT_FALSE(m_transfer.writeLog(QStringLiteral("entry")));
    EXPECT_TRUE(QFileInfo(path("ovendata/deviceLog.txt/inner")).isDir());
}

TEST_F(ImageTransferMaintenanceTest, ScanFileGetsItsHeaderOnce)
{
    writeTool("/bin/sync", "");
    const QString file = path("scan.txt");
    EXPECT_TRUE(m_transfer.saveScanModuls(QStringLiteral("modules A"), file, QStringLiteral("HEADER")));
    EXPECT_TRUE(m_transfer.saveScanModuls(QStringLiteral("modules B"), file, QStringLiteral("HEADER")));
    EXPECT_EQ(m_root.read(QStringLiteral("scan.txt")), QByteArray("HEADER\rmodules A\nmodules B\n"));
    EXPECT_FALSE(m_transfer.saveScanModuls(QStringLiteral("x"), path("no/folder/scan.txt"), QString()));
    EXPECT_EQ(toolsLog().count(QStringLiteral("bin/sync")), 3);
}

} // namespace
