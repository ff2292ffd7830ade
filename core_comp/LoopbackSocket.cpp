/*
 * Opens IPv4 TCP sockets on the loopback interface: a listener, a plain client, and a client bound
 * to a chosen local source address. Each returns the descriptor, or -1 with errno from the failing
 * call, and closes any socket it opened on the way.
 */
#include "core_comp/LoopbackSocket.h"

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace OZR_BRX2 {

namespace {

sockaddr_in loopbackAddress(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Closes the socket and gives -1, keeping the errno of the failure.
int failed(int fd)
{
    // close may overwrite errno, so the failure's value is saved and restored around it.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

} // namespace

int LoopbackSocket::listenOn(std::uint16_t& port, int backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // SO_REUSEADDR lets the port be bound again while old connections linger in TIME_WAIT; its
    // result is not checked.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Port 0 lets the kernel pick a free port; getsockname then writes the port actually bound
    // back into the caller's variable.
    sockaddr_in address = loopbackAddress(port);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return failed(fd);
    port = ntohs(address.sin_port);
    return fd;
}

int LoopbackSocket::connectTo(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in address = loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return failed(fd);
    return fd;
}

int LoopbackSocket::connectFrom(const char* sourceAddress, std::uint16_t port, int receiveBuffer)
{
    sockaddr_in source{};
    source.sin_family = AF_INET;
    // An unparsable source address fails before any socket exists, with errno set to EINVAL.
    if (::inet_pton(AF_INET, sourceAddress, &source.sin_addr) != 1) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The receive buffer is set before connecting so that it can shape the connection's window;
    // zero or negative keeps the system default.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const sockaddr_in target = loopbackAddress(port);
    // Binding with source port 0 fixes only the local address, and the kernel still picks the
    // port.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0)
        return failed(fd);
    // TCP_NODELAY sends small frames at once instead of holding them to coalesce; a failure here
    // is ignored.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

} // namespace OZR_BRX2
