#include "Interfaces/UpdateInterface/KxFileCopyThread.h"

#include "Interfaces/UpdateInterface/PlatformTools.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <unistd.h>

KxFileCopyThread::KxFileCopyThread(QObject* parent)
    : QThread(parent)
{}

void KxFileCopyThread::start(QString sourceFolder, QString targetFolder, QStringList nameFilters)
{
    m_sourceFolder = sourceFolder;
    m_targetFolder = targetFolder;
    m_nameFilters = nameFilters;
    QThread::start();
}

void KxFileCopyThread::run()
{
    const QStringList names = QDir(m_sourceFolder).entryList(m_nameFilters, QDir::Files, QDir::Unsorted);
    const int count = names.size();
    for (int k = 1; k <= count; ++k) {
        if (!copyFile(names.at(k - 1))) {
            emit updateProgress(-1);
            return;
        }
        emit updateProgress(100 * k / count);
    }
    if (count > 0)
        PlatformTools::runSync();
    emit updateProgress(100);
}

// Replaces the target of that name by a copy of the source. A target that
// could not be written completely is removed.
bool KxFileCopyThread::copyFile(const QString& name) const
{
    const QString target = m_targetFolder + name;
    if (QFile::exists(target) && !QFile::remove(target))
        return false;
    QFile source(m_sourceFolder + name);
    QFile copy(target);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !copy.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return false;
    if (copyData(source, copy))
        return true;
    copy.remove();
    return false;
}

// The kernel copies the bytes where it can (as cp does); otherwise they go
// through a buffer.
bool KxFileCopyThread::copyData(QFile& source, QFile& copy)
{
    ssize_t copied = 0;
    do {
        copied = ::copy_file_range(source.handle(), nullptr, copy.handle(), nullptr, mciKernelCopySize, 0);
    } while (copied > 0);
    if (copied == 0)
        return true;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
        return false;
    QByteArray buffer(mciCopyBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = source.read(buffer.data(), buffer.size());
        if (read <= 0)
            return read == 0;
        if (copy.write(buffer.constData(), read) != read)
            return false;
    }
}
