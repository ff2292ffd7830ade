#pragma once

#include "platform/MountTable.h"

#include <QList>
#include <QString>

namespace sim {

// The mount table of the simulated panel below a simulation root. A medium,
// a stick ("/media/sda1", "/media/sdb1") or the SD card ("/media/mmc"),
// counts as mounted while its folder exists below the root and no unmount
// was recorded for it; it is read-only when the root's devices scenario
// holds "read-only:<mount point>". An unmount of a mounted medium records
// "umount(<mount point>)" in the platform log and succeeds; any other
// unmount fails. A recorded unmount holds for the life of the log.
class SimMountTable
{
public:
    static const char* const mcszMedia[3];

    explicit SimMountTable(const QString& root);

    QList<platform::MountedVolume> volumes() const;
    int unmount(const QString& rootPath) const;

    // The two as functions for platform::MountTable.
    platform::MountTable::Functions functions() const;

private:
    bool wasUnmounted(const QString& systemPath) const;
    bool isReadOnly(const QString& systemPath) const;

    QString mRoot;
};

} // namespace sim
