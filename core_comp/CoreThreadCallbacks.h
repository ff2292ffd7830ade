#pragma once

#include "core_comp/CoreErrors.h"
#include "core_comp/CoreStates.h"

#include <functional>

namespace OZR_BRX2 {

// The core application's callbacks as its worker threads (standby, monitor)
// use them. A callback that was never bound is reported with a fatal line
// naming the thread's source and skipped, so that the thread goes on.
class CoreThreadCallbacks
{
public:
    using StateGetter = std::function<CoreStates()>;
    using ErrorSetter = std::function<void(CoreErrors)>;
    using StatusPush = std::function<bool()>;

    // source: the reporting thread's source path, as the fatal line names it.
    CoreThreadCallbacks(StateGetter stateGetter, ErrorSetter errorSetter, StatusPush statusPush, const char* source);

    // The current core state; ERROR when the getter is unbound, so that the
    // caller takes the safe way (no further errors, heater kept off).
    CoreStates coreState() const;
    void raiseError(CoreErrors error) const;
    void pushStatus() const;

private:
    void reportUnbound(const char* name, unsigned number) const;

    StateGetter mStateGetter;
    ErrorSetter mErrorSetter;
    StatusPush mStatusPush;
    const char* mcszSource;
};

} // namespace OZR_BRX2
