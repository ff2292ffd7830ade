/*
 * Tests WpaInterface's requests against the scripted fake daemon of WpaFakeDaemonBench. Each test
 * opens the client, scripts the reply the daemon gives to one exact command text, calls a method,
 * and then checks the result and the commands the daemon received. Replies scripted as a list are
 * served one per request, in order. Captured Qt messages pin the trace lines and the masking of
 * secrets. The tests also cover a closed client, a busy client refusing a second thread's request,
 * the reply time-out, where the client sockets lie, and the ways init can fail.
 */
#include "tests/panel/network/WpaFakeDaemonBench.h"

#include "panel/network/WpaSecrets.h"
#include "platform/SystemPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <thread>

namespace {
using WpaInterfaceRequestTest = WpaFakeDaemonBench;

// The limit for every wait in this file: on a daemon command, on a signal, on the child's event
// loop, and twice over on the child process itself.
const int kWaitMs = testsupport::hangBoundMs();

// Pairs the exact text the daemon must receive with the client call that should send it; the
// call's bool is compared with the outcome each scripted reply implies.
struct OkCommand
{
    const char* sent;
    std::function<bool(WpaInterface&)> call;
};

// Builds the column-title line that the daemon's tabular replies start with, so the scripted
// replies have the shape the client's list parsers expect and drop.
QString header(const char* columns)
{
    return QString::fromLatin1(columns) + QLatin1Char('\n');
}
} // namespace

TEST_F(WpaInterfaceRequestTest, AddNetworkTakesOnlyDigitsAndOneNewline)
{
    ASSERT_TRUE(openClient());
    // Only digits followed by exactly one newline give an id; a missing newline, a second newline,
    // a sign, FAIL or an empty reply all give -1.
    const std::pair<QByteArray, int> cases[] = {
        {"3\n", 3}, {"12\n", 12}, {"3", -1}, {"FAIL\n", -1}, {"", -1}, {"3\n\n", -1}, {"-3\n", -1},
    };
    for (const auto& c : cases) {
        // Each round replaces the ADD_NETWORK reply, so every case is a separate request with its
        // own reply.
        mDaemon->script("ADD_NETWORK", c.first);
        EXPECT_EQ(mClient->addNetwork(), c.second) << c.first.constData();
    }
}

TEST_F(WpaInterfaceRequestTest, OkReplyCommandSucceedsOnAnyReplyBeginningWithOk)
{
    ASSERT_TRUE(openClient());
    // The SSID goes out as the hex of its bytes, the same hex WpaSsidTest expects from
    // WpaSsid::toHex for this name, so quotes and non-ASCII letters need no escaping.
    const OkCommand commands[] = {
        {"REMOVE_NETWORK 4", [](WpaInterface& c) { return c.removeNetwork(4); }},
        {"SELECT_NETWORK 12", [](WpaInterface& c) { return c.selectNetwork(12); }},
        {"ENABLE_NETWORK 0", [](WpaInterface& c) { return c.enableNetwork(0); }},
        {"DISABLE_NETWORK 1", [](WpaInterface& c) { return c.disableNetwork(1); }},
        {"SAVE_CONFIG", [](WpaInterface& c) { return c.saveConfig(); }},
        {"SCAN", [](WpaInterface& c) { return c.startScan(); }},
        {"DISCONNECT", [](WpaInterface& c) { return c.startDisconnect(); }},
        {"RECONNECT", [](WpaInterface& c) { return c.reconnect(); }},
        {"REASSOCIATE", [](WpaInterface& c) { return c.connect(); }},
        {"SET_NETWORK 0 ssid 4c61622022782220c39c",
         [](WpaInterface& c) { return c.setNetworkSsid(0, QStringLiteral("Lab \"x\" \u00dc")); }},
        {"SET_NETWORK 1 key_mgmt WPA-PSK",
         [](WpaInterface& c) { return c.setNetworkKeyManagement(1, QStringLiteral("WPA-PSK")); }},
        {"SET_NETWORK 2 proto WPA2", [](WpaInterface& c) { return c.setNetworkProtocol(2, QStringLiteral("WPA2")); }},
        {"SET_NETWORK 2 pairwise CCMP",
         [](WpaInterface& c) { return c.setNetworkPairwise(2, QStringLiteral("CCMP")); }},
        {"SET_NETWORK 2 group TKIP", [](WpaInterface& c) { return c.setNetworkGroup(2, QStringLiteral("TKIP")); }},
    };
    // "OK but more" succeeding shows that only the leading OK is checked; no newline is needed and
    // trailing text is ignored.
    const std::pair<QByteArray, bool> replies[] = {{"OK\n", true}, {"OK but more", true}, {"FAIL\n", false}};
    for (const OkCommand& command : commands) {
        for (const auto& reply : replies) {
            mDaemon->script(command.sent, reply.first);
            // Clearing before each call lets the next check prove that the call sent exactly one
            // command with exactly this text.
            mDaemon->clearCommands();
            EXPECT_EQ(command.call(*mClient), reply.second) << command.sent << " / " << reply.first.constData();
            EXPECT_EQ(mDaemon->commands(), QList<QByteArray>{command.sent});
        }
    }
}

