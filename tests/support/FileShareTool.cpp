/*
 * Drives one file-share exchange over a loopback TCP socket. run starts play on a thread, and play
 * reads lines with readLine, writes with sendAll and sendContent, and drains the rest with
 * readUntilClosed. Every read goes through receive, which appends to m_received and sets
 * m_closedByPanel when recv reports the end. m_finished is set after play returns, or at once when
 * run cannot play, so tests read received() and closedByPanel() only after isFinished().
 */
#include "tests/support/FileShareTool.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace testsupport {

namespace {
const QByteArray kReady = "qLum_Ready\n";
const QByteArray kAwaiting = "qLum_Awaiting_Image\n";
} // namespace

QByteArray FileShareTool::request(const QByteArray& name, const QByteArray& size)
{
    return "fileInfo;" + name + ';' + size + '\n';
}

FileShareTool::Script FileShareTool::file(const QByteArray& name, const QByteArray& content)
{
    Script script;
    // The size is the content's byte count. For example, name a.bin with content "abc" gives
    // "fileInfo;a.bin;3\n".
    script.request = request(name, QByteArray::number(content.size()));
    script.content = content;
    return script;
}

FileShareTool::FileShareTool(quint16 port, int deadlineMs)
    : m_deadlineMs(deadlineMs)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket >= 0 && ::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

FileShareTool::~FileShareTool()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

void FileShareTool::run(const Script& script)
{
    // A second call, or a failed connection, marks the exchange finished without playing, so a
    // test waiting on isFinished() does not hang.
    if (m_thread.joinable() || m_socket < 0) {
        m_finished.store(true);
        return;
    }
    m_thread = std::thread([this, script] {
        play(script);
        m_finished.store(true);
    });
}

void FileShareTool::play(const Script& script)
{
    QByteArray line;
    if (!readLine(&line, m_deadlineMs))
        return;
    // After any other first line the tool sends nothing and only records what follows, until close
    // or deadline.
    if (line != kReady) {
        readUntilClosed(m_deadlineMs);
        return;
    }
    if (script.splitRequest) {
        // The first piece is the integer half: a 20-byte request goes out as bytes 0-9, then
        // 10-19.
        const int middle = script.request.size() / 2;
        if (!sendAll(script.request.left(middle)))
            return;
        // Used here as a pause of pauseMs that still records bytes and notices a close.
        readUntilClosed(script.pauseMs);
        if (m_closedByPanel || !sendAll(script.request.mid(middle)))
            return;
    } else if (!sendAll(script.request)) {
        return;
    }
    if (!readLine(&line, m_deadlineMs))
        return;
    if (line == kAwaiting)
        sendContent(script);
    readUntilClosed(m_deadlineMs);
}

bool FileShareTool::sendContent(const Script& script)
{
    switch (script.mode) {
    case Mode::Whole:
        return sendAll(script.content + script.extra);
    case Mode::Slow:
        // Each chunk is followed by the pause, the last chunk too. The extra bytes then go in a
        // write of their own.
        for (int from = 0; from < script.content.size(); from += script.chunkSize) {
            if (!sendAll(script.content.mid(from, script.chunkSize)))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(script.pauseMs));
        }
        return sendAll(script.extra);
    case Mode::Stalling:
        return sendAll(script.content.left(script.stopAfter));
    case Mode::Closing:
        // After these bytes only the sending side is shut, so the panel sees the end of data while
        // its replies can still be read.
        if (!sendAll(script.content.left(script.stopAfter)))
            return false;
        ::shutdown(m_socket, SHUT_WR);
        return true;
    }
    return false;
}

bool FileShareTool::sendAll(const QByteArray& bytes)
{
    for (int sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
        const ssize_t written = ::send(m_socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (written < 0)
            return false;
        sent += int(written);
    }
    return true;
}

bool FileShareTool::readLine(QByteArray* line, int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    // The search starts at m_lineStart, so lines already returned are skipped while m_received
    // keeps every byte.
    while (m_received.indexOf('\n', m_lineStart) < 0) {
        // The time left shrinks after each receive, so the whole line shares one deadline. At 0,
        // poll only checks.
        const int left = std::max(0, waitMs - int(waited.elapsed()));
        if (receive(left) <= 0)
            return false;
    }
    const int end = m_received.indexOf('\n', m_lineStart) + 1;
    *line = m_received.mid(m_lineStart, end - m_lineStart);
    m_lineStart = end;
    return true;
}

void FileShareTool::readUntilClosed(int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int left = std::max(0, waitMs - int(waited.elapsed()));
        if (receive(left) <= 0)
            return;
    }
}

int FileShareTool::receive(int waitMs)
{
    if (m_closedByPanel)
        return 0;
    pollfd watched {m_socket, POLLIN, 0};
    if (::poll(&watched, 1, waitMs) != 1)
        return -1;
    char buffer[4096];
    const ssize_t count = ::recv(m_socket, buffer, sizeof(buffer), 0);
    // A recv error counts as the panel closing, just like an orderly end.
    if (count <= 0) {
        m_closedByPanel = true;
        return 0;
    }
    m_received.append(buffer, int(count));
    return int(count);
}

} // namespace testsupport
