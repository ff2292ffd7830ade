/*
 * Replaces the process clock for its lifetime and restores the previous one on destruction; time
 * moves only through jump().
 */
#include "tests/support/board/StandingClock.h"

#include <chrono>
#include <thread>

namespace coretest {

StandingClock::StandingClock(platform::Clock& previous)
    : mPrevious(previous)
    , mNow(1000000)
{
    platform::Clock::setInstance(this);
}

StandingClock::~StandingClock()
{
    platform::Clock::setInstance(&mPrevious);
}

std::uint64_t StandingClock::nowMs() const
{
    return mNow.load();
}

void StandingClock::sleepMs(std::uint64_t) const
{
    // Yields briefly so sleeping loops keep running without advancing nowMs().
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void StandingClock::jump(std::uint64_t ms)
{
    mNow.fetch_add(ms);
}

} // namespace coretest
