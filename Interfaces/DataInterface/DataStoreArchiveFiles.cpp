// The job operations of DataStoreArchive and its file operations.

#include "Interfaces/DataInterface/DataStoreArchive.h"

#include "SystemAccess/FSLib/DebugDump.h"
#include "SystemAccess/FSLib/FileCopy.h"
#include "SystemAccess/FSLib/TreeRemoval.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Listings leave out hidden entries and symbolic links.
const QDir::Filters kFolders = QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot;
// kFiles needs no NoDotAndDotDot, since . and .. are folders and never match Files.
const QDir::Filters kFiles = QDir::Files | QDir::NoSymLinks;

// The local 8-bit file name for the C calls and the debug lines.
QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

// The suffixes of the package kind that the first flag set names.
QStringList allowedSuffixes(bool isDesktop, bool isUserDesktop, bool isDesktopLink, bool isBin)
{
    // The flags are tested in this order, so isDesktop wins over the rest and isUserDesktop over
    // isDesktopLink and isBin; contains compares case-sensitively, so a file ending in .2KXU is
    // refused.
    if (isDesktop)
        return {QStringLiteral("2kxd"), QStringLiteral("2kxd2")};
    if (isUserDesktop)
        return {QStringLiteral("2kxud")};
    if (isDesktopLink)
        return {QStringLiteral("2kxdl")};
    if (isBin)
        return {QStringLiteral("bin")};
    return {QStringLiteral("2kxu")};
}

// The text after the last dot of the file name; empty without a dot.
QString suffixOf(const QString& fileName)
{
    // Example: user.backup.2kxu gives 2kxu; a name ending in a dot gives an empty suffix, which no
    // list holds.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

// The file name up to its first dot.
QString baseNameOf(const QString& fileName)
{
    // Example: user.backup.2kxu gives user, so packages whose names share the part before the
    // first dot share one staging folder.
    return fileName.section(QLatin1Char('.'), 0, 0);
}

} // namespace

QString DataStoreArchive::recoveryFilePath() const
{
    // The data folder is read through the pointer at every call, so the path follows changes of
    // that string.
    return joined(*mpqsDataFolder, mcqsRecoveryFileName);
}

bool DataStoreArchive::hasRecoveryFile()
{
    // A folder of that name, or a link to a missing file, gives false.
    mqsCurrentArchive = recoveryFilePath();
    return QFileInfo(mqsCurrentArchive).isFile();
}

bool DataStoreArchive::hasDesktopRecoveryFile(const QString& folder)
{
    mqsCurrentArchive = joined(folder, mcqsDesktopRecoveryFileName);
    return QFileInfo(mqsCurrentArchive).isFile();
}

bool DataStoreArchive::createRecoveryFile()
{
    // No subfolder and no files: each folder of the data folder goes in under its own name,
    // through the full job with its temporary file.
    return exportFolder(recoveryFilePath(), QString(), false, QString());
}

void DataStoreArchive::removeRecoveryFile()
{
    // Only a file or an empty folder is removed; a failure goes to the debug log only.
    purgeFile(recoveryFilePath());
}

bool DataStoreArchive::restoreUserFolder(const QString& folder)
{
    const QString archive = joined(folder, mcqsRecoveryFileName);
    // The snapshot is looked for in folder and extracted over the data folder's present content.
    if (!startJob(QStringLiteral("restoreUserFolder"), archive) || !checkedFile(archive))
        return false;
    return runExtraction(*mpqsDataFolder);
}

bool DataStoreArchive::restoreDesktopFolder(const QString& folder, const QString& destination)
{
    const QString archive = joined(folder, mcqsDesktopRecoveryFileName);
    if (!startJob(QStringLiteral("restoreUserFolder"), archive) || !checkedFile(archive))
        return false;
    return runExtraction(destination);
}

