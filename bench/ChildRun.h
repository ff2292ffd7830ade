#pragma once

#include <QString>
#include <QStringList>

// Runs a program to its end as a child process (argument vector, no shell,
// stdin from /dev/null, stdout and stderr into files) and measures its wall
// time from the start to the reaped end. The child's maximum resident set
// as wait4 reports it includes the high-water mark of this process (see
// ChildRusage.cpp); measured() starts the program through child_rusage,
// which reports the program's own.
class ChildRun
{
public:
    struct Result
    {
        bool started = false;
        int exitCode = -1; // -1 when the child did not exit normally
        double wallSeconds = 0.0;
        long maxResidentKiB = 0;
    };

    static Result run(const QString& program, const QStringList& arguments, const QString& outputFile,
                      const QString& errorFile);
    // Runs the program through the child_rusage program at helper; its
    // wall time, resident set and exit code are the program's.
    static Result measured(const QString& helper, const QString& program, const QStringList& arguments,
                           const QString& outputFile, const QString& errorFile);
};
