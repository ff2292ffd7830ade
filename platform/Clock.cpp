#include "platform/Clock.h"

#include "platform/MonotonicClock.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<Clock*> g_installed{nullptr};
} // namespace

Clock::~Clock() = default;

Clock& Clock::instance()
{
    // Never destroyed: threads may still read the clock while the process exits.
    static MonotonicClock* realClock = new MonotonicClock;
    Clock* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : *realClock;
}

void Clock::setInstance(Clock* clock)
{
    g_installed.store(clock, std::memory_order_release);
}

} // namespace platform
