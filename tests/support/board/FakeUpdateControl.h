#pragma once

#include "core_comp/ICoreUpdateControl.h"
#include "tests/support/board/FakeCoreParts.h"

#include <atomic>

namespace coretest {

// Records the update requests; a termination request sets the core's
// termination flag as the signal handler would, or fails with the error
// the test gives.
class FakeUpdateControl : public OZR_BRX2::ICoreUpdateControl
{
public:
    explicit FakeUpdateControl(FakeCoreParts::CallLog& log);

    void terminateLogs() override;
    int requestTermination() override;

    std::atomic<int> terminationError{0};

private:
    FakeCoreParts::CallLog& mLog;
};

} // namespace coretest