TEST_F(WpaInterfaceRequestTest, NetworkParameterIsTheUntrimmedReplyOrEmpty)
{
    ASSERT_TRUE(openClient());
    // The first reply comes back whole, with its quotes and newline kept. The second is FAIL,
    // which gives a null string.
    mDaemon->script("GET_NETWORK 0 ssid", QList<QByteArray>{"\"Lab\"\n", "FAIL\n"});
    EXPECT_EQ(mClient->getNetworkSsid(0), QStringLiteral("\"Lab\"\n"));
    EXPECT_EQ(mClient->getNetworkSsid(0), QString());
    // The key_mgmt query was never scripted, so it gets the daemon's unknown-command reply, and
    // that too gives a null string.
    EXPECT_EQ(mClient->getNetworkKeyManagement(0), QString()) << "unscripted: UNKNOWN COMMAND";
    // A reply without a trailing newline is returned unchanged, space included.
    mDaemon->script("GET_NETWORK 7 group", "CCMP TKIP");
    EXPECT_EQ(mClient->getNetworkGroup(7), QStringLiteral("CCMP TKIP"));
}

TEST_F(WpaInterfaceRequestTest, ScanResultRowsAndRecords)
{
    ASSERT_TRUE(openClient());
    const QString normal = QStringLiteral("00:11:22:33:44:55\t2412\t-70\t[WPA2-PSK-CCMP][ESS]\tLab \\\"x\\\" \\xc3\\x9c");
    // A tab inside the SSID makes six fields. The raw list keeps this row, but it yields no
    // record.
    const QString tabInSsid = QStringLiteral("00:11:22:33:44:56\t2437\t-60\t[ESS]\tone\ttwo");
    // The BSSID's first part has other separators, and the SSID field is empty; the row still
    // appears in both results.
    const QString emptySsid = QStringLiteral("0a.1b/22:33:44:57\t2462\t-80\t[ESS]\t");
    // A dash-separated BSSID is dropped from both the raw list and the records.
    const QString dashes = QStringLiteral("00-11-22-33-44-58\t2412\t-50\t[ESS]\tdash");
    const QString reply = header("bssid / frequency / signal level / flags / ssid") + normal + '\n' + tabInSsid + '\n'
                          + emptySsid + '\n' + dashes + '\n';
    mDaemon->script("SCAN_RESULTS", reply.toUtf8());

    // Three rows: the header and the dashed row are gone.
    EXPECT_EQ(mClient->getScanResults(), QStringList({normal, tabInSsid, emptySsid}));
    QVector<WpaScanResult> records;
    ASSERT_TRUE(mClient->getScanResults(records));
    // Two records, normal and emptySsid; the six-field row is skipped.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0).bssid, QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(records.at(0).freq, QStringLiteral("2412"));
    EXPECT_EQ(records.at(0).level, QStringLiteral("-70"));
    EXPECT_EQ(records.at(0).flags, QStringLiteral("[WPA2-PSK-CCMP][ESS]"));
    EXPECT_EQ(records.at(0).ssid, QStringLiteral("Lab \"x\" \u00dc"));
    EXPECT_EQ(records.at(1).bssid, QStringLiteral("0a.1b/22:33:44:57"));
    // An empty last field gives a null QString.
    EXPECT_EQ(records.at(1).ssid, QString());

    mDaemon->script("SCAN_RESULTS", "FAIL\n");
    // FAIL returns false and leaves the vector empty, although it held two records from the
    // earlier call.
    EXPECT_FALSE(mClient->getScanResults(records));
    EXPECT_TRUE(records.isEmpty());
}

