/*
 * Reads the wall clock as 32-bit seconds since the epoch and sets it through SystemTime, logging
 * the outcome.
 */
#include "core_comp/CoreSystemClock.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "platform/SystemTime.h"

#include <ctime>
#include <unistd.h>

namespace OZR_BRX2 {

std::uint32_t CoreSystemClock::now()
{
    // The time_t value is truncated to 32 bits.
    return static_cast<std::uint32_t>(std::time(nullptr));
}

bool CoreSystemClock::setSystemTime(std::uint32_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    char text[32] = "";
    // The UTC text exists only for the log, yet a failed conversion or formatting still returns
    // false without touching the clock.
    if (!gmtime_r(&time, &utc) || std::strftime(text, sizeof text, "%Y%m%d %H%M%S", &utc) == 0)
        return false;
    if (SystemTime::SetSeconds(time)) {
        ConsolePrintOut::printInfo("=== SystemTime::SetTime('%s') OK\n", text);
        return true;
    }
    // The failure line adds the raw seconds and the real and effective user IDs.
    ConsolePrintOut::printWarning("=== SystemTime::SetTime('%s') FAILED (%lu UID %u::%u)\n", text,
                                  static_cast<unsigned long>(seconds), static_cast<unsigned>(getuid()),
                                  static_cast<unsigned>(geteuid()));
    return false;
}

} // namespace OZR_BRX2
