/*
 * Tests the Wi-Fi service against a fake control daemon. The bench makes the service switched off,
 * the fake daemon listens at the control path, and each test scripts the daemon's replies, calls
 * the service, and checks the commands the daemon recorded along with the signals and state that
 * follow. Most tests start with activate(), which switches Wi-Fi on, waits for the switching
 * sequences to end and clears the command log, so later counts start from zero. Status events go
 * through pushStatusEvent, which returns only once the client has emitted, so checks after it see
 * the handled event. Table-driven tests loop over case arrays and tag each expectation with the
 * case name.
 */
#include "tests/panel/network/WLanServiceBench.h"

#include "panel/network/WpaInterface.h"
#include "panel/network/WpaSecrets.h"
#include "tests/support/FakeWpaDaemon.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// The header row of a SCAN_RESULTS reply. Tests append tab-separated rows of bssid, frequency,
// signal level, flags and ssid after it.
const char* const kScanHeader = "bssid / frequency / signal level / flags / ssid\n";
// The header row of a LIST_NETWORKS reply. Its rows are network id, ssid, bssid and flags.
const char* const kNetworksHeader = "network id / ssid / bssid / flags\n";

// The service switched on against the fake daemon at the control path; the
// platform's ifup starts no daemon of its own.
class WLanInterfaceFakeDaemonTest : public WLanServiceBench
{
protected:
    // The order matters. The scenario keeps ifup from starting a daemon, the control folder must
    // exist before the fake daemon binds there, and the boot file without "auto wlan0" makes
    // construction find Wi-Fi switched off.
    void SetUp() override
    {
        WLanServiceBench::SetUp();
        ASSERT_TRUE(mRoot.platform().setWlanScenario({QStringLiteral("no-daemon")}));
        ASSERT_TRUE(QDir().mkpath(mRoot.path(QStringLiteral("/run/wpa_supplicant"))));
        writeBootFile(false);
    }

    // The service, switched off at construction; then the fake daemon at
    // the control path (ifdown removes what lies there).
    void makeServiceAndDaemon()
    {
        // The daemon has to come after this wait, or the construction's switching off would remove
        // its socket.
        ASSERT_TRUE(makeService());
        mDaemon = std::make_unique<testsupport::FakeWpaDaemon>(mRoot.path(QStringLiteral("/run/wpa_supplicant/wlan0")));
        ASSERT_TRUE(mDaemon->isListening());
    }
    // The service goes first, with its deferred deletions delivered, before the daemon it talks to
    // is destroyed.
    void TearDown() override
    {
        WLanServiceBench::TearDown();
        mDaemon.reset();
    }

    // Switches Wi-Fi on and waits for it to finish. Any failed assertion returns from this helper
    // only, so callers must not rely on it having succeeded.
    void activate()
    {
        makeServiceAndDaemon();
        ASSERT_TRUE(mService->activateWlan());
        // The count is cumulative over the log: one sequence end from construction's switching off
        // and one from this activation.
        ASSERT_TRUE(waitForSequenceEnd(2));
        ASSERT_TRUE(mService->wlanActivated()) << mLog.messages().join('\n').toStdString();
        // Clearing here lets tests compare the full command list without the activation's traffic.
        mDaemon->clearCommands();
    }

    // Pushes an event that makes the client signal a status change and
    // waits until the service has handled it.
    void pushStatusEvent()
    {
        // The spy is created before the push so an emission cannot slip past it.
        QSignalSpy statusChanged(mService->wpaInterface(), &WpaInterface::connectionStatusChanged);
        // This event is one that the event tests show becomes connectionStatusChanged(false).
        ASSERT_TRUE(mDaemon->pushEvent("CTRL-EVENT-DISCONNECTED bssid=00:11:22:33:44:55 reason=3"));
        ASSERT_TRUE(statusChanged.wait(kWaitMs));
    }

    // Counts exact matches among the commands recorded since the last clearCommands.
    int commandCount(const QByteArray& command) const { return mDaemon->commands().count(command); }

    std::unique_ptr<testsupport::FakeWpaDaemon> mDaemon;
};

TEST_F(WLanInterfaceFakeDaemonTest, ScanWhileSwitchedOffSendsNothing)
{
    // No activate(): the service stays as construction left it, switched off.
    makeServiceAndDaemon();
    QSignalSpy listChanged(mService.get(), &WLanInterface::scannedWlanListChanged);
    EXPECT_FALSE(mService->scanForAvailableWLan());
    EXPECT_TRUE(mLog.contains(QStringLiteral("ThisWlan is NOT Activated")));
    EXPECT_TRUE(mDaemon->commands().isEmpty());
    EXPECT_EQ(listChanged.count(), 0);
}

