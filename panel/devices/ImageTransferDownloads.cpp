// The download and unpacking services of ImageTransfer. wget and unzip
// write into a fresh private folder within their time and size bounds; the
// result reaches its place only through the file library, so that nothing
// there is written through.
#include "panel/devices/ImageTransfer.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "panel/devices/DownloadFolderRecord.h"
#include "panel/devices/ImageTransferToolRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const mcszWgetTool = "/usr/bin/wget";
const char* const mcszUnzipTool = "/usr/bin/unzip";
const char* const mcszReceived = "/received";

// unzip's exit codes after which it has gone through the whole archive: 1
// means that some entries were left out with a warning.
const int mciUnzipComplete = 0;
const int mciUnzipWarning = 1;

enum class EntryKind
{
    Nothing,
    File,
    Folder,
    Other,
};

// What stands at path, never following a link; mode gets its permissions.
EntryKind entryKind(const QString& path, mode_t& mode)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return EntryKind::Nothing;
    mode = status.st_mode & 07777;
    if (S_ISREG(status.st_mode))
        return EntryKind::File;
    return S_ISDIR(status.st_mode) ? EntryKind::Folder : EntryKind::Other;
}

EntryKind entryKind(const QString& path)
{
    mode_t mode = 0;
    return entryKind(path, mode);
}

// Whether path, after following links, is a regular file; a FIFO or a
// device is opened without waiting.
bool isRegularFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    return regular;
}

// The bytes of the regular files below folder; links are not followed.
qint64 folderBytes(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

bool takeOver(const QString& from, const QString& to);

// A folder is merged into a real folder of its name, made when nothing
// stands there.
bool takeOverFolder(const QString& from, const QString& to, mode_t mode)
{
    const EntryKind there = entryKind(to);
    if (there == EntryKind::Nothing && ::mkdir(QFile::encodeName(to).constData(), mode) != 0)
        return false;
    return (there == EntryKind::Nothing || there == EntryKind::Folder) && takeOver(from, to);
}

// Moves what unzip left in the folder from into the folder to: folders and
// regular files only, never a link or a special file. An entry whose name
// is taken in to (by a file, a link, a FIFO or anything else) stays behind,
// as unzip leaves an existing entry when nobody answers its question. True
// when everything was taken over.
bool takeOver(const QString& from, const QString& to)
{
    bool whole = true;
    const QDir folder(from);
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString entry = folder.filePath(name);
        const QString target = QDir(to).filePath(name);
        mode_t mode = 0;
        switch (entryKind(entry, mode)) {
        case EntryKind::Folder:
            whole = takeOverFolder(entry, target, mode) && whole;
            break;
        case EntryKind::File:
            whole = entryKind(target) == EntryKind::Nothing && RenameReplacing(entry, target) && whole;
            break;
        case EntryKind::Nothing:
        case EntryKind::Other:
            whole = false;
            break;
        }
    }
    return whole;
}
} // namespace

// wget gets the caller's URL as its last argument, after "--", so that it
// can add no option. It writes into a private folder beside the
// destination, which the record of the working folder names while it
// runs. Only a whole file within the bounds is renamed over the
// destination: whatever stood there is replaced, never written through, and
// a failed download leaves the destination as it was.
bool ImageTransfer::downloadFile(QString sourceUrl, QString destinationFile)
{
    const DownloadFolderRecord folder(destinationFile);
    if (!folder.isValid())
        return false;
    const QString received = folder.path() + QLatin1String(mcszReceived);
    ImageTransferToolRun wget(m_limits.downloadBytes);
    const int exitCode = wget.run(
        mcszWgetTool,
        {QStringLiteral("-T"), QStringLiteral("10"), QStringLiteral("-O") + received, QStringLiteral("--"), sourceUrl},
        QString(), m_limits.downloadMs);
    return exitCode == 0 && entryKind(received) == EntryKind::File && RenameReplacing(received, destinationFile);
}

// The archive is named by its absolute path, so that a name beginning with
// '-' is no option, and must be a regular file. unzip unpacks it into a
// fresh folder inside the working folder, where no earlier entry can be in
// the way; what it unpacked goes on into the working folder only when it
// has gone through the whole archive within the bounds.
bool ImageTransfer::unzipFile(QString file)
{
    const QString archive = QFileInfo(file).absoluteFilePath();
    if (!isRegularFile(archive))
        return false;
    const QString workingFolder = QDir::currentPath();
    const QTemporaryDir unpacked(
        ImageTransferToolRun::privateFolderTemplate(workingFolder, ImageTransferToolRun::Purpose::Unzip));
    if (!unpacked.isValid())
        return false;
    const auto withinBounds = [&unpacked, this] { return folderBytes(unpacked.path()) <= m_limits.unzipBytes; };
    ImageTransferToolRun unzip(m_limits.unzipBytes);
    const int exitCode = unzip.run(mcszUnzipTool, {archive}, unpacked.path(), m_limits.unzipMs, withinBounds);
    if ((exitCode != mciUnzipComplete && exitCode != mciUnzipWarning) || !withinBounds())
        return false;
    return takeOver(unpacked.path(), workingFolder) && exitCode == mciUnzipComplete;
}