TEST_F(WpaInterfaceRequestTest, BssListStopsAtTheFirstEmptyEntryOrAfterOneHundred)
{
    ASSERT_TRUE(openClient());
    // There are 150 entries scripted, so the stop at one hundred comes from the client, not from a
    // lack of replies.
    for (int i = 0; i < 150; ++i) {
        // i % 100 keeps the last BSSID byte at two digits, so entry 99 ends in ":99". Each entry
        // has two ssid lines, the escaped one first.
        const QByteArray entry = QStringLiteral("id=%1\nbssid=00:00:00:00:00:%2\nfreq=2412\nlevel=-%1\nflags=[ESS]\n"
                                                "ssid=net\\x20%1\nssid=net%1\n")
                                     .arg(i)
                                     .arg(i % 100, 2, 10, QLatin1Char('0'))
                                     .toUtf8();
        mDaemon->script("BSS " + QByteArray::number(i), entry);
    }
    QVector<WpaScanResult> records;
    ASSERT_TRUE(mClient->getBssScanResults(records));
    // Exactly 100 records: the requests run from BSS 0 to BSS 99, and BSS 100 to 149 are never
    // asked for.
    ASSERT_EQ(records.size(), 100);
    EXPECT_EQ(records.at(99).bssid, QStringLiteral("00:00:00:00:00:99"));
    EXPECT_EQ(records.at(99).level, QStringLiteral("-99"));
    EXPECT_EQ(records.at(99).ssid, QStringLiteral("net99")) << "the later ssid line wins";
    EXPECT_EQ(mDaemon->commands().last(), QByteArray("BSS 99"));

    // An empty reply for index 3 ends the walk early. BSS 3 is still sent, but it adds no record.
    mDaemon->script("BSS 3", "");
    mDaemon->clearCommands();
    ASSERT_TRUE(mClient->getBssScanResults(records));
    EXPECT_EQ(records.size(), 3);
    EXPECT_EQ(mDaemon->commands(), QList<QByteArray>({"BSS 0", "BSS 1", "BSS 2", "BSS 3"}));
    // The single-index overload returns a record with an empty BSSID for an empty entry.
    EXPECT_EQ(mClient->getBssScanResults(3).bssid, QString());
}

TEST_F(WpaInterfaceRequestTest, SignalLevelIsTheLastRssiLine)
{
    ASSERT_TRUE(openClient());
    // The last line that begins exactly with RSSI= wins. AVG_RSSI does not count, and FAIL gives a
    // null string.
    const std::pair<QByteArray, QString> cases[] = {
        {"RSSI=-52\nLINKSPEED=65\nNOISE=9999\nFREQUENCY=2412\n", QStringLiteral("-52")},
        {"RSSI=-60\nRSSI=-52\n", QStringLiteral("-52")},
        {"LINKSPEED=65\nAVG_RSSI=-40\n", QString()},
        {"FAIL\n", QString()},
    };
    for (const auto& c : cases) {
        mDaemon->script("SIGNAL_POLL", c.first);
        EXPECT_EQ(mClient->getSignalPollRssi(), c.second) << c.first.constData();
    }
}

TEST_F(WpaInterfaceRequestTest, ListsCapabilitiesNetworksAndMib)
{
    ASSERT_TRUE(openClient());
    // The capability reply has no newline and is split on blanks. LIST_NETWORKS loses its header
    // and keeps the rows raw, escapes included. The MIB's blank line is dropped.
    mDaemon->script("GET_CAPABILITY key_mgmt", "NONE IEEE8021X");
    mDaemon->script("LIST_NETWORKS", "network id / ssid / bssid / flags\n0\t\tany\t[DISABLED]\n"
                                     "1\tLab \\\"x\\\"\tany\t[CURRENT]\n");
    mDaemon->script("MIB", "dot11RSNAOptionImplemented=TRUE\n\ndot11RSNAPreauthenticationImplemented=TRUE\n");

    EXPECT_EQ(mClient->getPossibleKeyMgmt(), QStringList({"NONE", "IEEE8021X"}));
    EXPECT_EQ(mClient->listConfiguredNetworks(),
              QStringList({"0\t\tany\t[DISABLED]", "1\tLab \\\"x\\\"\tany\t[CURRENT]"}));
    EXPECT_EQ(mClient->getMibVariables(),
              QStringList({"dot11RSNAOptionImplemented=TRUE", "dot11RSNAPreauthenticationImplemented=TRUE"}));
}

