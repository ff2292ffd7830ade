/*
 * Runs the sound server script under /bin/sh as a child for the object's lifetime: the constructor
 * spawns it, waitForSocket polls for its socket file until the child exits, and the destructor
 * terminates and reaps it. mPid of -1 marks a child that never started or was already reaped.
 */
#include "tests/support/PanelAudioServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace testsupport {

namespace {
const char* const mcszShell = "/bin/sh";
const char* const mcszSocket = "run/pulse/native";
const int mciPollMs = 20;
} // namespace

PanelAudioServer::PanelAudioServer(const QString& root)
    : mSocket(QDir(root).absoluteFilePath(QLatin1String(mcszSocket)))
    , mPid(-1)
{
    const QByteArray script = QByteArrayLiteral(KILN_AUDIO_SERVER_SCRIPT);
    const QByteArray rootPath = QFile::encodeName(QDir(root).absolutePath());
    char* const argv[] = {const_cast<char*>(mcszShell), const_cast<char*>(script.constData()),
                          const_cast<char*>(rootPath.constData()), nullptr};
    // A failed spawn leaves mPid at -1, so waitForSocket returns false at once and the destructor
    // does nothing.
    if (posix_spawn(&mPid, mcszShell, nullptr, nullptr, argv, environ) != 0)
        mPid = -1;
}

PanelAudioServer::~PanelAudioServer()
{
    if (mPid <= 0)
        return;
    ::kill(mPid, SIGTERM);
    int status = 0;
    ::waitpid(mPid, &status, 0);
}

bool PanelAudioServer::waitForSocket(int waitMs)
{
    for (int waited = 0; mPid > 0 && waited < waitMs; waited += mciPollMs) {
        if (QFileInfo(mSocket).exists())
            return true;
        int status = 0;
        // WNOHANG reaps an exited child without blocking; clearing mPid keeps the destructor from
        // signalling or waiting on that pid again.
        if (::waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            return false;
        }
        QThread::msleep(mciPollMs);
    }
    return false;
}

QString PanelAudioServer::address() const
{
    return QStringLiteral("unix:") + mSocket;
}

} // namespace testsupport