TEST_F(WLanInterfaceFakeDaemonTest, ScanResultsRebuildTheListOncePerScan)
{
    activate();
    mDaemon->script("SCAN", "OK\n");
    mDaemon->script("SCAN_RESULTS", QByteArray(kScanHeader) + "00:11:22:33:44:55\t2412\t-70\t[ESS]\tLab\n"
                                    + "00:11:22:33:44:66\t2437\t-60\t[ESS]\tOffice\n");
    ASSERT_TRUE(mService->scanForAvailableWLan());
    // A scan request sends only SCAN. The results are fetched when the results event arrives.
    EXPECT_EQ(mDaemon->commands(), QList<QByteArray>({"SCAN"}));

    QSignalSpy listChanged(mService.get(), &WLanInterface::scannedWlanListChanged);
    ASSERT_TRUE(mDaemon->pushEvent("CTRL-EVENT-SCAN-RESULTS "));
    // One results event yields two list-change signals here. The check at the end relies on that
    // count staying at 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listChanged.count() == 2; }, kWaitMs));
    QQmlListProperty<WLanInfo> list = mService->scannedWlanList();
    ASSERT_EQ(list.count(&list), 2);
    EXPECT_EQ(list.at(&list, 1)->getSsid(), QStringLiteral("Office"));

    // A scan event without a pending scan; the status event after it shows
    // that it has been handled.
    ASSERT_TRUE(mDaemon->pushEvent("CTRL-EVENT-SCAN-RESULTS "));
    pushStatusEvent();
    // SCAN_RESULTS was fetched once in total, so the unrequested second event triggers neither a
    // fetch nor a list change.
    EXPECT_EQ(commandCount("SCAN_RESULTS"), 1);
    EXPECT_EQ(listChanged.count(), 2);
}

// One fold case: the SCAN_RESULTS rows, the expected number of list entries, and the bssid and
// level expected on the first entry.
struct FoldCase
{
    const char* name;
    const char* rows;
    int entries;
    const char* firstBssid;
    int firstLevel;
};

// Traced through the cases. Two Lab rows at -70 and -50 fold into one entry with bssid 02 at -50.
// With the order reversed, 01 at -50 is kept. On equal levels the later row, 02, wins. Rows with
// empty SSIDs fold together as well. Different SSIDs give two entries, with Lab first.
const FoldCase kFoldCases[] = {
    {"stronger second", "00:00:00:00:00:01\t2412\t-70\t[A]\tLab\n00:00:00:00:00:02\t2437\t-50\t[B]\tLab\n", 1,
     "00:00:00:00:00:02", -50},
    {"weaker second", "00:00:00:00:00:01\t2412\t-50\t[A]\tLab\n00:00:00:00:00:02\t2437\t-70\t[B]\tLab\n", 1,
     "00:00:00:00:00:01", -50},
    {"equal levels", "00:00:00:00:00:01\t2412\t-60\t[A]\tLab\n00:00:00:00:00:02\t2437\t-60\t[B]\tLab\n", 1,
     "00:00:00:00:00:02", -60},
    {"hidden networks", "00:00:00:00:00:01\t2412\t-60\t[A]\t\n00:00:00:00:00:02\t2437\t-40\t[B]\t\n", 1,
     "00:00:00:00:00:02", -40},
    {"two networks", "00:00:00:00:00:01\t2412\t-60\t[A]\tLab\n00:00:00:00:00:02\t2437\t-40\t[B]\tOffice\n", 2,
     "00:00:00:00:00:01", -60},
};

TEST_F(WLanInterfaceFakeDaemonTest, ScanFoldsTheAccessPointsOfOneSsid)
{
    activate();
    for (const FoldCase& foldCase : kFoldCases) {
        mDaemon->script("SCAN_RESULTS", QByteArray(kScanHeader) + foldCase.rows);
        // Called directly, without a SCAN, so it reads only the scripted SCAN_RESULTS reply.
        mService->createAvalaibleWlanList();
        QQmlListProperty<WLanInfo> list = mService->scannedWlanList();
        ASSERT_EQ(list.count(&list), foldCase.entries) << foldCase.name;
        const WLanInfo* first = list.at(&list, 0);
        EXPECT_EQ(first->getBssid(), QString::fromLatin1(foldCase.firstBssid)) << foldCase.name;
        EXPECT_EQ(first->getSignalLevel(), foldCase.firstLevel) << foldCase.name;
        // The flags must come from the same row as the kept bssid (01 with [A], 02 with [B]), so
        // an entry never mixes fields from two rows.
        EXPECT_EQ(first->getFlags(), first->getBssid().endsWith('1') ? "[A]" : "[B]") << foldCase.name;
    }
}

