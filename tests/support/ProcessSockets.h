#pragma once

#include <QList>
#include <QString>

namespace testsupport {

// The bound sockets of a running process as the kernel lists them: the
// process's socket descriptors (/proc/<pid>/fd) looked up in the socket
// tables of its network namespace (/proc/<pid>/net/tcp, tcp6, udp, udp6).
class ProcessSockets
{
public:
    struct Socket
    {
        // "tcp", "tcp6", "udp" or "udp6"
        QString protocol;
        QString address;
        quint16 port = 0;
        bool listening = false;
    };

    // The TCP sockets that listen and the UDP sockets that are bound to a
    // port; empty when the process cannot be read.
    static QList<Socket> boundSockets(qint64 pid);
};

} // namespace testsupport
