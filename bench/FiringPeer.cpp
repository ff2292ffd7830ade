// The panel for one short firing of the simulated board, for measurements
// of the board during a firing (bench/callgrind-firing.sh):
//
//   firing_peer [--timescale=F] [--development=N] [--root=DIR] [--callgrind]
//               [--board-option=OPTION ...] [-- COMMAND PREFIX ...]
//
// Starts ovenboard-sim (behind the command prefix, such as valgrind) on a
// fresh simulation root, greets it, downloads and starts a program of a few
// oven minutes and waits until the board is READY again. With --callgrind
// the counters of the board's callgrind are zeroed right before the start
// and dumped at READY, so that the dump covers exactly the firing. Prints
// the control cycles (status pushes) of the firing, the oven seconds they
// took and the lines in which the board reports that it fell behind. The
// monitor pushes once per control cycle, and once more when a cycle runs
// longer than its wait of about 1.09 s (after a phase shift of the loop).

#include "bench/BenchBoardProcess.h"
#include "bench/BenchFiring.h"
#include "bench/BenchPanelLink.h"

#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int mciConnectMs = 300000;
const int mciStepMs = 1800000;
const int mciExitMs = 600000;

struct Settings
{
    double timeScale = 10.0;
    int developmentLevel = 0;
    QString root;
    bool callgrind = false;
    QStringList prefix;
    QStringList boardArguments;
};

bool parse(int argc, char* argv[], Settings& settings)
{
    for (int index = 1; index < argc; ++index) {
        const std::string argument(argv[index]);
        if (argument == "--") {
            for (++index; index < argc; ++index)
                settings.prefix << QString::fromLocal8Bit(argv[index]);
        } else if (argument.rfind("--timescale=", 0) == 0) {
            settings.timeScale = std::strtod(argument.c_str() + 12, nullptr);
        } else if (argument.rfind("--development=", 0) == 0) {
            settings.developmentLevel = std::atoi(argument.c_str() + 14);
        } else if (argument.rfind("--root=", 0) == 0) {
            settings.root = QString::fromStdString(argument.substr(7));
        } else if (argument.rfind("--board-option=", 0) == 0) {
            settings.boardArguments << QString::fromStdString(argument.substr(15));
        } else if (argument == "--callgrind") {
            settings.callgrind = true;
        } else {
            return false;
        }
    }
    return settings.timeScale > 0.0;
}

void callgrindControl(const char* option, std::int64_t processId)
{
    QProcess control;
    control.start(QStringLiteral("callgrind_control"), {QString::fromLatin1(option), QString::number(processId)});
    if (!control.waitForFinished(mciExitMs) || control.exitCode() != 0)
        std::fprintf(stderr, "firing_peer: callgrind_control %s failed\n", option);
}

int countLines(const QByteArray& output, const char* text)
{
    return output.count(text);
}

} // namespace

int main(int argc, char* argv[])
{
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::fprintf(stderr, "usage: firing_peer [--timescale=F] [--development=N] [--root=DIR] [--callgrind] "
                             "[--board-option=OPTION ...] [-- COMMAND PREFIX ...]\n");
        return 2;
    }
    QTemporaryDir temporary;
    const QString root = settings.root.isEmpty() ? temporary.path() : settings.root;
    bench::BenchPanelLink link;
    bench::BenchBoardProcess::Options options;
    options.executable = QStringLiteral(KILN_OVENBOARD_SIM);
    options.prefix = settings.prefix;
    options.timeScale = settings.timeScale;
    options.developmentLevel = settings.developmentLevel;
    options.boardArguments = settings.boardArguments;
    bench::BenchBoardProcess board(root, options);
    if (!board.start(link.port()) || !link.acceptBoard(mciConnectMs)) {
        std::fprintf(stderr, "firing_peer: the board did not connect\n");
        return 1;
    }
    const std::int64_t processId = board.processId();
    bench::BenchFiring::Hooks hooks;
    if (settings.callgrind) {
        hooks.beforeStart = [processId] { callgrindControl("--zero", processId); };
        hooks.afterReady = [processId] { callgrindControl("--dump", processId); };
    }
    bench::BenchFiring firing(link, mciStepMs);
    bench::BenchFiring::Result result;
    const bool fired = firing.run(hooks, result);
    const int exitCode = board.terminate(mciExitMs);
    const QByteArray output = board.output();
    if (!fired) {
        std::fprintf(stderr, "firing_peer: %s\n%s\n", firing.error().c_str(), output.right(3000).constData());
        return 1;
    }
    std::printf("board_pid=%lld\n", static_cast<long long>(processId));
    std::printf("status_pushes=%zu\n", result.pushes);
    std::printf("oven_seconds=%.0f\n", result.wallSeconds * settings.timeScale);
    std::printf("program_seconds=%u\n", result.programSeconds);
    const bench::BenchSamples& intervals = result.pushIntervals;
    std::printf("push_interval_oven_ms_median=%.0f\npush_interval_oven_ms_min=%.0f\n"
                "push_interval_oven_ms_p99=%.0f\n",
                intervals.median() * settings.timeScale, intervals.minimum() * settings.timeScale,
                intervals.percentile(99.0) * settings.timeScale);
    std::printf("wall_seconds=%.1f\n", result.wallSeconds);
    std::printf("runner_drift_lines=%d\n", countLines(output, "//elapsedTime is drifting"));
    std::printf("loop_period_resets=%d\n",
                countLines(output, "FATAL ERROR # 1990 ") + countLines(output, "FATAL ERROR # 1995 "));
    std::printf("board_exit=%d\n", exitCode);
    return exitCode == 0 ? 0 : 1;
}
