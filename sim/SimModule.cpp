/*
 * Base of every simulated module: handleRequest answers the state request, the common lifecycle
 * requests and overridden readings itself, and passes the rest to the module kind. The reported
 * state is worked out at each call from a forced state, then the update flag, then the lifecycle
 * state, in that order of precedence.
 */
#include "sim/SimModule.h"

#include "module_if/Translation/DeviceRequests.h"

#include <cerrno>

namespace sim {

SimModule::SimModule(unsigned char address)
    : mucAddress(address)
    , miState(MODULE_STATE_AVAILABLE)
    , mInitialised(false)
    , mUpdateRequired(false)
    , mpGuard(nullptr)
{}

SimModule::~SimModule() = default;

int SimModule::getState() const
{
    if (mForcedState)
        return *mForcedState;
    // A stopped module hides a pending update, so it reports stopped until its identity makes it
    // available again.
    if (mUpdateRequired && miState != MODULE_STATE_STOPPED)
        return MODULE_STATE_UPDATE_REQUIRED;
    return miState;
}

std::unique_lock<std::recursive_mutex> SimModule::guard() const
{
    // Without a guard the returned lock owns nothing, so a module outside an oven runs unlocked.
    return mpGuard ? std::unique_lock<std::recursive_mutex>(*mpGuard) : std::unique_lock<std::recursive_mutex>();
}

void SimModule::setUpdateRequired(bool required)
{
    mUpdateRequired = required;
}

void SimModule::forceState(int state)
{
    mForcedState = state;
}

void SimModule::releaseState()
{
    mForcedState.reset();
}

void SimModule::overrideReading(unsigned long request, int value)
{
    mReadings[request] = value;
}

int SimModule::handleRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output)
{
    if (request == ENUM_OVEN_COMMON_MOD_GET_STATE)
        return writeOutput(argument, getState(), output);
    if (getState() == MODULE_STATE_NOT_CONNECTED)
        return -ETIME;
    // An overridden value answers any request code it is set for, ahead of both the common and the
    // kind requests.
    const auto reading = mReadings.find(request);
    if (reading != mReadings.end())
        return writeOutput(argument, reading->second, output);
    switch (request) {
    case ENUM_OVEN_COMMON_MOD_SET_IDENTITY:
        if (miState == MODULE_STATE_STOPPED)
            miState = MODULE_STATE_AVAILABLE;
        return 0;
    case ENUM_OVEN_COMMON_MOD_START:
        miState = MODULE_STATE_CONNECTED;
        return 0;
    case ENUM_OVEN_COMMON_MOD_INIT:
        mInitialised = true;
        return 0;
    case ENUM_OVEN_COMMON_MOD_STOP:
        miState = MODULE_STATE_STOPPED;
        mInitialised = false;
        return 0;
    default:
        return handleKindRequest(request, argument, output);
    }
}

int SimModule::writeOutput(std::intptr_t argument, int value, std::optional<int>& output)
{
    // A null argument fails before anything is written, and output stays unset.
    if (argument == 0)
        return -EFAULT;
    *reinterpret_cast<int*>(argument) = value;
    output = value;
    return 0;
}

} // namespace sim
