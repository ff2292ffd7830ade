#pragma once

#include "platform/ScaledClock.h"
#include "sim/SimulatedOven.h"

#include <QString>

#include <memory>
#include <string>

namespace sim {

// What a simulated board is started with.
struct SimOptions
{
    QString root; // the folder the board's system paths lead to
    std::string scenario = "default";
    double timeScale = 1.0; // oven time runs this many times faster
};

// A running simulation: the scaled process clock and the simulated oven,
// installed under the board's code for as long as the session exists.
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

private:
    explicit SimulationSession(const SimOptions& options);

    platform::ScaledClock mClock;
    SimulatedOven mOven;
};

} // namespace sim
