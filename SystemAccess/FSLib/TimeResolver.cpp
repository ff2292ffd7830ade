#include "SystemAccess/FSLib/TimeResolver.h"

#include "platform/Clock.h"

#include <unistd.h>

bool TimeResolver::m_bValid = false;
unsigned long TimeResolver::m_ulClockTickUnit = 1;
timespec TimeResolver::m_sResBase = {0, 0};
timespec TimeResolver::m_sTimBase = {0, 0};

TimeResolver::TimeResolver()
{
    if (m_bValid)
        return;
    tzset();
    m_ulClockTickUnit = static_cast<unsigned long>(sysconf(_SC_CLK_TCK));
    const bool resolution = clock_getres(CLOCK_MONOTONIC, &m_sResBase) == 0;
    const bool base = clock_gettime(CLOCK_MONOTONIC, &m_sTimBase) == 0;
    m_bValid = resolution && base;
}

// The time line comes from the platform clock, which is CLOCK_MONOTONIC
// unless the simulation or a test has installed another one.
std::int64_t TimeResolver::GetSeconds()
{
    if (!m_bValid)
        return 0;
    return static_cast<std::int64_t>(platform::Clock::instance().nowMs() / 1000u);
}

std::uint64_t TimeResolver::GetMilliseconds()
{
    if (!m_bValid)
        return 0;
    return platform::Clock::instance().nowMs();
}