bool DataStoreArchive::handleUserImport(const QString& path, bool isDesktop, const QString& destFolder,
                                        bool isDesktopLink, bool isBin, bool isUserDesktop)
{
    // The suffix list is chosen before the job starts; the file's existence is checked before its
    // suffix.
    const QStringList allowed = allowedSuffixes(isDesktop, isUserDesktop, isDesktopLink, isBin);
    if (!startJob(QStringLiteral("handleUserImport"), path) || !checkedFile(path))
        return false;
    const QString fileName = QFileInfo(path).fileName();
    // Example: isBin with x.2kxu is refused here, after startJob has already set the current
    // archive.
    if (!allowed.contains(suffixOf(fileName))) {
        reportError(__LINE__, path, QStringLiteral("no allowed import file"));
        return false;
    }
    // The staging folder starts empty, so that no file of an earlier
    // package joins this one, and a failed extraction leaves none behind.
    const QString staging = joined(destFolder.isEmpty() ? DataStoreArchive::stagingRoot() : destFolder, baseNameOf(fileName));
    if (!RemoveTree(staging)) {
        reportError(__LINE__, staging, QStringLiteral("staging folder not emptied"));
        return false;
    }
    QDir().mkpath(staging);
    if (runExtraction(staging))
        return true;
    // The partly filled staging folder is removed again after a failed extraction, without
    // checking that removal.
    RemoveTree(staging);
    return false;
}

bool DataStoreArchive::handleBackupImport(const QString& path, const QString& destFolder)
{
    if (!startJob(QStringLiteral("handleUserImport"), path) || !checkedFile(path))
        return false;
    // The separator is appended to the destination and no folder is cleared or made first, so the
    // entries land directly below it.
    return runExtraction((destFolder.isEmpty() ? DataStoreArchive::stagingRoot() : destFolder) + mqcSeparator);
}

bool DataStoreArchive::clearUnTarUserDestination()
{
    const QString staging = DataStoreArchive::stagingRoot();
    return QFileInfo::exists(staging) && RemoveTree(staging);
}

bool DataStoreArchive::exportFolder(const QString& archivePath, const QString& subFolder, bool includeFiles,
                                    const QString& sourceRoot)
{
    if (!startJob(QStringLiteral("exportFolder"), archivePath))
        return false;
    // Example: subFolder Programs below /data/u queues every plain file of /data/u/Programs under
    // its bare name, so the archive is flat; a missing folder queues nothing and the archive job
    // still runs.
    const QString root = sourceRoot.isEmpty() ? *mpqsDataFolder : sourceRoot;
    if (!subFolder.isEmpty())
        queueListing(joined(root, subFolder), kFiles);
    else
        queueListing(root, includeFiles ? kFolders | kFiles : kFolders);
    return runJob(true);
}

bool DataStoreArchive::fullBackup(const QString& archivePath)
{
    if (!startJob(QStringLiteral("fullBackup"), archivePath))
        return false;
    // Folders first, then files, each listing sorted by name; a data folder entry and a
    // second-folder file of the same name both go in under that name.
    queueListing(*mpqsDataFolder, kFolders);
    queueListing(*mpqsSecondFolder, kFiles);
    return runJob(true);
}

// Queues every entry of the folder under its own name, sorted by name.
void DataStoreArchive::queueListing(const QString& folder, QDir::Filters filters)
{
    // The absolute path is the source and the bare name is the name in the archive; only the top
    // level of the folder is queued.
    const QFileInfoList entries = QDir(folder).entryInfoList(filters, QDir::Name);
    for (const QFileInfo& entry : entries)
        mJobList.append(qMakePair(entry.absoluteFilePath(), entry.fileName()));
}

void DataStoreArchive::purgeFile(const QString& path)
{
    const QByteArray file = local(path);
    if (mbDebug)
        DebugDumpRaw("removing: '%s'", file.constData());
    // std::remove deletes a file or an empty folder; errors land only in the debug log.
    if (std::remove(file.constData()) != 0) {
        const int error = errno;
        DebugDumpRaw("errno %d ('%s') @ DataStoreArchive::purgeFile('%s')", error, std::strerror(error),
                     file.constData());
    }
}

