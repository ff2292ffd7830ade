/*
 * Derives the mounted media only from files below the simulation root; the object holds nothing
 * but the root. volumes() checks each of the three media folders against the platform log and the
 * devices scenario. unmount() appends a record to that log, so later volumes() calls stop listing
 * the medium, in this table and in every copy of it.
 */
#include "sim/panel/SimMountTable.h"

#include "sim/panel/SimPanelPlatform.h"

#include <QFile>
#include <QFileInfo>

namespace sim {

namespace {

QList<QByteArray> linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().split('\n');
}

QByteArray unmountRecord(const QString& systemPath)
{
    return "umount(" + QFile::encodeName(systemPath) + ')';
}

} // namespace

const char* const SimMountTable::mcszMedia[3] = {"/media/sda1", "/media/sdb1", "/media/mmc"};

SimMountTable::SimMountTable(const QString& root)
    : mRoot(root)
{}

QList<platform::MountedVolume> SimMountTable::volumes() const
{
    QList<platform::MountedVolume> volumes;
    for (const char* medium : mcszMedia) {
        const QString systemPath = QString::fromLatin1(medium);
        // A medium whose folder is missing, or whose unmount is recorded, is left out; the folder
        // below the root becomes the volume's root path.
        if (QFileInfo(mRoot + systemPath).isDir() && !wasUnmounted(systemPath))
            volumes.append({mRoot + systemPath, true, true, isReadOnly(systemPath)});
    }
    return volumes;
}

int SimMountTable::unmount(const QString& rootPath) const
{
    for (const platform::MountedVolume& volume : volumes()) {
        if (volume.rootPath != rootPath)
            continue;
        QFile log(mRoot + QLatin1String(SimPanelPlatform::mcszLog));
        // The root prefix is cut off so the record names the board's mount point. For example,
        // root "/r" and "/r/media/mmc" give "umount(/media/mmc)", the form wasUnmounted() compares
        // against.
        const QByteArray line = unmountRecord(rootPath.mid(mRoot.size())) + '\n';
        const bool recorded = log.open(QIODevice::WriteOnly | QIODevice::Append) && log.write(line) == line.size();
        // Returns 0 only when the whole line was appended; a rootPath that matches no listed
        // volume falls through to -1.
        return recorded ? 0 : -1;
    }
    return -1;
}

platform::MountTable::Functions SimMountTable::functions() const
{
    // The lambdas hold their own copy of the table, so the returned functions stay usable after
    // this object is gone.
    const SimMountTable table(*this);
    return {[table] { return table.volumes(); }, [table](const QString& rootPath) { return table.unmount(rootPath); }};
}

bool SimMountTable::wasUnmounted(const QString& systemPath) const
{
    return linesOf(mRoot + QLatin1String(SimPanelPlatform::mcszLog)).contains(unmountRecord(systemPath));
}

bool SimMountTable::isReadOnly(const QString& systemPath) const
{
    return linesOf(mRoot + QLatin1String(SimPanelPlatform::mcszDevicesScenario))
        .contains("read-only:" + QFile::encodeName(systemPath));
}

} // namespace sim
