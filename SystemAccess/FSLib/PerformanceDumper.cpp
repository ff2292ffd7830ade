/*
 * Scoped timer: it records the start time at construction and, in the destructor, logs the start
 * time and the elapsed time when the scope took more than the threshold.
 */
#include "SystemAccess/FSLib/PerformanceDumper.h"

#include "SystemAccess/FSLib/DebugDump.h"

TimeResolver PerformanceDumper::m_resolver;

PerformanceDumper::PerformanceDumper(const char* label, const char* detail)
    : m_ullStart(TimeResolver::GetMilliseconds())
    , m_pcszLabel(label)
    , m_pcszDetail(detail)
    , m_bSuppressed(false)
{}

PerformanceDumper::~PerformanceDumper()
{
    if (m_bSuppressed)
        return;
    const std::uint64_t elapsed = TimeResolver::GetMilliseconds() - m_ullStart;
    // Exactly 15 ms is not reported; 16 ms is.
    if (elapsed <= kThresholdMs)
        return;
    // Start 1234567 ms is printed as "00001234.567".
    const unsigned long seconds = static_cast<unsigned long>(m_ullStart / 1000u);
    const unsigned millis = static_cast<unsigned>(m_ullStart % 1000u);
    const unsigned long msecs = static_cast<unsigned long>(elapsed);
    // The format depends on which of label and detail were given.
    if (m_pcszLabel && m_pcszDetail)
        DebugDump("PerfDump (%s::%s):  %08lu.%03u + %lu msecs", m_pcszLabel, m_pcszDetail, seconds, millis, msecs);
    else if (m_pcszLabel)
        DebugDump("PerfDump (%s):  %08lu.%03u + %lu msecs", m_pcszLabel, seconds, millis, msecs);
    else
        DebugDump("PerfDump: %08lu.%03u + %lu msecs", seconds, millis, msecs);
}