void DataStoreArchive::purgeFolder(const QString& path)
{
    // Depth first: the children go before the rmdir of path itself, and a failed child does not
    // stop the others.
    const QFileInfoList entries = QDir(path).entryInfoList(kFolders | kFiles, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            purgeFolder(entry.absoluteFilePath());
        else
            purgeFile(entry.absoluteFilePath());
    }
    const QByteArray folder = local(path);
    if (mbDebug)
        DebugDumpRaw("removing: '%s'", folder.constData());
    // rmdir fails while the folder still holds any entry; the error is only logged.
    if (::rmdir(folder.constData()) != 0) {
        const int error = errno;
        DebugDumpRaw("errno %d ('%s') @ DataStoreArchive::purgeFolder('%s')", error, std::strerror(error),
                     folder.constData());
    }
}

void DataStoreArchive::purgeDataSubfolders()
{
    purgeSubfolders(*mpqsDataFolder);
}

void DataStoreArchive::purgeSubfolders(const QString& folder)
{
    const QFileInfoList folders = QDir(folder).entryInfoList(kFolders, QDir::Name);
    for (const QFileInfo& entry : folders)
        purgeFolder(entry.absoluteFilePath());
}

void DataStoreArchive::purgeEmptyDataSubfolders()
{
    // The emptiness check uses the same filters, so a folder holding only hidden entries or links
    // counts as empty and goes to purgeFolder, whose rmdir then leaves it.
    const QFileInfoList folders = QDir(*mpqsDataFolder).entryInfoList(kFolders, QDir::Name);
    for (const QFileInfo& entry : folders) {
        if (QDir(entry.absoluteFilePath()).entryList(kFolders | kFiles).isEmpty())
            purgeFolder(entry.absoluteFilePath());
    }
}

bool DataStoreArchive::copyFolder(const QString& source, const QString& destination, bool overwrite)
{
    QList<FolderId> way;
    // way starts empty and holds the chain of folders from source down to the folder being copied.
    return copyTree(source, destination, overwrite, way);
}

// Copies source into destination. way holds the folders that the copy is
// inside of: a symbolic link back to one of them is not followed again,
// which would copy without end, and counts as a failed copy.
bool DataStoreArchive::copyTree(const QString& source, const QString& destination, bool overwrite, QList<FolderId>& way)
{
    struct stat status;
    // stat follows links, so a link to a folder is copied as a folder; a missing source or a file
    // gives false before anything is made.
    if (::stat(local(source).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    const FolderId folder = qMakePair(quint64(status.st_dev), quint64(status.st_ino));
    // Example: source/a/back links to source; on reaching it, the device and inode of source are
    // already in way, so that branch gives false and the rest goes on.
    if (way.contains(folder))
        return false;
    way.append(folder);
    QDir().mkpath(destination);
    bool copied = true;
    // NoSymLinks is not set, so links to folders are listed and entered through copyTree.
    const QStringList folders = QDir(source).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : folders) {
        const QString target = joined(destination, name);
        QDir().mkpath(target);
        // copyTree is called before the && with copied, so one failed branch does not stop the
        // later ones.
        copied = copyTree(joined(source, name), target, overwrite, way) && copied;
    }
    copied = copyFiles(source, destination, overwrite) && copied;
    // Popping on the way out keeps only the current chain, so one folder reached on two separate
    // branches is copied twice, not refused.
    way.removeLast();
    return copied;
}

bool DataStoreArchive::copyFiles(const QString& source, const QString& destination, bool overwrite)
{
    bool copied = true;
    // Links to files are listed too, since NoSymLinks is not set.
    const QStringList files = QDir(source).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : files) {
        const QString target = joined(destination, name);
        // The removal's result is not checked; copyToNewFile then decides the result for this
        // file.
        if (overwrite && QFileInfo::exists(target))
            QFile::remove(target);
        copied = copyToNewFile(joined(source, name), target) && copied;
    }
    return copied;
}
