#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QProcess;

namespace testsupport {

// The real ovenboard-sim program as a child process, as the panel's tests
// meet an oven board: a simulation root prepared from the shipped board
// files with a chosen oven (type code, position, name, serial number,
// counters), the program connecting to the panel's port on loopback, and
// its console collected in a file below the root. Only the executable is
// started; nothing of the board is linked. A process still running at the
// end is killed.
class BoardSim
{
public:
    // The run-time counters of the board's run-time file.
    struct Counters
    {
        int operatingMinutes = 0;
        int burningMinutesDevice = 0;
        int burningMinutesMuffle = 0;
        int burningMinutesClean = 0;
        int onlineTime = 0;
        int programs = 0;
    };

    struct Setup
    {
        // The bus and factory file: "default", "sintering" or "press".
        std::string scenario = "default";
        int ovenType = 1;
        int position = 0;
        std::string name = "Oven";
        std::string serialNumber = "KX-2104-0017";
        Counters counters;
        double timeScale = mcdStartUpTimeScale;
        // The time scale that switchTimeScale() changes to, and back from;
        // 0: none.
        double usr1TimeScale = 0.0;
    };

    // The console file below the root.
    static const char* const mcszConsoleFile;
    // A scale that a starved machine keeps during the board's start-up: the
    // lift's reference run is sampled once an oven second and must be seen
    // driving, which the simulated lift does for a few oven seconds only.
    // A faster scale is switched to once the board is READY.
    static constexpr double mcdStartUpTimeScale = 15.0;

    explicit BoardSim(const QString& root);
    ~BoardSim();

    BoardSim(const BoardSim&) = delete;
    BoardSim& operator=(const BoardSim&) = delete;

    // The board's folders below the root with the scenario's factory and
    // control-unit files, the oven's identity written into the factory file
    // and the user and run-time files written for the setup.
    bool prepare(const Setup& setup) const;
    // Prepares the root and starts the program for the panel's port.
    bool start(const Setup& setup, std::uint16_t panelPort);
    bool isRunning() const;

    // SIGTERM; the exit code, -1 when it did not end within waitMs or ended
    // by a signal.
    int stop(int waitMs);
    // SIGKILL, as a power failure; returns when the process is gone.
    void kill();
    // SIGSTOP and SIGCONT: a board that stops answering and goes on.
    void pause() const;
    void resume() const;
    // SIGUSR1: oven time goes on at the setup's usr1TimeScale, or back at
    // its timeScale; waits (real time) until the program says so, false
    // after waitMs.
    bool switchTimeScale(int waitMs) const;

    // Everything the program printed so far (all runs on this root).
    QByteArray console() const;
    // Waits (real time) until the console holds the text; false after waitMs.
    bool waitForConsole(const QByteArray& text, int waitMs) const;

private:
    bool copyShippedFiles(const std::string& scenario) const;
    bool writeIdentity(const Setup& setup) const;
    bool writeUserFile(const Setup& setup) const;
    bool writeRunTimeFile(const Counters& counters) const;
    bool writeFile(const QString& relative, const QByteArray& content) const;
    void signal(int signalNumber) const;
    // Polls the condition (real time); false after waitMs.
    static bool waitUntil(const std::function<bool()>& condition, int waitMs);

    const QString mRoot;
    std::unique_ptr<QProcess> mProcess;
};

} // namespace testsupport
