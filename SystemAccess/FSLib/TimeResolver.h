#pragma once

#include <cstdint>
#include <ctime>

// The monotonic millisecond clock of the file library's timer. Its statics
// are set once, by the first construction; until then both getters give 0.
class TimeResolver
{
public:
    TimeResolver();

    static std::int64_t GetSeconds();
    static std::uint64_t GetMilliseconds();

    static bool m_bValid;
    static unsigned long m_ulClockTickUnit;
    static timespec m_sResBase;
    static timespec m_sTimBase;
};
