/*
 * Drives WLanInterface's switch-on and switch-off sequences against a temporary platform root
 * whose scripts log each tool call and can be steered into failures through setWlanScenario. Each
 * test builds the service through the bench, starts a sequence with activateWlan or
 * deactivateWlan, and passes waitForSequenceEnd the running total of sequences; the one run at
 * construction is number 1, whether the boot flag is on or off. Results are read from the
 * service's log, from the boot file's "auto wlan0" line and from the platform log, which toolCalls
 * filters. Other tests follow the stick marker folder and signal the DHCP client through its pid
 * file.
 */
#include "tests/panel/network/WLanServiceBench.h"

#include "panel/network/WpaInterface.h"
#include "platform/ProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {
// These are the command lines exactly as the platform log records them, including the -f flag.
// Tests compare toolCalls against lists built from these strings, so a changed argument shows up
// as a mismatch.
const QString kIfUp = QStringLiteral("/sbin/ifup -f wlan0");
const QString kIfDown = QStringLiteral("/sbin/ifdown -f wlan0");
const QString kWlanStatus = QStringLiteral("/etc/init.d/wlan status");
const QString kWlanKill = QStringLiteral("/etc/init.d/wlan kill");
const QString kDhcpStart = QStringLiteral("/etc/init.d/udhcp start");
const QString kDhcpStop = QStringLiteral("/etc/init.d/udhcp stop");

// The Wi-Fi service switched on and off by the platform's stand-ins, which
// start and stop a real wpa_supplicant.
class WLanInterfaceActivationTest : public WLanServiceBench
{
protected:
    void SetUp() override
    {
        WLanServiceBench::SetUp();
        // missingWlanDaemon returns an empty string when the daemon binary is present; otherwise
        // every test in the fixture fails here.
        ASSERT_EQ(testsupport::PanelPlatformRoot::missingWlanDaemon(), QString())
            << "needs the Debian package wpasupplicant";
    }

    // The platform log's lines of the tools, without the DHCP client's.
    QStringList toolCalls() const
    {
        QStringList calls;
        for (const QString& line : mRoot.logLines()) {
            // Lines starting with the DHCP client's path are dropped, so the list holds only the
            // commands the sequences themselves run.
            if (!line.startsWith(QLatin1String("/sbin/udhcpc")))
                calls.append(line);
        }
        return calls;
    }
};

TEST_F(WLanInterfaceActivationTest, BootFlagSwitchesOnAtConstruction)
{
    // The boot file is read at construction. With the flag on, wlanActivated is already true when
    // the constructor returns, before the asynchronous sequence has finished.
    writeBootFile(true);
    mService = std::make_unique<WLanInterface>(&mEngine);
    EXPECT_TRUE(mService->wlanActivated()) << "true before the sequence has ended";
    ASSERT_TRUE(waitForSequenceEnd(1));
    EXPECT_TRUE(mLog.contains(QStringLiteral("Wlan successfully activated")));
    EXPECT_TRUE(mService->wlanActivated());
    EXPECT_TRUE(mService->wpaInterface()->ping());
    EXPECT_TRUE(bootFile().contains("auto wlan0\n"));
    EXPECT_TRUE(mService->wpaInterface()->getEnabled(QStringLiteral("wlan0")));
    // A switch-on in which ifup itself starts everything leaves exactly one tool call and no DHCP
    // script call.
    EXPECT_EQ(toolCalls(), QStringList({kIfUp}));
}

TEST_F(WLanInterfaceActivationTest, DhcpScriptRunsBeforeTheConnectionWhenIfUpStartsNoClient)
{
    writeBootFile(false);
    ASSERT_TRUE(makeService());
    // This scenario makes ifup start no DHCP client, so the udhcp start script must follow it. The
    // slot captures the calls made since activation at the first configuredWlanListChanged, which
    // shows that the script ran before the network list was first refreshed.
    ASSERT_TRUE(mRoot.platform().setWlanScenario({QStringLiteral("ifup-without-dhcp")}));
    // The calls made by the construction sequence are counted so that mid() keeps only the calls
    // of this activation.
    const int calls = toolCalls().size();
    QStringList callsAtConnection;
    QObject::connect(mService.get(), &WLanInterface::configuredWlanListChanged, [&] {
        if (callsAtConnection.isEmpty())
            callsAtConnection = toolCalls().mid(calls);
    });
    ASSERT_TRUE(mService->activateWlan());
    ASSERT_TRUE(waitForSequenceEnd(2));
    EXPECT_TRUE(mService->wlanActivated());
    EXPECT_EQ(callsAtConnection, QStringList({kIfUp, kDhcpStart}));
    EXPECT_TRUE(bootFile().contains("auto wlan0\n"));
}

