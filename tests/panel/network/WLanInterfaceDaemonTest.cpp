/*
 * Exercises WLanInterface's network commands against a real wpa_supplicant that the boot flag
 * starts at construction: creating, configuring, selecting, disconnecting and removing networks,
 * and the DHCP client signals these trigger. SetUp requires that activation succeeded. Each test
 * then reads results through the service's network list, the saved wpa_supplicant.conf, the
 * platform log lines of the client's received signals, and lastWlanMessage. The wait helpers poll
 * with qWaitFor because daemon events and the client's log lines arrive asynchronously. The config
 * test also checks that the passphrase is stored only as the derived key and never logged.
 */
#include "tests/panel/network/WLanServiceBench.h"

#include "panel/network/WpaInterface.h"
#include "panel/network/WpaSsid.h"
#include "platform/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// The SSID holds double quotes and a non-ASCII letter. The config test expects it saved in the hex
// form from WpaSsid::toHex.
const QString kSsid = QStringLiteral("Lab \"x\" \u00dc");
const QString kPassphrase = QStringLiteral("secret123");
// These are the lines the client logs when it receives SIGUSR1 and SIGUSR2. Tests count them as
// renews and releases.
const QString kRenewed = QStringLiteral("/sbin/udhcpc received SIGUSR1");
const QString kReleased = QStringLiteral("/sbin/udhcpc received SIGUSR2");

// The Wi-Fi service switched on at construction by the boot flag: the
// platform's ifup has started a real wpa_supplicant (wired driver on the
// loopback interface) and the DHCP client stand-in.
class WLanInterfaceDaemonTest : public WLanServiceBench
{
protected:
    void SetUp() override
    {
        WLanServiceBench::SetUp();
        ASSERT_EQ(testsupport::PanelPlatformRoot::missingWlanDaemon(), QString())
            << "needs the Debian package wpasupplicant";
        writeBootFile(true);
        ASSERT_TRUE(makeService());
        // This log line is the only sign that the daemon came up. The message names the privileges
        // it needs.
        ASSERT_TRUE(mLog.contains(QStringLiteral("Wlan successfully activated")))
            << "the daemon needs root with CAP_NET_RAW";
    }

    // Each configured network is rendered as "id:ssid", for example "0:" for a new network without
    // an SSID, so tests compare the whole list at once. count and at are function pointers of
    // QQmlListProperty and take the list itself.
    QStringList configuredSsids()
    {
        QStringList ssids;
        QQmlListProperty<WLanInfo> list = mService->configuredWlanList();
        for (int index = 0; index < list.count(&list); ++index)
            ssids.append(QString::number(list.at(&list, index)->getNetworkId()) + ':'
                         + list.at(&list, index)->getSsid());
        return ssids;
    }

