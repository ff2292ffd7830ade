/*
 * Holds one process-wide root prefix behind a mutex and prepends it to absolute paths.
 */
#include "platform/SystemPaths.h"

#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {
QMutex& rootMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& rootValue()
{
    static QString value;
    return value;
}
} // namespace

void SystemPaths::setRoot(const QString& root)
{
    QMutexLocker locker(&rootMutex());
    QString cleaned = root;
    // Trailing slashes go, so a root of "/tmp/sim/" maps "/data" to "/tmp/sim/data". A root of "/"
    // becomes empty and leaves paths unchanged.
    while (cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    rootValue() = cleaned;
}

QString SystemPaths::root()
{
    QMutexLocker locker(&rootMutex());
    return rootValue();
}

QString SystemPaths::map(const QString& absolutePath)
{
    if (!absolutePath.startsWith(QLatin1Char('/')))
        return absolutePath;
    return root() + absolutePath;
}

QByteArray SystemPaths::mapLocal(const char* absolutePath)
{
    // Read as UTF-8, returned in the local 8-bit encoding for system calls.
    return map(QString::fromUtf8(absolutePath)).toLocal8Bit();
}

} // namespace platform
