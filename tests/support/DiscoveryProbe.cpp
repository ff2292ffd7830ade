#include "tests/support/DiscoveryProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {
sockaddr_in loopback(quint16 port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}
} // namespace

DiscoveryProbe::DiscoveryProbe()
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    // On failure m_replyPort stays 0.
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) < 0)
        return;
    socklen_t length = sizeof(address);
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_replyPort = ntohs(address.sin_port);
}

DiscoveryProbe::~DiscoveryProbe()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

bool DiscoveryProbe::send(quint16 requestPort, const QByteArray& datagram, quint16 sourcePort) const
{
    const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sender < 0)
        return false;
    // SO_REUSEADDR lets a later send bind the same fixed sourcePort again.
    const int reuse = 1;
    ::setsockopt(sender, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    const sockaddr_in source = loopback(sourcePort);
    const sockaddr_in destination = loopback(requestPort);
    // Success needs both the bind and a sendto that took every byte of the datagram.
    const bool sent = ::bind(sender, reinterpret_cast<const sockaddr*>(&source), sizeof(source)) == 0 &&
                      ::sendto(sender, datagram.constData(), size_t(datagram.size()), 0,
                               reinterpret_cast<const sockaddr*>(&destination),
                               sizeof(destination)) == datagram.size();
    ::close(sender);
    return sent;
}

bool DiscoveryProbe::waitForReply(QByteArray* reply, int timeoutMs) const
{
    pollfd watched {m_socket, POLLIN, 0};
    if (::poll(&watched, 1, timeoutMs) != 1)
        return false;
    // One recv takes one datagram; any bytes of it beyond 2048 are dropped.
    char buffer[2048];
    const ssize_t received = ::recv(m_socket, buffer, sizeof(buffer), 0);
    if (received < 0)
        return false;
    *reply = QByteArray(buffer, int(received));
    return true;
}

QList<QByteArray> DiscoveryProbe::pendingReplies() const
{
    QList<QByteArray> replies;
    QByteArray reply;
    // A timeout of 0 makes poll return at once, so the loop stops at the first moment no datagram
    // is queued; the same reply buffer is reused each round.
    while (waitForReply(&reply, 0))
        replies.append(reply);
    return replies;
}

} // namespace testsupport
