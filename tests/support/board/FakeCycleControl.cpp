/*
 * Implements a cycle gate that the test drives. Each waitForCycle call takes the next wait number
 * and blocks until the test has passed at least that many cycles or has opened all waits, with the
 * hang bound as a last limit. mWaits counts the waits entered, mPassed counts the cycles the test
 * allowed, and mFree opens the gate for good. All three change only under mMutex, and every change
 * notifies mChanged, so both waiting threads and the test's awaitWaits wake. Requests go into the
 * shared call log as strings; readings come from atomics the test sets.
 */
#include "tests/support/board/FakeCycleControl.h"

#include "tests/support/HangBound.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace coretest {

namespace {
// A thread left waiting by a failed test goes on after the hang bound.
const std::chrono::milliseconds kWaitLimit(testsupport::hangBoundMs());
} // namespace

FakeCycleControl::FakeCycleControl(FakeCoreParts::CallLog& log)
    : log(log)
{}

void FakeCycleControl::registerCycleFlag(CycleFlag* flag)
{
    *flag = 0;
    log.add("cycle.registerCycleFlag");
}

void FakeCycleControl::unregisterCycleFlag(CycleFlag*)
{
    log.add("cycle.unregisterCycleFlag");
}

void FakeCycleControl::waitForCycle(CycleFlag*)
{
    // Runs before mMutex is taken, so the hook may call waits() or other locking code without
    // deadlocking on the non-recursive mutex.
    if (onWait)
        onWait();
    std::unique_lock<std::mutex> lock(mMutex);
    // Example: the third wait gets number 3 and returns once mPassed reaches 3. Notifying before
    // blocking lets awaitWaits see the new count.
    const int wait = ++mWaits;
    mChanged.notify_all();
    // On timeout the predicate is still false, but the result is ignored, so the thread carries on
    // as if a cycle had passed.
    mChanged.wait_for(lock, kWaitLimit, [&] { return mFree || mPassed >= wait; });
}

bool FakeCycleControl::setRegulator(int phaseType, int setPoint, int smoothedSetPoint, int rawSetPoint,
                                    int beginDegrees, int endDegrees, int seconds)
{
    std::string call = "cycle.setRegulator";
    // The arguments are appended in parameter order, each after one space, so tests match the
    // whole string.
    for (int value : {phaseType, setPoint, smoothedSetPoint, rawSetPoint, beginDegrees, endDegrees, seconds})
        call += " " + std::to_string(value);
    log.add(call);
    return regulatorAccepted;
}

void FakeCycleControl::setRegulationEnabled(bool enabled)
{
    log.add(enabled ? "cycle.setRegulationEnabled 1" : "cycle.setRegulationEnabled 0");
}

void FakeCycleControl::suppressOutput()
{
    log.add("cycle.suppressOutput");
}

int FakeCycleControl::getTemperature(int& errorCode)
{
    errorCode = sensorError;
    return temperature;
}

void FakeCycleControl::getOutputState(bool& enabled, bool& known)
{
    enabled = outputEnabled;
    known = outputKnown;
}

bool FakeCycleControl::awaitWaits(int count)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Returns the predicate's value, so false means the count was not reached within kWaitLimit.
    return mChanged.wait_for(lock, kWaitLimit, [&] { return mWaits >= count; });
}

bool FakeCycleControl::passCycles(int count)
{
    int next = 0;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mPassed += count;
        // Example: with mPassed at 2 and count 1, mPassed becomes 3 and the test waits for the 4th
        // wait, that is, for the thread to come back after using its pass.
        next = mPassed + 1;
        mChanged.notify_all();
    }
    // Called after the guard is released, because awaitWaits locks mMutex itself.
    return awaitWaits(next);
}

void FakeCycleControl::release(int count)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mPassed += count;
    mChanged.notify_all();
}

void FakeCycleControl::releaseWaiting()
{
    std::lock_guard<std::mutex> guard(mMutex);
    // max keeps mPassed from going back when more cycles were passed than waits were entered.
    mPassed = std::max(mPassed, mWaits);
    mChanged.notify_all();
}

void FakeCycleControl::releaseAll()
{
    std::lock_guard<std::mutex> guard(mMutex);
    // Never reset, so every later wait on this object also returns at once.
    mFree = true;
    mChanged.notify_all();
}

int FakeCycleControl::waits() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mWaits;
}

} // namespace coretest
