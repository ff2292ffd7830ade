/*
 * Answers free-byte queries through a replaceable function kept behind a mutex, and falls back to
 * QStorageInfo when none is installed.
 */
#include "platform/VolumeQuery.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStorageInfo>

namespace platform {

namespace {
QMutex& functionMutex()
{
    static QMutex mutex;
    return mutex;
}

VolumeQuery::Function& installedFunction()
{
    static VolumeQuery::Function function;
    return function;
}

qint64 systemFreeBytes(const QString& path)
{
    const QStorageInfo volume(path);
    // A path whose volume is invalid or not ready gives -1 instead of a size.
    if (!volume.isValid() || !volume.isReady())
        return -1;
    return volume.bytesFree();
}
} // namespace

qint64 VolumeQuery::freeBytes(const QString& path)
{
    Function function;
    {
        QMutexLocker locker(&functionMutex());
        // The function is copied under the lock and called outside it, so a slow function does not
        // block setFunction and may even call it itself.
        function = installedFunction();
    }
    return function ? function(path) : systemFreeBytes(path);
}

VolumeQuery::Function VolumeQuery::setFunction(Function function)
{
    QMutexLocker locker(&functionMutex());
    Function previous = std::move(installedFunction());
    installedFunction() = std::move(function);
    return previous;
}

} // namespace platform
