// child_rusage PROGRAM [ARGUMENT...]
//
// Runs the program with the given arguments, waits for it and writes one
// line to stdout: "<exit code> <maximum resident set in KiB> <wall seconds>"
// (exit code -1 when it did not exit normally, 127 when it could not be
// started).
//
// A child's maximum resident set as wait4 reports it is at least the
// resident high-water mark of the process that started it, since the
// kernel carries that over when the child replaces its image. The
// benchmarks hold large data sets, so they start the programs they measure
// through this small process, whose own high-water mark is a few hundred
// KiB. Plain C library only, no Qt.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        std::printf("127 0 0\n");
        return 0;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return 1;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d %ld %.6f\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss, wall);
    return 0;
}
