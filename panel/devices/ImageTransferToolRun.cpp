/*
 * Runs one file-writing tool as a child process with bounds on time, file size and termination.
 * The constructor points the tool's standard streams at the null device. run then starts it in a
 * folder and wakes every 100 ms to check the time left, a termination request and the caller's
 * predicate, killing the tool's whole process group when any fails. setupChildProcess runs in the
 * forked child and applies the file-size limit, using m_parent, which run notes just before
 * starting. Private folder names are a purpose prefix plus six ASCII letters or digits, and
 * removeLeftovers clears entries carrying that prefix.
 */
#include "panel/devices/ImageTransferToolRun.h"

#include "SystemAccess/FSLib/TreeRemoval.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "platform/TerminationRequest.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// How long the end of a killed group may take to be reported.
const int mciKilledEndMs = 10000;
// How often the caller's bounds and a termination request are checked while
// the tool runs.
const int mciCheckMs = 100;
// Both prefixes begin with '.', so the folders are hidden entries; removeLeftovers lists with
// QDir::Hidden to find them.
const char* const mcszDownloadPrefix = ".download-";
const char* const mcszUnzipPrefix = ".unzip-";
const char* const mcszUniqueEnd = "XXXXXX";

QString privatePrefix(ImageTransferToolRun::Purpose purpose)
{
    return QLatin1String(purpose == ImageTransferToolRun::Purpose::Download ? mcszDownloadPrefix : mcszUnzipPrefix);
}
} // namespace

ImageTransferToolRun::ImageTransferToolRun(qint64 fileSizeLimit)
    : m_fileSizeLimit(fileSizeLimit)
    , m_parent(::getpid())
{
    setStandardInputFile(QProcess::nullDevice());
    setStandardOutputFile(QProcess::nullDevice());
    setStandardErrorFile(QProcess::nullDevice());
}

ImageTransferToolRun::~ImageTransferToolRun()
{
    // A tool still running when the object goes is killed with its group first, so nothing
    // outlives its bounds.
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
    // Refreshed before each start because setupChildProcess, in the forked child, hands this value
    // to prepareToolChild.
    m_parent = ::getpid();
    start(platform::SystemPaths::map(QString::fromLatin1(systemPath)), arguments, QIODevice::ReadOnly);
    if (!waitForStarted(timeoutMs))
        return -1;
    for (;;) {
        // With timeoutMs 300000 and 299950 ms elapsed, leftMs is 50 and the wait below lasts 50
        // ms; on the next pass leftMs is at most 0 and the group is killed.
        const qint64 leftMs = qint64(timeoutMs) - timer.elapsed();
        if (leftMs <= 0 || platform::TerminationRequest::isSet() || (withinBounds && !withinBounds())) {
            killGroup();
            waitForFinished(mciKilledEndMs);
            return -1;
        }
        // A tool whose end has been seen already is not waited for again.
        if (state() == QProcess::NotRunning || waitForFinished(int(qMin<qint64>(leftMs, mciCheckMs))))
            return exitStatus() == QProcess::NormalExit ? exitCode() : -1;
    }
}

QString ImageTransferToolRun::privateFolderTemplate(const QString& folder, Purpose purpose)
{
    return folder + QLatin1Char('/') + privatePrefix(purpose) + QLatin1String(mcszUniqueEnd);
}

bool ImageTransferToolRun::isPrivateFolderName(const QString& name, Purpose purpose)
{
    const QString prefix = privatePrefix(purpose);
    // For ".unzip-a1B2c3" the rest is "a1B2c3", six ASCII letters and digits, so it matches;
    // ".unzip-a1B2c" fails on length.
    const QString unique = name.mid(prefix.size());
    return name.startsWith(prefix) && unique.size() == int(qstrlen(mcszUniqueEnd)) &&
           std::all_of(unique.cbegin(), unique.cend(),
                       [](QChar c) { return c.unicode() < 0x80 && (c.isLetter() || c.isDigit()); });
}

bool ImageTransferToolRun::removeLeftovers(const QString& folder, Purpose purpose)
{
    const QDir parent(folder);
    // The wildcard takes every entry starting with the prefix, hidden or system alike, without
    // checking the rest of the name.
    const QStringList names = parent.entryList({privatePrefix(purpose) + QLatin1Char('*')},
                                               QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool removed = true;
    for (const QString& name : names)
        removed = RemoveTree(parent.filePath(name)) && removed;
    return removed;
}

// Runs in the child between fork and exec: only calls that are safe there.
void ImageTransferToolRun::setupChildProcess()
{
    platform::ProcessRunner::prepareToolChild(m_parent);
    // Soft and hard limits are both the bound, so the tool cannot raise its own.
    const rlimit limit = {rlim_t(m_fileSizeLimit), rlim_t(m_fileSizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // A write beyond the bound ends the tool, whatever this process ignores.
    ::signal(SIGXFSZ, SIG_DFL);
}

void ImageTransferToolRun::killGroup()
{
    const qint64 pid = processId();
    // A negative pid addresses the process group whose id is pid, which the tool leads; processId
    // is 0 when no process runs.
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
}