TEST_F(WLanInterfaceActivationTest, DaemonThatDoesNotStartChangesNothing)
{
    writeBootFile(false);
    ASSERT_TRUE(makeService());
    // The daemon never comes up, yet activateWlan still accepts the request. While it runs, a
    // second activate and a deactivate are both refused with false.
    ASSERT_TRUE(mRoot.platform().setWlanScenario({QStringLiteral("daemon-fails")}));
    const QByteArray before = bootFile();
    QSignalSpy activatedChanged(mService.get(), &WLanInterface::wlanActivatedChanged);
    ASSERT_TRUE(mService->activateWlan());
    EXPECT_FALSE(mService->activateWlan()) << "refused while a sequence runs";
    EXPECT_FALSE(mService->deactivateWlan());
    ASSERT_TRUE(waitForSequenceEnd(2));
    EXPECT_TRUE(mLog.contains(QStringLiteral("No wpa_supplicant found!")));
    // The failed switch-on leaves the boot file byte for byte as it was and emits no
    // wlanActivatedChanged.
    EXPECT_EQ(bootFile(), before);
    EXPECT_FALSE(mService->wlanActivated());
    EXPECT_EQ(activatedChanged.count(), 0);
}

struct DeactivationCase
{
    const char* name;
    const char* scenario;
    QStringList calls;
};

TEST_F(WLanInterfaceActivationTest, SwitchingOffRunsTheToolsTheOutputsAsk)
{
    // Each case lists the tool calls the switch-off should make. The status script runs after
    // ifdown, and kill only when the daemon survives. A crashing tool ends the sequence at that
    // tool, so the DHCP stop is skipped. In every case the service ends switched off and the
    // daemon no longer answers ping.
    const DeactivationCase cases[] = {
        {"daemon already down", "", {kIfDown, kWlanStatus, kDhcpStop}},
        {"daemon still running", "ifdown-keeps-daemon", {kIfDown, kWlanStatus, kWlanKill, kDhcpStop}},
        {"ifdown crashes", "crash:ifdown", {kIfDown}},
        {"status script crashes", "crash:wlan", {kIfDown, kWlanStatus}},
    };
    writeBootFile(true);
    ASSERT_TRUE(makeService());
    // All cases share one service. The construction sequence is number 1, the first switch-off is
    // 2, and later cases first switch on again. With four cases the count runs 2, 3 and 4, and so
    // on up to 8.
    int sequences = 1;
    for (const DeactivationCase& deactivation : cases) {
        // A case that follows a successful switch-off first switches on again with the scenario
        // cleared, so each deactivation starts from a running daemon.
        if (!mService->wlanActivated()) {
            ASSERT_TRUE(mRoot.platform().setWlanScenario({}));
            ASSERT_TRUE(mService->activateWlan());
            ASSERT_TRUE(waitForSequenceEnd(++sequences));
            ASSERT_TRUE(mService->wlanActivated()) << deactivation.name;
        }
        // SkipEmptyParts turns the empty scenario into an empty list, which clears any scenario
        // set by the previous case.
        const QStringList words = QString::fromLatin1(deactivation.scenario).split(' ', Qt::SkipEmptyParts);
        ASSERT_TRUE(mRoot.platform().setWlanScenario(words));
        const int from = toolCalls().size();
        ASSERT_TRUE(mService->deactivateWlan());
        // The boot flag must already be gone when deactivateWlan returns, before any tool has
        // ended.
        EXPECT_FALSE(bootFile().contains("auto wlan0")) << "before the first tool has ended";
        ASSERT_TRUE(waitForSequenceEnd(++sequences)) << deactivation.name;
        EXPECT_EQ(toolCalls().mid(from), deactivation.calls) << deactivation.name;
        EXPECT_FALSE(mService->wlanActivated()) << deactivation.name;
        EXPECT_FALSE(mService->wpaInterface()->ping()) << deactivation.name;
    }
}

TEST_F(WLanInterfaceActivationTest, MissingToolsHangNeitherSequence)
{
    writeBootFile(false);
    // With ifdown missing, the switch-off run at construction with the flag off still ends. It
    // logs the invalid command and leaves the service off.
    ASSERT_TRUE(QFile::remove(mRoot.path(QStringLiteral("/sbin/ifdown"))));
    ASSERT_TRUE(makeService());
    EXPECT_TRUE(mLog.contains(QStringLiteral("Invalid command in QProcess")));
    EXPECT_FALSE(mService->wlanActivated());

    // With ifup missing as well, the switch-on ends as sequence 2 and reports no daemon rather
    // than waiting forever.
    ASSERT_TRUE(QFile::remove(mRoot.path(QStringLiteral("/sbin/ifup"))));
    ASSERT_TRUE(mService->activateWlan());
    ASSERT_TRUE(waitForSequenceEnd(2));
    EXPECT_TRUE(mLog.contains(QStringLiteral("No wpa_supplicant found!")));
    EXPECT_FALSE(mService->wlanActivated());
}

