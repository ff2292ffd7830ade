/*
 * Resolves a relative resource path below a base folder. The text is checked first, then walked
 * one component at a time with lstat, so a symbolic link anywhere on the way is seen as a link,
 * never followed, and refused.
 */
#include "Interfaces/DataInterface/DesktopResourcePath.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace {

bool wellFormed(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) ||
        path.contains(QChar(0)))
        return false;
    const QStringList components = path.split(QLatin1Char('/'));
    for (const QString& component : components) {
        // Example: "a//b" splits into "a", "", "b" and is refused for its empty component, as is a
        // trailing slash.
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace

ResourcePathVerdict resolveResourcePath(const QString& baseFolder, const QString& path, QString& file)
{
    file.clear();
    if (!wellFormed(path))
        return ResourcePathVerdict::Refused;
    const QStringList components = path.split(QLatin1Char('/'));
    QString way = baseFolder;
    for (int i = 0; i < components.size(); ++i) {
        way += QLatin1Char('/') + components.at(i);
        struct stat status;
        if (::lstat(QFile::encodeName(way).constData(), &status) != 0)
            return errno == ENOENT ? ResourcePathVerdict::Missing : ResourcePathVerdict::Refused;
        const bool last = i == components.size() - 1;
        // lstat describes a link itself, so a linked folder fails S_ISDIR and a linked file fails
        // S_ISREG.
        if (last ? !S_ISREG(status.st_mode) : !S_ISDIR(status.st_mode))
            return ResourcePathVerdict::Refused;
    }
    file = way;
    return ResourcePathVerdict::Usable;
}
