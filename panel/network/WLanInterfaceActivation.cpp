// Switching the interface "wlan0" on and off with the platform's tools, and
// the DHCP client's signals.
#include "panel/network/WLanInterface.h"

#include "panel/network/WpaInterface.h"
#include "platform/AsyncProcess.h"
#include "platform/SystemPaths.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QRegularExpression>

#include <csignal>
#include <sys/types.h>

namespace {
const QString kInterface = QStringLiteral("wlan0");
// Control socket of the daemon. It is mapped through SystemPaths before the control client opens
// it.
const QString kControlPath = QStringLiteral("/run/wpa_supplicant/wlan0");
// Only the first line of this file is read, by getPidOfDhcpClient.
const QString kDhcpPidFile = QStringLiteral("/run/udhcpc.wlan0.pid");
// Compared with /proc/<pid>/comm, so a stale pid file whose number now belongs to another process
// counts as no client.
const QString kDhcpClientName = QStringLiteral("udhcpc");

// The tools are started by full path, but matches() compares only the file name, so the step rows
// name them by "ifup", "udhcp" and so on.
const char* const kIfUp = "/sbin/ifup";
const char* const kIfDown = "/sbin/ifdown";
const char* const kDhcpScript = "/etc/init.d/udhcp";
const char* const kWlanScript = "/etc/init.d/wlan";

// Each output line of ifup or the udhcp script is searched for this text to set wpaRunning.
const char* const kDaemonStarted = "Successfully initialized wpa_supplican";
const char* const kLease = "Lease of";
// The wlan script's "status" answer when the daemon is down; a "kill" call is checked against the
// next text instead.
const char* const kDaemonDown = "Status wpa_supplicant: DOWN";
const char* const kDaemonKilled = "killing with -9 wpa_supplicant: OK";

// ifup and ifdown both get these arguments; their rows carry no argument text, so matches()
// accepts them whatever the arguments are.
const QStringList kInterfaceArguments = {QStringLiteral("-f"), QStringLiteral("wlan0")};
// ifup and the init scripts start or stop wpa_supplicant and the DHCP
// client; ifup may wait for the association and the first lease.
const int kToolTimeoutMs = 60000;
} // namespace

// The first row that matches the finished tool decides; switching on goes
// on to the control connection after any other tool.
const WLanInterface::SequenceStep WLanInterface::kActivationSteps[] = {
    {"ifup", nullptr, &WLanInterface::afterIfUp},
    {"udhcp", "start", &WLanInterface::afterDhcpStart},
};

// Switching off ends at a tool without a row.
const WLanInterface::SequenceStep WLanInterface::kDeactivationSteps[] = {
    {"ifdown", nullptr, &WLanInterface::afterIfDown},
    {"wlan", "status", &WLanInterface::afterWlanStatus},
    {"wlan", "kill", &WLanInterface::afterWlanKill},
    {"udhcp", "stop", &WLanInterface::afterDhcpStop},
};

// Reads the stored enabled flag through the control client and starts the sequence it asks for:
// switch-on for true, switch-off for false. The property change is emitted at once, before either
// sequence has finished.
void WLanInterface::checkInitialForWlanActivated()
{
    trace("checkInitialForWlanActivated");
    m_wlanActivated = m_wpaInterface->getEnabled(kInterface);
    qDebug() << "ThisWlanActivated:" << m_wlanActivated;
    if (m_wlanActivated)
        activateWlan();
    else
        deactivateWlan();
    emit wlanActivatedChanged();
}

// A held connection in m_sequence marks a running sequence in either direction. finishActivation
// or finishDeactivation clears it. The true result only says that ifup was asked to start; whether
// it did shows up in handleWlanActivated.
bool WLanInterface::activateWlan()
{
    trace("activateWlan");
    if (m_sequence)
        return false;
    // Connected before the tool starts, so the tool's finished signal cannot be missed.
    m_sequence = connect(m_process, &platform::AsyncProcess::finished, this, &WLanInterface::handleWlanActivated);
    if (!m_sequence)
        return false;
    startTool(kIfUp, kInterfaceArguments);
    return true;
}

// The stored flag is cleared and the control connection closed before ifdown runs, so no request
// reaches the daemon while it is being stopped.
bool WLanInterface::deactivateWlan()
{
    trace("deactivateWlan");
    if (m_sequence)
        return false;
    m_sequence = connect(m_process, &platform::AsyncProcess::finished, this, &WLanInterface::handleWlanDeactivated);
    m_wpaInterface->setEnabled(kInterface, false);
    m_wpaInterface->close();
    startTool(kIfDown, kInterfaceArguments);
    return true;
}

bool WLanInterface::startTool(const char* program, const QStringList& arguments)
{
    return m_process->start(QString::fromLatin1(program), arguments, kToolTimeoutMs);
}

QString WLanInterface::toolCommand() const
{
    return (QStringList(m_process->program()) + m_process->arguments()).join(QLatin1Char(' '));
}

