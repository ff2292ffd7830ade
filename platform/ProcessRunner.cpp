#include "platform/ProcessRunner.h"

#include "platform/Clock.h"
#include "platform/MonotonicClock.h"
#include "platform/TerminationRequest.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// The shell that detaches a program only starts it in the background.
constexpr int kDetachWaitMs = 10000;
// How often a run that waits looks for a termination request.
constexpr std::uint64_t kRequestCheckMs = 100;
// The exit code of a child whose program could not be executed.
constexpr int kNotExecuted = 127;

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

// How the collection of a run's output, or the wait for its end, ended.
enum class Collection
{
    Closed,
    TimedOut,
    OutputExceeded,
    Terminated,
};

// The wait's next step: the time left before the deadline, in slices short
// enough to see a termination request soon.
bool nextSlice(const MonotonicClock& clock, std::uint64_t deadline, Collection& stop, std::uint64_t& sliceMs)
{
    if (TerminationRequest::isSet()) {
        stop = Collection::Terminated;
        return false;
    }
    const std::uint64_t now = clock.nowMs();
    if (now >= deadline) {
        stop = Collection::TimedOut;
        return false;
    }
    sliceMs = std::min(deadline - now, kRequestCheckMs);
    return true;
}

// Keeps what one read gave, up to the output limit; false when the stream
// went past it.
bool keep(QByteArray& text, const char* data, ssize_t size)
{
    const ssize_t room = ProcessRunner::kOutputLimit - text.size();
    text.append(data, static_cast<int>(std::min(room, size)));
    return size <= room;
}

// Reads both pipes until they close, the deadline passes, a stream goes
// past the output limit or termination is requested. A failing poll
// abandons the run like the deadline.
Collection collectOutput(Pipe& out, Pipe& err, ProcessResult& result, const MonotonicClock& clock,
                         std::uint64_t deadline)
{
    QByteArray* const texts[2] = {&result.output, &result.errors};
    bool open[2] = {true, true};
    char buffer[4096];
    Collection stop = Collection::Closed;
    std::uint64_t sliceMs = 0;
    while ((open[0] || open[1]) && nextSlice(clock, deadline, stop, sliceMs)) {
        pollfd fds[2] = {{open[0] ? out.readEnd() : -1, POLLIN, 0}, {open[1] ? err.readEnd() : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(sliceMs));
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
    return stop;
}

// Waits for the child's end until the deadline or a termination request,
// as a tool that closed its streams may still run.
Collection awaitExit(pid_t pid, const MonotonicClock& clock, std::uint64_t deadline, int& status)
{
    std::uint64_t pauseMs = 1;
    Collection stop = Collection::Closed;
    std::uint64_t sliceMs = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR))
            return Collection::Closed;
        if (!nextSlice(clock, deadline, stop, sliceMs))
            return stop;
        clock.sleepMs(std::min(pauseMs, sliceMs));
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

// The descriptor becomes the standard one, kept open across the exec.
bool moveTo(int fd, int standard)
{
    if (fd == standard)
        return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, standard) == standard;
}

// Every signal that this process handles goes back to its default action,
// so that no handler of this process runs in the child before the exec.
void defaultHandlers()
{
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        struct sigaction action;
        if (::sigaction(signalNumber, nullptr, &action) != 0 || action.sa_handler == SIG_IGN ||
            action.sa_handler == SIG_DFL)
            continue;
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

// The child between fork and exec: only calls that are safe after a fork
// of a process with threads, nothing that allocates or locks. An exec that
// fails tells its errno through the error pipe.
[[noreturn]] void execChild(pid_t parent, const sigset_t& mask, ArgumentVector& argv, Pipe& out, Pipe& err, Pipe& error)
{
    defaultHandlers();
    ProcessRunner::prepareToolChild(parent);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input >= 0 && moveTo(input, STDIN_FILENO) && moveTo(out.writeEnd(), STDOUT_FILENO) &&
        moveTo(err.writeEnd(), STDERR_FILENO)) {
        ::sigprocmask(SIG_SETMASK, &mask, nullptr);
        ::execve(argv.path(), argv.argv(), environ);
    }
    const int failure = errno;
    if (::write(error.writeEnd(), &failure, sizeof failure) < 0) {
        // The parent sees a failed start by the missing exec all the same.
    }
    ::_exit(kNotExecuted);
}

// Whether the child reached the exec of its program: its end of the error
// pipe closes at the exec and carries an errno when the exec failed.
bool awaitExec(Pipe& error)
{
    error.closeWrite();
    int failure = 0;
    ssize_t got;
    while ((got = ::read(error.readEnd(), &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    return got == 0;
}

// Starts the tool with no signal delivered between the fork and the exec;
// false, with the child reaped, when its program could not be executed.
bool startChild(pid_t& pid, ArgumentVector& argv, Pipe& out, Pipe& err)
{
    Pipe error;
    if (!error.valid())
        return false;
    const pid_t parent = ::getpid();
    sigset_t all;
    sigset_t mask;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &mask);
    pid = ::fork();
    if (pid == 0)
        execChild(parent, mask, argv, out, err, error);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    if (pid < 0)
        return false;
    if (awaitExec(error))
        return true;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

} // namespace

void ProcessRunner::prepareToolChild(pid_t parent)
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(kNotExecuted);
}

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
    const bool started = startChild(pid, argv, out, err);
    out.closeWrite();
    err.closeWrite();
    if (!started)
        return result;

    result.started = true;
    Collection collection = collectOutput(out, err, result, clock, deadline);
    int status = 0;
    if (collection == Collection::Closed)
        collection = awaitExit(pid, clock, deadline, status);
    if (collection != Collection::Closed) {
        result.outputExceeded = collection == Collection::OutputExceeded;
        result.timedOut = collection == Collection::TimedOut;
        killAndReap(pid, status);
    }
    decodeStatus(status, result);
    return result;
}

bool ProcessRunner::startDetached(const QString& program, const QStringList& arguments)
{
    if (::access(program.toLocal8Bit().constData(), X_OK) != 0)
        return false;
    // sh -c 'exec "$0" "$@" &' detaches the program from us without a shell
    // ever interpreting the arguments: they are passed as positional values.
    // Only the shell goes with this process; the program it puts in the
    // background outlives it.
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
