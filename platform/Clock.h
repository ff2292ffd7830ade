#pragma once

#include <cstdint>

namespace platform {

// Monotonic time source of both programs. The process-wide instance is the
// real monotonic clock unless a test or the simulation installs another one.
class Clock
{
public:
    virtual ~Clock();

    // Milliseconds of a monotonic time line (not wall time).
    virtual std::uint64_t nowMs() const = 0;
    virtual void sleepMs(std::uint64_t ms) const = 0;

    static Clock& instance();
    // Installs a clock for the whole process; nullptr restores the real one.
    // The caller keeps ownership and keeps the clock alive while installed.
    static void setInstance(Clock* clock);
};

} // namespace platform
