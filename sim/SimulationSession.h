#pragma once

#include "platform/ScaledClock.h"
#include "sim/SimStateFile.h"
#include "sim/SimulatedOven.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

// What a simulated board is started with.
struct SimOptions
{
    QString root; // the folder the board's system paths lead to
    std::string scenario = "default";
    double timeScale = 1.0; // oven time runs this many times faster
    // The time scale that a requested switch changes to, and the next one
    // back to timeScale; 0 keeps timeScale.
    double usr1TimeScale = 0.0;
    // Wall-clock seconds since the epoch that stamp the stored oven state;
    // null reads the host's real-time clock (never sets it).
    std::function<double()> wallClockSeconds;
    // Keeps the oven's request log; a board that runs for long keeps none.
    bool keepRequestLog = false;
};

// A running simulation: the scaled process clock and the simulated oven,
// installed under the board's code for as long as the session exists.
// The oven's physical state is kept in a state file below the root, saved
// by a thread of the session about every oven second and when the session
// ends; a session starting on the same root continues from it, cooled by
// the oven time that passed since (wall time times the time scale). So a
// killed and restarted board sees a power failure. The oven's request log
// is kept only when the options ask for it.
class SimulationSession
{
public:
    // Null, with the reason in error, for an unknown scenario or a missing
    // root.
    static std::unique_ptr<SimulationSession> create(const SimOptions& options, std::string* error);
    ~SimulationSession();

    SimulationSession(const SimulationSession&) = delete;
    SimulationSession& operator=(const SimulationSession&) = delete;

    SimulatedOven& getOven() { return mOven; }
    const platform::ScaledClock& getClock() const { return mClock; }
    // Brings the oven to the current time and writes its state now.
    bool saveState();
    // Asks the running session to switch between the options' timeScale and
    // usr1TimeScale, which it does within its next save; safe in a signal
    // handler.
    static void requestTimeScaleSwitch();

private:
    explicit SimulationSession(const SimOptions& options);

    void restoreState();
    void startSaving();
    void stopSaving();
    void saveRegularly();
    void switchTimeScaleWhenRequested();

    platform::ScaledClock mClock;
    const double mTimeScale;
    const double mUsr1TimeScale;
    SimulatedOven mOven;
    SimStateFile mStateFile;
    std::function<double()> mWallClock;
    // Serialises the saves of the thread and of saveState().
    std::mutex mSaveMutex;
    // A failing save is reported once.
    bool mSaveFailureNoted;
    std::mutex mStopMutex;
    std::condition_variable mStopSignal;
    bool mStopping;
    std::thread mSaver;
};

} // namespace sim
