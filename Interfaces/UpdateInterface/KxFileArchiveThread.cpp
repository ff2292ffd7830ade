#include "Interfaces/UpdateInterface/KxFileArchiveThread.h"

#include "SystemAccess/FSLib/ArchiveOut.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/DummyArchiveOwner.h"
#include "platform/FileSystemSync.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// A regular file (of any number of names) stands at path; a link is not
// followed.
bool holdsFile(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

const QString KxFileArchiveThread::s_tmpExt = QStringLiteral(".tmp");

KxFileArchiveThread::KxFileArchiveThread(QObject* parent)
    : QThread(parent)
{}

void KxFileArchiveThread::start(QString archivePath, T_TAR_LIST tarList)
{
    if (isRunning()) {
        qDebug() << "Thread not ready in KxFileAchiveThread::start";
        return;
    }
    m_archivePath = archivePath;
    m_tarList = tarList;
    QThread::start();
}

void KxFileArchiveThread::run()
{
    DummyArchiveOwner owner;
    ArchiveOut archive(&owner);
    const QString temporaryPath = m_archivePath + s_tmpExt;
    if (archive.Create(QFile::encodeName(temporaryPath).constData()))
        writeItems(archive);
    // Finishing the archive can fail too; that is only known after Destroy().
    archive.Destroy();
    emit updateProgress(finishArchive(temporaryPath, archive.failed()) ? 100 : -1);
}

// Appends the items in order; false when an append failed, which ends the
// list without a progress value for that item.
bool KxFileArchiveThread::writeItems(ArchiveOut& archive)
{
    const int count = m_tarList.size();
    for (int k = 1; k <= count; ++k) {
        const QPair<QString, QString>& item = m_tarList.at(k - 1);
        const QFileInfo source(item.first);
        if (!source.isFile() && !source.isDir()) {
            qDebug().noquote() << QStringLiteral("Reference '%1' is missing").arg(item.first);
        } else if (!archive.AppendAs(QFile::encodeName(item.first).constData(), item.second.toUtf8().constData())) {
            qDebug().noquote() << QStringLiteral("Failed to archivate '%1'").arg(item.first);
            return false;
        }
        emit updateProgress(100 * k / (count + 1));
    }
    return true;
}

// Removes the temporary file of a failed archive, or gives the complete one
// its final name; true when the archive stands under its final name. The
// rename replaces no file: a file or a folder at the final path leaves the
// temporary file. A link or a special file there is replaced as an entry,
// never written through.
bool KxFileArchiveThread::finishArchive(const QString& temporaryPath, bool failed)
{
    bool complete = false;
    if (failed) {
        if (!QFile::remove(temporaryPath))
            qDebug().noquote() << QStringLiteral("Error while removing '%1'").arg(temporaryPath);
    } else {
        complete = !holdsFile(m_archivePath) && RenameReplacing(temporaryPath, m_archivePath);
        if (!complete)
            qDebug().noquote() << QStringLiteral("Error while renaming '%1' to '%2'").arg(temporaryPath, m_archivePath);
    }
    platform::FileSystemSync::sync();
    return complete;
}
