#pragma once

#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

namespace coretest {

// A process clock that stands still until the test moves it, so that the
// program runner never finds itself behind unless the test says so; sleeping
// takes a moment of real time (and no clock time) so that sleeping threads
// go on. Installed as the process clock while it exists; the previous clock
// comes back afterwards.
class StandingClock : public platform::Clock
{
public:
    explicit StandingClock(platform::Clock& previous);
    ~StandingClock() override;

    std::uint64_t nowMs() const override;
    void sleepMs(std::uint64_t ms) const override;

    // Moves the clock forward at once, as a runner that fell behind sees it.
    void jump(std::uint64_t ms);

private:
    platform::Clock& mPrevious;
    std::atomic<std::uint64_t> mNow;
};

} // namespace coretest
