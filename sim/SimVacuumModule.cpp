/*
 * Simulates the chamber lazily: every public call that touches the vacuum and every request first
 * runs advance, which applies the valve and pump state held since the previous call over the
 * platform time passed. The pump state is not kept here but asked of the pump switch module with a
 * request of its own. Readings are the chamber value or the next scripted value, plus the bias.
 */
#include "sim/SimVacuumModule.h"

#include "module_if/Translation/DeviceRequests.h"
#include "platform/Clock.h"
#include "sim/SimulatedOven.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

namespace sim {

const char* const SimVacuumModule::mcszDevicePath = "/dev/kx_oven_vacuum";

SimVacuumModule::SimVacuumModule(unsigned char address, SimModule& pumpSwitch, const SimVacuumParameters& parameters)
    : SimModule(address)
    , mPumpSwitch(pumpSwitch)
    , mParameters(parameters)
    , mVacuum(0.0)
    , mVacuumValveOpen(false)
    , mOutValveOpen(true)
    , miSamples(0)
    , miCyclePeriod(0)
    , muLastMs(platform::Clock::instance().nowMs())
{}

SimVacuumModule& SimVacuumModule::addTo(SimulatedOven& oven, unsigned char address, SimModule& pumpSwitch,
                                        const SimVacuumParameters& parameters)
{
    auto module = std::make_unique<SimVacuumModule>(address, pumpSwitch, parameters);
    // The reference is taken before the move hands ownership to the oven's module device.
    SimVacuumModule& added = *module;
    oven.addModule(mcszDevicePath, std::move(module));
    return added;
}

double SimVacuumModule::getVacuum()
{
    advance();
    return mVacuum;
}

void SimVacuumModule::setVacuum(double hPa)
{
    advance();
    mVacuum = hPa;
}

void SimVacuumModule::setLeakPerSecond(double hPa)
{
    advance();
    mParameters.leakPerSecond = hPa;
}

void SimVacuumModule::setReachable(double hPa)
{
    advance();
    mParameters.reachable = hPa;
}

void SimVacuumModule::setBias(int hPa)
{
    // The bias is added at reading time, so unlike the other setters it needs no advance first.
    mParameters.bias = hPa;
}

void SimVacuumModule::scriptReadings(const std::vector<int>& hPa)
{
    mScript.assign(hPa.begin(), hPa.end());
}

int SimVacuumModule::nextReading()
{
    if (mScript.empty())
        return static_cast<int>(std::lround(mVacuum));
    const int reading = mScript.front();
    // The last scripted value is never popped: a script of 100, 50 reads 100, 50, 50 and so on
    // until a new script replaces it.
    if (mScript.size() > 1)
        mScript.pop_front();
    return reading;
}

int SimVacuumModule::handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output)
{
    advance();
    switch (request) {
    case ENUM_VAC_MOD_GET_A_PRESS:
        // Only the instant reading takes the script; the averaged one always reports the chamber.
        return writeOutput(argument, nextReading() + mParameters.bias, output);
    case ENUM_VAC_MOD_GET_A_PRESS_AV:
        return writeOutput(argument, static_cast<int>(std::lround(mVacuum)) + mParameters.bias, output);
    case ENUM_VAC_MOD_SET_VAC_VALVE:
        mVacuumValveOpen = argument != 0;
        return 0;
    case ENUM_VAC_MOD_SET_OUT_VALVE:
        mOutValveOpen = argument != 0;
        return 0;
    case ENUM_VAC_MOD_SET_SAMPLE_COUNT:
        miSamples = static_cast<int>(argument);
        return 0;
    case ENUM_VAC_MOD_SET_CYCLE_PERIOD:
        miCyclePeriod = static_cast<int>(argument);
        return 0;
    default:
        return -EINVAL;
    }
}

bool SimVacuumModule::isPumping()
{
    int running = 0;
    std::optional<int> output;
    // A failing request to the pump switch counts as the pump standing still.
    return mPumpSwitch.handleRequest(ENUM_NT_MOD_GET_VACUUM_PUMP_STATE, reinterpret_cast<std::intptr_t>(&running),
                                     output) == 0 &&
           running != 0;
}

// The state changes of the valves and the pump take effect from the last
// request on; the model runs over the time that passed since.
void SimVacuumModule::advance()
{
    const std::uint64_t now = platform::Clock::instance().nowMs();
    const double seconds = static_cast<double>(now - muLastMs) / 1000.0;
    muLastMs = now;
    if (seconds <= 0.0)
        return;
    if (mOutValveOpen) {
        // Venting wins over pumping and leaking: with ventShare 0.5, two seconds leave a quarter
        // of the vacuum.
        mVacuum *= std::pow(1.0 - mParameters.ventShare, seconds);
        return;
    }
    if (isPumping() && mVacuumValveOpen)
        mVacuum =
            mParameters.reachable - (mParameters.reachable - mVacuum) * std::pow(1.0 - mParameters.pumpShare, seconds);
    // The leak applies after pumping, and the vacuum never drops below 0, ambient pressure.
    mVacuum = std::max(0.0, mVacuum - mParameters.leakPerSecond * seconds);
}

} // namespace sim
