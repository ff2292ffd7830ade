#include "MemoryMonitor/YzMmLogger.h"

#include "MemoryMonitor/YzMmMemInfo.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "platform/SystemPaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlContext>
#include <QQuickView>
#include <QTextStream>

#include <sys/stat.h>

namespace {
const char* const mcszSource = "MemoryMonitor/YzMmLogger.cpp";

// A debug line that starts with this file and the given line.
void logAt(int line, const QString& text)
{
    qDebug().noquote() << QStringLiteral("%1(%2):").arg(QLatin1String(mcszSource)).arg(line) << text;
}

// The decimal number of a text; 0 for anything else.
int numberOf(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

QStringList regularFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
}
} // namespace

YzMmLogger::YzMmLogger(int interval, int rowsPerFile, int keptCount, QQuickView* view)
    : QObject(nullptr)
    , mLogFilePath(platform::SystemPaths::map(QStringLiteral("/tmp/mallinfo.csv")))
    , mMonitorPath(platform::SystemPaths::map(QStringLiteral("/tmp/YzMonitor")))
    , mRowsInFile(0)
    , mRowsPerFile(rowsPerFile)
    , mKeptCount(keptCount)
    , mMajor(0)
    , mMinor(0)
    , mFirstEntry(true)
    , mView(view)
{
    mTimer.setSingleShot(false);
    mTimer.setInterval(interval);
    connect(&mTimer, &QTimer::timeout, this, &YzMmLogger::writeLogEntry);
    registerContextProperty();
}

YzMmLogger::~YzMmLogger()
{
    mTimer.stop();
    disconnect(&mTimer, &QTimer::timeout, this, &YzMmLogger::writeLogEntry);
}

void YzMmLogger::registerContextProperty()
{
    if (mView)
        mView->rootContext()->setContextProperty(QStringLiteral("memoryInfoInterface"), this);
}

void YzMmLogger::startMeminfo(int logInterval)
{
    mTimer.start(logInterval);
}

void YzMmLogger::startMeminfo()
{
    startMeminfo(mciDefaultInterval);
}

void YzMmLogger::stopMeminfo()
{
    mTimer.stop();
}

void YzMmLogger::writeLogEntry()
{
    if (mFirstEntry) {
        mFirstEntry = false;
        resumeCounters();
        if (QFileInfo::exists(mLogFilePath) && !rotateLog())
            logAt(__LINE__, QStringLiteral("exceptional behavior! rotateLog failed"));
    }
    if (mRowsInFile == mRowsPerFile) {
        const bool rotated = rotateLog();
        mRowsInFile = 0;
        if (!rotated)
            return;
    }
    if (mRowsInFile >= mRowsPerFile)
        return;
    if (!appendRow())
        return;
    YzMmMemInfo::dumpCsv(mView);
    ++mRowsInFile;
}

// Appends the row of this tick, after the header when the file is new.
// /tmp is open to every process: only a regular file of its own is
// appended to, never what a link, FIFO or second name there leads to.
bool YzMmLogger::appendRow()
{
    QFile file;
    const int fd = OpenAppendFile(QFile::encodeName(mLogFilePath));
    if (fd < 0 ||
        !file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        logAt(__LINE__, QStringLiteral("exceptional behavior! cannot open ") + mLogFilePath);
        return false;
    }
    QString text;
    if (mRowsInFile == 0)
        text = QLatin1Char('#') + YzMmMemInfo::hdr + QLatin1Char('\n');
    text += YzMmMemInfo::row(mView, true) + YzMmMemInfo::timeStamp() + QLatin1Char('\n');
    QTextStream stream(&file);
    stream << text;
    stream.flush();
    file.close();
    return true;
}

// A link in the monitor folder's place is no folder of the log's: the
// pruning would delete the oldest files of wherever it points.
bool YzMmLogger::rotateLog()
{
    if (QFileInfo(mMonitorPath).isSymLink() || !QDir().mkpath(mMonitorPath))
        return false;
    const bool renamed = moveLogTo(rotatedFileName());
    if (!renamed)
        qDebug() << "cannot rename file";
    advanceCounters();
    pruneMonitorFolder();
    return renamed;
}

// Renames the log to target when no entry of that name exists; a link
// there, whether it leads anywhere or not, is such an entry, so nothing is
// ever written where it leads.
bool YzMmLogger::moveLogTo(const QString& target) const
{
    struct stat info;
    if (::lstat(QFile::encodeName(target).constData(), &info) == 0)
        return false;
    return RenameReplacing(mLogFilePath, target);
}

// Deletes the oldest names beyond the kept count.
void YzMmLogger::pruneMonitorFolder() const
{
    const QStringList names = regularFiles(mMonitorPath);
    QDir folder(mMonitorPath);
    for (int i = 0; i < names.size() - mKeptCount; ++i)
        folder.remove(names.at(i));
}

QString YzMmLogger::rotatedFileName() const
{
    const QString name =
        QStringLiteral("%1_%2.csv").arg(mMajor, 5, 10, QLatin1Char('0')).arg(mMinor, 3, 10, QLatin1Char('0'));
    return QDir(mMonitorPath).absoluteFilePath(name);
}

void YzMmLogger::advanceCounters()
{
    ++mMinor;
    if (mMinor >= mKeptCount) {
        mMinor = 0;
        ++mMajor;
    }
}

void YzMmLogger::resumeCounters()
{
    if (!QFileInfo(mMonitorPath).isDir())
        return;
    int highestMajor = 0;
    int itsMinor = -1;
    for (const QString& name : regularFiles(mMonitorPath)) {
        const int underscore = name.indexOf(QLatin1Char('_'));
        const int major = numberOf(underscore < 0 ? name : name.left(underscore));
        int minor = 0;
        if (underscore >= 0) {
            const int dot = name.indexOf(QLatin1Char('.'), underscore + 1);
            minor = numberOf(name.mid(underscore + 1, dot < 0 ? -1 : dot - underscore - 1));
        }
        if (major == highestMajor) {
            itsMinor = qMax(itsMinor, minor);
        } else if (major > highestMajor) {
            highestMajor = major;
            itsMinor = minor;
        }
    }
    mMajor = highestMajor;
    mMinor = itsMinor;
    advanceCounters();
}