TEST_F(WpaInterfaceRequestTest, StatusFollowsTheDaemonThroughItsStates)
{
    ASSERT_TRUE(openClient());
    // Three STATUS replies served in turn stand in for the daemon moving from scanning to
    // completed. getStatus(true) sends STATUS-VERBOSE instead.
    mDaemon->script("STATUS", QList<QByteArray>{"wpa_state=SCANNING\n", "ssid=Lab\nwpa_state=ASSOCIATING\n",
                                                "ssid=Lab\nwpa_state=COMPLETED\nip_address=10.0.0.5\n"});
    mDaemon->script("STATUS-VERBOSE", "bssid=00:11:22:33:44:55\nwpa_state=COMPLETED\n");
    EXPECT_EQ(mClient->getStatus(false), QStringList({"wpa_state=SCANNING"}));
    EXPECT_EQ(mClient->getStatus(false), QStringList({"ssid=Lab", "wpa_state=ASSOCIATING"}));
    EXPECT_EQ(mClient->getStatus(false), QStringList({"ssid=Lab", "wpa_state=COMPLETED", "ip_address=10.0.0.5"}));
    EXPECT_EQ(mClient->getStatus(true), QStringList({"bssid=00:11:22:33:44:55", "wpa_state=COMPLETED"}));
}

TEST_F(WpaInterfaceRequestTest, ClosedClientRefusesEveryRequest)
{
    // With no openClient call the client stays closed. Every request below is refused locally and
    // logged with the command and both flags.
    testsupport::QtMessageCapture capture;
    // A closed client answers with a made-up status line instead of asking the daemon.
    EXPECT_EQ(mClient->getStatus(false), QStringList({"wpa_state = WpaInterface::WLAN_DISABLED"}));
    EXPECT_EQ(mClient->addNetwork(), -1);
    EXPECT_FALSE(mClient->ping());
    EXPECT_EQ(mClient->getBssScanResults(0).bssid, QString());
    // None of the refused requests reached the daemon.
    EXPECT_TRUE(mDaemon->commands().isEmpty());
    EXPECT_TRUE(capture.has(QStringLiteral("\"STATUS\"  invalid: m_initialized:  false m_running false")))
        << capture.messages().join('\n').toStdString();
    EXPECT_TRUE(capture.has(QStringLiteral("\"ADD_NETWORK\"  invalid: m_initialized:  false m_running false")));
}

// A request issued (from another thread) while one waits for its reply is
// refused; the waiting one still gets its reply.
TEST_F(WpaInterfaceRequestTest, RequestWhileAnotherWaitsIsRefused)
{
    ASSERT_TRUE(openClient());
    mDaemon->script("ADD_NETWORK", "5\n");
    // The daemon keeps back its replies, so the thread's addNetwork stays waiting for its answer.
    mDaemon->holdReplies();
    int waitingId = 0;
    std::thread waiting([&] { waitingId = mClient->addNetwork(); });
    // Waiting until the daemon holds ADD_NETWORK ensures that the second request is made while the
    // first is still in flight.
    ASSERT_TRUE(mDaemon->waitForCommand("ADD_NETWORK", kWaitMs));

    testsupport::QtMessageCapture capture;
    EXPECT_FALSE(mClient->saveConfig());
    // Both flags are true here, so the refusal comes from the busy client, not from a closed one.
    EXPECT_TRUE(capture.has(QStringLiteral("\"SAVE_CONFIG\"  invalid: m_initialized:  true m_running true")))
        << capture.messages().join('\n').toStdString();
    mDaemon->releaseReplies();
    waiting.join();

    EXPECT_EQ(waitingId, 5);
    // The refused request was never sent, even after the first one finished.
    EXPECT_FALSE(mDaemon->commands().contains("SAVE_CONFIG"));
    mDaemon->script("SAVE_CONFIG", "OK\n");
    EXPECT_TRUE(mClient->saveConfig()) << "the busy flag is free again";
}

// libwpa_client passes over replies that begin with '<' (events) on the
// command connection; a request that gets nothing else ends with the
// library's time-out of 10 s.
TEST_F(WpaInterfaceRequestTest, ReplyTimeOutFailsAndFreesTheClient)
{
    ASSERT_TRUE(openClient());
    // The first scripted reply begins with '<', so the first call gets no answer and gives -1. The
    // "7\n" then answers the next call, so a time-out leaves the client usable.
    mDaemon->script("ADD_NETWORK", QList<QByteArray>{"<3>CTRL-EVENT-SCAN-STARTED ", "7\n"});
    EXPECT_EQ(mClient->addNetwork(), -1);
    EXPECT_EQ(mClient->addNetwork(), 7);
}

