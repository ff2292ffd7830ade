#pragma once

#include "core_comp/ICoreCycleControl.h"
#include "tests/support/board/FakeCoreParts.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace coretest {

// The control loop as the cycle threads see it. Requests go to the call log
// of the other fakes ("cycle.setRegulator 0 4000 4000 4000 400 400 -1",
// "cycle.suppressOutput", ...); readings are set by the test. The test
// drives the cycles: a thread's waitForCycle returns only when the test
// lets a cycle pass (or after 10 s, when a failed test left it waiting), so
// a test knows exactly how many passes a thread made.
class FakeCycleControl : public OZR_BRX2::ICoreCycleControl
{
public:
    explicit FakeCycleControl(FakeCoreParts::CallLog& log);

    void registerCycleFlag(CycleFlag* flag) override;
    void unregisterCycleFlag(CycleFlag* flag) override;
    void waitForCycle(CycleFlag* flag) override;
    bool setRegulator(int phaseType, int setPoint, int smoothedSetPoint, int rawSetPoint, int beginDegrees,
                      int endDegrees, int seconds) override;
    void setRegulationEnabled(bool enabled) override;
    void suppressOutput() override;
    int getTemperature(int& errorCode) override;
    void getOutputState(bool& enabled, bool& known) override;
    int getPowerCurrentStatus() override { return powerCurrentStatus; }
    int takeControlUnitError() override { return controlUnitError.exchange(0); }

    // Waits until waitForCycle has been entered count times in all; false
    // after 5 s.
    bool awaitWaits(int count);
    // Lets count waits return, then waits until the thread waits again.
    bool passCycles(int count);
    // Lets count waits return without waiting for the next one.
    void release(int count);
    // Lets the waits entered so far return, but no later one.
    void releaseWaiting();
    // Every wait returns at once from now on, so that a thread can end.
    void releaseAll();
    int waits() const;

    FakeCoreParts::CallLog& log;
    std::atomic<bool> regulatorAccepted{true};
    std::atomic<int> temperature{253};
    std::atomic<int> sensorError{0};
    std::atomic<bool> outputEnabled{false};
    std::atomic<bool> outputKnown{true};
    std::atomic<int> powerCurrentStatus{0};
    std::atomic<int> controlUnitError{0};
    // Runs on the waiting thread each time it enters waitForCycle, before it
    // waits; set before the thread starts.
    std::function<void()> onWait;

private:
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    int mWaits = 0;
    int mPassed = 0;
    bool mFree = false;
};

} // namespace coretest
