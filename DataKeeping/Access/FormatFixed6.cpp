#include "DataKeeping/Access/FormatFixed6.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const unsigned kMinimumSize = 17;
const unsigned long kUnsignedMax = 4294967295UL;
const unsigned long kMicroUnits = 1000000UL;
// From here on both parts saturate.
const double kBeyondUnsigned = 4294967296.0;
// One thousandth of the sixth decimal, in units of that decimal.
const double kReadBackNudge = 0.001;

// Truncates a non-negative double to an unsigned 32-bit value, saturating.
unsigned long truncateSaturated(double value)
{
    if (value >= static_cast<double>(kUnsignedMax))
        return kUnsignedMax;
    return static_cast<unsigned long>(value);
}

void writeText(char* buffer, unsigned size, const char* text)
{
    std::strncpy(buffer, text, size - 1);
    buffer[size - 1] = '\0';
}

} // namespace

char* formatFixed6(char* buffer, unsigned size, double value)
{
    if (buffer == nullptr || size == 0)
        return buffer;
    if (size < kMinimumSize) {
        buffer[0] = '\0';
        return buffer;
    }
    if (value == 0.0 || std::isnan(value)) {
        writeText(buffer, size, "0.0");
        return buffer;
    }
    const double magnitude = std::fabs(value);
    unsigned long integerPart = kUnsignedMax;
    unsigned long fraction = kUnsignedMax;
    if (magnitude < kBeyondUnsigned) {
        integerPart = truncateSaturated(magnitude);
        const double scaledFraction = (magnitude - static_cast<double>(integerPart)) * 1000.0 * 1000.0;
        fraction = truncateSaturated(scaledFraction + kReadBackNudge);
        if (fraction >= kMicroUnits) {
            // The nudge carried over into the next whole number (only
            // possible far below the saturation, where doubles are fine enough).
            ++integerPart;
            fraction -= kMicroUnits;
        }
    }
    std::snprintf(buffer, size, "%s%lu.%06lu", value < 0.0 ? "-" : "", integerPart, fraction);
    return buffer;
}
