#include "sim/SimulationSession.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "sim/SimScenario.h"

#include <QDir>

#include <algorithm>
#include <chrono>

namespace sim {

namespace {
// The state is saved about once per oven second, but not more often than
// this in wall time, so that a fast time scale does not flood the disk.
const std::uint64_t mcuSaveEveryMs = 1000;
const double mcdSaveGapSeconds = 0.1;

double hostWallSeconds()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count();
}
} // namespace

SimulationSession::SimulationSession(const SimOptions& options)
    : mClock(options.timeScale)
    , mOven(QDir(options.root).absolutePath(), SimScenario::getThermalParameters(options.scenario))
    , mStateFile(QDir(options.root).absolutePath())
    , mWallClock(options.wallClockSeconds ? options.wallClockSeconds : hostWallSeconds)
    , muLastSaveMs(0)
    , mLastSaveWall(0.0)
{}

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
    SimScenario::apply(options.scenario, session->mOven);
    session->restoreState();
    platform::Clock::setInstance(&session->mClock);
    session->mOven.install();
    SimulationSession* const running = session.get();
    session->mOven.setAdvanceListener([running](std::uint64_t nowMs) { running->onAdvance(nowMs); });
    return session;
}

SimulationSession::~SimulationSession()
{
    mOven.setAdvanceListener(nullptr);
    mOven.getMuffleCelsius();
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
    const double elapsedSeconds = std::max(0.0, mWallClock() - state->stampSeconds) * mClock.scale();
    mOven.restorePhysicalState(*state, elapsedSeconds);
    ConsolePrintOut::printInfo("SIMULATION: muffle %.1f degC after %.0f oven seconds without power\n",
                               mOven.getPhysicalState().muffleCelsius, elapsedSeconds);
}

bool SimulationSession::saveState()
{
    return save(mOven.getPhysicalState(), mClock.nowMs());
}

void SimulationSession::onAdvance(std::uint64_t nowMs)
{
    {
        std::lock_guard<std::mutex> locker(mSaveMutex);
        if (nowMs < muLastSaveMs + mcuSaveEveryMs || mWallClock() < mLastSaveWall + mcdSaveGapSeconds)
            return;
    }
    save(mOven.getPhysicalState(), nowMs);
}

bool SimulationSession::save(const SimOvenState& state, std::uint64_t nowMs)
{
    std::lock_guard<std::mutex> locker(mSaveMutex);
    SimOvenState stamped = state;
    stamped.stampSeconds = mWallClock();
    muLastSaveMs = nowMs;
    mLastSaveWall = stamped.stampSeconds;
    return mStateFile.save(stamped);
}

} // namespace sim
