#include "Interfaces/DataInterface/PackageCopy.h"

#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "SystemAccess/FSLib/FileCopy.h"
#include "SystemAccess/FSLib/TreeRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A member's header, the headers and blocks of a long name, and the padding
// of its data.
constexpr qint64 kMemberOverhead = 8 * 1024;
// The end of the archive: two empty blocks, filled up to a record of the
// largest common blocking factor.
constexpr qint64 kArchiveEnd = 64 * 1024;

// An earlier copy, or whatever else stands at the folder's name, goes; a
// link is removed as an entry, never followed.
bool emptied(const QString& folder)
{
    return RemoveTree(folder) && QDir().mkpath(folder);
}

} // namespace

PackageCopy::PackageCopy(const QString& package, qint64 limit)
    : mbHadStagingRoot(QFileInfo(DataStoreArchive::stagingRoot()).isDir())
{
    const QString target = folder() + QLatin1Char('/') + QFileInfo(package).fileName();
    if (emptied(folder()) && copyToNewFile(package, target, limit))
        mqsPath = target;
}

PackageCopy::~PackageCopy()
{
    if (!mqsPath.isEmpty())
        QFile::remove(mqsPath);
    QDir().rmdir(folder());
    if (!mbHadStagingRoot)
        QDir().rmdir(DataStoreArchive::stagingRoot());
}

qint64 PackageCopy::fileLimit(qint64 bytes, int entries)
{
    return bytes + entries * kMemberOverhead + kArchiveEnd;
}

QString PackageCopy::folder()
{
    return DataStoreArchive::stagingRoot() + QStringLiteral("/package.copy");
}