// The output up to its first NUL byte.
QString WLanInterface::toolOutput() const
{
    // indexOf gives -1 when there is no NUL, and then the whole buffer is kept.
    const QByteArray output = m_process->output();
    return QString::fromLocal8Bit(output.left(output.indexOf('\0') < 0 ? output.size() : output.indexOf('\0')));
}

// Decided by the tool's file name, so that no folder of its path counts.
bool WLanInterface::matches(const SequenceStep& step) const
{
    // This is a substring test, so the row "udhcp" also accepts a file name such as "udhcpc". A
    // row without argument text accepts any arguments; otherwise the arguments must be exactly
    // that one string.
    if (!QFileInfo(m_process->program()).fileName().contains(QLatin1String(step.program)))
        return false;
    return !step.argument || m_process->arguments() == QStringList(QString::fromLatin1(step.argument));
}

// Runs once for each finished tool of the switch-on sequence. The parsed output is used only for
// the log. Three cases fall through to opening the control connection: a crash, a tool without a
// row, and a step that starts nothing. After that the sequence ends whatever happened.
// m_wlanActivated becomes true only when both the open and setEnabled succeed; otherwise it keeps
// its old value.
void WLanInterface::handleWlanActivated(int exitCode, QProcess::ExitStatus exitStatus)
{
    trace("handleWlanActivated");
    qDebug() << "exitCode:" << exitCode << "exitStatus:" << exitStatus;
    bool wpaRunning = false;
    bool ipLease = false;
    const QString ip = ifUpResponse(toolOutput(), wpaRunning, ipLease);
    qDebug() << "wpaRunning:" << wpaRunning << "ipLease:" << ipLease << "ip:" << ip;
    if (exitStatus == QProcess::NormalExit) {
        for (const SequenceStep& step : kActivationSteps) {
            if (!matches(step))
                continue;
            if ((this->*step.run)())
                return;
            // Only the first matching row is tried.
            break;
        }
    }
    // setEnabled is reached only when the connection opened.
    if (setUpWpaInterface() && m_wpaInterface->setEnabled(kInterface, true)) {
        qDebug() << "Wlan successfully activated";
        m_wlanActivated = true;
        emit wlanActivatedChanged();
    }
    finishActivation();
}

// If ifup already left a DHCP client running, the sequence goes straight on to the control
// connection. Otherwise the udhcp script is started with "start", and its finish is routed to
// afterDhcpStart.
bool WLanInterface::afterIfUp()
{
    if (getPidOfDhcpClient() != -1) {
        qDebug() << "dhcp started by ifup";
        return false;
    }
    startTool(kDhcpScript, {QStringLiteral("start")});
    qDebug() << "dhcp is not running - start by script:" << toolCommand();
    return true;
}

// Whether the client came up is only logged. The false result always lets handleWlanActivated open
// the control connection next.
bool WLanInterface::afterDhcpStart()
{
    bool wpaRunning = false;
    bool ipLease = false;
    const bool running = getPidOfDhcpClient() != -1;
    ifUpResponse(toolOutput(), wpaRunning, ipLease);
    if (running)
        qDebug() << "dhcp started by scrip!";
    else
        qDebug() << "dhcp is not started by scrip - giving up!";
    return false;
}

// Resetting the handle lets activateWlan or deactivateWlan start a new sequence.
void WLanInterface::finishActivation()
{
    disconnect(m_sequence);
    m_sequence = QMetaObject::Connection();
}

bool WLanInterface::setUpWpaInterface()
{
    trace("setUpWpaInterface");
    // init closes a connection that is already open before reopening, so this may be called again.
    // The configured list is read only after a successful open.
    if (!m_wpaInterface->init(platform::SystemPaths::map(kControlPath))) {
        qDebug() << "No wpa_supplicant found!";
        return false;
    }
    qDebug() << "Wpa-Interface was initialized!";
    updateConfiguredWlanList();
    return true;
}

// The chain is ifdown, then "wlan status", then "wlan kill" if still needed, then "udhcp stop",
// then the end. Unlike switching on, a crash or a tool without a row ends the chain at once.
// finishDeactivation clears m_wlanActivated however far the chain got.
void WLanInterface::handleWlanDeactivated(int exitCode, QProcess::ExitStatus exitStatus)
{
    trace("handleWlanDeactivated");
    qDebug() << toolOutput();
    qDebug() << m_process->program() << exitCode
             << QMetaEnum::fromType<QProcess::ExitStatus>().valueToKey(exitStatus);
    const SequenceStep* found = nullptr;
    if (exitStatus == QProcess::NormalExit) {
        for (const SequenceStep& step : kDeactivationSteps) {
            if (matches(step)) {
                found = &step;
                break;
            }
        }
    }
    if (!found) {
        qDebug() << "Invalid command in QProcess";
    } else if ((this->*found->run)()) {
        qDebug() << "stopping sequence in progress...";
        return;
    }
    finishDeactivation();
}

// The status query always follows, whatever ifdown printed or returned.
bool WLanInterface::afterIfDown()
{
    startTool(kWlanScript, {QStringLiteral("status")});
    qDebug() << "ifdown completed - check wpa with command: " << toolCommand();
    return true;
}

