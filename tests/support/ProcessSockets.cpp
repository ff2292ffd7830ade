/*
 * Lists a process's bound sockets from /proc: socketInodes collects the inodes behind its socket
 * descriptors, and readTable scans each protocol table, keeping the rows with those inodes and
 * decoding their local address and port. An unreadable folder or table just yields fewer sockets.
 */
#include "tests/support/ProcessSockets.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The kernel's state number of a listening TCP socket.
const int kTcpListen = 0x0A;

QSet<QString> socketInodes(qint64 pid)
{
    QSet<QString> inodes;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& entry : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[256] = {};
        // readlink does not terminate the text, so its length bounds the text; a failed readlink
        // gives an empty text.
        const ssize_t length =
            ::readlink(QFile::encodeName(descriptors.filePath(entry)).constData(), target, sizeof(target) - 1);
        const QByteArray text(target, length > 0 ? int(length) : 0);
        if (text.startsWith("socket:[") && text.endsWith(']'))
            inodes.insert(QString::fromLatin1(text.mid(8, text.size() - 9)));
    }
    return inodes;
}

// The address as the table prints it: the address's bytes as 32-bit words
// in the machine's order, in hexadecimal.
QString addressText(const QString& hex)
{
    QByteArray raw;
    for (int word = 0; word < hex.size() / 8; ++word) {
        const quint32 value = hex.mid(word * 8, 8).toUInt(nullptr, 16);
        raw.append(reinterpret_cast<const char*>(&value), sizeof(value));
    }
    char text[INET6_ADDRSTRLEN] = {};
    // Four bytes mean IPv4 and anything else IPv6: on a little-endian machine the word 0100007F is
    // stored as 7F 00 00 01 and prints as 127.0.0.1.
    const int family = raw.size() == 4 ? AF_INET : AF_INET6;
    inet_ntop(family, raw.constData(), text, sizeof(text));
    return QString::fromLatin1(text);
}

void readTable(qint64 pid, const QString& protocol, const QSet<QString>& inodes, QList<ProcessSockets::Socket>* sockets)
{
    QFile table(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(protocol));
    if (!table.open(QIODevice::ReadOnly))
        return;
    // Skips the column header line.
    table.readLine();
    while (!table.atEnd()) {
        const QStringList fields = QString::fromLatin1(table.readLine()).simplified().split(QLatin1Char(' '));
        // Field 9 is the inode; rows of other processes in the namespace are skipped.
        if (fields.size() < 10 || !inodes.contains(fields.at(9)))
            continue;
        const QStringList local = fields.at(1).split(QLatin1Char(':'));
        ProcessSockets::Socket socket;
        socket.protocol = protocol;
        socket.address = addressText(local.value(0));
        socket.port = quint16(local.value(1).toUInt(nullptr, 16));
        socket.listening = fields.at(3).toInt(nullptr, 16) == kTcpListen;
        // TCP rows count only when listening, and UDP rows only when bound to a nonzero port.
        if (protocol.startsWith(QLatin1String("tcp")) ? socket.listening : socket.port != 0)
            sockets->append(socket);
    }
}

} // namespace

QList<ProcessSockets::Socket> ProcessSockets::boundSockets(qint64 pid)
{
    const QSet<QString> inodes = socketInodes(pid);
    QList<Socket> sockets;
    for (const char* protocol : {"tcp", "tcp6", "udp", "udp6"})
        readTable(pid, QString::fromLatin1(protocol), inodes, &sockets);
    return sockets;
}

} // namespace testsupport
