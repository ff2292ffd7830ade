#pragma once

#include "core_comp/CoreThreadCallbacks.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/SysConfig.h"
#include "tests/support/board/FakeCoreParts.h"
#include "tests/support/board/FakeCycleControl.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace coretest {

// What the standby and monitor threads work on: the configuration and the
// system-configuration record in a temporary root, recording device fakes,
// a control loop whose cycles the test drives, and core callbacks that
// answer a state the test sets and record the errors raised. The process
// clock is a manual clock while the rig exists.
class CycleThreadRig
{
public:
    CycleThreadRig();
    ~CycleThreadRig();

    OZR_BRX2::CoreThreadCallbacks::StateGetter stateGetter();
    OZR_BRX2::CoreThreadCallbacks::ErrorSetter errorSetter();
    std::vector<int> errors() const;
    OZR_BRX2::SysConfigRecord& record() { return *sysConfig->getRecord(); }

    testsupport::ManualClock clock;
    testsupport::TempDir dir;
    std::unique_ptr<OvenConfiguration> store;
    std::unique_ptr<OZR_BRX2::SysConfig> sysConfig;
    FakeCoreParts fakes;
    FakeCycleControl cycles;
    std::atomic<OZR_BRX2::CoreStates> state{OZR_BRX2::ST_STANDBY};

private:
    mutable std::mutex mMutex;
    std::vector<int> mErrors;
};

} // namespace coretest