// A reported DOWN skips the kill step and goes straight to stopping DHCP.
bool WLanInterface::afterWlanStatus()
{
    bool stopped = false;
    wpaControlScriptResponse(stopped, toolOutput(), QStringLiteral("status"));
    if (stopped)
        return startDhcpStop("wpa was stopped by ifdown - stopping dhcp: ");
    startTool(kWlanScript, {QStringLiteral("kill")});
    qDebug() << "wpa still running - try command: " << toolCommand();
    return true;
}

// DHCP is stopped whether or not the kill confirmation was seen; the outcome is only logged.
bool WLanInterface::afterWlanKill()
{
    bool killed = false;
    wpaControlScriptResponse(killed, toolOutput(), QStringLiteral("kill"));
    qDebug() << (killed ? "wpa was killed by script." : "wpa wasnt killed - giving up!");
    return startDhcpStop("wpa was killed by script - stopping dhcp: ");
}

bool WLanInterface::startDhcpStop(const char* logText)
{
    // The true result keeps the sequence open, so the script's finish reaches afterDhcpStop.
    startTool(kDhcpScript, {QStringLiteral("stop")});
    qDebug() << logText << toolCommand();
    return true;
}

bool WLanInterface::afterDhcpStop()
{
    // The last step: it only logs the client's state and returns false, so finishDeactivation
    // runs.
    qDebug() << (getPidOfDhcpClient() == -1 ? "dhcp is not running!" : "dhcp is still running - giving up");
    return false;
}

void WLanInterface::finishDeactivation()
{
    m_wlanActivated = false;
    emit wlanActivatedChanged();
    disconnect(m_sequence);
    m_sequence = QMetaObject::Connection();
    qDebug() << "Wlan deactivated";
}

QString WLanInterface::ifUpResponse(const QString& output, bool& wpaRunning, bool& ipLease)
{
    trace("ifUpResponse");
    static const QRegularExpression address(QStringLiteral("[0-9]{1,3}(\\.[0-9]{1,3}){3}"));
    wpaRunning = false;
    ipLease = false;
    QString ip = QStringLiteral("noIp");
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String(kDaemonStarted)))
            wpaRunning = true;
        if (!line.contains(QLatin1String(kLease)))
            continue;
        ipLease = true;
        const QRegularExpressionMatch match = address.match(line);
        if (match.hasMatch())
            ip = match.captured();
    }
    qDebug() << "wpaRunning: " << wpaRunning << "ipLease: " << ipLease << "ipAddress: " << ip;
    return ip;
}

void WLanInterface::wpaControlScriptResponse(bool& wpaStopped, const QString& output, const QString& argument)
{
    trace("wpaControlScriptResponse");
    qDebug() << "enter - " << output;
    // "kill" looks for the kill confirmation; every other argument looks for the DOWN line.
    const QLatin1String expected(argument == QLatin1String("kill") ? kDaemonKilled : kDaemonDown);
    wpaStopped = false;
    for (const QString& line : output.split(QLatin1Char('\n')))
        wpaStopped = wpaStopped || line.contains(expected);
    qDebug() << "wpaStopped: " << wpaStopped;
}

int WLanInterface::getPidOfDhcpClient()
{
    trace("getPidOfDhcpClient");
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    QFile pidFile(platform::SystemPaths::map(kDhcpPidFile));
    if (!pidFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    QString line = QString::fromLatin1(pidFile.readLine());
    // The newline is removed before the decimal test, so "123\n" passes while " 123" and "12a" do
    // not.
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    bool ok = false;
    // toInt fails on a number beyond int range, so an overflowing line also ends in -1 through ok.
    const int pid = decimal.match(line).hasMatch() ? line.toInt(&ok) : 0;
    if (!ok || pid <= 0)
        return -1;
    QFile comm(platform::SystemPaths::map(QStringLiteral("/proc/%1/comm").arg(pid)));
    // comm is trimmed because the kernel ends its content with a newline.
    if (!comm.open(QIODevice::ReadOnly) || QString::fromLatin1(comm.readAll()).trimmed() != kDhcpClientName)
        return -1;
    return pid;
}

bool WLanInterface::renewDhcp()
{
    trace("renewDhcp");
    const int pid = getPidOfDhcpClient();
    qDebug() << "pid: " << pid;
    // SIGUSR1 asks udhcpc to renew its lease; releaseDhcp sends SIGUSR2 to release it. With no
    // client found, the -1 makes signalDhcpClient return false without sending anything.
    return signalDhcpClient(pid, SIGUSR1);
}

bool WLanInterface::releaseDhcp()
{
    trace("releaseDhcp");
    return signalDhcpClient(getPidOfDhcpClient(), SIGUSR2);
}

bool WLanInterface::signalDhcpClient(int pid, int signal)
{
    // Non-positive pids are refused because kill() with 0 or a negative pid would signal a whole
    // process group.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), signal) == 0;
}
