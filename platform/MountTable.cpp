/*
 * Gives the mounted volumes and unmounts a volume. Each goes through a function installed with
 * setFunctions, or through QStorageInfo and umount(2) when none is installed. The installed pair
 * is shared process-wide behind one mutex. Each call copies it under the lock and calls the copy
 * unlocked, so a replacement made during a call does not affect that call.
 */
#include "platform/MountTable.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStorageInfo>

#include <sys/mount.h>

namespace platform {

namespace {
QMutex& functionsMutex()
{
    static QMutex mutex;
    return mutex;
}

MountTable::Functions& installedFunctions()
{
    static MountTable::Functions functions;
    return functions;
}

QList<MountedVolume> systemVolumes()
{
    QList<MountedVolume> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes())
        volumes.append({storage.rootPath(), storage.isValid(), storage.isReady(), storage.isReadOnly()});
    return volumes;
}

MountTable::Functions current()
{
    QMutexLocker locker(&functionsMutex());
    return installedFunctions();
}
} // namespace

QList<MountedVolume> MountTable::mountedVolumes()
{
    const Functions functions = current();
    // An empty volumes function falls back to the system list even when an unmount function is
    // installed, and the other way round.
    return functions.volumes ? functions.volumes() : systemVolumes();
}

int MountTable::unmount(const QString& rootPath)
{
    const Functions functions = current();
    if (functions.unmount)
        return functions.unmount(rootPath);
    return ::umount(QFile::encodeName(rootPath).constData());
}

MountTable::Functions MountTable::setFunctions(Functions functions)
{
    QMutexLocker locker(&functionsMutex());
    Functions previous = std::move(installedFunctions());
    installedFunctions() = std::move(functions);
    return previous;
}

} // namespace platform
