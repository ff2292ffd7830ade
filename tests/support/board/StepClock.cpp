/*
 * Holds each sleeper under one mutex until step() grants permits or release() frees all; each
 * finished sleep adds its requested milliseconds to the clock, and the destructor restores the
 * previous process clock.
 */
#include "tests/support/board/StepClock.h"

#include <chrono>

StepClock::StepClock(std::uint64_t startMs)
    : mpPrevious(&platform::Clock::instance())
    , muNow(startMs)
    , miPermits(0)
    , miSleepers(0)
    , mReleased(false)
{
    platform::Clock::setInstance(this);
}

StepClock::~StepClock()
{
    platform::Clock::setInstance(mpPrevious);
}

std::uint64_t StepClock::nowMs() const
{
    std::lock_guard<std::mutex> locker(mMutex);
    return muNow;
}

void StepClock::sleepMs(std::uint64_t ms) const
{
    std::unique_lock<std::mutex> locker(mMutex);
    // Counting the sleeper and notifying before waiting lets waitUntilSleeping() see it parked.
    ++miSleepers;
    mChanged.notify_all();
    mChanged.wait(locker, [this] { return miPermits > 0 || mReleased; });
    // After release() a sleep may pass with no permit, so the count is not taken below zero.
    if (miPermits > 0)
        --miPermits;
    muNow += ms;
    --miSleepers;
    mChanged.notify_all();
}

bool StepClock::step(int sleeps)
{
    {
        std::lock_guard<std::mutex> locker(mMutex);
        miPermits += sleeps;
    }
    mChanged.notify_all();
    // Succeeds once every permit is used and a thread sleeps again, e.g. step(2) lets exactly two
    // sleeps pass.
    return waitUntilSleeping();
}

bool StepClock::waitUntilSleeping(int waitMs)
{
    std::unique_lock<std::mutex> locker(mMutex);
    return mChanged.wait_for(locker, std::chrono::milliseconds(waitMs),
                             [this] { return miPermits == 0 && miSleepers > 0; });
}

void StepClock::release()
{
    {
        std::lock_guard<std::mutex> locker(mMutex);
        mReleased = true;
    }
    mChanged.notify_all();
}

void StepClock::hold()
{
    std::lock_guard<std::mutex> locker(mMutex);
    mReleased = false;
}
