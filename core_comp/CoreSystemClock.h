#pragma once

#include <cstdint>

namespace OZR_BRX2 {

// The board's wall clock: read it, and set it from seconds since
// 1970-01-01 00:00 UTC through SystemTime; the log names the UTC time.
class CoreSystemClock
{
public:
    static std::uint32_t now();
    // Logs the outcome; true when the clock was set.
    static bool setSystemTime(std::uint32_t seconds);
};

} // namespace OZR_BRX2
