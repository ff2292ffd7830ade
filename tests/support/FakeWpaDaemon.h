#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>

namespace testsupport {

// Plays the wpa_supplicant daemon's control socket for what a real daemon
// cannot be made to say: a datagram socket at a path below the test root,
// served on its own thread. Each request is answered to the sender's
// address from a scripted table: a command takes its replies in turn and
// the last one repeats. Unscripted commands answer "UNKNOWN COMMAND\n",
// except ATTACH and DETACH ("OK\n", which also register and forget the
// sender as the event monitor) and PING ("PONG\n"). Events go only to the
// connection that sent ATTACH. Every command text is recorded.
class FakeWpaDaemon
{
public:
    explicit FakeWpaDaemon(const QString& socketPath);
    ~FakeWpaDaemon();

    FakeWpaDaemon(const FakeWpaDaemon&) = delete;
    FakeWpaDaemon& operator=(const FakeWpaDaemon&) = delete;

    bool isListening() const { return m_socket >= 0; }

    void script(const QByteArray& command, const QList<QByteArray>& replies);
    void script(const QByteArray& command, const QByteArray& reply);

    // While held, requests are recorded but answered only at release.
    void holdReplies();
    void releaseReplies();

    // Sends "<3>" and the event to the attached connection; false when no
    // connection is attached or the send fails.
    bool pushEvent(const QByteArray& event);

    QList<QByteArray> commands() const;
    void clearCommands();
    // Waits until the command has been received, at most timeoutMs.
    bool waitForCommand(const QByteArray& command, int timeoutMs) const;

private:
    struct Peer
    {
        sockaddr_un address;
        socklen_t length;
    };

    void serve();
    void answer(const QByteArray& command, const Peer& peer);
    QByteArray replyTo(const QByteArray& command, const Peer& peer);
    void send(const QByteArray& datagram, const Peer& peer);

    QString m_path;
    int m_socket = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_received;
    QMap<QByteArray, QList<QByteArray>> m_script;
    QList<QByteArray> m_commands;
    bool m_hold = false;
    QList<QPair<QByteArray, Peer>> m_held;
    bool m_attached = false;
    Peer m_monitor{};
};

} // namespace testsupport
