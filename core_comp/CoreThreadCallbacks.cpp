/*
 * Wraps three optional std::function callbacks so that a worker thread can call them without
 * checking them first. Each call forwards to the function when it is bound. Otherwise it logs a
 * warning and a fatal line carrying a fixed number and the source given at construction.
 */
#include "core_comp/CoreThreadCallbacks.h"

#include "DevelopmentLog/ConsolePrintOut.h"

#include <utility>

namespace OZR_BRX2 {

namespace {

// These fatal numbers, one per callback, are printed by reportUnbound.
const unsigned kFatalNoStateGetter = 41;
const unsigned kFatalNoErrorSetter = 42;
const unsigned kFatalNoStatusPush = 43;

} // namespace

// The functions are moved in, but source is kept as a raw pointer, so the string must outlive this
// object.
CoreThreadCallbacks::CoreThreadCallbacks(StateGetter stateGetter, ErrorSetter errorSetter, StatusPush statusPush,
                                         const char* source)
    : mStateGetter(std::move(stateGetter))
    , mErrorSetter(std::move(errorSetter))
    , mStatusPush(std::move(statusPush))
    , mcszSource(source)
{}

CoreStates CoreThreadCallbacks::coreState() const
{
    if (mStateGetter)
        return mStateGetter();
    reportUnbound("core-state", kFatalNoStateGetter);
    return ST_ERROR;
}

void CoreThreadCallbacks::raiseError(CoreErrors error) const
{
    if (mErrorSetter) {
        mErrorSetter(error);
        return;
    }
    // The unreported error code is logged here, since otherwise it would be lost.
    ConsolePrintOut::printWarning("Core error %u not reported\n", static_cast<unsigned>(error));
    reportUnbound("error", kFatalNoErrorSetter);
}

void CoreThreadCallbacks::pushStatus() const
{
    if (mStatusPush) {
        // The push's bool result is discarded.
        mStatusPush();
        return;
    }
    reportUnbound("status-push", kFatalNoStatusPush);
}

void CoreThreadCallbacks::reportUnbound(const char* name, unsigned number) const
{
    ConsolePrintOut::printWarning("WARNING: The %s callback is not bound\n", name);
    ConsolePrintOut::printWarning("FATAL ERROR # %u @ %s\n", number, mcszSource);
}

} // namespace OZR_BRX2
