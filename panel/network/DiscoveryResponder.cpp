/*
 * open creates the request socket and records the port it actually got. run then blocks in
 * recvfrom, cuts each datagram at its first NUL and passes it to answer, which replies only to an
 * exact "qLumIdent". Each reply goes out through sendWord on a fresh socket bound to the same
 * local address on a port the system chooses. The reply carries the kind prefix, '#', the serial
 * and a closing NUL. stop sets the flag and shuts the socket down, so a blocked recvfrom returns.
 */
#include "panel/network/DiscoveryResponder.h"

#include <QDebug>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const char* const mcszRequest = "qLumIdent";

void print(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// The bind address of the settings, or any address when it is empty or
// cannot be read.
sockaddr_in localAddress(const QString& bindAddress, quint16 port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!bindAddress.isEmpty())
        inet_pton(AF_INET, bindAddress.toLatin1().constData(), &address.sin_addr);
    return address;
}

QByteArray replyFor(int guiType, const char* serial)
{
    // GUI type 1 with serial 42 gives "topazglow#42". Any type other than 1 and 2 gives an empty
    // array, and sendWord then sends nothing.
    if (guiType == 1)
        return QByteArray("topazglow#") + serial;
    if (guiType == 2)
        return QByteArray("prestiva2#") + serial;
    return QByteArray();
}
} // namespace

DiscoveryResponder::DiscoveryResponder(const platform::DiscoveryNetwork& network)
    : mNetwork(network)
{
}

DiscoveryResponder::~DiscoveryResponder()
{
    if (mSocket >= 0)
        ::close(mSocket);
}

bool DiscoveryResponder::open()
{
    // SOCK_CLOEXEC keeps child processes from inheriting the descriptor.
    mSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (mSocket < 0)
        return false;
    const int broadcast = 1;
    if (::setsockopt(mSocket, SOL_SOCKET, SO_BROADCAST, &broadcast, sizeof(broadcast)) < 0) {
        std::fprintf(stderr, "setsockopt (SO_BROADCAST): %s\n", std::strerror(errno));
        // On this failure and on a failed bind the socket stays open, and the destructor closes
        // it.
        return false;
    }
    sockaddr_in address = localAddress(mNetwork.bindAddress, mNetwork.requestPort);
    if (::bind(mSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) < 0) {
        std::printf("cannot bind port number %d \n", int(mNetwork.requestPort));
        std::fflush(stdout);
        return false;
    }
    socklen_t length = sizeof(address);
    ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length);
    mBoundPort = ntohs(address.sin_port);
    return true;
}

void DiscoveryResponder::run(const QString& serial, int guiType)
{
    const QByteArray serialBytes = serial.toUtf8();
    std::printf("waiting for data on port UDP %u\n", unsigned(mBoundPort.load()));
    std::fflush(stdout);
    // For UDP, recvfrom keeps only the first 100 bytes of a longer datagram and drops the rest.
    char datagram[mciMaxRequest];
    while (!mStopping.load()) {
        sockaddr_in sender {};
        socklen_t senderLength = sizeof(sender);
        const ssize_t received = ::recvfrom(mSocket, datagram, sizeof(datagram), 0,
                                            reinterpret_cast<sockaddr*>(&sender), &senderLength);
        // This is checked again after the receive, because stop() makes recvfrom return and the
        // result is then meaningless.
        if (mStopping.load())
            break;
        if (received < 0) {
            print("cannot receive data ");
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &sender.sin_addr, text, sizeof(text));
        // The sender's port is only printed; the reply always goes to the configured reply port.
        answer(QByteArray(text), ntohs(sender.sin_port), requestOf(datagram, int(received)), serialBytes, guiType);
    }
}

void DiscoveryResponder::answer(const QByteArray& address, quint16 port, const QByteArray& request,
                                const QByteArray& serial, int guiType) const
{
    std::printf("from %s:UDP%u : %s \n", address.constData(), unsigned(port), request.constData());
    std::fflush(stdout);
    // The comparison is exact, so "qLumIdent" in another letter case is ignored, while "qLumIdent"
    // followed by a NUL and more bytes matches.
    if (request != mcszRequest)
        return;
    print("Bingo!!! ");
    sendWord(address.constData(), serial.constData(), guiType);
}

// Unblocks the receive; the loop sees the flag and ends.
void DiscoveryResponder::stop()
{
    mStopping.store(true);
    if (mSocket >= 0)
        ::shutdown(mSocket, SHUT_RDWR);
}

// The reply socket has no broadcast option: a request whose source claims a
// broadcast address is not answered.
bool DiscoveryResponder::sendWord(const char* address, const char* serial, int guiType) const
{
    qDebug() << "send guiType: " << guiType;
    sockaddr_in destination {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(mNetwork.replyPort);
    if (inet_pton(AF_INET, address, &destination.sin_addr) != 1) {
        print("unknown host ");
        return false;
    }
    std::printf("sending data to '%s' (IP : %s) \n", address, address);
    std::fflush(stdout);
    const int replySocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (replySocket < 0) {
        print("cannot open socket ");
        return false;
    }
    // Port 0 lets the system pick the source port, on the same bind address as the request socket.
    const sockaddr_in local = localAddress(mNetwork.bindAddress, 0);
    if (::bind(replySocket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) < 0) {
        print("cannot bind port");
        ::close(replySocket);
        return false;
    }
    qDebug() << "Serial: " << serial;
    const QByteArray reply = replyFor(guiType, serial);
    // Having nothing to send counts as success.
    bool sent = true;
    if (!reply.isEmpty()) {
        // Sending size()+1 bytes includes the QByteArray's terminating NUL, so "topazglow#42" goes
        // out as 13 bytes.
        sent = ::sendto(replySocket, reply.constData(), size_t(reply.size()) + 1, 0,
                        reinterpret_cast<const sockaddr*>(&destination), sizeof(destination)) == reply.size() + 1;
        if (!sent)
            print("cannot send data ");
    }
    ::close(replySocket);
    return sent;
}

QByteArray DiscoveryResponder::requestOf(const char* datagram, int length)
{
    // The search is bounded by length, so a datagram without a NUL keeps every received byte.
    const void* const end = std::memchr(datagram, '\0', size_t(length));
    return QByteArray(datagram, end ? int(static_cast<const char*>(end) - datagram) : length);
}
