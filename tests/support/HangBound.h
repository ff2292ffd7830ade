#pragma once

#include <cstdint>

namespace testsupport {

// The bound of a wait that only guards against a hang. It says nothing about
// how fast the machine is, so it is never a guess at a normal run's length:
// at least a minute, or 50 times a duration measured earlier in the same run
// (a first, plain call of what is waited for) when that is longer.
constexpr int kMinimumHangBoundMs = 60000;
constexpr int kHangBoundFactor = 50;

int hangBoundMs(std::int64_t measuredMs = 0);

} // namespace testsupport
