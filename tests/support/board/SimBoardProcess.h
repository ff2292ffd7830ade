#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QProcess;

namespace boardtest {

// The real ovenboard-sim program as a child process on a simulation root
// (a test's temporary folder), connecting to a panel on loopback. Its
// standard output and error go to a file below the root, so that a test can
// read them while it runs. A process still running at the end is killed.
class SimBoardProcess
{
public:
    struct Options
    {
        std::string scenario = "default";
        // Oven time runs this many times faster than real time once the
        // board is READY (goOnAtTimeScale()); up to then at most at the start-up
        // scale.
        double timeScale = 30.0;
        // Further board options ("--development=3"); with
        // "--sim-usr1-timescale=" among them the board starts at timeScale.
        std::vector<std::string> arguments;
        // Variables set in the program's environment, over the test's
        // ("NAME=value").
        std::vector<std::string> environment;
    };

    // Output file below the root.
    static const char* const mcszOutputFile;
    // The board starts up at this scale, which a starved machine keeps: the
    // lift's reference run is sampled once an oven second and must be seen
    // driving, which the simulated lift does for a few oven seconds only.
    static constexpr double mcdStartUpTimeScale = 15.0;

    explicit SimBoardProcess(const QString& root);
    ~SimBoardProcess();

    SimBoardProcess(const SimBoardProcess&) = delete;
    SimBoardProcess& operator=(const SimBoardProcess&) = delete;

    // The board's folders below the root with the shipped factory and
    // control-unit files of the scenario; files already there are kept.
    static bool prepareRoot(const QString& root, const std::string& scenario);
    static QString executablePath();

    // Starts the program (with --sim-root, --sim-scenario, --sim-timescale
    // at the start-up scale, --sim-usr1-timescale at the options' scale when
    // that differs, --addr=127.0.0.1, --port and --pace=1 before the
    // options' arguments); the output file of an earlier run is kept and
    // appended to.
    bool start(const Options& options, std::uint16_t panelPort);
    // Once the board is READY: notes the real time since start() as the
    // start-up, then oven time goes on at the options' scale (SIGUSR1, once
    // a start); waits (real time) until the program says so, false after
    // the hang bound.
    bool goOnAtTimeScale();
    // The real time from the last start() to its goOnAtTimeScale(); 0 before the
    // first.
    std::int64_t startUpMs() const { return mStartUpMs; }
    // The bound of a wait that only guards against a hung board: a minute,
    // or 50 times the board's last measured start-up when that is longer.
    int hangBoundMs() const;
    bool isRunning() const;
    std::int64_t processId() const;
    // Sends a signal to the running program.
    void signal(int signalNumber) const;
    // The exit code; -1 when it did not end within waitMs or ended by a
    // signal.
    int waitForExit(int waitMs);
    // Kills the program with SIGKILL and waits for it, as a power failure.
    void kill();

    // Everything the program (all its runs on this root) printed so far.
    QByteArray output() const;
    // Waits (real time) until the output holds the text; false after waitMs.
    bool waitForOutput(const QByteArray& text, int waitMs) const;

private:
    // Polls the condition (real time); false after waitMs.
    static bool waitUntil(const std::function<bool()>& condition, int waitMs);

    const QString mRoot;
    std::unique_ptr<QProcess> mProcess;
    std::chrono::steady_clock::time_point mStartedAt;
    std::int64_t mStartUpMs = 0;
    bool mSwitchPending = false;
};

} // namespace boardtest
