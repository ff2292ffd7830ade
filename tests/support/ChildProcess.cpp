#include "tests/support/ChildProcess.h"

#include "platform/MonotonicClock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// How long a fork waits at most for the other threads to sleep.
constexpr std::uint64_t kQuietWaitMs = 2000;

// Whether a thread of this process other than the caller runs or waits for
// a processor: its state in /proc is 'R'.
bool anotherThreadRuns()
{
    const QString self = QString::number(::syscall(SYS_gettid));
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == self)
            continue;
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int nameEnd = line.lastIndexOf(')');
        if (nameEnd >= 0 && line.mid(nameEnd + 2, 1) == "R")
            return true;
    }
    return false;
}

// A thread that is inside the memory allocator when the process forks
// leaves the allocator's lock taken in the child for good, and the child's
// first allocation hangs; the sanitizers' allocator takes no lock around a
// fork. A thread that Qt reports finished may still be freeing its caches.
// So the fork waits, within a bound, for a moment when every other thread
// sleeps.
void awaitSleepingThreads()
{
    const platform::MonotonicClock clock;
    const std::uint64_t deadline = clock.nowMs() + kQuietWaitMs;
    while (anotherThreadRuns() && clock.nowMs() < deadline)
        ::usleep(500);
}

} // namespace

ChildProcess::ChildProcess(std::function<int()> body)
    : m_pid(-1)
    , m_out(-1)
    , m_err(-1)
{
    int out[2];
    int err[2];
    if (pipe(out) != 0)
        return;
    if (pipe(err) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    std::fflush(nullptr);
    awaitSleepingThreads();
    m_pid = fork();
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(err[0]);
        int code = 1;
        try {
            code = body();
        } catch (...) {
            code = 3;
        }
        std::fflush(nullptr);
        _exit(code);
    }
    ::close(out[1]);
    ::close(err[1]);
    m_out = out[0];
    m_err = err[0];
    m_result.started = m_pid > 0;
    fcntl(m_out, F_SETFL, O_NONBLOCK);
    fcntl(m_err, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0)
        kill(SIGKILL);
    if (m_out >= 0)
        ::close(m_out);
    if (m_err >= 0)
        ::close(m_err);
}

void ChildProcess::drain()
{
    char buffer[4096];
    ssize_t got;
    while (m_out >= 0 && (got = ::read(m_out, buffer, sizeof buffer)) > 0)
        m_result.output.append(buffer, static_cast<int>(got));
    while (m_err >= 0 && (got = ::read(m_err, buffer, sizeof buffer)) > 0)
        m_result.errors.append(buffer, static_cast<int>(got));
}

platform::ProcessResult ChildProcess::finish(int status)
{
    drain();
    m_pid = -1;
    if (WIFEXITED(status))
        m_result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        m_result.signal = WTERMSIG(status);
    return m_result;
}

platform::ProcessResult ChildProcess::wait(int timeoutMs)
{
    if (m_pid <= 0)
        return m_result;
    const platform::MonotonicClock clock;
    const std::uint64_t deadline = clock.nowMs() + static_cast<std::uint64_t>(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid)
            return finish(status);
        if (done < 0 && errno != EINTR)
            return m_result;
        if (clock.nowMs() >= deadline) {
            m_result.timedOut = true;
            return kill(SIGKILL);
        }
        pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        ::poll(fds, 2, 10);
        drain();
    }
}

bool ChildProcess::ended()
{
    drain();
    if (m_pid <= 0)
        return true;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
        return false;
    finish(status);
    return true;
}

platform::ProcessResult ChildProcess::kill(int signal)
{
    if (m_pid <= 0)
        return m_result;
    ::kill(m_pid, signal);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    return finish(status);
}

platform::ProcessResult ChildProcess::run(std::function<int()> body, int timeoutMs)
{
    ChildProcess child(std::move(body));
    return child.wait(timeoutMs);
}

} // namespace testsupport
