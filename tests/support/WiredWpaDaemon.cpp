/*
 * Runs a wpa_supplicant child below a given root for a test and stops it again. start writes the
 * configuration, spawns the daemon with its output appended to the log file, polls for its "lo"
 * socket and links "wlan0" to it. hasEnded reaps the child without blocking and clears mPid, which
 * stop and waitForSocket both rely on to see that it is gone. Each failure reason goes into
 * mFailure, which log() puts before the daemon's own output. The destructor calls stop, so a
 * daemon never outlives the object.
 */
#include "tests/support/WiredWpaDaemon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {
const char* const mcszProgram = "/usr/sbin/wpa_supplicant";
const char* const mcszControlFolder = "/run/wpa_supplicant";
const char* const mcszConfigFile = "/etc/wpa_supplicant/wpa_supplicant.conf";
const char* const mcszLogFile = "/simulation/wpa_supplicant.log";
const int mciPollMs = 10;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

std::string WiredWpaDaemon::missingPackages()
{
    // Only the program file is checked for being executable; nothing is said about its version.
    return ::access(mcszProgram, X_OK) == 0 ? std::string() : std::string("wpasupplicant (") + mcszProgram + ")";
}

WiredWpaDaemon::WiredWpaDaemon(const QString& root)
    : mRoot(root)
    , mPid(-1)
{
}

WiredWpaDaemon::~WiredWpaDaemon()
{
    stop();
}

QString WiredWpaDaemon::controlFolder() const
{
    // The fixed paths are absolute, so plain concatenation puts them below the root: root "/tmp/r"
    // gives "/tmp/r/run/wpa_supplicant".
    return mRoot + QLatin1String(mcszControlFolder);
}

QString WiredWpaDaemon::socketPath() const
{
    return controlFolder() + QLatin1String("/wlan0");
}

QString WiredWpaDaemon::configFile() const
{
    return mRoot + QLatin1String(mcszConfigFile);
}

QByteArray WiredWpaDaemon::config() const
{
    return readFile(configFile());
}

QByteArray WiredWpaDaemon::log() const
{
    // The failure reason comes first, then the log file; a missing log file adds nothing.
    return mFailure + readFile(mRoot + QLatin1String(mcszLogFile));
}

bool WiredWpaDaemon::start(int waitMs)
{
    // Without the program no file is written and nothing is spawned.
    if (!missingPackages().empty()) {
        mFailure = "wpa_supplicant is missing: install the Debian package " + QByteArray(missingPackages().c_str()) + "\n";
        return false;
    }
    if (!writeConfig() || !spawn()) {
        mFailure = "wpa_supplicant could not be started below " + QFile::encodeName(mRoot) + "\n";
        return false;
    }
    if (!waitForSocket(waitMs))
        return false;
    // The link holds the bare name "lo", which resolves in the link's own folder, so "wlan0"
    // reaches the socket there.
    return QFile::link(QStringLiteral("lo"), socketPath());
}

bool WiredWpaDaemon::writeConfig() const
{
    // ap_scan=0 with update_config=1; the daemon may rewrite this file, which config() reads back.
    const QByteArray text = "ctrl_interface=" + QFile::encodeName(controlFolder()) + "\nupdate_config=1\nap_scan=0\n";
    QFile file(configFile());
    // The folders are made first and the file opened only after, since && stops at the first
    // failure.
    return QDir().mkpath(controlFolder()) && QDir().mkpath(QFileInfo(configFile()).absolutePath())
           && QDir().mkpath(QFileInfo(mRoot + QLatin1String(mcszLogFile)).absolutePath())
           && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

bool WiredWpaDaemon::spawn()
{
    const QByteArray folder = QFile::encodeName(controlFolder());
    const QByteArray config = QFile::encodeName(configFile());
    const QByteArray log = QFile::encodeName(mRoot + QLatin1String(mcszLogFile));
    // posix_spawn takes non-const strings; the QByteArrays stay alive until the spawn has copied
    // them.
    char* const argv[] = {const_cast<char*>(mcszProgram), const_cast<char*>("-Dwired"), const_cast<char*>("-ilo"),
                          const_cast<char*>("-C"), const_cast<char*>(folder.constData()), const_cast<char*>("-c"),
                          const_cast<char*>(config.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Output is appended, so the log of an earlier run in the same root stays in front.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Stderr becomes a copy of the opened stdout, so both streams go to the log.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const bool spawned = posix_spawn(&mPid, mcszProgram, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn leaves mPid at -1, which stop and hasEnded read as no daemon.
    if (!spawned)
        mPid = -1;
    return spawned;
}

bool WiredWpaDaemon::waitForSocket(int waitMs)
{
    const QString socket = controlFolder() + QLatin1String("/lo");
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(socket)) {
        // The end of the daemon is checked before the time limit, so an early exit is reported as
        // such even when the limit has passed too.
        if (hasEnded()) {
            mFailure = "wpa_supplicant ended at once (it needs root with CAP_NET_RAW)\n";
            return false;
        }
        if (timer.elapsed() > waitMs) {
            mFailure = "wpa_supplicant made no control socket in time\n";
            return false;
        }
        // Polling every 10 ms, a limit of 1000 ms takes about 100 checks.
        QThread::msleep(mciPollMs);
    }
    return true;
}

bool WiredWpaDaemon::hasEnded()
{
    int status = 0;
    // With no daemon, true; while the child runs, waitpid returns 0 and the result is false.
    if (mPid <= 0 || ::waitpid(mPid, &status, WNOHANG) != mPid)
        return mPid <= 0;
    // A reaped child's pid is cleared so it is never signalled again.
    mPid = -1;
    return true;
}

void WiredWpaDaemon::stop(int waitMs)
{
    // Returns at once after a failed spawn or when the daemon is already reaped.
    if (mPid <= 0)
        return;
    ::kill(mPid, SIGTERM);
    QElapsedTimer timer;
    timer.start();
    while (!hasEnded()) {
        if (timer.elapsed() > waitMs) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
            mPid = -1;
            return;
        }
        QThread::msleep(mciPollMs);
    }
}

} // namespace testsupport
