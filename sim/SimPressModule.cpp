/*
 * Simulates the press module: settings are stored under the matching reading code and answered
 * back, and the plunger way and compression are worked out from the time since command A.
 */
#include "sim/SimPressModule.h"

#include "module_if/Translation/DeviceRequests.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cerrno>

namespace sim {

SimPressModule::SimPressModule(unsigned char address)
    : SimModule(address)
{}

int SimPressModule::handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output)
{
    switch (request) {
    case ENUM_PRS_MOD_COMMAND_A:
        mbPressing = true;
        // A repeated command A restarts the way from 0.
        muPressStartMs = platform::Clock::instance().nowMs();
        return 0;
    case ENUM_PRS_MOD_COMMAND_B:
        // The way drops to 0 at once; there is no return travel.
        mbPressing = false;
        return 0;
    case ENUM_PRS_MOD_COMMAND_C:
        return 0;
    case ENUM_PRS_MOD_SET_JOINT:
        mValues[ENUM_PRS_MOD_GET_JOINT] = static_cast<int>(argument);
        return 0;
    case ENUM_PRS_MOD_SET_PRESS_VALUE:
        mValues[ENUM_PRS_MOD_GET_PRESS_VALUE] = static_cast<int>(argument);
        return 0;
    case ENUM_PRS_MOD_GET_COMPRESSION:
        return writeOutput(argument, plungerWay() * mciCompressionPerWay, output);
    case ENUM_PRS_MOD_GET_COMPRESSION_WAY:
        return writeOutput(argument, plungerWay(), output);
    case ENUM_PRS_MOD_GET_PRESS_VALUE:
    case ENUM_PRS_MOD_GET_JOINT:
    case ENUM_PRS_MOD_GET_STATUS:
        // Codes nothing has stored answer 0; the status is never stored here.
        return writeOutput(argument, mValues[request], output);
    default:
        return -EINVAL;
    }
}

int SimPressModule::plungerWay() const
{
    if (!mbPressing)
        return 0;
    const std::uint64_t seconds = (platform::Clock::instance().nowMs() - muPressStartMs) / 1000;
    // Counts whole seconds only: 30.7 s gives way 60 and compression 720, and from 100 s on the
    // way stays at 200.
    return static_cast<int>(std::min<std::uint64_t>(seconds * mciWayPerSecond, mciMaxWay));
}

} // namespace sim
