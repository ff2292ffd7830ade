#include "tests/platform/ToolEndPipe.h"

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace testsupport {

ToolEndPipe::ToolEndPipe()
    : m_read(-1)
    , m_write(-1)
    , m_ended(false)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    m_read = fds[0];
    m_write = fds[1];
}

ToolEndPipe::~ToolEndPipe()
{
    const pid_t tool = m_received.trimmed().toInt();
    if (!m_ended && tool > 0)
        ::kill(tool, SIGKILL);
    closeWriteEnd();
    if (m_read >= 0)
        ::close(m_read);
}

void ToolEndPipe::closeWriteEnd()
{
    if (m_write >= 0)
        ::close(m_write);
    m_write = -1;
}

bool ToolEndPipe::awaitStart(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_received.contains('\n') && !m_ended && timer.elapsed() < timeoutMs) {
        pollfd fd = {m_read, POLLIN, 0};
        if (::poll(&fd, 1, int(timeoutMs - timer.elapsed())) <= 0)
            continue;
        char buffer[64];
        const ssize_t got = ::read(m_read, buffer, sizeof buffer);
        if (got > 0)
            m_received.append(buffer, int(got));
        else if (got == 0 || errno != EINTR)
            m_ended = true;
    }
    return m_received.contains('\n');
}

qint64 ToolEndPipe::awaitEnd(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_ended && timer.elapsed() < timeoutMs) {
        pollfd fd = {m_read, POLLIN, 0};
        if (::poll(&fd, 1, int(timeoutMs - timer.elapsed())) <= 0)
            continue;
        char buffer[64];
        const ssize_t got = ::read(m_read, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR))
            m_ended = true;
    }
    return m_ended ? timer.elapsed() : -1;
}

// The pipe is opened again by its path below /dev/fd: a redirection to a
// descriptor number ("echo $$ >&12") fails in dash from 10 on, and the
// number of the write end is as high as the descriptors the test process
// holds already.
QByteArray ToolEndPipe::standInCommands(int sleepSeconds) const
{
    return "echo $$ > /dev/fd/" + QByteArray::number(m_write) + "\nexec sleep " + QByteArray::number(sleepSeconds) +
           "\n";
}

} // namespace testsupport
