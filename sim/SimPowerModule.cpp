/*
 * Simulates the heater power module: setting requests change the assigned power, output enable and
 * pump, and reading requests report them or fixed values. After every request the power reaching
 * the heater is pushed into the thermal model. That power also depends on the board's relay file,
 * which is read at each request.
 */
#include "sim/SimPowerModule.h"

#include "module_if/Translation/DeviceRequests.h"
#include "platform/Clock.h"
#include "sim/SimBoardFiles.h"
#include "sim/SimThermalModel.h"

#include <cerrno>

namespace sim {

namespace {
const int mciPatternLength = 100;
const int mciPatternMsecs = 1000;
} // namespace

SimPowerModule::SimPowerModule(unsigned char address, SimThermalModel& thermal, const SimBoardFiles& board)
    : SimModule(address)
    , mThermal(thermal)
    , mBoard(board)
    , miAssignedPercent(0)
    , mOutputEnabled(false)
    , mPumpOn(false)
{}

int SimPowerModule::getHeaterPercent() const
{
    // An assigned 60 with the output enabled but the relay open gives 0.
    return mOutputEnabled && mBoard.isRelayOn() ? miAssignedPercent : 0;
}

int SimPowerModule::handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output)
{
    const int answer = handleSetting(request, argument);
    // Pushed after every request, readings included, so a relay change made on the board reaches
    // the thermal model at the next request.
    mThermal.setHeaterPercent(getHeaterPercent());
    return answer == -EINVAL ? handleReading(request, argument, output) : answer;
}

int SimPowerModule::handleSetting(unsigned long request, std::intptr_t argument)
{
    switch (request) {
    case ENUM_NT_MOD_SET_POWER:
        // Out-of-range power is refused and the previous value kept.
        if (argument < 0 || argument > 100)
            return -ERANGE;
        miAssignedPercent = static_cast<int>(argument);
        return 0;
    case ENUM_NT_MOD_SET_OUTPUT_ENABLED:
        mOutputEnabled = argument != 0;
        return 0;
    case ENUM_NT_MOD_SET_VACUUM_PUMP:
        mPumpOn = argument != 0;
        return 0;
    case ENUM_NT_MOD_SET_INTERFACE:
        // Accepted without changing anything.
        return 0;
    default:
        return -EINVAL;
    }
}

int SimPowerModule::handleReading(unsigned long request, std::intptr_t argument, std::optional<int>& output)
{
    switch (request) {
    case ENUM_NT_MOD_GET_POWER:
        return writeOutput(argument, getHeaterPercent(), output);
    case ENUM_NT_MOD_GET_ASSIGNED_POWER:
        return writeOutput(argument, miAssignedPercent, output);
    case ENUM_NT_MOD_GET_POWER_CONTROL:
        return writeOutput(argument, mOutputEnabled ? 1 : 0, output);
    case ENUM_NT_MOD_GET_SAFE_RELAY_STATE:
        return writeOutput(argument, mBoard.isRelayOn() ? 1 : 0, output);
    case ENUM_NT_MOD_GET_VACUUM_PUMP_STATE:
        return writeOutput(argument, mPumpOn ? 1 : 0, output);
    case ENUM_NT_MOD_GET_PATTERN_POS:
        return writeOutput(argument, patternPosition(), output);
    case ENUM_NT_MOD_GET_TEMPERATURE:
        return writeOutput(argument, mciHeaterCelsius, output);
    case ENUM_NT_MOD_GET_CURRENT_STATUS:
    case ENUM_NT_MOD_GET_UNDERRUN:
    case ENUM_NT_MOD_GET_FREQUENCY:
    case ENUM_NT_MOD_GET_TRIAC_FAILED:
    case ENUM_NT_MOD_GET_THERMAL_SWITCH_OPEN:
    case ENUM_NT_MOD_GET_NET_ERROR:
        // These fault and mains readings answer 0 unless they are overridden.
        return writeOutput(argument, 0, output);
    default:
        return -EINVAL;
    }
}

int SimPowerModule::patternPosition()
{
    const std::uint64_t now = platform::Clock::instance().nowMs();
    // Maps the millisecond within the second to 0..99: at 12345 ms, 345 × 100 / 1000 gives 34.
    return static_cast<int>(now % mciPatternMsecs * mciPatternLength / mciPatternMsecs);
}

} // namespace sim
