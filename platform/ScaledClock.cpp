/*
 * Keeps a scaled time line as a base pair: a real monotonic time in nanoseconds and the scaled
 * milliseconds at that moment. It extends that line linearly at the current scale. setScale moves
 * the base to the present before it changes the pace, so scaled time never jumps. The mutex keeps
 * the three fields consistent between readers and setScale.
 */
#include "platform/ScaledClock.h"

#include <cerrno>
#include <cmath>
#include <ctime>

namespace platform {

namespace {

const double mcdNsPerMs = 1e6;
const std::uint64_t mcuNsPerSecond = 1000000000u;

std::uint64_t realNowNs()
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return static_cast<std::uint64_t>(now.tv_sec) * mcuNsPerSecond + static_cast<std::uint64_t>(now.tv_nsec);
}

void sleepRealNs(std::uint64_t ns)
{
    timespec request{static_cast<time_t>(ns / mcuNsPerSecond), static_cast<long>(ns % mcuNsPerSecond)};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

} // namespace

// A scale that is not positive becomes 1, and the scaled line starts equal to the real monotonic
// time in milliseconds.
ScaledClock::ScaledClock(double scale)
    : m_scale(scale > 0.0 ? scale : 1.0)
    , m_realBaseNs(realNowNs())
    , m_scaledBaseMs(std::floor(static_cast<double>(m_realBaseNs) / mcdNsPerMs))
{}

std::uint64_t ScaledClock::nowMs() const
{
    const std::lock_guard<std::mutex> locker(m_lock);
    return static_cast<std::uint64_t>(scaledAt(realNowNs()));
}

double ScaledClock::scaledAt(std::uint64_t realNs) const
{
    // Example: 2,000,000 ns after the base at scale 60 gives the base plus 2 ms × 60 = 120 ms.
    // nowMs then drops the fraction.
    return m_scaledBaseMs + static_cast<double>(realNs - m_realBaseNs) / mcdNsPerMs * m_scale;
}

// Rounded up to the next real nanosecond: a sleep is never shorter than
// asked in scaled time.
void ScaledClock::sleepMs(std::uint64_t ms) const
{
    // At scale 60, sleepMs(120) sleeps ceil(120 × 1e6 / 60) = 2,000,000 real ns.
    sleepRealNs(static_cast<std::uint64_t>(std::ceil(static_cast<double>(ms) * mcdNsPerMs / scale())));
}

double ScaledClock::scale() const
{
    const std::lock_guard<std::mutex> locker(m_lock);
    return m_scale;
}

void ScaledClock::setScale(double scale)
{
    if (!(scale > 0.0))
        return;
    const std::lock_guard<std::mutex> locker(m_lock);
    const std::uint64_t realNs = realNowNs();
    // The new base is computed with the old scale, before m_scale changes.
    m_scaledBaseMs = scaledAt(realNs);
    m_realBaseNs = realNs;
    m_scale = scale;
}

} // namespace platform
