/*
 * Starts a program with posix_spawnp, its streams redirected to files, reaps it with wait4 and
 * returns its exit code, wall time and maximum resident set. measured runs the same through the
 * helper and replaces those figures with the three the helper prints on its stdout.
 */
#include "bench/ChildRun.h"

#include <QFile>
#include <QVector>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// Redirects the child's standard streams: stdin from /dev/null, stdout and
// stderr into the files.
bool prepareStreams(posix_spawn_file_actions_t& actions, const QByteArray& outputFile, const QByteArray& errorFile)
{
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    return posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions, 1, outputFile.constData(), flags, 0644) == 0 &&
           posix_spawn_file_actions_addopen(&actions, 2, errorFile.constData(), flags, 0644) == 0;
}

} // namespace

ChildRun::Result ChildRun::run(const QString& program, const QStringList& arguments, const QString& outputFile,
                               const QString& errorFile)
{
    // storage owns the encoded bytes and argv points into them, so storage must live until the
    // spawn call is done.
    QList<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        storage.append(QFile::encodeName(argument));
    QVector<char*> argv;
    for (QByteArray& item : storage)
        argv.append(item.data());
    argv.append(nullptr);

    Result result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray outputPath = QFile::encodeName(outputFile);
    const QByteArray errorPath = QFile::encodeName(errorFile);
    // The clock starts before the spawn, so the wall time includes starting the program.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    result.started = prepareStreams(actions, outputPath, errorPath) &&
                     posix_spawnp(&pid, argv.first(), &actions, nullptr, argv.data(), environ) == 0;
    // The file actions are freed whether or not the spawn succeeded.
    posix_spawn_file_actions_destroy(&actions);
    if (!result.started)
        return result;

    int status = 0;
    rusage usage{};
    // Retries when a signal interrupts the wait; any other failure returns with started set and
    // exitCode -1.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return result;
    }
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.maxResidentKiB = usage.ru_maxrss;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ChildRun::Result ChildRun::measured(const QString& helper, const QString& program, const QStringList& arguments,
                                    const QString& outputFile, const QString& errorFile)
{
    Result result = run(helper, QStringList{program} + arguments, outputFile, errorFile);
    QFile output(outputFile);
    // A failed helper or unreadable output gives exitCode -1, while started and the helper's own
    // figures stay.
    if (result.exitCode != 0 || !output.open(QIODevice::ReadOnly)) {
        result.exitCode = -1;
        return result;
    }
    // The helper prints "exit RSS seconds"; any other field count is a failure. Example: "0 2048
    // 0.153000" gives exit 0, 2048 KiB and 0.153 s.
    const QList<QByteArray> fields = output.readAll().trimmed().split(' ');
    if (fields.size() != 3) {
        result.exitCode = -1;
        return result;
    }
    result.exitCode = fields.at(0).toInt();
    result.maxResidentKiB = fields.at(1).toLong();
    result.wallSeconds = fields.at(2).toDouble();
    return result;
}
