/*
 * Scans /proc/self/io for the line starting "rchar: " and converts the rest of that line. It
 * returns 0 when the file cannot be opened or holds no such line.
 */
#include "tests/DataKeeping/Access/ProcessReadBytes.h"

#include <QByteArray>
#include <QFile>

namespace processreadbytes {

qint64 sofar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = "rchar: ";
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).toLongLong();
    }
    return 0;
}

} // namespace processreadbytes
