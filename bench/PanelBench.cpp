// The panel's side of the oven link, measured on loopback against the real
// link (CoreComManager), facade (KxUpdater), oven state machines, oven
// objects and oven list (Oven, OvenControl) in an offscreen QML view with
// the software backend, and plain-socket oven boards:
//
//   panel_bench [--pushes=N] [--changes=N] [--poll-ms=N]
//
// (a) the receive path: status pushes back to back on 1 and on 4
//     connections, from the write to the value being readable through the
//     facade (--pushes per connection, default 20000);
// (b) status to QML: chamber-temperature changes at random phases of the
//     poll, from the write to a QML binding on ovenCurrentRealTemp showing
//     the value, with 1 and 4 ovens at once (--changes per oven, default
//     60), and the work of each poll on the GUI thread.
//
// The facade's own timer drives the poll at its 1000 ms. --poll-ms with
// another period is for quick runs: the benchmark's timer then runs the
// poll's two steps (state machines, refresh signal) at that period.

#include "bench/BenchSamples.h"
#include "bench/BenchStatusBoard.h"
#include "bench/PanelStatusView.h"
#include "bench/PollWorkClock.h"
#include "bench/ReceivePathMeter.h"
#include "bench/StatusToQmlMeter.h"
#include "panel/CoreComManager.h"
#include "panel/KxUpdater.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "panel/oven/OvenControl.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const int mciFacadePollMs = 1000;
const int mciConnectMs = 10000;
const std::size_t mciWarmUpPushes = 500;
const double mcdReceiveTargetMs = 1.0;
const double mcdWorstLatencyTarget = 1.05;
const double mcdPollWorkTarget = 0.02;
const int mciOvenCounts[] = {1, 4};
// The chamber temperature of a board's first push, in tenths of a degree.
const std::int32_t mciFirstTemperatureTenths = 2000;

struct Settings
{
    std::size_t pushes = 20000;
    std::size_t changes = 60;
    int pollMs = mciFacadePollMs;
};

struct Row
{
    int ovens = 0;
    bench::BenchSamples receive;
    bench::BenchSamples shown;
    bench::BenchSamples pollTotal;
    bench::BenchSamples pollMachines;
    bench::BenchSamples pollRefresh;
    bench::BenchSamples pollCpu;
    bench::BenchSamples pollIntervals;
};

bool parse(int argc, char* argv[], Settings& settings)
{
    for (int index = 1; index < argc; ++index) {
        const std::string argument(argv[index]);
        if (argument.rfind("--pushes=", 0) == 0)
            settings.pushes = std::strtoul(argument.c_str() + 9, nullptr, 10);
        else if (argument.rfind("--changes=", 0) == 0)
            settings.changes = std::strtoul(argument.c_str() + 10, nullptr, 10);
        else if (argument.rfind("--poll-ms=", 0) == 0)
            settings.pollMs = std::atoi(argument.c_str() + 10);
        else
            return false;
    }
    return settings.pushes > 0 && settings.changes > 0 && settings.pollMs >= 20;
}

// Connects the boards not yet connected, each pushing its status once it
// holds its slot (READY moves its state machine out of the shutdown state),
// and runs the event loop until the oven list shows them all.
bool connectBoards(const std::vector<bench::BenchStatusBoard*>& boards, std::size_t alreadyConnected,
                   bench::PanelStatusView& view)
{
    const std::uint16_t port = CoreComManager::instance().boundPort();
    for (std::size_t index = alreadyConnected; index < boards.size(); ++index)
        if (!boards[index]->connectTo(port))
            return false;
    QElapsedTimer elapsed;
    elapsed.start();
    for (std::size_t index = alreadyConnected; index < boards.size(); ++index) {
        while (!KxUpdater::instance()->isOvenConnected(boards[index]->position())) {
            if (elapsed.elapsed() > mciConnectMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        if (!boards[index]->push(mciFirstTemperatureTenths, nullptr))
            return false;
    }
    return view.waitForOvens(static_cast<int>(boards.size()), mciConnectMs);
}

bool measure(const Settings& settings, const std::vector<bench::BenchStatusBoard*>& boards,
             bench::PollWorkClock& pollClock, bench::StatusToQmlMeter& qmlMeter, Row& row)
{
    row.ovens = static_cast<int>(boards.size());
    bench::ReceivePathMeter receiveMeter(boards);
    if (!receiveMeter.measure(settings.pushes, mciWarmUpPushes, row.receive)) {
        std::fprintf(stderr, "panel_bench: a push was not readable through the facade within a second\n");
        return false;
    }
    // The receive path kept the GUI thread busy: the poll comes back to its
    // schedule first.
    if (!pollClock.waitForPolls(2, 3 * settings.pollMs)) {
        std::fprintf(stderr, "panel_bench: the poll does not run\n");
        return false;
    }
    pollClock.clear();
    if (!qmlMeter.measure(boards, settings.changes, row.shown)) {
        std::fprintf(stderr, "panel_bench: a change was not shown in QML within three polls\n");
        return false;
    }
    row.pollTotal = pollClock.total();
    row.pollMachines = pollClock.machines();
    row.pollRefresh = pollClock.refresh();
    row.pollCpu = pollClock.cpu();
    row.pollIntervals = pollClock.intervals();
    return true;
}

void printReceive(const std::vector<Row>& rows)
{
    std::printf("\nReceive path: status push written -> value readable through the facade (ms)\n\n");
    std::printf("| Connections | Pushes | Median | p99 | Worst | p99 / target (%.1f ms) |\n", mcdReceiveTargetMs);
    std::printf("|---|---|---|---|---|---|\n");
    for (const Row& row : rows)
        std::printf("| %d | %zu | %.3f | %.3f | %.3f | %.2f |\n", row.ovens, row.receive.count(), row.receive.median(),
                    row.receive.percentile(99.0), row.receive.maximum(),
                    row.receive.percentile(99.0) / mcdReceiveTargetMs);
}

void printShown(const std::vector<Row>& rows, int pollMs)
{
    const double worstTarget = mcdWorstLatencyTarget * pollMs;
    std::printf("\nStatus to QML at a %d ms poll: temperature written -> QML binding shows it (ms)\n\n", pollMs);
    std::printf("| Ovens | Changes | Mean | Median | p99 | Worst | Mean / period | Worst / target (%.0f ms) |\n",
                worstTarget);
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const Row& row : rows)
        std::printf("| %d | %zu | %.1f | %.1f | %.1f | %.1f | %.3f | %.3f |\n", row.ovens, row.shown.count(),
                    row.shown.mean(), row.shown.median(), row.shown.percentile(99.0), row.shown.maximum(),
                    row.shown.mean() / pollMs, row.shown.maximum() / worstTarget);
}

void printPollWork(const std::vector<Row>& rows, int pollMs)
{
    const double target = mcdPollWorkTarget * pollMs;
    std::printf("\nOne poll's work on the GUI thread: state machines + refresh signal and QML (ms)\n\n");
    std::printf("| Ovens | Polls | Period min-max | Machines median | Refresh median | Total median | Total worst | "
                "CPU median | CPU worst | Total worst / target (%.0f ms) | CPU worst / target |\n",
                target);
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& row : rows)
        std::printf("| %d | %zu | %.1f-%.1f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n", row.ovens,
                    row.pollTotal.count(), row.pollIntervals.minimum(), row.pollIntervals.maximum(),
                    row.pollMachines.median(), row.pollRefresh.median(), row.pollTotal.median(),
                    row.pollTotal.maximum(), row.pollCpu.median(), row.pollCpu.maximum(),
                    row.pollTotal.maximum() / target, row.pollCpu.maximum() / target);
}

