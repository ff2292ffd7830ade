#pragma once

#include "platform/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A clock whose sleepers wait until the test lets them go, one sleep at a
// time, so a worker thread can be moved through its steps exactly. Time
// advances by what each sleep asked for. Installed as the process clock
// while it exists; release() lets every sleeper run free.
class StepClock : public platform::Clock
{
public:
    explicit StepClock(std::uint64_t startMs);
    ~StepClock() override;

    std::uint64_t nowMs() const override;
    void sleepMs(std::uint64_t ms) const override;

    // Lets the sleeper take that many sleeps and waits until it sleeps
    // again; false when it did not within a few seconds.
    bool step(int sleeps);
    // True when a thread sleeps within the wait.
    bool waitUntilSleeping(int waitMs = 5000);
    void release();
    // Sleepers wait for steps again.
    void hold();

private:
    platform::Clock* mpPrevious;
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    mutable std::uint64_t muNow;
    mutable int miPermits;
    mutable int miSleepers;
    bool mReleased;
};
