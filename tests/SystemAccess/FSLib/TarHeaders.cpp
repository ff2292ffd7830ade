/*
 * Builds ustar header blocks byte by byte, with a computed checksum, and writes archives whose
 * large member is a hole in the file.
 */
#include "tests/SystemAccess/FSLib/TarHeaders.h"

#include <QFile>

namespace tarheaders {

QByteArray header(const QByteArray& name, char type, qint64 size, const QByteArray& linkName)
{
    QByteArray block(512, '\0');
    block.replace(0, name.size(), name);
    block.replace(100, 7, "0000644");
    block.replace(108, 7, "0000000");
    block.replace(116, 7, "0000000");
    // The size goes in as eleven octal digits padded with zeros: 1000 becomes "00000001750".
    block.replace(124, 11, QByteArray::number(size, 8).rightJustified(11, '0'));
    block.replace(136, 11, "00000000000");
    block[156] = type;
    block.replace(157, linkName.size(), linkName);
    block.replace(257, 6, QByteArray("ustar\0", 6));
    block.replace(263, 2, "00");
    // While the sum is taken, the checksum field counts as eight spaces, as ustar defines it.
    block.replace(148, 8, "        ");
    unsigned sum = 0;
    for (const char c : block)
        sum += static_cast<unsigned char>(c);
    // Six octal digits and a NUL go in, and the field's eighth byte stays a space.
    block.replace(148, 7, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0');
    return block;
}

QByteArray end()
{
    return QByteArray(1024, '\0');
}

bool writeWithHole(const QString& path, const QByteArray& headers, qint64 holeBytes)
{
    QFile file(path);
    // The data is rounded up to whole 512-byte blocks (a holeBytes of 1 takes 512), and 1024 zero
    // bytes end the archive. resize adds these bytes without writing them.
    return file.open(QIODevice::WriteOnly) && file.write(headers) == headers.size() &&
           file.resize(headers.size() + (holeBytes + 511) / 512 * 512 + 1024);
}

} // namespace tarheaders
