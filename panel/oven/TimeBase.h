#pragma once

#include <cstdint>
#include <ctime>

// The process-wide base of the interface box's clock: the monotonic clock's
// time and resolution when the base was read. Time-outs and log stamps are
// milliseconds since the base.
class TimeBase
{
public:
    // Reads a clock into the timespec; 0 on success, like clock_gettime.
    using ClockRead = int (*)(clockid_t, timespec*);

    // Reads the base unless it is valid already.
    static void Init();
    // Milliseconds since the base; 0 while the base is not valid.
    static std::uint64_t GetMilliseconds();
    static bool IsValid() { return m_bValid; }

    // Replaces the reads of the monotonic clock's time and resolution (tests
    // make them fail); nullptr restores clock_gettime and clock_getres.
    static void SetClockReads(ClockRead readTime, ClockRead readResolution);

protected:
    static bool m_bValid;
    static timespec m_sTimBase;
    static timespec m_sResBase;
    static long m_ulClockTickUnit;
};
