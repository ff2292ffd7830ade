#pragma once

#include <QByteArray>
#include <QString>

// Raw ustar headers for archives that no tar writer makes: entries of any
// type flag and declared size, and large members that take no room on disk.
namespace tarheaders {

// The 512-byte ustar header of an entry; type is the ustar type flag ('0'
// file, '1' hard link, '2' symbolic link, '5' folder, '6' FIFO, ...).
QByteArray header(const QByteArray& name, char type, qint64 size = 0, const QByteArray& linkName = QByteArray());
// The two zero blocks that end an archive.
QByteArray end();
// Writes headers (and whatever data they carry) followed by a hole of
// holeBytes zero bytes and the end of the archive; the hole takes no room.
bool writeWithHole(const QString& path, const QByteArray& headers, qint64 holeBytes);

} // namespace tarheaders