TEST_F(WLanInterfaceActivationTest, StickMarkerFollowsTheFolder)
{
    writeBootFile(false);
    ASSERT_TRUE(mRoot.platform().plugWlanStick());
    ASSERT_TRUE(makeService());
    EXPECT_TRUE(mService->wlanStickAvailable());
    QSignalSpy stickChanged(mService.get(), &WLanInterface::wlanStickAvailableChanged);
    ASSERT_TRUE(mRoot.platform().pullWlanStick());
    // Pulling the stick removes its marker and triggers one change.
    ASSERT_TRUE(stickChanged.wait(kWaitMs));
    EXPECT_FALSE(mService->wlanStickAvailable());
    ASSERT_TRUE(mRoot.platform().plugWlanStick());
    // The second wait checks the total instead of waiting for a new emission, so an emission that
    // arrives before the wait starts still counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stickChanged.count() == 2; }, kWaitMs));
    EXPECT_TRUE(mService->wlanStickAvailable());
}

TEST_F(WLanInterfaceActivationTest, StickIsNeverSeenWithoutTheFolder)
{
    writeBootFile(false);
    // Without the marker folder at construction, the service logs that no stick is present.
    // Plugging the stick afterwards is not reported; processEvents lets any pending watcher event
    // be delivered before the checks.
    ASSERT_TRUE(QDir(mRoot.path(QStringLiteral("/tmp/wlanInfo"))).removeRecursively());
    ASSERT_TRUE(makeService());
    EXPECT_TRUE(mLog.contains(QStringLiteral("NO wlan stick is present")));
    QSignalSpy stickChanged(mService.get(), &WLanInterface::wlanStickAvailableChanged);
    ASSERT_TRUE(mRoot.platform().plugWlanStick());
    QCoreApplication::processEvents();
    EXPECT_FALSE(mService->wlanStickAvailable());
    EXPECT_EQ(stickChanged.count(), 0);
}

TEST_F(WLanInterfaceActivationTest, DhcpSignalsReachOnlyTheClient)
{
    writeBootFile(false);
    ASSERT_TRUE(makeService());
    const QString pidFile = mRoot.path(QStringLiteral("/run/udhcpc.wlan0.pid"));
    // Running the start script directly starts a client and writes its pid file, which
    // getPidOfDhcpClient reads.
    ASSERT_TRUE(
        platform::ProcessRunner::run(mRoot.path(QStringLiteral("/etc/init.d/udhcp")), {"start"}, kWaitMs).exitCode ==
        0);
    const int client = mService->getPidOfDhcpClient();
    ASSERT_GT(client, 0);
    const QStringList received = {QStringLiteral("/sbin/udhcpc received SIGUSR1"),
                                  QStringLiteral("/sbin/udhcpc received SIGUSR2")};
    // The stand-in client is a shell: two signals pending at once may be
    // recorded in either order, so the release follows the renew's record.
    EXPECT_TRUE(mService->renewDhcp());
    // The renew shows up as the SIGUSR1 line, and the release is sent only after that line is
    // logged.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mRoot.logLines().endsWith(received.first()); }, kWaitMs))
        << mRoot.logLines().join('\n').toStdString();
    EXPECT_TRUE(mService->releaseDhcp());
    // The last two log lines must be the renew and then the release.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mRoot.logLines().mid(mRoot.logLines().size() - 2) == received; }, kWaitMs))
        << mRoot.logLines().join('\n').toStdString();

    // Another process that outlives the checks, however slow they are.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("infinity")});
    ASSERT_TRUE(other.waitForStarted(kWaitMs));
    // The pid file is filled with text, 0, -1, the pid of an unrelated live process, and nothing.
    // Each gives -1 and a refused renew.
    for (const QByteArray& content : {QByteArray("abc\n"), QByteArray("0\n"), QByteArray("-1\n"),
                                      QByteArray::number(other.processId()) + '\n', QByteArray()}) {
        QFile file(pidFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_EQ(mService->getPidOfDhcpClient(), -1) << content.constData();
        EXPECT_FALSE(mService->renewDhcp()) << content.constData();
    }
    // sleep is still running, so renewDhcp never sent it SIGUSR1, whose default action would have
    // ended it.
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished(kWaitMs);
    // The client's pid is written back, so the pid file again names the running client.
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::number(client) + '\n');
}
} // namespace
