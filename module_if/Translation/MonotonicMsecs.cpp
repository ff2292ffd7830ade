/*
 * Reads the platform clock in milliseconds and truncates it to 32 bits.
 */
#include "module_if/Translation/MonotonicMsecs.h"

#include "platform/Clock.h"

std::uint32_t getMonotonicMsecs()
{
    // The cast keeps only the low 32 bits, so the value wraps to 0 after about 49.7 days.
    return static_cast<std::uint32_t>(platform::Clock::instance().nowMs());
}
