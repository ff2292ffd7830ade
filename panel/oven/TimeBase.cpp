/*
 * Saves the monotonic clock's time at Init as the base and turns later readings into milliseconds
 * since it. The clock reads go through replaceable function pointers, so tests can make them fail.
 */
#include "panel/oven/TimeBase.h"

#include <unistd.h>

namespace {

TimeBase::ClockRead s_readTime = ::clock_gettime;
TimeBase::ClockRead s_readResolution = ::clock_getres;

} // namespace

bool TimeBase::m_bValid = false;
timespec TimeBase::m_sTimBase{};
timespec TimeBase::m_sResBase{};
long TimeBase::m_ulClockTickUnit = 0;

void TimeBase::Init()
{
    if (m_bValid)
        return;
    m_ulClockTickUnit = ::sysconf(_SC_CLK_TCK);
    // Any failed read leaves the base invalid, so a later Init tries again.
    if (s_readResolution(CLOCK_MONOTONIC, &m_sResBase) != 0)
        return;
    if (s_readTime(CLOCK_MONOTONIC, &m_sTimBase) != 0)
        return;
    m_bValid = true;
}

std::uint64_t TimeBase::GetMilliseconds()
{
    timespec now{};
    if (!m_bValid || s_readTime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    // Seconds and nanoseconds are subtracted separately, and a negative nanosecond part is
    // absorbed: base 5.900 s and now 7.100 s give 2000 - 800 = 1200 ms.
    const std::int64_t ms = (now.tv_sec - m_sTimBase.tv_sec) * 1000LL + (now.tv_nsec - m_sTimBase.tv_nsec) / 1000000;
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

void TimeBase::SetClockReads(ClockRead readTime, ClockRead readResolution)
{
    s_readTime = readTime ? readTime : ::clock_gettime;
    s_readResolution = readResolution ? readResolution : ::clock_getres;
}
