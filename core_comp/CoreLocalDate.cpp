/*
 * Formats today's local date, taken from time and localtime_r, as zero-padded day and month then
 * four-digit year, dot-separated.
 */
#include "core_comp/CoreLocalDate.h"

#include <cstdio>
#include <ctime>

namespace OZR_BRX2 {

std::string coreLocalDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[48] = "";
    std::snprintf(text, sizeof text, "%02d.%02d.%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}

} // namespace OZR_BRX2
