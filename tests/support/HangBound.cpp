/*
 * Scales a measured duration by the factor into a hang bound, at least the minimum and at most
 * int's maximum: 2000 ms gives 100000, 500 ms gives 60000.
 */
#include "tests/support/HangBound.h"

#include <algorithm>
#include <limits>

namespace testsupport {

int hangBoundMs(std::int64_t measuredMs)
{
    const std::int64_t scaled = std::max<std::int64_t>(measuredMs, 0) * kHangBoundFactor;
    const std::int64_t bound = std::max<std::int64_t>(kMinimumHangBoundMs, scaled);
    return static_cast<int>(std::min<std::int64_t>(bound, std::numeric_limits<int>::max()));
}

} // namespace testsupport
