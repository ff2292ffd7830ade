/*
 * Tests the client against a real wpa_supplicant run by WiredWpaDaemon under a temporary root, so
 * the daemon's saved configuration can be read back after each change. Every test gets a fresh
 * daemon and an open client, so network ids start at 0. The tests cover pinging and capability
 * queries, configuring a network, selecting, disconnecting, reassociating, and removing networks.
 * Where secrets are involved, the checks look at both the saved configuration and the captured
 * log, so the passphrase never appears in either and only the derived key is saved.
 */
#include "panel/network/WpaInterface.h"

#include "panel/network/WpaSsid.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WiredWpaDaemon.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace {
const int kWaitMs = testsupport::hangBoundMs();
// Quotes and a non-ASCII character, so the SSID must go through WpaSsid encoding. The saved
// configuration holds it in WpaSsid::toHex form.
const QString kSsid = QStringLiteral("Lab \"x\" \u00dc");
const QString kPassphrase = QStringLiteral("secret123");

// A real wpa_supplicant on the loopback interface below a temporary root,
// reached through the panel's control path "/run/wpa_supplicant/wlan0", and
// an open control client.
class WpaInterfaceDaemonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty string means every needed package is installed.
        ASSERT_EQ(testsupport::WiredWpaDaemon::missingPackages(), "") << "needs the Debian package wpasupplicant";
        const QString root = mDir.filePath(QStringLiteral("root"));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/tmp")));
        platform::SystemPaths::setRoot(root);
        mDaemon = std::make_unique<testsupport::WiredWpaDaemon>(root);
        ASSERT_TRUE(mDaemon->start()) << mDaemon->log().constData();
        mClient = std::make_unique<WpaInterface>();
        ASSERT_TRUE(mClient->init(platform::SystemPaths::map(QStringLiteral("/run/wpa_supplicant/wlan0"))));
    }
    void TearDown() override
    {
        mClient.reset();
        mDaemon.reset();
        platform::SystemPaths::setRoot(QString());
    }

    // The SSIDs of the configured networks by id, decoded.
    QMap<int, QString> configuredSsids() const
    {
        QMap<int, QString> ssids;
        for (const QString& row : mClient->listConfiguredNetworks()) {
            // LIST_NETWORKS rows are tab-separated. Field 0 is the id, and field 1 is the encoded
            // SSID that WpaSsid::decode turns back.
            const QStringList fields = row.split(QLatin1Char('\t'));
            ssids.insert(fields.at(0).toInt(), WpaSsid::decode(fields.at(1)));
        }
        return ssids;
    }

    int addOpenNetwork(const QString& ssid)
    {
        // The new network's id. On a fresh daemon the first is 0 and the next 1, as the tests
        // assert.
        const int id = mClient->addNetwork();
        EXPECT_TRUE(mClient->setNetworkSsid(id, ssid));
        EXPECT_TRUE(mClient->setNetworkKeyManagement(id, QStringLiteral("NONE")));
        return id;
    }

    bool waitForState(const QString& state)
    {
        // Polls the status until it reports the wanted wpa_state, or gives up after kWaitMs.
        return QTest::qWaitFor(
            [&] { return mClient->getStatus(false).contains(QStringLiteral("wpa_state=") + state); }, kWaitMs);
    }

    testsupport::TempDir mDir;
    std::unique_ptr<testsupport::WiredWpaDaemon> mDaemon;
    std::unique_ptr<WpaInterface> mClient;
};

// The key that wpa_passphrase gives for the passphrase and SSID.
QString passphraseKey(const QString& ssid, const QString& passphrase)
{
    const platform::ProcessResult result =
        platform::ProcessRunner::run(QStringLiteral("/usr/bin/wpa_passphrase"), {ssid, passphrase}, kWaitMs);
    // Needs a tab right before "psk=", so a commented "#psk" line in the output does not match.
    // Without a match, the result is an empty string.
    const QRegularExpression keyLine(QStringLiteral("\\n\\tpsk=([0-9a-f]{64})\\n"));
    return keyLine.match(QString::fromUtf8(result.output)).captured(1);
}
} // namespace

