#pragma once

#include "SystemAccess/FSLib/TimeResolver.h"

#include <cstdint>

// Scoped timer: reports how long its scope took when that was more than
// 15 ms, unless it is suppressed.
class PerformanceDumper
{
public:
    explicit PerformanceDumper(const char* label = nullptr, const char* detail = nullptr);
    ~PerformanceDumper();

    PerformanceDumper(const PerformanceDumper&) = delete;
    PerformanceDumper& operator=(const PerformanceDumper&) = delete;

    void setSuppressed(bool suppressed) { m_bSuppressed = suppressed; }

    static constexpr std::uint64_t kThresholdMs = 15;
    static TimeResolver m_resolver;

private:
    std::uint64_t m_ullStart;
    const char* m_pcszLabel;
    const char* m_pcszDetail;
    bool m_bSuppressed;
};
