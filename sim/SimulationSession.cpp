/*
 * Builds a simulation session from its options and carries the oven's physical state from one run
 * to the next. create() checks the root and the scenario, builds the session, applies the
 * scenario, restores the stored state, and only then installs the scaled clock and the oven and
 * starts the saver thread. The destructor undoes this in reverse: it joins the thread, saves once
 * more, then uninstalls. The thread wakes after a gap derived from the time scale, applies any
 * pending time-scale switch and saves. A process-wide atomic flag carries switch requests from a
 * signal handler to that thread.
 */
#include "sim/SimulationSession.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "sim/SimScenario.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace sim {

namespace {
// The state is saved about once per oven second, but not more often than
// this in real time, so that a fast time scale does not flood the disk.
const double mcdSaveEveryOvenMs = 1000.0;
const double mcdShortestSaveGapMs = 100.0;

// Process-wide, so that the static requestTimeScaleSwitch() can set it without a session object;
// the saving thread consumes it.
std::atomic<bool> gTimeScaleSwitchRequested(false);

double hostWallSeconds()
{
    // Fractional seconds since the epoch; this is the stamp source when the options give no wall
    // clock.
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count();
}
} // namespace

// The oven and the state file both get the root as an absolute path, so a later change of working
// directory cannot move them.
SimulationSession::SimulationSession(const SimOptions& options)
    : mClock(options.timeScale)
    , mTimeScale(options.timeScale)
    , mUsr1TimeScale(options.usr1TimeScale)
    , mOven(QDir(options.root).absolutePath(), SimScenario::getThermalParameters(options.scenario))
    , mStateFile(QDir(options.root).absolutePath())
    , mWallClock(options.wallClockSeconds ? options.wallClockSeconds : hostWallSeconds)
    , mSaveFailureNoted(false)
    , mStopping(false)
{
    // Set before any request reaches the oven, so a log that is not kept never holds entries.
    mOven.getRequestLog().setKept(options.keepRequestLog);
    // A request from before the session is void.
    gTimeScaleSwitchRequested.store(false);
}

std::unique_ptr<SimulationSession> SimulationSession::create(const SimOptions& options, std::string* error)
{
    if (options.root.isEmpty() || !QDir(options.root).exists()) {
        if (error)
            *error = "simulation root '" + options.root.toStdString() + "' is not a folder";
        return nullptr;
    }
    const std::vector<std::string> scenarios = SimScenario::getNames();
    if (std::find(scenarios.begin(), scenarios.end(), options.scenario) == scenarios.end()) {
        if (error)
            *error = "unknown scenario '" + options.scenario + "'";
        return nullptr;
    }
    std::unique_ptr<SimulationSession> session(new SimulationSession(options));
    // The scenario is applied before the restore, so the modules it adds are in place when the
    // stored state is put back.
    SimScenario::apply(options.scenario, session->mOven);
    session->restoreState();
    // From here on the process clock and the device layer point into this session, which is why
    // the destructor resets both.
    platform::Clock::setInstance(&session->mClock);
    session->mOven.install();
    // The saver starts last, so its first save already sees the restored, installed oven.
    session->startSaving();
    return session;
}

SimulationSession::~SimulationSession()
{
    // The saver is joined before the final save, so no periodic save can follow it and overwrite
    // it.
    stopSaving();
    saveState();
    mOven.uninstall();
    platform::Clock::setInstance(nullptr);
}

void SimulationSession::restoreState()
{
    std::string problem;
    const std::optional<SimOvenState> state = mStateFile.load(&problem);
    if (!state) {
        ConsolePrintOut::printInfo("SIMULATION: %s at '%s', the oven starts cold\n", problem.c_str(),
                                   qPrintable(mStateFile.getPath()));
        return;
    }
    // Oven seconds of cooling are wall seconds times the scale. For example, a stamp of 1000 s, a
    // current time of 1060 s and scale 10 give 600 oven seconds. A stamp in the future gives 0
    // through the max.
    const double elapsedSeconds = std::max(0.0, mWallClock() - state->stampSeconds) * mClock.scale();
    mOven.restorePhysicalState(*state, elapsedSeconds);
    ConsolePrintOut::printInfo("SIMULATION: muffle %.1f degC after %.0f oven seconds without power\n",
                               mOven.getPhysicalState().muffleCelsius, elapsedSeconds);
}

bool SimulationSession::saveState()
{
    // getPhysicalState() does not bring the muffle to the current time, so this call does it
    // first; the return value is not needed.
    mOven.getMuffleCelsius();
    SimOvenState state = mOven.getPhysicalState();
    // The lock covers stamping and writing, so a save from the thread and one from saveState()
    // cannot interleave in the file.
    std::lock_guard<std::mutex> locker(mSaveMutex);
    state.stampSeconds = mWallClock();
    const bool saved = mStateFile.save(state);
    if (!saved && !mSaveFailureNoted)
        ConsolePrintOut::printWarning("SIMULATION: the oven state cannot be saved to '%s'\n",
                                      qPrintable(mStateFile.getPath()));
    // Once set, the flag stays set even after later successful saves, so the warning is printed at
    // most once per session.
    mSaveFailureNoted = mSaveFailureNoted || !saved;
    return saved;
}

void SimulationSession::startSaving()
{
    // The thread captures this, so stopSaving() must join it before the members go away; the
    // destructor does that first.
    mSaver = std::thread([this] { saveRegularly(); });
}

void SimulationSession::stopSaving()
{
    {
        // mStopping is set under the mutex that the waiter holds, so the notify cannot fall
        // between its predicate check and its wait.
        std::lock_guard<std::mutex> locker(mStopMutex);
        mStopping = true;
    }
    mStopSignal.notify_all();
    if (mSaver.joinable())
        mSaver.join();
}

void SimulationSession::saveRegularly()
{
    // The scale is read once, so a later switch keeps the gap of the starting scale. Scale 1 gives
    // 1000 ms. Scale 50 gives 20 ms, which is raised to 100 ms. A scale of 0 or below gives 1000
    // ms.
    const double scale = mClock.scale();
    const double gapMs = scale > 0.0 ? std::max(mcdShortestSaveGapMs, mcdSaveEveryOvenMs / scale) : mcdSaveEveryOvenMs;
    const auto gap = std::chrono::microseconds(static_cast<long long>(gapMs * 1000.0));
    std::unique_lock<std::mutex> locker(mStopMutex);
    // The predicate is checked before each wait as well. wait_for returns true once mStopping is
    // set, which ends the loop; a timeout returns false, and a save follows.
    while (!mStopSignal.wait_for(locker, gap, [this] { return mStopping; })) {
        // The save runs unlocked, so stopSaving() can set mStopping meanwhile instead of blocking
        // for the whole save.
        locker.unlock();
        switchTimeScaleWhenRequested();
        saveState();
        locker.lock();
    }
}

void SimulationSession::requestTimeScaleSwitch()
{
    gTimeScaleSwitchRequested.store(true);
}

void SimulationSession::switchTimeScaleWhenRequested()
{
    // exchange() clears the flag, so several requests before the next save make one switch.
    // Without a usr1 scale the request is consumed and ignored.
    if (!gTimeScaleSwitchRequested.exchange(false) || mUsr1TimeScale <= 0.0)
        return;
    // From the usr1 scale it goes back to the options' scale; from any other scale it goes to the
    // usr1 scale.
    const double next = mClock.scale() == mUsr1TimeScale ? mTimeScale : mUsr1TimeScale;
    mClock.setScale(next);
    ConsolePrintOut::printInfo("SIMULATION: time scale %g\n", next);
}

} // namespace sim