TEST_F(WpaInterfaceRequestTest, TraceLinesOfAddNetworkAndTestStep)
{
    ASSERT_TRUE(openClient());
    mDaemon->script("ADD_NETWORK", "0\n");
    testsupport::QtMessageCapture capture;
    mClient->addNetwork();
    mClient->testStep(QStringLiteral("Scanning for available networks"));
    mClient->getStatus(false);
    // The frame line of testStep: 76 '=' characters.
    const QString rule(76, QLatin1Char('='));
    // The exact list shows that addNetwork logs one enter line, that testStep logs a prefixed
    // enter line, an empty line and the text between two rules, and that getStatus logs nothing.
    EXPECT_EQ(capture.messages(),
              QStringList({"WpaInterface:: \"addNetwork\" enter",
                           "Test Functions ------> WpaInterface:: \"testStep\" enter", QString(), rule,
                           "Scanning for available networks", rule}));
}

TEST_F(WpaInterfaceRequestTest, SecretsNeverReachTheLog)
{
    const QString passphrase = QStringLiteral("secret123");
    // The key the client must send, derived from the passphrase and the SSID; the passphrase
    // itself must never be sent.
    const QString key = WpaSecrets::derivedKey(passphrase, QStringLiteral("Lab"));
    testsupport::QtMessageCapture capture;
    EXPECT_FALSE(mClient->setNetworkPsk(0, QStringLiteral("Lab"), passphrase));
    // Even a refused request logs its command with the psk value masked.
    EXPECT_TRUE(capture.has(QStringLiteral("\"SET_NETWORK 0 psk ****\"  invalid: m_initialized:  false m_running false")))
        << capture.messages().join('\n').toStdString();

    ASSERT_TRUE(openClient());
    // The reply is scripted for the derived key, so success proves that the key, not the
    // passphrase, was sent.
    mDaemon->script("SET_NETWORK 0 psk " + key.toLatin1(), "OK\n");
    EXPECT_TRUE(mClient->setNetworkPsk(0, QStringLiteral("Lab"), passphrase));
    EXPECT_EQ(mDaemon->commands().last(), "SET_NETWORK 0 psk " + key.toLatin1());
    // An unsolicited event carrying the key; its log line must be masked too.
    EXPECT_TRUE(mDaemon->pushEvent("CTRL-EVENT-X psk=" + key.toLatin1()));
    // Waiting for the signal that the second event raises gives the client time to log the first
    // event before the capture is searched.
    QSignalSpy never(mClient.get(), &WpaInterface::scanResultsAvailable);
    EXPECT_TRUE(mDaemon->pushEvent("CTRL-EVENT-SCAN-RESULTS "));
    EXPECT_TRUE(never.wait(kWaitMs));

    // Neither the passphrase nor the derived key appears in any captured message.
    EXPECT_EQ(capture.count(passphrase), 0);
    EXPECT_EQ(capture.count(key), 0);
    EXPECT_TRUE(capture.has(QStringLiteral("Message received: \"<3>CTRL-EVENT-X psk=****\"")));
}

TEST_F(WpaInterfaceRequestTest, InvalidPassphraseSendsNothing)
{
    ASSERT_TRUE(openClient());
    mDaemon->clearCommands();
    // A five-character passphrase and one with a non-ASCII letter both fail the WpaSecrets check,
    // so nothing is sent.
    EXPECT_FALSE(mClient->setNetworkPsk(0, QStringLiteral("Lab"), QStringLiteral("short")));
    EXPECT_FALSE(mClient->setNetworkPsk(0, QStringLiteral("Lab"), QStringLiteral("n\u00f6n-ascii-pass")));
    EXPECT_TRUE(mDaemon->commands().isEmpty());
}