TEST_F(WLanInterfaceFakeDaemonTest, OnlyTheCurrentFlagAloneSetsTheCurrentNetwork)
{
    activate();
    mDaemon->script("GET_NETWORK 0 key_mgmt", "WPA-PSK");
    mDaemon->script("GET_NETWORK 1 key_mgmt", "WPA-PSK WPA-EAP");
    // The two replies are given one per LIST_NETWORKS call, in order. In the first, the row
    // "2\tshort row" has too few fields and is dropped, which leaves two entries.
    mDaemon->script("LIST_NETWORKS", QList<QByteArray>{"network id / ssid / bssid / flags\n"
                                                       "0\tLab\tany\t[CURRENT][TEMP-DISABLED]\n1\tOffice\tany\t\n"
                                                       "2\tshort row\n",
                                                       "network id / ssid / bssid / flags\n"
                                                       "0\tLab\tany\t\n1\tOffice\tany\t[CURRENT]\n"});
    mService->updateConfiguredWlanList();
    QQmlListProperty<WLanInfo> list = mService->configuredWlanList();
    ASSERT_EQ(list.count(&list), 2);
    EXPECT_EQ(list.at(&list, 0)->getKeymgmt(), WLanInfo::KEY_MGMT_WPA_PSK);
    // A key_mgmt of "WPA-PSK WPA-EAP" is not taken as KEY_MGMT_WPA_PSK.
    EXPECT_EQ(list.at(&list, 1)->getKeymgmt(), WLanInfo::KEY_MGMT_NONE);
    // Lab's flags hold [CURRENT] together with [TEMP-DISABLED], so no network counts as current
    // and the id is -1.
    EXPECT_EQ(mService->currentNetworkId(), -1);

    mService->updateConfiguredWlanList();
    // In the second reply, Office (id 1) has [CURRENT] as its whole flags field.
    EXPECT_EQ(mService->currentNetworkId(), 1);
}

TEST_F(WLanInterfaceFakeDaemonTest, ConnectionWaitsThroughScanningAndAssociating)
{
    activate();
    mDaemon->script("REASSOCIATE", "OK\n");
    // Each status event reads the status twice: for the state and for the
    // pending connection.
    mDaemon->script("STATUS", QList<QByteArray>{"wpa_state=SCANNING\n", "wpa_state=SCANNING\n",
                                                "wpa_state=ASSOCIATING\n", "wpa_state=ASSOCIATING\n",
                                                "wpa_state=COMPLETED\n"});
    ASSERT_TRUE(mService->connectToWlan());
    QSignalSpy messageChanged(mService.get(), &WLanInterface::lastWlanMessageChanged);
    // SCANNING and ASSOCIATING are intermediate states. wlanState follows them, but the message
    // stays WM_None and lastWlanMessageChanged is never emitted.
    for (const char* state : {"SCANNING", "ASSOCIATING"}) {
        pushStatusEvent();
        EXPECT_EQ(mService->wlanState(), QString::fromLatin1(state));
        EXPECT_EQ(mService->lastWlanMessage(), WLanInterface::WM_None);
    }
    EXPECT_EQ(messageChanged.count(), 0);
    // This event reads the fifth STATUS reply, COMPLETED, which ends the wait with
    // WM_Connect_Success.
    pushStatusEvent();
    EXPECT_EQ(mService->wlanState(), QStringLiteral("COMPLETED"));
    EXPECT_EQ(mService->lastWlanMessage(), WLanInterface::WM_Connect_Success);

    // The handler has let go: a later event reads the status once.
    mDaemon->clearCommands();
    pushStatusEvent();
    // Once the connection has finished, each event costs a single STATUS command.
    EXPECT_EQ(commandCount("STATUS"), 1);
}

TEST_F(WLanInterfaceFakeDaemonTest, SignalLevelFromTheSignalPoll)
{
    activate();
    // The first poll gives RSSI=-52. The FAIL reply makes the second update return false and
    // leaves the last level in place.
    mDaemon->script("SIGNAL_POLL", QList<QByteArray>{"RSSI=-52\nLINKSPEED=65\n", "FAIL\n"});
    EXPECT_TRUE(mService->updateCurrentSignalLevel());
    EXPECT_EQ(mService->currentSignalLevel(), -52);
    EXPECT_FALSE(mService->updateCurrentSignalLevel());
    EXPECT_EQ(mService->currentSignalLevel(), -52);
}

