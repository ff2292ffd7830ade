/*
 * Serves a Unix datagram socket on a thread of its own. serve polls the socket together with a
 * wake pipe and hands each datagram to answer, which records the command and picks its reply
 * through replyTo under m_mutex. send then returns the reply to the sender's address. While
 * replies are held, they wait in m_held until releaseReplies sends them on the caller's thread.
 * pushEvent writes to the peer that replyTo stored as the monitor.
 */
#include "tests/support/FakeWpaDaemon.h"

#include <QFile>

#include <chrono>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace testsupport {

namespace {
const size_t kMaxDatagram = 4096;
} // namespace

FakeWpaDaemon::FakeWpaDaemon(const QString& socketPath)
    : m_path(socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must keep room for the terminating zero that address{} supplies. A path that is too
    // long, or a failed pipe, leaves m_socket at -1, so isListening() is false.
    if (static_cast<size_t>(path.size()) >= sizeof(address.sun_path) || ::pipe(m_wake) != 0)
        return;
    // Copies the path, then removes any file left at it, which would otherwise make bind fail.
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ::unlink(path.constData());
    m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    if (m_socket >= 0)
        m_thread = std::thread(&FakeWpaDaemon::serve, this);
}

FakeWpaDaemon::~FakeWpaDaemon()
{
    if (m_thread.joinable()) {
        // One byte on the wake pipe makes serve's poll return with the pipe readable, which ends
        // its loop before the socket is closed.
        const char stop = 's';
        (void)::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    if (m_socket >= 0) {
        ::close(m_socket);
        ::unlink(QFile::encodeName(m_path).constData());
    }
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

void FakeWpaDaemon::script(const QByteArray& command, const QList<QByteArray>& replies)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.insert(command, replies);
}

void FakeWpaDaemon::script(const QByteArray& command, const QByteArray& reply)
{
    script(command, QList<QByteArray>{reply});
}

void FakeWpaDaemon::holdReplies()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = true;
}

void FakeWpaDaemon::releaseReplies()
{
    // The held replies are taken out under the lock but sent after it, in arrival order, each to
    // the peer that asked.
    QList<QPair<QByteArray, Peer>> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = false;
        held.swap(m_held);
    }
    for (const auto& reply : held)
        send(reply.first, reply.second);
}

bool FakeWpaDaemon::pushEvent(const QByteArray& event)
{
    Peer monitor;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_attached)
            return false;
        monitor = m_monitor;
    }
    const QByteArray datagram = "<3>" + event;
    return ::sendto(m_socket, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                    reinterpret_cast<const sockaddr*>(&monitor.address), monitor.length)
           == datagram.size();
}

QList<QByteArray> FakeWpaDaemon::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

void FakeWpaDaemon::clearCommands()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
}

bool FakeWpaDaemon::waitForCommand(const QByteArray& command, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is checked before waiting, so a command recorded earlier returns true at once.
    // Call clearCommands first to wait for a fresh one.
    return m_received.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_commands.contains(command); });
}

void FakeWpaDaemon::serve()
{
    pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    // A poll error or a readable wake pipe ends the loop. The pipe is tested first, so the loop
    // stops even while datagrams are still waiting.
    while (::poll(fds, 2, -1) >= 0 && !(fds[1].revents & POLLIN)) {
        if (!(fds[0].revents & POLLIN))
            continue;
        char buffer[kMaxDatagram];
        Peer peer{};
        peer.length = sizeof(peer.address);
        const ssize_t size =
            ::recvfrom(m_socket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&peer.address), &peer.length);
        if (size >= 0)
            answer(QByteArray(buffer, static_cast<int>(size)), peer);
    }
}

void FakeWpaDaemon::answer(const QByteArray& command, const Peer& peer)
{
    QByteArray reply;
    bool held = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recording, choosing the reply and checking the hold share one lock, so a releaseReplies
        // in between cannot miss a held reply.
        m_commands.append(command);
        reply = replyTo(command, peer);
        held = m_hold;
        if (held)
            m_held.append(qMakePair(reply, peer));
    }
    m_received.notify_all();
    if (!held)
        send(reply, peer);
}

// Called with the mutex held.
QByteArray FakeWpaDaemon::replyTo(const QByteArray& command, const Peer& peer)
{
    auto scripted = m_script.find(command);
    if (scripted != m_script.end() && !scripted->isEmpty())
        return scripted->size() > 1 ? scripted->takeFirst() : scripted->first();
    if (command == "ATTACH" || command == "DETACH") {
        // DETACH also makes its sender the monitor but clears m_attached, so pushEvent sends
        // nothing after it.
        m_attached = command == "ATTACH";
        m_monitor = peer;
        return QByteArrayLiteral("OK\n");
    }
    if (command == "PING")
        return QByteArrayLiteral("PONG\n");
    return QByteArrayLiteral("UNKNOWN COMMAND\n");
}

void FakeWpaDaemon::send(const QByteArray& datagram, const Peer& peer)
{
    ::sendto(m_socket, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
             reinterpret_cast<const sockaddr*>(&peer.address), peer.length);
}

} // namespace testsupport
