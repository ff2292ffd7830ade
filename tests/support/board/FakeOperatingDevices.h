#pragma once

#include "core_comp/ICoreOperatingDevices.h"
#include "tests/support/board/FakeCoreParts.h"

#include <atomic>

namespace coretest {

// Records the operating commands' device requests in the call log of the
// other fakes; the answers are set by the test.
class FakeOperatingDevices : public OZR_BRX2::ICoreOperatingDevices
{
public:
    explicit FakeOperatingDevices(FakeCoreParts::CallLog& log);

    int stopLift() override;
    void pressCommandA() override;
    void setJoint(std::uint8_t joint) override;
    void setStandbyFastCoolDown(int mode) override;
    void setProgramWaitTime(std::uint32_t seconds) override;
    void testLedControl() override;
    bool isCalibrationRunning() override { return calibrationRunning; }
    void enableLeakageTest(bool enabled) override;

    std::atomic<int> stopResult{0};
    std::atomic<bool> calibrationRunning{false};

private:
    FakeCoreParts::CallLog& mLog;
};

} // namespace coretest
