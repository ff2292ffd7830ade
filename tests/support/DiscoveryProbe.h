#pragma once

#include <QByteArray>
#include <QList>

namespace testsupport {

// The network tool's side of the panel's discovery on loopback: sends
// datagrams to the request port and receives the replies on its own port,
// which the responder is given as its reply port.
class DiscoveryProbe
{
public:
    DiscoveryProbe();
    ~DiscoveryProbe();

    DiscoveryProbe(const DiscoveryProbe&) = delete;
    DiscoveryProbe& operator=(const DiscoveryProbe&) = delete;

    quint16 replyPort() const { return m_replyPort; }

    // Sends the datagram from a fresh socket, bound to sourcePort (0: any).
    bool send(quint16 requestPort, const QByteArray& datagram, quint16 sourcePort = 0) const;

    // Waits up to timeoutMs for one reply; false when none came.
    bool waitForReply(QByteArray* reply, int timeoutMs) const;
    // The replies that are there now, without waiting.
    QList<QByteArray> pendingReplies() const;

private:
    int m_socket = -1;
    quint16 m_replyPort = 0;
};

} // namespace testsupport