    QByteArray savedConfig() const
    {
        QFile file(mRoot.path(QStringLiteral("/etc/wpa_supplicant.conf")));
        // Returns an empty array when the file cannot be opened, for example when a folder takes
        // its place.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool waitForPlatformLog(const QString& line, int count)
    {
        // Counts occurrences of the whole line, so callers pass the total they expect so far, such
        // as 2 for the second renew.
        return QTest::qWaitFor([&] { return mRoot.logLines().count(line) >= count; }, kWaitMs);
    }

    bool waitForMessage(WLanInterface::WlanMessage message)
    {
        return QTest::qWaitFor([&] { return mService->lastWlanMessage() == message; }, kWaitMs);
    }
};

// Derives the 64-hex-digit key by running wpa_passphrase and taking its tab-indented psk= line;
// the commented "#psk=" line does not match. It returns an empty string if the tool fails or
// prints no such line, and the caller checks this by the size.
QString passphraseKey(const QString& ssid, const QString& passphrase)
{
    const platform::ProcessResult result = platform::ProcessRunner::run(QStringLiteral("/usr/bin/wpa_passphrase"),
                                                                        {ssid, passphrase}, testsupport::hangBoundMs());
    const QRegularExpression keyLine(QStringLiteral("\\n\\tpsk=([0-9a-f]{64})\\n"));
    return keyLine.match(QString::fromUtf8(result.output)).captured(1);
}

TEST_F(WLanInterfaceDaemonTest, NetworksAreCreatedConfiguredAndRemoved)
{
    // The first created network gets id 0 and is listed without an SSID.
    EXPECT_EQ(mService->createNetwork(), 0);
    EXPECT_EQ(mService->lastWlanMessage(), WLanInterface::WM_Create_Success);
    EXPECT_EQ(configuredSsids(), QStringList({"0:"}));

    EXPECT_TRUE(mService->configureNetwork(0, kSsid, kPassphrase, WLanInfo::KEY_MGMT_WPA_PSK));
    EXPECT_EQ(mService->lastWlanMessage(), WLanInterface::WM_Config_Success);
    EXPECT_EQ(configuredSsids(), QStringList({"0:" + kSsid}));
    const QString key = passphraseKey(kSsid, kPassphrase);
    ASSERT_EQ(key.size(), 64) << "wpa_passphrase gave no key";
    const QByteArray config = savedConfig();
    // The file must hold the hex SSID and the derived key, never the plain passphrase. The daemon
    // reports the key as "*", and neither the passphrase nor the key may appear in the service's
    // log.
    EXPECT_TRUE(config.contains("\tssid=" + WpaSsid::toHex(kSsid).toLatin1() + "\n")) << config.constData();
    EXPECT_TRUE(config.contains("\tpsk=" + key.toLatin1() + "\n")) << config.constData();
    EXPECT_FALSE(config.contains(kPassphrase.toLatin1()));
    EXPECT_EQ(mService->wpaInterface()->getNetworkPsk(0), QStringLiteral("*"));
    EXPECT_EQ(mLog.count(kPassphrase), 0);
    EXPECT_EQ(mLog.count(key), 0);

    // The network that already carries the SSID keeps it; another one with
    // the same SSID loses its network.
    EXPECT_TRUE(mService->configureNetwork(0, kSsid, kPassphrase, WLanInfo::KEY_MGMT_WPA_PSK));
    EXPECT_EQ(configuredSsids(), QStringList({"0:" + kSsid}));
    ASSERT_EQ(mService->createNetwork(), 1);
    EXPECT_TRUE(mService->configureNetwork(1, kSsid, QString(), WLanInfo::KEY_MGMT_NONE));
    EXPECT_EQ(configuredSsids(), QStringList({"1:" + kSsid}));

    EXPECT_TRUE(mService->removeNetwork(1));
    EXPECT_TRUE(configuredSsids().isEmpty());
    // After the last network is removed, no network block is left in the saved file, and removing
    // the same id again fails.
    EXPECT_FALSE(savedConfig().contains("network="));
    EXPECT_FALSE(mService->removeNetwork(1));
}

// A folder in the place of the configuration file: the daemon changes its
// networks, but cannot save them.
TEST_F(WLanInterfaceDaemonTest, ChangesFailWhenTheDaemonCannotSave)
{
    ASSERT_EQ(mService->createNetwork(), 0);
    ASSERT_TRUE(mService->configureNetwork(0, kSsid, kPassphrase, WLanInfo::KEY_MGMT_WPA_PSK));
    const QString config = mRoot.path(QStringLiteral("/etc/wpa_supplicant.conf"));
    ASSERT_TRUE(QFile::remove(config));
    // A folder now takes the place of the config file, so the daemon can change its networks but
    // cannot save them.
    ASSERT_TRUE(QDir().mkdir(config));

    // Both calls report failure, and configureNetwork sets WM_Config_Failed. Still, the network
    // list ends up empty, and the folder is left in place.
    EXPECT_FALSE(mService->configureNetwork(0, QStringLiteral("Office"), QString(), WLanInfo::KEY_MGMT_NONE));
    EXPECT_EQ(mService->lastWlanMessage(), WLanInterface::WM_Config_Failed);
    EXPECT_FALSE(mService->removeNetwork(0));
    EXPECT_TRUE(configuredSsids().isEmpty());
    EXPECT_TRUE(QFileInfo(config).isDir());
}

TEST_F(WLanInterfaceDaemonTest, KeyManagementAndSignalLevelOfTheWiredDaemon)
{
    // The wired driver offers only 0 and 1, which are "NONE" and "IEEE8021X" in the key table. No
    // signal level can be read, so the update fails and the level stays -1; an unknown SSID gives
    // id -1.
    EXPECT_EQ(mService->getPossibleKeyMgmtValues(), QVariantList({0, 1}));
    EXPECT_FALSE(mService->updateCurrentSignalLevel());
    EXPECT_EQ(mService->currentSignalLevel(), -1);
    EXPECT_EQ(mService->getNetworkId(kSsid), -1);
}

TEST_F(WLanInterfaceDaemonTest, SelectDisconnectAndConnectSignalTheDhcpClient)
{
    ASSERT_EQ(mService->createNetwork(), 0);
    ASSERT_TRUE(mService->configureNetwork(0, kSsid, kPassphrase, WLanInfo::KEY_MGMT_WPA_PSK));
    ASSERT_EQ(mService->createNetwork(), 1);
    ASSERT_TRUE(mService->configureNetwork(1, QStringLiteral("wired"), QString(), WLanInfo::KEY_MGMT_NONE));
    EXPECT_EQ(mService->getNetworkId(QStringLiteral("wired")), 1);

    // The selection message is set as soon as the call returns, but the COMPLETED state arrives
    // later. currentNetworkId is checked only after updateConfiguredWlanList, and the connection
    // leads to one renew.
    EXPECT_TRUE(mService->selectNetwork(1));
    EXPECT_EQ(mService->lastWlanMessage(), WLanInterface::WM_Selection_Sucess);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mService->wlanState() == QStringLiteral("COMPLETED"); }, kWaitMs));
    mService->updateConfiguredWlanList();
    EXPECT_EQ(mService->currentNetworkId(), 1);
    EXPECT_TRUE(waitForPlatformLog(kRenewed, 1));

    // The disconnect message and the release arrive asynchronously, so both are awaited.
    ASSERT_TRUE(mService->disconnectFromWlan());
    ASSERT_TRUE(waitForMessage(WLanInterface::WM_Disconnect_Success));
    EXPECT_TRUE(waitForPlatformLog(kReleased, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mService->wlanState() == QStringLiteral("DISCONNECTED"); }, kWaitMs));
    // The handler has let go: a status event no longer reaches it.
    const QString handler = QStringLiteral("\"disconnectFromWlanResult\"");
    const int handled = mLog.count(handler);
    mService->triggerWlanState();
    EXPECT_EQ(mLog.count(handler), handled);
    const int released = mRoot.logLines().count(kReleased);

    // Connecting and then triggering a status event reaches the connect handler. It sends a second
    // renew and no further release.
    ASSERT_TRUE(mService->connectToWlan());
    mService->triggerWlanState();
    ASSERT_TRUE(waitForMessage(WLanInterface::WM_Connect_Success));
    EXPECT_TRUE(waitForPlatformLog(kRenewed, 2));
    EXPECT_EQ(mRoot.logLines().count(kReleased), released);
    EXPECT_EQ(mService->wlanState(), QStringLiteral("COMPLETED"));
}

TEST_F(WLanInterfaceDaemonTest, QmlConfiguresANetwork)
{
    // KILN_WLAN_QML_DIR comes from the build. Creating the page configures a network, and the test
    // expects configured true, message 4 and one network named "Lab" with id 0.
    QQmlComponent component(&mEngine, QUrl::fromLocalFile(QStringLiteral(KILN_WLAN_QML_DIR "/ConfigureNetwork.qml")));
    std::unique_ptr<QObject> page(component.create());
    ASSERT_NE(page, nullptr) << component.errorString().toStdString();
    EXPECT_TRUE(page->property("configured").toBool());
    EXPECT_EQ(page->property("message").toInt(), 4);
    EXPECT_EQ(configuredSsids(), QStringList({"0:Lab"}));
}
} // namespace
