#include "TreeRemoval.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool RemoveTree(const QString& path)
{
    // Without a trailing '/', lstat looks at a link itself, not at what it names.
    const QString clean = QDir::cleanPath(path);
    const QByteArray local = QFile::encodeName(clean);
    struct stat status;
    if (::lstat(local.constData(), &status) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(status.st_mode))
        return ::unlink(local.constData()) == 0;
    return QDir(clean).removeRecursively();
}
