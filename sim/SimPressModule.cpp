#include "sim/SimPressModule.h"

#include "module_if/Translation/DeviceRequests.h"

#include <cerrno>

namespace sim {

SimPressModule::SimPressModule(unsigned char address)
    : SimModule(address)
{}

int SimPressModule::handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output)
{
    switch (request) {
    case ENUM_PRS_MOD_COMMAND_A:
    case ENUM_PRS_MOD_COMMAND_B:
    case ENUM_PRS_MOD_COMMAND_C:
        return 0;
    case ENUM_PRS_MOD_SET_JOINT:
        mValues[ENUM_PRS_MOD_GET_JOINT] = static_cast<int>(argument);
        return 0;
    case ENUM_PRS_MOD_SET_PRESS_VALUE:
        mValues[ENUM_PRS_MOD_GET_PRESS_VALUE] = static_cast<int>(argument);
        return 0;
    case ENUM_PRS_MOD_GET_PRESS_VALUE:
    case ENUM_PRS_MOD_GET_COMPRESSION:
    case ENUM_PRS_MOD_GET_COMPRESSION_WAY:
    case ENUM_PRS_MOD_GET_JOINT:
    case ENUM_PRS_MOD_GET_STATUS:
        return writeOutput(argument, mValues[request], output);
    default:
        return -EINVAL;
    }
}

} // namespace sim
