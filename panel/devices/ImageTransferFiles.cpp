// The file operations of ImageTransfer: copies, removals, permissions, free
// space and picture sizes.
#include "panel/devices/ImageTransfer.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/FileCopy.h"
#include "SystemAccess/FSLib/TreeRemoval.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "platform/VolumeQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const mcszSyncTool = "/bin/sync";
const char* const mcszDfTool = "/bin/df";
const char* const mcszDataFolder = "/data/";
const char* const mcszOvendataFolder = "/ovendata/";
const int mciDfTimeoutMs = 30000;
// sync writes every changed page out to the flash, which may take long.
const int mciSyncTimeoutMs = 120000;
const QSize mcScreensaverSize(1280, 800);
const char* const mcszUnit = "ImageTransfer";

void runSync()
{
    platform::ProcessRunner::run(platform::SystemPaths::map(QString::fromLatin1(mcszSyncTool)), QStringList(),
                                 mciSyncTimeoutMs);
}

// QML names a file by its path or by its "file:" URL (as a folder model or
// an Image's source gives it); both stand for the same local file.
QString localPath(const QString& pathOrUrl)
{
    return pathOrUrl.startsWith(QLatin1String("file:")) ? QUrl(pathOrUrl).toLocalFile() : pathOrUrl;
}

// Opens a picture for reading: only a regular file (after following links),
// opened without blocking, so that a FIFO or a device on a stick never holds
// the GUI thread.
bool openPicture(const QString& pathToFile, QFile& file)
{
    const int fd = ::open(QFile::encodeName(pathToFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// The picture's size from its header only; invalid when it cannot be read.
QSize headerSize(QImageReader& reader)
{
    if (!reader.canRead())
        return QSize();
    return reader.size();
}

QSize headerSize(const QString& pathToFile)
{
    QFile file;
    if (!openPicture(localPath(pathToFile), file))
        return QSize();
    QImageReader reader(&file);
    return headerSize(reader);
}

// The picture goes into a fresh temporary file that is renamed over its
// name once it is whole on the medium: whatever stood at either name is
// replaced, never written through, and a failed save leaves the earlier
// picture as it was.
bool saveBitmap(const QImage& image, const QString& target)
{
    const QString temp = target + QLatin1String(GetAtomicTmpSuffix());
    QFile file(temp);
    if (!OpenFreshFile(file))
        return false;
    if (!image.save(&file, "BMP")) {
        file.close();
        RemoveAtomicTemporary(QFile::encodeName(temp), mcszUnit);
        return false;
    }
    return CloseAtomicHelper(&file, temp, target) == 0;
}
} // namespace

bool ImageTransfer::copyFile(QString sourceFile, QString destinationPath, QString newFileName)
{
    const QString source = localPath(sourceFile);
    const QString destination = localPath(destinationPath);
    if (destination == platform::SystemPaths::map(SCREENSAVER_PATH))
        return convertToScreensaver(source, destination, newFileName);
    return copyPlain(source, destination, newFileName, m_limits.copyBytes);
}

// The header's size is checked before the picture is decoded: one over the
// pixel limit is refused.
bool ImageTransfer::convertToScreensaver(const QString& sourceFile, const QString& destinationPath,
                                         const QString& newFileName)
{
    QFile file;
    if (!openPicture(sourceFile, file))
        return false;
    QImageReader reader(&file);
    if (!isWithinPixelLimit(headerSize(reader)))
        return false;
    QImage image = reader.read();
    if (image.isNull())
        return false;
    if (image.width() > mcScreensaverSize.width() || image.height() > mcScreensaverSize.height())
        image = image.scaled(mcScreensaverSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QString name = newFileName.isEmpty() ? QFileInfo(sourceFile).baseName() : newFileName;
    return saveBitmap(image, destinationPath + QLatin1Char('/') + name + QStringLiteral(".bmp"));
}

// The copy makes a new file: whatever stands at the target's name stays and
// fails the copy. A source beyond the size bound, or one that is no regular
// file, is refused before a byte is written.
bool ImageTransfer::copyPlain(const QString& sourceFile, const QString& destinationPath, const QString& newFileName,
                              qint64 sizeLimit)
{
    const QFileInfo source(sourceFile);
    if (!QFileInfo(destinationPath).isDir() || !source.isFile())
        return false;
    const QString name = newFileName.isEmpty() ? source.fileName() : newFileName + QLatin1Char('.') + source.suffix();
    return copyToNewFile(sourceFile, destinationPath + QLatin1Char('/') + name, sizeLimit);
}

bool ImageTransfer::copyAllFiles(QString sourcePath, QString destinationPath)
{
    bool copied = true;
    if (QFileInfo(sourcePath).isDir() && QFileInfo(destinationPath).isDir()) {
        const QDir source(sourcePath);
        const QStringList names = source.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            if (!copyToNewFile(source.filePath(name), QDir(destinationPath).filePath(name), m_limits.copyBytes)) {
                copied = false;
                break;
            }
        }
    }
    runSync();
    return copied;
}

bool ImageTransfer::deleteFile(QString pathToFile)
{
    return QFileInfo(pathToFile).isFile() && QFile::remove(pathToFile);
}

bool ImageTransfer::deleteFolder(QString pathToFile)
{
    if (!QFileInfo(pathToFile).isDir())
        return !QFileInfo::exists(pathToFile) || QFileInfo(pathToFile).isFile();
    return RemoveTree(pathToFile);
}

bool ImageTransfer::createFolder(QString pathToFile)
{
    return QDir().mkpath(pathToFile) && QFileInfo(pathToFile).isDir();
}

// 0755: the owner may write, nobody else.
bool ImageTransfer::changeFilePermissions(QString pathToFile)
{
    if (!QFileInfo::exists(pathToFile))
        return false;
    return QFile::setPermissions(pathToFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser |
                                                 QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                 QFileDevice::ReadOther | QFileDevice::ExeOther);
}

// The fourth field of df's second line: the free space in df's
// human-readable form.
QString ImageTransfer::freeSpaceText(const char* systemFolder)
{
    const platform::ProcessResult result = platform::ProcessRunner::run(
        platform::SystemPaths::map(QString::fromLatin1(mcszDfTool)),
        {QStringLiteral("-ah"), platform::SystemPaths::map(QString::fromLatin1(systemFolder))}, mciDfTimeoutMs);
    const QList<QByteArray> lines = result.output.split('\n');
    if (lines.size() < 2)
        return QString();
    const QList<QByteArray> fields = lines.at(1).simplified().split(' ');
    return fields.size() < 4 ? QString() : QString::fromLocal8Bit(fields.at(3)).simplified();
}

QString ImageTransfer::checkSizeOfData()
{
    return freeSpaceText(mcszDataFolder);
}

QString ImageTransfer::checkSizeOfOvendata()
{
    return freeSpaceText(mcszOvendataFolder);
}

QString ImageTransfer::checkSizeOfDataBytes(QString path)
{
    const qint64 freeBytes = platform::VolumeQuery::freeBytes(path);
    return freeBytes < 0 ? QString() : QString::number(freeBytes);
}

bool ImageTransfer::isWithinPixelLimit(const QSize& size)
{
    return size.isValid() && qint64(size.width()) * qint64(size.height()) < mciPixelLimit;
}

bool ImageTransfer::checkFileMpxSize(QString pathToFile)
{
    return isWithinPixelLimit(headerSize(pathToFile));
}

QSize ImageTransfer::getFileMpxSize(QString pathToFile)
{
    const QSize size = headerSize(pathToFile);
    return size.isValid() ? size : QSize(0, 0);
}
