#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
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
        double timeScale = 30.0;
        // Further board options ("--development=3").
        std::vector<std::string> arguments;
        // Variables set in the program's environment, over the test's
        // ("NAME=value").
        std::vector<std::string> environment;
    };

    // Output file below the root.
    static const char* const mcszOutputFile;

    explicit SimBoardProcess(const QString& root);
    ~SimBoardProcess();

    SimBoardProcess(const SimBoardProcess&) = delete;
    SimBoardProcess& operator=(const SimBoardProcess&) = delete;

    // The board's folders below the root with the shipped factory and
    // control-unit files of the scenario; files already there are kept.
    static bool prepareRoot(const QString& root, const std::string& scenario);
    static QString executablePath();

    // Starts the program (with --sim-root, --sim-scenario, --sim-timescale,
    // --addr=127.0.0.1, --port and --pace=1 before the options' arguments);
    // the output file of an earlier run is kept and appended to.
    bool start(const Options& options, std::uint16_t panelPort);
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
    const QString mRoot;
    std::unique_ptr<QProcess> mProcess;
};

} // namespace boardtest
