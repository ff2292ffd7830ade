#include "platform/ProcessRunner.h"

#include "platform/Clock.h"
#include "platform/MonotonicClock.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace platform {

namespace {

// Argument vector that keeps its strings alive for the exec call.
class ArgumentVector
{
public:
    ArgumentVector(const QString& program, const QStringList& arguments)
    {
        m_strings.push_back(program.toLocal8Bit());
        for (const QString& argument : arguments)
            m_strings.push_back(argument.toLocal8Bit());
        for (QByteArray& string : m_strings)
            m_pointers.push_back(string.data());
        m_pointers.push_back(nullptr);
    }

    char* const* argv() { return m_pointers.data(); }
    const char* path() const { return m_strings.front().constData(); }

private:
    std::vector<QByteArray> m_strings;
    std::vector<char*> m_pointers;
};

class Pipe
{
public:
    Pipe()
    {
        if (pipe2(m_fds, O_CLOEXEC) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    bool valid() const { return m_fds[0] >= 0; }
    int readEnd() const { return m_fds[0]; }
    int writeEnd() const { return m_fds[1]; }
    void closeRead() { closeFd(m_fds[0]); }
    void closeWrite() { closeFd(m_fds[1]); }

private:
    static void closeFd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int m_fds[2];
};

// Reads both pipes until they close or the deadline passes. False on time-out.
bool collectOutput(Pipe& out, Pipe& err, ProcessResult& result, int timeoutMs)
{
    const MonotonicClock clock;
    const std::uint64_t deadline = timeoutMs < 0 ? 0 : clock.nowMs() + static_cast<std::uint64_t>(timeoutMs);
    bool outOpen = true;
    bool errOpen = true;
    char buffer[4096];
    while (outOpen || errOpen) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const std::uint64_t now = clock.nowMs();
            if (now >= deadline)
                return false;
            wait = static_cast<int>(deadline - now);
        }
        pollfd fds[2] = {{outOpen ? out.readEnd() : -1, POLLIN, 0}, {errOpen ? err.readEnd() : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return true;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0)
                (i == 0 ? result.output : result.errors).append(buffer, static_cast<int>(got));
            else if (got == 0 || errno != EINTR)
                (i == 0 ? outOpen : errOpen) = false;
        }
    }
    return true;
}

void reap(pid_t pid, ProcessResult& result)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
}

} // namespace

ProcessResult ProcessRunner::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    ProcessResult result;
    ArgumentVector argv(program, arguments);
    Pipe out;
    Pipe err;
    if (!out.valid() || !err.valid())
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.writeEnd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.writeEnd(), STDERR_FILENO);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv.path(), &actions, nullptr, argv.argv(), environ);
    posix_spawn_file_actions_destroy(&actions);
    out.closeWrite();
    err.closeWrite();
    if (spawned != 0)
        return result;

    result.started = true;
    if (!collectOutput(out, err, result, timeoutMs)) {
        result.timedOut = true;
        ::kill(pid, SIGKILL);
    }
    reap(pid, result);
    // A program that could not be executed exits with 127 from the spawn
    // helper; report it as not started.
    if (result.exitCode == 127 && ::access(argv.path(), X_OK) != 0)
        result.started = false;
    return result;
}

bool ProcessRunner::startDetached(const QString& program, const QStringList& arguments)
{
    if (::access(program.toLocal8Bit().constData(), X_OK) != 0)
        return false;
    // sh -c 'exec "$0" "$@" &' detaches the program from us without a shell
    // ever interpreting the arguments: they are passed as positional values.
    QStringList shellArguments{QStringLiteral("-c"), QStringLiteral("\"$0\" \"$@\" </dev/null >/dev/null 2>&1 &"),
                               program};
    shellArguments += arguments;
    return run(QStringLiteral("/bin/sh"), shellArguments).succeeded();
}

ProcessResult ProcessRunner::runShell(const QString& command, int timeoutMs)
{
    return run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}, timeoutMs);
}

} // namespace platform
