// The Wi-Fi stand-ins of the simulated panel against the real wpa_supplicant
// (wired driver on the loopback interface). The daemon needs root with
// CAP_NET_RAW. Each test has a root of its own, whose end stops the daemon
// and the DHCP client that the stand-ins started.

#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "sim/panel/SimPanelPlatform.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelPlatformRoot.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using platform::ProcessResult;
using sim::SimPanelPlatform;
using testsupport::PanelPlatformRoot;

const char* const kIfup = "/sbin/ifup";
const char* const kIfdown = "/sbin/ifdown";
const char* const kWlan = "/etc/init.d/wlan";
const char* const kUdhcp = "/etc/init.d/udhcp";

// Texts that the tools' output is checked for: the first shows that the daemon started, the second
// that the DHCP client got its lease.
const QByteArray kStarted("Successfully initialized wpa_supplicant");
const QByteArray kLease("Lease of 10.0.0.5 obtained");

// Keeps the whole result, so tests can check the output, the errors, the ending signal and whether
// the process started.
ProcessResult runTool(const char* tool, const QStringList& arguments)
{
    return platform::ProcessRunner::run(platform::SystemPaths::map(QLatin1String(tool)), arguments,
                                        testsupport::hangBoundMs());
}

// A file that is missing or unreadable gives an empty array, which callers read as no pid or no
// running process.
QByteArray firstLine(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
}

