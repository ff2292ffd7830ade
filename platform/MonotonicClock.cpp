/*
 * Reads time from and sleeps on CLOCK_MONOTONIC, the real clock behind Clock::instance().
 */
#include "platform/MonotonicClock.h"

#include <cerrno>
#include <ctime>

namespace platform {

std::uint64_t MonotonicClock::nowMs() const
{
    timespec now{};
    // Gives 0 when the clock cannot be read.
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

void MonotonicClock::sleepMs(std::uint64_t ms) const
{
    // For example, 1500 ms becomes 1 s and 500000000 ns; a sleep cut short by a signal resumes
    // with the time remaining.
    timespec request{static_cast<time_t>(ms / 1000u), static_cast<long>((ms % 1000u) * 1000000u)};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

} // namespace platform
