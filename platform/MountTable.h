#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace platform {

// One mounted volume as the system reports it.
struct MountedVolume
{
    QString rootPath;
    bool valid = false;
    bool ready = false;
    bool readOnly = false;
};

// The mounted volumes (QStorageInfo::mountedVolumes()) and the unmount
// system call (umount(2)). Tests and the simulated panel put functions in
// their place.
class MountTable
{
public:
    struct Functions
    {
        std::function<QList<MountedVolume>()> volumes;
        // 0 when the volume was unmounted, else -1.
        std::function<int(const QString& rootPath)> unmount;
    };

    static QList<MountedVolume> mountedVolumes();
    static int unmount(const QString& rootPath);

    // Empty functions restore the system's. Returns the functions installed
    // before.
    static Functions setFunctions(Functions functions);
};

} // namespace platform