// The name of the running process whose pid the file holds; empty when it
// has ended or the file holds none.
QByteArray processOfPidFile(const PanelPlatformRoot& root, const char* pidFile)
{
    const QByteArray pid = firstLine(root.path(QLatin1String(pidFile)));
    if (pid.isEmpty())
        return QByteArray();
    // The state field follows the last ") " in /proc/<pid>/stat. The search runs from the end
    // because the name in parentheses may itself hold ") ". A zombie (state Z) counts as ended, so
    // an exited but unreaped child is not reported as running.
    const QByteArray stat = firstLine(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    const int nameEnd = stat.lastIndexOf(") ");
    if (nameEnd < 0 || stat.mid(nameEnd + 2, 1) == "Z")
        return QByteArray();
    return firstLine(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
}

// One request over the daemon's control protocol: a datagram socket bound
// below the test's folder sends the command to the control path and waits
// up to five seconds for the reply.
QByteArray controlRequest(const PanelPlatformRoot& root, const QByteArray& command)
{
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "no socket";
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    // A socket left at the client path by an earlier request is removed first, because bind fails
    // on an existing path.
    const QByteArray localPath = root.dir().localPath(QStringLiteral("client"));
    ::unlink(localPath.constData());
    qstrncpy(local.sun_path, localPath.constData(), sizeof local.sun_path);
    sockaddr_un remote{};
    remote.sun_family = AF_UNIX;
    qstrncpy(remote.sun_path, root.path(QLatin1String(SimPanelPlatform::mcszWlanControl)).toLocal8Bit().constData(),
             sizeof remote.sun_path);
    // Any failure of bind, connect, send, poll or recv leaves this text, and a failed socket call
    // gives "no socket". Neither equals a real reply such as "PONG\n", so a comparison with a
    // reply fails visibly.
    QByteArray reply = "no reply";
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0 &&
        ::send(fd, command.constData(), command.size(), 0) == command.size()) {
        pollfd ready{fd, POLLIN, 0};
        char buffer[4096];
        // poll returns 1 only when the single socket is readable. A timeout after the hang bound
        // (0) or an error (-1) skips recv and keeps "no reply". A datagram longer than the
        // 4096-byte buffer is cut short by recv.
        const ssize_t got =
            ::poll(&ready, 1, testsupport::hangBoundMs()) == 1 ? ::recv(fd, buffer, sizeof buffer, 0) : -1;
        if (got >= 0)
            reply = QByteArray(buffer, static_cast<int>(got));
    }
    ::close(fd);
    ::unlink(localPath.constData());
    return reply;
}

// Polls the log every 10 ms until the line shows or the hang bound passes. The check after the
// loop lets a line written right at the deadline still count.
bool waitForLogLine(const PanelPlatformRoot& root, const QString& line)
{
    const QDeadlineTimer deadline(testsupport::hangBoundMs());
    while (!root.logLines().contains(line) && !deadline.hasExpired())
        QThread::msleep(10);
    return root.logLines().contains(line);
}

class WlanStandInsTest : public ::testing::Test
{
protected:
    // ASSERT here ends the test before its body. A non-empty result from missingWlanDaemon fails
    // the test and is printed with the message.
    void SetUp() override
    {
        ASSERT_EQ(PanelPlatformRoot::missingWlanDaemon(), QString()) << "needs the Debian packages";
        ASSERT_TRUE(mRoot.isLaidOut());
    }

    // Matching the process name, not just a live pid, keeps a reused or foreign pid from counting
    // as the daemon.
    bool daemonRuns() const
    {
        return processOfPidFile(mRoot, SimPanelPlatform::mcszWlanDaemonPidFile) == "wpa_supplicant";
    }
    bool dhcpClientRuns() const { return processOfPidFile(mRoot, SimPanelPlatform::mcszDhcpPidFile) == "udhcpc"; }
    QString control(const char* name) const { return mRoot.path(QStringLiteral("/run/wpa_supplicant/")) + name; }

    PanelPlatformRoot mRoot;
};

// ifup brings the real daemon up behind "/run/wpa_supplicant/wlan0" and the
// DHCP client with its lease; its output holds the texts the panel looks
// for.
TEST_F(WlanStandInsTest, IfupStartsTheDaemonBehindTheWlan0LinkAndTheDhcpClient)
{
    const ProcessResult up = runTool(kIfup, {"-f", "wlan0"});
    ASSERT_TRUE(up.succeeded()) << up.output.constData() << up.errors.constData();
    EXPECT_TRUE(up.output.contains(kStarted)) << up.output.constData();
    EXPECT_TRUE(up.output.contains(kLease)) << up.output.constData();
    // The daemon runs on the loopback interface, so the wlan0 name is a symlink to the socket
    // named lo.
    EXPECT_EQ(QFileInfo(control("wlan0")).symLinkTarget(), control("lo"));
    EXPECT_EQ(controlRequest(mRoot, "PING"), QByteArray("PONG\n"));
    EXPECT_TRUE(controlRequest(mRoot, "STATUS").contains("wpa_state="));
    EXPECT_TRUE(daemonRuns());
    EXPECT_TRUE(dhcpClientRuns());
    // The configuration's first line points the control interface into the test's root, which is
    // where controlRequest sends its commands.
    const QByteArray config = firstLine(mRoot.path(QStringLiteral("/etc/wpa_supplicant.conf")));
    EXPECT_EQ(config, "ctrl_interface=" + mRoot.path(QStringLiteral("/run/wpa_supplicant")).toLocal8Bit());
    // Only the ifup call itself is logged; the daemon and the DHCP client it started add no lines.
    EXPECT_EQ(mRoot.logLines(), QStringList{"/sbin/ifup -f wlan0"});
}

// ifdown stops the daemon and removes the link (the daemon removes only its
// own socket); the status script then reports the daemon down.
TEST_F(WlanStandInsTest, IfdownStopsTheDaemonAndRemovesTheLink)
{
    ASSERT_TRUE(runTool(kIfup, {"-f", "wlan0"}).succeeded());
    const ProcessResult down = runTool(kIfdown, {"-f", "wlan0"});
    EXPECT_TRUE(down.succeeded()) << down.errors.constData();
    EXPECT_FALSE(daemonRuns());
    // The link must be gone, and so must the socket it pointed at.
    EXPECT_FALSE(QFileInfo(control("wlan0")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(control("lo")));
    const ProcessResult status = runTool(kWlan, {"status"});
    EXPECT_TRUE(status.succeeded());
    EXPECT_EQ(status.output, QByteArray("Status wpa_supplicant: DOWN\n"));
    EXPECT_TRUE(dhcpClientRuns()) << "ifdown leaves the DHCP client to its script";
    EXPECT_EQ(mRoot.logLines(),
              (QStringList{"/sbin/ifup -f wlan0", "/sbin/ifdown -f wlan0", "/etc/init.d/wlan status"}));
}

// A daemon that ifdown left running is reported and killed by the wlan
// script; a second kill finds nothing.
TEST_F(WlanStandInsTest, WlanScriptReportsAndKillsTheDaemonThatIfupStarted)
{
    // This scenario word lets ifdown succeed while leaving the daemon running, which is the case
    // the wlan script must handle.
    ASSERT_TRUE(mRoot.platform().setWlanScenario({"ifdown-keeps-daemon"}));
    ASSERT_TRUE(runTool(kIfup, {"-f", "wlan0"}).succeeded());
    ASSERT_TRUE(runTool(kIfdown, {"-f", "wlan0"}).succeeded());
    ASSERT_TRUE(daemonRuns());
    const ProcessResult status = runTool(kWlan, {"status"});
    EXPECT_FALSE(status.output.contains("Status wpa_supplicant: DOWN")) << status.output.constData();
    const ProcessResult kill = runTool(kWlan, {"kill"});
    EXPECT_TRUE(kill.succeeded());
    EXPECT_EQ(kill.output, QByteArray("killing with -9 wpa_supplicant: OK\n"));
    EXPECT_FALSE(daemonRuns());
    EXPECT_EQ(runTool(kWlan, {"status"}).output, QByteArray("Status wpa_supplicant: DOWN\n"));
    EXPECT_FALSE(runTool(kWlan, {"kill"}).output.contains("OK"));
    // With no daemon left, restart exits 1.
    EXPECT_EQ(runTool(kWlan, {"restart"}).exitCode, 1);
}

// The kill script and the teardown signal only the processes that the
// stand-ins started: a pid file holding another program's pid leaves it
// alone.
TEST_F(WlanStandInsTest, PidFilesOfOtherProgramsAreNeverSignalled)
{
    // Starts a background sleep that lasts the hang bound in seconds. All three of its streams are
    // redirected, so it holds none of the runner's pipes, and echo $! prints its pid.
    const ProcessResult stranger = platform::ProcessRunner::runShell(
        QStringLiteral("sleep %1 </dev/null >/dev/null 2>&1 & echo $!").arg(testsupport::hangBoundMs() / 1000),
        testsupport::hangBoundMs());
    const QByteArray pid = stranger.output.trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // Both pid files now name the sleep, so every step below would reach it if it went by the pid
    // alone.
    ASSERT_TRUE(mRoot.dir().write(QStringLiteral("root/run/wpa_supplicant.pid"), pid + "\n"));
    ASSERT_TRUE(mRoot.dir().write(QStringLiteral("root/run/udhcpc.wlan0.pid"), pid + "\n"));
    EXPECT_EQ(runTool(kWlan, {"status"}).output, QByteArray("Status wpa_supplicant: DOWN\n"));
    EXPECT_FALSE(runTool(kWlan, {"kill"}).output.contains("OK"));
    EXPECT_TRUE(runTool(kUdhcp, {"stop"}).succeeded());
    EXPECT_TRUE(mRoot.platform().stopWlanProcesses());
    EXPECT_EQ(processOfPidFile(mRoot, SimPanelPlatform::mcszWlanDaemonPidFile), QByteArray("sleep"));
    ::kill(pid.toInt(), SIGKILL);
}

// The DHCP client of the udhcp script: its lease line, its pid file with the
// name "udhcpc", the signals it records, and its end by the script.
TEST_F(WlanStandInsTest, DhcpClientRecordsItsSignalsAndEndsByItsScript)
{
    const ProcessResult start = runTool(kUdhcp, {"start"});
    ASSERT_TRUE(start.succeeded());
    EXPECT_EQ(start.output, kLease + "\n");
    ASSERT_TRUE(dhcpClientRuns());
    // The pid is read once, to show that a second start keeps the same client and to target the
    // signals.
    const pid_t pid = firstLine(mRoot.path(QLatin1String(SimPanelPlatform::mcszDhcpPidFile))).toInt();
    EXPECT_TRUE(runTool(kUdhcp, {"start"}).succeeded());
    EXPECT_EQ(firstLine(mRoot.path(QLatin1String(SimPanelPlatform::mcszDhcpPidFile))).toInt(), pid)
        << "a second start keeps the running client";
    ASSERT_EQ(::kill(pid, SIGUSR1), 0);
    // The client logs each signal on its own, so the test waits for each line before sending the
    // next signal, which keeps the log order fixed.
    ASSERT_TRUE(waitForLogLine(mRoot, QStringLiteral("/sbin/udhcpc received SIGUSR1")));
    ASSERT_EQ(::kill(pid, SIGUSR2), 0);
    ASSERT_TRUE(waitForLogLine(mRoot, QStringLiteral("/sbin/udhcpc received SIGUSR2")));
    EXPECT_TRUE(runTool(kUdhcp, {"stop"}).succeeded());
    EXPECT_FALSE(dhcpClientRuns());
    // Stopping also removes the pid file, so dhcpClientRuns fails on the empty read rather than on
    // a dead pid.
    EXPECT_FALSE(QFileInfo::exists(mRoot.path(QLatin1String(SimPanelPlatform::mcszDhcpPidFile))));
    EXPECT_EQ(mRoot.logLines(),
              (QStringList{"/etc/init.d/udhcp start", "/etc/init.d/udhcp start", "/sbin/udhcpc received SIGUSR1",
                           "/sbin/udhcpc received SIGUSR2", "/etc/init.d/udhcp stop"}));
}

// The teardown's stop ends what ifup started.
TEST_F(WlanStandInsTest, StoppingTheWlanProcessesEndsDaemonAndClient)
{
    ASSERT_TRUE(runTool(kIfup, {"-f", "wlan0"}).succeeded());
    ASSERT_TRUE(daemonRuns() && dhcpClientRuns());
    EXPECT_TRUE(mRoot.platform().stopWlanProcesses());
    EXPECT_FALSE(daemonRuns());
    EXPECT_FALSE(dhcpClientRuns());
}

// Scenarios: what the last command of the row gives and leaves running.
struct ScenarioCase
{
    const char* name;
    QStringList words;
    // The tools run in this order with their arguments. Only the last one's result is checked; the
    // earlier ones set up state.
    QList<QPair<const char*, QStringList>> commands;
    int exitCode; // -1: ended by SIGSEGV
    bool daemonRuns;
    bool dhcpRuns;
    // An empty value skips its check, for outputHas and outputLacks alike.
    QByteArray outputHas;
    QByteArray outputLacks;
};

// Inherits the fixture, so every row gets its own root and the daemon check of SetUp.
class WlanScenario : public WlanStandInsTest, public ::testing::WithParamInterface<ScenarioCase>
{
};

TEST_P(WlanScenario, LastCommandEndsAndLeavesAsChosen)
{
    const ScenarioCase& row = GetParam();
    ASSERT_TRUE(mRoot.platform().setWlanScenario(row.words));
    ProcessResult last;
    QStringList lines;
    for (const auto& command : row.commands) {
        last = runTool(command.first, command.second);
        // The expected log holds one line per command: the tool path and its arguments joined by
        // spaces, e.g. "/sbin/ifup -f wlan0".
        lines.append((QStringList{QLatin1String(command.first)} + command.second).join(QLatin1Char(' ')));
    }
    // Every row needs its last tool to have started, crash rows included, before its signal and
    // exit code are compared.
    ASSERT_TRUE(last.started);
    // A negative exitCode selects the crash check, where the tool must end by SIGSEGV. Any other
    // row must end without a signal and with its exit code.
    if (row.exitCode < 0) {
        EXPECT_EQ(last.signal, SIGSEGV);
    } else {
        EXPECT_EQ(last.signal, 0);
        EXPECT_EQ(last.exitCode, row.exitCode) << last.errors.constData();
    }
    if (!row.outputHas.isEmpty()) {
        EXPECT_TRUE(last.output.contains(row.outputHas)) << last.output.constData();
    }
    if (!row.outputLacks.isEmpty()) {
        EXPECT_FALSE(last.output.contains(row.outputLacks)) << last.output.constData();
    }
    EXPECT_EQ(daemonRuns(), row.daemonRuns);
    EXPECT_EQ(dhcpClientRuns(), row.dhcpRuns);
    EXPECT_EQ(mRoot.logLines(), lines);
}

const QStringList kUp{"-f", "wlan0"};

// Each row is named by its name field, e.g.
// Scenarios/WlanScenario.LastCommandEndsAndLeavesAsChosen/IfupFails. Failing tools may still leave
// processes behind: fail:ifup exits 1 with the daemon, the client and the lease text all present,
// and crash:ifdown leaves both running. With no words, ifup on eth0 exits 1 and starts nothing.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, WlanScenario,
    ::testing::Values(
        ScenarioCase{"IfupWithoutDhcp", {"ifup-without-dhcp"}, {{kIfup, kUp}}, 0, true, false, kStarted, kLease},
        ScenarioCase{"NoLease", {"no-lease"}, {{kIfup, kUp}}, 0, true, true, kStarted, kLease},
        ScenarioCase{"DaemonFails", {"daemon-fails"}, {{kIfup, kUp}}, 1, false, true, kStarted, {}},
        ScenarioCase{"NoDaemon", {"no-daemon"}, {{kIfup, kUp}}, 0, false, false, {}, kStarted},
        ScenarioCase{"IfupFails", {"fail:ifup"}, {{kIfup, kUp}}, 1, true, true, kLease, {}},
        ScenarioCase{"IfupCrashes", {"crash:ifup"}, {{kIfup, kUp}}, -1, false, false, {}, kStarted},
        ScenarioCase{"IfdownCrashes", {"crash:ifdown"}, {{kIfup, kUp}, {kIfdown, kUp}}, -1, true, true, {}, {}},
        ScenarioCase{"IfdownFails", {"fail:ifdown"}, {{kIfup, kUp}, {kIfdown, kUp}}, 1, false, true, {}, {}},
        ScenarioCase{"WlanFails", {"fail:wlan"}, {{kWlan, {"status"}}}, 1, false, false, "DOWN", {}},
        ScenarioCase{"UdhcpCrashes", {"crash:udhcp"}, {{kUdhcp, {"start"}}}, -1, false, false, {}, kLease},
        ScenarioCase{
            "UdhcpFailsNoLease", {"fail:udhcp", "no-lease"}, {{kUdhcp, {"start"}}}, 1, false, true, {}, kLease},
        ScenarioCase{"UnknownInterface", {}, {{kIfup, {"-f", "eth0"}}}, 1, false, false, {}, kStarted}),
    [](const ::testing::TestParamInfo<ScenarioCase>& info) { return std::string(info.param.name); });

TEST(WlanStandInsSetupTest, UnknownScenarioWordsChangeNothing)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    const QString scenario = root.path(QLatin1String(SimPanelPlatform::mcszWlanScenario));
    // The scenario file stores one word per line. The two refused sets below leave it as written
    // here, and an empty list truncates it to size 0.
    ASSERT_TRUE(root.platform().setWlanScenario({"no-lease", "crash:wlan"}));
    EXPECT_FALSE(root.platform().setWlanScenario({"no-lease", "crash:sync"}));
    EXPECT_FALSE(root.platform().setWlanScenario({"fail"}));
    QFile file(scenario);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("no-lease\ncrash:wlan\n"));
    EXPECT_TRUE(root.platform().setWlanScenario({}));
    EXPECT_EQ(QFileInfo(scenario).size(), 0);
}

// The Wi-Fi stick is present while its marker exists; its folder stays.
TEST(WlanStandInsSetupTest, WlanStickIsPluggedAndPulled)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    const QString marker = root.path(QLatin1String(SimPanelPlatform::mcszWlanStick));
    EXPECT_TRUE(QFileInfo(root.path(QStringLiteral("/tmp/wlanInfo"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(marker));
    // Each call also succeeds when repeated, so plugging in a present stick or pulling a removed
    // one is no error.
    EXPECT_TRUE(root.platform().plugWlanStick());
    EXPECT_TRUE(root.platform().plugWlanStick());
    EXPECT_TRUE(QFileInfo(marker).isFile());
    EXPECT_TRUE(root.platform().pullWlanStick());
    EXPECT_TRUE(root.platform().pullWlanStick());
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_TRUE(QFileInfo(root.path(QStringLiteral("/tmp/wlanInfo"))).isDir());
}

} // namespace
