#include "sim/SimulationSession.h"

#include "sim/SimScenario.h"

#include <QDir>

#include <algorithm>

namespace sim {

SimulationSession::SimulationSession(const SimOptions& options)
    : mClock(options.timeScale)
    , mOven(QDir(options.root).absolutePath())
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
    platform::Clock::setInstance(&session->mClock);
    session->mOven.install();
    return session;
}

SimulationSession::~SimulationSession()
{
    mOven.uninstall();
    platform::Clock::setInstance(nullptr);
}

} // namespace sim
