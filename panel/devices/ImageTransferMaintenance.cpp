// The maintenance services of ImageTransfer: the flash file system's error
// scan and repair, the device log and the module scan file.
#include "panel/devices/ImageTransfer.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "platform/AsyncProcess.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

namespace {
const char* const mcszSyncTool = "/bin/sync";
const char* const mcszMessages = "/tmp/messages";
const char* const mcszFixMarker = "/data/jffs2FixInProgress";
const char* const mcszFixScript = "/usr/bin/fixJffs2.sh";
const char* const mcszCopyBackupScript = "/usr/bin/fixJffs2CopyBackup.sh";
const char* const mcszDeviceLog = "/ovendata/deviceLog.txt";
const int mciDeviceLogLines = 1000;
const int mciJffs2ErrorLimit = 10;
// The repair of the flash file system copies and rewrites it whole; sync
// writes every changed page out.
const int mciFixTimeoutMs = 1800000;
const int mciCopyBackupTimeoutMs = 900000;
const int mciSyncTimeoutMs = 120000;

const char* const mcaszJffs2Patterns[] = {
    "jffs2: notice: (114) check_node_data: wrong data CRC in data node at",
    "jffs2: jffs2_scan_eraseblock(): Magic bitmask",
    "jffs2: jffs2_scan_inode_node(): CRC failed on node at",
    "jffs2: jffs2_scan_dirent_node(): Name CRC failed on node at",
    "jffs2: jffs2_scan_eraseblock(): Node at",
    "jffs2: CLEANMARKER node found at",
};

QString systemPath(const char* path)
{
    return platform::SystemPaths::map(QString::fromLatin1(path));
}

bool runTool(const char* tool, const QStringList& arguments, int timeoutMs)
{
    return platform::ProcessRunner::run(systemPath(tool), arguments, timeoutMs).succeeded();
}

// Whether the file at path opens for reading; a FIFO or device is opened
// without waiting and a link is not followed.
bool canBeRead(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

int jffs2Matches(const QString& line)
{
    int matches = 0;
    for (const char* pattern : mcaszJffs2Patterns)
        matches += line.contains(QLatin1String(pattern)) ? 1 : 0;
    return matches;
}
} // namespace

bool ImageTransfer::checkForJffs2Errors()
{
    qDebug() << "checkForJffs2Errors";
    int count = 0;
    QFile messages(systemPath(mcszMessages));
    if (messages.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&messages);
        QString line;
        while (stream.readLineInto(&line))
            count += jffs2Matches(line);
    }
    qDebug() << "jffs2ErrorCount: " << count;
    return count > mciJffs2ErrorLimit;
}

void ImageTransfer::checkForOldJffs2FixBackup()
{
    qDebug() << "checkForOldJffs2FixBackup";
    if (!QFileInfo::exists(systemPath(mcszFixMarker))) {
        qDebug() << "JFFS2Fix Backup does NOT exists!";
        emit startJffs2Fix();
        return;
    }
    connect(startTool(mcszCopyBackupScript, QStringList(), mciCopyBackupTimeoutMs), &platform::AsyncProcess::finished,
            this, &ImageTransfer::setJffs2FixCopyBackupFinished);
    qDebug() << "JFFS2Fix Backup exists!";
}

void ImageTransfer::setJffs2FixCopyBackupFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    Q_UNUSED(exitStatus);
    qDebug() << "setJffs2FixCopyBackupFinished: result " << exitCode;
    emit startJffs2Fix();
}

// A script that cannot be started or that crashes is a process error; any
// other end is a finished repair.
bool ImageTransfer::fixJffs2()
{
    qDebug() << "fixJffs2 started";
    connect(startTool(mcszFixScript, QStringList(), mciFixTimeoutMs), &platform::AsyncProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus exitStatus) {
                if (exitStatus == QProcess::CrashExit)
                    setJffs2FixErrorOccured(exitCode == -1 ? QProcess::FailedToStart : QProcess::Crashed);
                else
                    setJffs2FixFinished(exitCode, exitStatus);
            });
    return true;
}

void ImageTransfer::setJffs2FixFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    Q_UNUSED(exitStatus);
    qDebug() << "setJffs2FixFinished: result " << exitCode;
    emit jffsFixDone(true);
}

void ImageTransfer::setJffs2FixErrorOccured(QProcess::ProcessError error)
{
    Q_UNUSED(error);
    qDebug() << "setJffs2FixErrorOccured";
    emit jffsFixDone(false);
}

// The log keeps its newest lines and is replaced as a whole. A log that
// exists but cannot be read stays as it is.
bool ImageTransfer::writeLog(QString text)
{
    const QString path = systemPath(mcszDeviceLog);
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (!QFileInfo::exists(path) && OpenFreshFile(log))
            CloseFreshFile(log);
        return false;
    }
    QStringList lines;
    QTextStream stream(&log);
    QString line;
    while (stream.readLineInto(&line))
        lines.append(line);
    log.close();
    qDebug() << "logFileLength: " << lines.size();
    while (lines.size() >= mciDeviceLogLines)
        lines.removeFirst();
    lines.append(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy  hh:mm:ss")) + QStringLiteral("  ") +
                 text);
    const QByteArray content = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return SaveFileAtomicHelper(path, content.constData(), content.size(), false) == 0;
}

// The path comes from QML and may lead onto a stick: only a regular file of
// its own is appended to, never what a link or a second name there leads
// to, and a FIFO never holds the caller.
bool ImageTransfer::saveScanModuls(QString scanedModuls, QString pathName, QString header)
{
    QString text = scanedModuls;
    if (!canBeRead(pathName))
        text = header + QLatin1Char('\r') + scanedModuls;
    QFile file;
    const int fd = OpenAppendFile(QFile::encodeName(pathName));
    const bool opened =
        fd >= 0 && file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle);
    if (opened) {
        file.write((text + QLatin1Char('\n')).toUtf8());
        file.close();
    }
    runTool(mcszSyncTool, QStringList(), mciSyncTimeoutMs);
    return opened;
}