TEST_F(WLanInterfaceFakeDaemonTest, InvalidPassphraseFailsBeforeAnythingIsSent)
{
    activate();
    // Each passphrase is rejected: "short" has 5 characters, 64 x's is too long, and the third has
    // non-ASCII characters. None fits a WPA passphrase of 8 to 63 ASCII characters.
    for (const QString& passphrase : {QStringLiteral("short"), QString(64, 'x'), QStringLiteral("geheim\u00e4\u00e4\u00e4")}) {
        EXPECT_FALSE(mService->configureNetwork(0, QStringLiteral("Lab"), passphrase, WLanInfo::KEY_MGMT_WPA_PSK));
        EXPECT_EQ(mService->lastWlanMessage(), WLanInterface::WM_Config_Failed);
    }
    // An empty SSID is rejected too, even with a valid passphrase.
    EXPECT_FALSE(mService->configureNetwork(0, QString(), QStringLiteral("secret123"), WLanInfo::KEY_MGMT_WPA_PSK));
    // None of the rejected calls reaches the daemon.
    EXPECT_TRUE(mDaemon->commands().isEmpty());
}

// A call that changes the saved configuration, with the daemon's replies
// that bring it as far as SAVE_CONFIG.
struct SavingCall
{
    // Tags the failure output.
    const char* name;
    // Each command the call sends before SAVE_CONFIG, paired with its scripted replies in order.
    QList<QPair<QByteArray, QList<QByteArray>>> replies;
    // A captureless lambda, so the table can be a constant array.
    bool (*call)(WLanInterface&);
};

// In the protected case, the psk sent is WpaSecrets::derivedKey of the passphrase and SSID, not
// the passphrase itself. In the last case, the first LIST_NETWORKS reply shows Lab at id 1, so
// REMOVE_NETWORK 1 comes before network 0 is set; a second reply holds only the header.
const SavingCall kSavingCalls[] = {
    {"remove by id", {{"REMOVE_NETWORK 3", {"OK\n"}}}, [](WLanInterface& s) { return s.removeNetwork(3); }},
    {"configure an open network",
     {{"SET_NETWORK 0 ssid 4c6162", {"OK\n"}}, {"SET_NETWORK 0 key_mgmt NONE", {"OK\n"}}},
     [](WLanInterface& s) { return s.configureNetwork(0, QStringLiteral("Lab"), QString(), WLanInfo::KEY_MGMT_NONE); }},
    {"configure a protected network",
     {{"SET_NETWORK 0 ssid 4c6162", {"OK\n"}},
      {"SET_NETWORK 0 psk " + WpaSecrets::derivedKey(QStringLiteral("secret123"), QStringLiteral("Lab")).toLatin1(),
       {"OK\n"}},
      {"SET_NETWORK 0 key_mgmt WPA-PSK", {"OK\n"}}},
     [](WLanInterface& s) {
         return s.configureNetwork(0, QStringLiteral("Lab"), QStringLiteral("secret123"), WLanInfo::KEY_MGMT_WPA_PSK);
     }},
    {"configure over another network with the SSID",
     {{"LIST_NETWORKS", {QByteArray(kNetworksHeader) + "1\tLab\tany\t\n", kNetworksHeader}},
      {"REMOVE_NETWORK 1", {"OK\n"}},
      {"SET_NETWORK 0 ssid 4c6162", {"OK\n"}},
      {"SET_NETWORK 0 key_mgmt NONE", {"OK\n"}}},
     [](WLanInterface& s) { return s.configureNetwork(0, QStringLiteral("Lab"), QString(), WLanInfo::KEY_MGMT_NONE); }},
};

// Each call succeeds while the daemon saves, and reports the failure when
// the daemon cannot save its configuration.
TEST_F(WLanInterfaceFakeDaemonTest, ChangesFailWhenTheConfigurationCannotBeSaved)
{
    activate();
    for (const SavingCall& saving : kSavingCalls) {
        for (const QByteArray& saveReply : {QByteArray("OK\n"), QByteArray("FAIL\n")}) {
            // The replies are scripted again for every round, so each round starts with a full
            // set.
            for (const auto& reply : saving.replies)
                mDaemon->script(reply.first, reply.second);
            mDaemon->script("SAVE_CONFIG", saveReply);
            mDaemon->clearCommands();
            const bool saved = saveReply.startsWith("OK");
            // The call's result must follow SAVE_CONFIG's reply alone.
            EXPECT_EQ(saving.call(*mService), saved) << saving.name << " / " << saveReply.constData();
            // SAVE_CONFIG is sent in both rounds, so a failure comes from the save and not from an
            // earlier step.
            EXPECT_TRUE(mDaemon->commands().contains("SAVE_CONFIG")) << saving.name << " / " << saveReply.constData();
        }
    }
}
} // namespace
