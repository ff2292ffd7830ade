/*
 * Runs a Python FTP server as a child process and lets tests point an upload tool at it. The
 * constructor spawns the interpreter on the server script with the served folder and a port-file
 * path, sending the child's output to a log in the work folder. The port is learned only by
 * polling that file, so waitForPort() must return a port before installUploadTool() can succeed.
 * Upload checks poll the served folder by file size, and the destructor terminates and reaps the
 * child.
 */
#include "tests/support/LoopbackFtpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the children inherit this process's environment.
extern char** environ;

namespace testsupport {

namespace {

const char* const mcszPython = "/usr/bin/python3";
const char* const mcszBusybox = "/bin/busybox";
const char* const mcszPortFile = "ftpserver.port";
const char* const mcszLogFile = "ftpserver.log";
// Step of every wait loop; the loops count this step and not the time spent reading, so a wait can
// run past waitMs.
const int mciPollMs = 20;

bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the interpreter on a bare import with stderr sent to /dev/null; only a spawned child that
// exits with status 0 counts.
bool pythonHasServerModule()
{
    pid_t pid = -1;
    char* const argv[] = {const_cast<char*>(mcszPython), const_cast<char*>("-c"), const_cast<char*>("import pyftpdlib"),
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const bool spawned = posix_spawn(&pid, mcszPython, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

LoopbackFtpServer::LoopbackFtpServer(const QString& workFolder, const QString& servedFolder)
    : mWorkFolder(workFolder)
    , mServedFolder(servedFolder)
    , mPid(-1)
{
    const QDir work(workFolder);
    // When either folder cannot be made no child starts and mPid stays -1, which waitForPort and
    // the destructor read as no server.
    if (!work.mkpath(QStringLiteral(".")) || !QDir().mkpath(servedFolder))
        return;
    const QByteArray script = QByteArrayLiteral(KILN_FTP_SERVER_SCRIPT);
    const QByteArray home = QFile::encodeName(servedFolder);
    const QByteArray portFile = work.filePath(mcszPortFile).toLocal8Bit();
    const QByteArray log = work.filePath(mcszLogFile).toLocal8Bit();
    // argv points into these byte arrays, so they must live until posix_spawn returns.
    char* const argv[] = {const_cast<char*>(mcszPython), const_cast<char*>(script.constData()),
                          const_cast<char*>(home.constData()), const_cast<char*>(portFile.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdout goes to the log, created when absent, and stderr is then made a copy of it; the dup
    // must come after the open.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.constData(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // mPid is reset to -1 on failure, since posix_spawn does not promise it then.
    if (posix_spawn(&mPid, mcszPython, &actions, nullptr, argv, environ) != 0)
        mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

LoopbackFtpServer::~LoopbackFtpServer()
{
    // Nothing to stop after a failed spawn; otherwise SIGTERM then waitpid, so no zombie is left.
    if (mPid <= 0)
        return;
    ::kill(mPid, SIGTERM);
    int status = 0;
    ::waitpid(mPid, &status, 0);
}

std::string LoopbackFtpServer::missingPackages()
{
    std::string missing;
    if (!QFileInfo(QString::fromLatin1(mcszBusybox)).isExecutable())
        missing += "busybox (ftpput) ";
    if (!pythonHasServerModule())
        missing += "python3-pyftpdlib";
    return missing;
}

int LoopbackFtpServer::waitForPort(int waitMs) const
{
    const QString portFile = QDir(mWorkFolder).filePath(mcszPortFile);
    // Gives up at once when no child started; with the default 60000 ms and 20 ms steps the file
    // is read at most 3000 times, and text that is no number gives 0.
    for (int waited = 0; mPid > 0 && waited < waitMs; waited += mciPollMs) {
        const QByteArray port = readFile(portFile);
        if (!port.isEmpty())
            return port.toInt();
        QThread::msleep(mciPollMs);
    }
    return 0;
}

QString LoopbackFtpServer::uploadFolder() const
{
    return mServedFolder;
}

QByteArray LoopbackFtpServer::log() const
{
    return readFile(QDir(mWorkFolder).filePath(mcszLogFile));
}

// The program's tool talks to port 21; the wrapper adds the server's port.
bool LoopbackFtpServer::installUploadTool(const QString& root) const
{
    // 0 means the server never wrote its port within the default hang bound.
    const int port = waitForPort();
    if (port <= 0)
        return false;
    const QString tool = QDir(root).filePath(QStringLiteral("usr/bin/ftpput"));
    // E.g. port 2121 gives the line exec /bin/busybox ftpput -P 2121 "$@"; owner-only read, write
    // and execute makes it runnable.
    return writeFile(tool,
                     QStringLiteral("#!/bin/sh\nexec %1 ftpput -P %2 \"$@\"\n").arg(mcszBusybox).arg(port).toUtf8()) &&
           QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray LoopbackFtpServer::uploaded(const QString& name) const
{
    return readFile(QDir(uploadFolder()).filePath(name));
}

QByteArray LoopbackFtpServer::waitForUpload(const QString& name, qint64 size, int waitMs) const
{
    const QString path = QDir(uploadFolder()).filePath(name);
    for (int waited = 0; waited < waitMs; waited += mciPollMs) {
        // A missing file has size 0, so waiting for 0 bytes returns at once with empty content;
        // any other size keeps polling.
        if (QFileInfo(path).size() == size)
            return readFile(path);
        QThread::msleep(mciPollMs);
    }
    return QByteArray();
}

} // namespace testsupport
