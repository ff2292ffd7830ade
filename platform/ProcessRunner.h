#pragma once

#include "platform/ProcessResult.h"

#include <QString>
#include <QStringList>

namespace platform {

// Starts platform tools. Programs are started with an argument vector and
// never through a shell, except by runShell(), which is only for the places
// whose job is to run a shell command. Tool paths are taken as given; callers
// pass fixed tool paths through SystemPaths so that tests can put fakes there.
class ProcessRunner
{
public:
    // Runs the program to its end or until timeoutMs (negative: no limit)
    // has passed, then kills it. stdin is /dev/null.
    static ProcessResult run(const QString& program, const QStringList& arguments, int timeoutMs = -1);

    // Starts the program in the background; nobody waits for it and it
    // leaves no zombie behind. True when it could be started.
    static bool startDetached(const QString& program, const QStringList& arguments);

    // Runs "/bin/sh -c command".
    static ProcessResult runShell(const QString& command, int timeoutMs = -1);
};

} // namespace platform