TEST_F(WpaInterfaceRequestTest, ClientSocketsLieInTheMappedTmp)
{
    const QString mappedTmp = platform::SystemPaths::map(QStringLiteral("/tmp"));
    ASSERT_TRUE(openClient());
    // An open client holds two sockets, both under the mapped directory and none under /tmp
    // itself.
    EXPECT_EQ(clientSockets(mappedTmp).size(), 2);
    EXPECT_TRUE(clientSockets(QStringLiteral("/tmp")).isEmpty());

    // Opening again first closes the earlier connections. The command list shows DETACH between
    // the two ATTACH commands, and the socket count stays at two.
    ASSERT_TRUE(openClient()) << "init on an open client";
    EXPECT_EQ(clientSockets(mappedTmp).size(), 2) << "the earlier connections are closed";
    EXPECT_EQ(mDaemon->commands(), QList<QByteArray>({"ATTACH", "DETACH", "ATTACH"}));

    mClient->close();
    // close removes both sockets, and later requests fail.
    EXPECT_TRUE(clientSockets(mappedTmp).isEmpty());
    EXPECT_FALSE(mClient->ping());
}

TEST_F(WpaInterfaceRequestTest, InitFailsWithoutDaemon)
{
    // Dropping the daemon makes the connection fail. No sockets are left behind, and close on the
    // never-opened client logs only its enter line.
    mDaemon.reset();
    EXPECT_FALSE(openClient());
    EXPECT_TRUE(clientSockets(platform::SystemPaths::map(QStringLiteral("/tmp"))).isEmpty());
    testsupport::QtMessageCapture capture;
    mClient->close();
    EXPECT_EQ(capture.messages(), QStringList({"WpaInterface:: \"close\" enter"}));
}

TEST_F(WpaInterfaceRequestTest, InitFailsWhenTheMonitorCannotAttach)
{
    // A failed ATTACH makes init fail and removes the sockets. Only ATTACH was sent, with no
    // DETACH after it.
    mDaemon->script("ATTACH", "FAIL\n");
    EXPECT_FALSE(openClient());
    EXPECT_TRUE(clientSockets(platform::SystemPaths::map(QStringLiteral("/tmp"))).isEmpty());
    EXPECT_FALSE(mClient->ping());
    EXPECT_EQ(mDaemon->commands(), QList<QByteArray>{"ATTACH"});
}

TEST_F(WpaInterfaceRequestTest, CleanupRemovesEveryConfiguredNetworkAndSaves)
{
    ASSERT_TRUE(openClient());
    // The ids come from the first column (0 and 4, not row positions). The row with an empty flags
    // field still counts.
    mDaemon->script("LIST_NETWORKS", "network id / ssid / bssid / flags\n0\tA\tany\t\n4\tB\tany\t[CURRENT]\n");
    mDaemon->clearCommands();
    mClient->cleanup();
    // Each id is removed in list order, and then SAVE_CONFIG is sent once at the end.
    EXPECT_EQ(mDaemon->commands(),
              QList<QByteArray>({"LIST_NETWORKS", "REMOVE_NETWORK 0", "REMOVE_NETWORK 4", "SAVE_CONFIG"}));

    mDaemon->clearCommands();
    mClient->disableConfiguredNetworks();
    // The same walk disables the networks instead, with no save.
    EXPECT_EQ(mDaemon->commands(), QList<QByteArray>({"LIST_NETWORKS", "DISABLE_NETWORK 0", "DISABLE_NETWORK 4"}));
}

// Quitting leaves the thread's event loops unable to run until the
// application's own loop starts, so the hook runs in a child process.
TEST_F(WpaInterfaceRequestTest, SetupResultShowsStatusAndQuitsTheEventLoop)
{
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [this] {
            int calls = 0;
            QObject::connect(mClient.get(), &WpaInterface::connectionStatusChanged, [&calls] { ++calls; });
            testsupport::QtMessageCapture capture;
            QEventLoop loop;
            bool timedOut = false;
            // Queued on the client, so setupResult runs once loop.exec has started.
            QTimer::singleShot(0, mClient.get(), [this] { mClient->setupResult(); });
            // The fallback that ends the loop and marks a time-out if setupResult does not quit
            // it.
            QTimer::singleShot(kWaitMs, &loop, [&] {
                timedOut = true;
                loop.quit();
            });
            loop.exec();
            mClient->notifyDisconnected();
            const bool shown = capture.has(QStringLiteral("Showing status"))
                               && capture.has(QStringLiteral("\"wpa_state = WpaInterface::WLAN_DISABLED\""));
            return !timedOut && shown && calls == 0 ? 0 : 1;
        },
        kWaitMs * 2);
    EXPECT_EQ(result.exitCode, 0) << "quit the loop, showed the status, disconnected every receiver";
}
