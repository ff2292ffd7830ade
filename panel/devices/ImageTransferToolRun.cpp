#include "panel/devices/ImageTransferToolRun.h"

#include "platform/SystemPaths.h"

#include <QElapsedTimer>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// How long the end of a killed group may take to be reported.
const int mciKilledEndMs = 10000;
// How often the caller's bounds are checked while the tool runs.
const int mciCheckMs = 100;
} // namespace

ImageTransferToolRun::ImageTransferToolRun(qint64 fileSizeLimit)
    : m_fileSizeLimit(fileSizeLimit)
{
    setStandardInputFile(QProcess::nullDevice());
    setStandardOutputFile(QProcess::nullDevice());
    setStandardErrorFile(QProcess::nullDevice());
}

ImageTransferToolRun::~ImageTransferToolRun()
{
    if (state() != QProcess::NotRunning) {
        killGroup();
        waitForFinished(mciKilledEndMs);
    }
}

int ImageTransferToolRun::run(const char* systemPath, const QStringList& arguments, const QString& folder,
                              int timeoutMs, const std::function<bool()>& withinBounds)
{
    QElapsedTimer timer;
    timer.start();
    setWorkingDirectory(folder);
    start(platform::SystemPaths::map(QString::fromLatin1(systemPath)), arguments, QIODevice::ReadOnly);
    if (!waitForStarted(timeoutMs))
        return -1;
    for (;;) {
        const qint64 leftMs = qint64(timeoutMs) - timer.elapsed();
        if (leftMs <= 0 || (withinBounds && !withinBounds())) {
            killGroup();
            waitForFinished(mciKilledEndMs);
            return -1;
        }
        // A tool whose end has been seen already is not waited for again.
        if (state() == QProcess::NotRunning || waitForFinished(int(qMin<qint64>(leftMs, mciCheckMs))))
            return exitStatus() == QProcess::NormalExit ? exitCode() : -1;
    }
}

// Runs in the child between fork and exec: only calls that are safe there.
void ImageTransferToolRun::setupChildProcess()
{
    ::setpgid(0, 0);
    const rlimit limit = {rlim_t(m_fileSizeLimit), rlim_t(m_fileSizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // A write beyond the bound ends the tool, whatever this process ignores.
    ::signal(SIGXFSZ, SIG_DFL);
}

void ImageTransferToolRun::killGroup()
{
    const qint64 pid = processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
}