void runPoll()
{
    KxOvenStatemachine::pollAll();
    KxUpdater::instance()->emitStatusHasToBeCollected();
}

// The facade's own timer at its period; another period runs on the
// benchmark's timer.
void startPoll(int pollMs, QTimer& benchPoll)
{
    if (pollMs == mciFacadePollMs) {
        KxUpdater::instance()->start();
        return;
    }
    QObject::connect(&benchPoll, &QTimer::timeout, runPoll);
    benchPoll.start(pollMs);
}

std::vector<std::unique_ptr<bench::BenchStatusBoard>> makeBoards()
{
    std::vector<std::unique_ptr<bench::BenchStatusBoard>> boards;
    for (int position = 0; position < KxUpdater::mciOvenCount; ++position)
        boards.push_back(
            std::make_unique<bench::BenchStatusBoard>("127.0.0." + std::to_string(2 + position), position));
    return boards;
}

// One row per oven count; the boards of a row stay connected for the next.
bool measureAll(const Settings& settings, bench::PanelStatusView& view, bench::PollWorkClock& pollClock,
                bench::StatusToQmlMeter& qmlMeter, std::vector<Row>& rows)
{
    const std::vector<std::unique_ptr<bench::BenchStatusBoard>> boards = makeBoards();
    std::vector<bench::BenchStatusBoard*> connected;
    for (int ovens : mciOvenCounts) {
        const std::size_t before = connected.size();
        for (std::size_t index = before; index < static_cast<std::size_t>(ovens); ++index)
            connected.push_back(boards[index].get());
        if (!connectBoards(connected, before, view)) {
            std::fprintf(stderr, "panel_bench: %d ovens did not connect and reach the oven list\n", ovens);
            return false;
        }
        Row row;
        if (!measure(settings, connected, pollClock, qmlMeter, row))
            return false;
        rows.push_back(row);
        std::fprintf(stderr, "panel_bench: %d oven(s) measured\n", ovens);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::fprintf(stderr, "usage: panel_bench [--pushes=N] [--changes=N] [--poll-ms=N (at least 20)]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);

    KxOvenStatemachine::initAll();
    if (!KxUpdater::createInstance(CoreLinkConfig{"0"}, CoreLinkTiming())) {
        std::fprintf(stderr, "panel_bench: the facade exists already\n");
        return 1;
    }
    KxUpdater* const facade = KxUpdater::instance();
    bench::PollWorkClock pollClock(facade);
    bench::PanelStatusView view;
    bench::StatusToQmlMeter qmlMeter(view.engine(), settings.pollMs);
    pollClock.followRefresh(view.ovenList());
    if (!view.show(QStringLiteral(KILN_PANEL_BENCH_VIEW)))
        return 1;
    QTimer benchPoll;
    startPoll(settings.pollMs, benchPoll);
    std::vector<Row> rows;
    if (!measureAll(settings, view, pollClock, qmlMeter, rows))
        return 1;
    printReceive(rows);
    printShown(rows, settings.pollMs);
    printPollWork(rows, settings.pollMs);
    facade->stop();
    return 0;
}
