#include "Interfaces/UpdateInterface/KxFileCopyThread.h"

#include "Interfaces/UpdateInterface/PlatformTools.h"
#include "SystemAccess/FSLib/FileCopy.h"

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

// Replaces the target of that name by a copy of the source. Whatever but a
// folder stands at the target's name goes as an entry, so a link there is
// never written through; a source that is no regular file fails without
// waiting for a writer. A target that could not be written completely is
// removed.
bool KxFileCopyThread::copyFile(const QString& name) const
{
    const QString target = m_targetFolder + name;
    if (::unlink(QFile::encodeName(target).constData()) != 0 && errno != ENOENT)
        return false;
    return copyToNewFile(m_sourceFolder + name, target);
}
