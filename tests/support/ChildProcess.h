#pragma once

#include "platform/ProcessResult.h"

#include <functional>
#include <sys/types.h>

namespace testsupport {

// Runs a function in a forked child process, for tests that need a fresh
// process (singletons, process-wide flags, signals) or that kill a worker.
class ChildProcess
{
public:
    explicit ChildProcess(std::function<int()> body);
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }

    // Waits for the child; kills it after timeoutMs. The output of the child
    // is collected in the result.
    platform::ProcessResult wait(int timeoutMs);
    // Whether the child has ended, without waiting; an ended child is reaped.
    // Collects what the child has written so far.
    bool ended();
    // Kills the child with the signal and reaps it.
    platform::ProcessResult kill(int signal);

    // Forks, runs the body and waits at most timeoutMs.
    static platform::ProcessResult run(std::function<int()> body, int timeoutMs);

private:
    platform::ProcessResult finish(int status);
    void drain();

    pid_t m_pid;
    int m_out;
    int m_err;
    platform::ProcessResult m_result;
};

} // namespace testsupport
