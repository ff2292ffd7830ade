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

#include <algorithm>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// The shell that detaches a program only starts it in the background.
constexpr int kDetachWaitMs = 10000;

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

// How the collection of a run's output ended.
enum class Collection
{
    Closed,
    TimedOut,
    OutputExceeded,
};

// Keeps what one read gave, up to the output limit; false when the stream
// went past it.
bool keep(QByteArray& text, const char* data, ssize_t size)
{
    const ssize_t room = ProcessRunner::kOutputLimit - text.size();
    text.append(data, static_cast<int>(std::min(room, size)));
    return size <= room;
}

// Reads both pipes until they close, the deadline passes or a stream goes
// past the output limit. A failing poll abandons the run like the deadline.
Collection collectOutput(Pipe& out, Pipe& err, ProcessResult& result, const MonotonicClock& clock,
                         std::uint64_t deadline)
{
    QByteArray* const texts[2] = {&result.output, &result.errors};
    bool open[2] = {true, true};
    char buffer[4096];
    while (open[0] || open[1]) {
        const std::uint64_t now = clock.nowMs();
        if (now >= deadline)
            return Collection::TimedOut;
        pollfd fds[2] = {{open[0] ? out.readEnd() : -1, POLLIN, 0}, {open[1] ? err.readEnd() : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(deadline - now));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Collection::TimedOut;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0 && !keep(*texts[i], buffer, got))
                return Collection::OutputExceeded;
            if (got == 0 || (got < 0 && errno != EINTR))
                open[i] = false;
        }
    }
    return Collection::Closed;
}

// Waits for the child's end until the deadline, as a tool that closed its
// streams may still run. False when the deadline came first.
bool awaitExit(pid_t pid, const MonotonicClock& clock, std::uint64_t deadline, int& status)
{
    std::uint64_t pauseMs = 1;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR))
            return true;
        const std::uint64_t now = clock.nowMs();
        if (now >= deadline)
            return false;
        clock.sleepMs(std::min(pauseMs, deadline - now));
        pauseMs = std::min<std::uint64_t>(pauseMs * 2, 50);
    }
}

// The tool and whatever it started in its process group; then its end,
// which SIGKILL does not let wait.
void killAndReap(pid_t pid, int& status)
{
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void decodeStatus(int status, ProcessResult& result)
{
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
}

// Each tool starts a process group of its own, so that whatever it starts
// goes with it when it is killed.
int spawnInGroup(pid_t& pid, ArgumentVector& argv, Pipe& out, Pipe& err)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.writeEnd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.writeEnd(), STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawn(&pid, argv.path(), &actions, &attributes, argv.argv(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

} // namespace

ProcessResult ProcessRunner::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    ProcessResult result;
    if (timeoutMs <= 0)
        return result;
    ArgumentVector argv(program, arguments);
    Pipe out;
    Pipe err;
    if (!out.valid() || !err.valid())
        return result;

    const MonotonicClock clock;
    const std::uint64_t deadline = clock.nowMs() + static_cast<std::uint64_t>(timeoutMs);
    pid_t pid = -1;
    const int spawned = spawnInGroup(pid, argv, out, err);
    out.closeWrite();
    err.closeWrite();
    if (spawned != 0)
        return result;

    result.started = true;
    const Collection collection = collectOutput(out, err, result, clock, deadline);
    int status = 0;
    if (collection != Collection::Closed || !awaitExit(pid, clock, deadline, status)) {
        result.outputExceeded = collection == Collection::OutputExceeded;
        result.timedOut = !result.outputExceeded;
        killAndReap(pid, status);
    }
    decodeStatus(status, result);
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
    return run(QStringLiteral("/bin/sh"), shellArguments, kDetachWaitMs).succeeded();
}

ProcessResult ProcessRunner::runShell(const QString& command, int timeoutMs)
{
    return run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}, timeoutMs);
}

} // namespace platform
