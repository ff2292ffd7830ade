/*
 * Finds and stops a background process named by a pid file, checking it in /proc before sending
 * any signal. runningPid() parses the file's first line, compares /proc/<pid>/comm with the
 * expected name and rejects zombies. stop() sends SIGTERM and polls every 10 ms until the process
 * is gone or graceMs pass. It then sends SIGKILL and waits up to 5 s more.
 */
#include "sim/panel/PidFileProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>

namespace sim {

namespace {

const int mciKillWaitMs = 5000;

QByteArray firstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readLine().trimmed();
}

// Whether the process exists and has not ended: the state that follows the
// name in "/proc/<pid>/stat" is not Z.
bool isAlive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The name in stat is parenthesised and may itself contain ") ", so the last occurrence is
    // used; for example "12 (a) b) S 1" yields state S.
    const int nameEnd = line.lastIndexOf(") ");
    return nameEnd >= 0 && line.size() > nameEnd + 2 && line.at(nameEnd + 2) != 'Z';
}

bool waitForEnd(pid_t pid, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (isAlive(pid)) {
        if (timer.hasExpired(timeoutMs))
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

PidFileProcess::PidFileProcess(const QString& pidFile, const QByteArray& name)
    : mPidFile(pidFile)
    , mName(name)
{}

pid_t PidFileProcess::runningPid() const
{
    bool isNumber = false;
    const int pid = firstLine(mPidFile).toInt(&isNumber);
    if (!isNumber || pid <= 0 || firstLine(QStringLiteral("/proc/%1/comm").arg(pid)) != mName || !isAlive(pid))
        return 0;
    return pid;
}

bool PidFileProcess::stop(int graceMs) const
{
    const pid_t pid = runningPid();
    if (pid == 0)
        return true;
    ::kill(pid, SIGTERM);
    if (waitForEnd(pid, graceMs))
        return true;
    ::kill(pid, SIGKILL);
    return waitForEnd(pid, mciKillWaitMs);
}

} // namespace sim
