#pragma once

#include "platform/ProcessResult.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace platform {

// Starts platform tools. Programs are started with an argument vector and
// never through a shell, except by runShell(), which is only for the places
// whose job is to run a shell command. Tool paths are taken as given; callers
// pass fixed tool paths through SystemPaths so that tests can put fakes there.
//
// Nothing waits for a tool without bounds: every run has a time limit, and
// what a tool writes is collected up to kOutputLimit bytes per stream. A tool
// that passes either is killed together with every process it started in its
// process group, and its run fails (timedOut, outputExceeded). So is a tool
// that runs when termination is requested (platform::TerminationRequest): it
// is killed at once and its run fails (signal SIGKILL). A tool never
// outlives the thread that started it: it is killed when that thread ends,
// also when this process dies; run() holds its thread until the tool's end.
class ProcessRunner
{
public:
    // The most kept of each of a tool's standard output and error output.
    static constexpr int kOutputLimit = 4 * 1024 * 1024;

    // Runs the program to its end or until timeoutMs has passed, then kills
    // it. A limit that is not positive is refused: nothing is started and the
    // result says so (started false). stdin is /dev/null.
    static ProcessResult run(const QString& program, const QStringList& arguments, int timeoutMs);

    // Starts the program in the background; nobody waits for it and it
    // leaves no zombie behind. True when it could be started.
    static bool startDetached(const QString& program, const QStringList& arguments);

    // Runs "/bin/sh -c command" as run() does.
    static ProcessResult runShell(const QString& command, int timeoutMs);

    // For a tool's child between fork and exec, and safe there (no lock, no
    // allocation): the child leads a process group of its own and is killed
    // (SIGKILL) when the thread that forked it ends; when the parent, noted
    // before the fork, has gone already, the child ends here. Every runner of
    // tools calls it in its child.
    static void prepareToolChild(pid_t parent);
};

} // namespace platform