TEST_F(WpaInterfaceDaemonTest, LinkedSocketAnswersPing)
{
    EXPECT_TRUE(mClient->ping());
    // The daemon here offers only NONE and IEEE8021X.
    EXPECT_EQ(mClient->getPossibleKeyMgmt(), QStringList({"NONE", "IEEE8021X"}));
    EXPECT_EQ(mClient->getSignalPollRssi(), QString()) << "the wired daemon answers SIGNAL_POLL with FAIL";
    EXPECT_TRUE(mClient->startScan());
    EXPECT_TRUE(mClient->getScanResults().isEmpty());
}

TEST_F(WpaInterfaceDaemonTest, ConfiguredNetworkKeepsOnlyTheDerivedKey)
{
    testsupport::QtMessageCapture capture;
    ASSERT_EQ(mClient->addNetwork(), 0);
    // A new network has an empty SSID until one is set.
    EXPECT_EQ(configuredSsids(), (QMap<int, QString>{{0, QString()}}));

    EXPECT_TRUE(mClient->setNetworkSsid(0, kSsid));
    EXPECT_TRUE(mClient->setNetworkPsk(0, kSsid, kPassphrase));
    EXPECT_TRUE(mClient->setNetworkKeyManagement(0, QStringLiteral("WPA-PSK")));
    EXPECT_TRUE(mClient->saveConfig());

    EXPECT_EQ(configuredSsids(), (QMap<int, QString>{{0, kSsid}}));
    EXPECT_EQ(mClient->getNetworkKeyManagement(0), QStringLiteral("WPA-PSK"));
    // The daemon answers a psk query with "*", not the key.
    EXPECT_EQ(mClient->getNetworkPsk(0), QStringLiteral("*"));
    const QString key = passphraseKey(kSsid, kPassphrase);
    ASSERT_EQ(key.size(), 64) << "wpa_passphrase gave no key";
    const QByteArray config = mDaemon->config();
    EXPECT_TRUE(config.contains("\tssid=" + WpaSsid::toHex(kSsid).toLatin1() + "\n")) << config.constData();
    EXPECT_TRUE(config.contains("\tpsk=" + key.toLatin1() + "\n")) << config.constData();
    // Neither the passphrase nor the key may appear in the config file or in any logged message.
    EXPECT_FALSE(config.contains(kPassphrase.toLatin1()));
    EXPECT_EQ(capture.count(kPassphrase), 0);
    EXPECT_EQ(capture.count(key), 0);
}

TEST_F(WpaInterfaceDaemonTest, SelectDisconnectAndReassociate)
{
    ASSERT_EQ(addOpenNetwork(QStringLiteral("wired")), 0);
    QSignalSpy connection(mClient.get(), &WpaInterface::connectionStatusChanged);

    ASSERT_TRUE(mClient->selectNetwork(0));
    ASSERT_TRUE(connection.wait(kWaitMs));
    EXPECT_TRUE(connection.takeFirst().at(0).toBool());
    EXPECT_TRUE(waitForState(QStringLiteral("COMPLETED")));

    ASSERT_TRUE(mClient->startDisconnect());
    // Polling a non-empty spy also passes when the signal came during the call itself, which
    // wait() would not count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connection.isEmpty(); }, kWaitMs));
    EXPECT_FALSE(connection.takeFirst().at(0).toBool());
    EXPECT_TRUE(waitForState(QStringLiteral("DISCONNECTED")));

    ASSERT_TRUE(mClient->connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connection.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(connection.takeFirst().at(0).toBool());
    EXPECT_TRUE(waitForState(QStringLiteral("COMPLETED")));
}

TEST_F(WpaInterfaceDaemonTest, RemovedNetworkLeavesTheList)
{
    ASSERT_EQ(addOpenNetwork(QStringLiteral("first")), 0);
    ASSERT_EQ(addOpenNetwork(QStringLiteral("second")), 1);
    EXPECT_TRUE(mClient->removeNetwork(0));
    EXPECT_TRUE(mClient->saveConfig());
    EXPECT_EQ(configuredSsids(), (QMap<int, QString>{{1, QStringLiteral("second")}}));
    // Id 0 is already gone, so a second removal fails.
    EXPECT_FALSE(mClient->removeNetwork(0)) << "already gone";
    EXPECT_FALSE(mDaemon->config().contains("first"));
}
