#pragma once

#include <cstdint>

namespace testsupport {

// A loopback TCP port that no socket uses at this moment; 0 when none
// could be found.
std::uint16_t freeLoopbackPort();

} // namespace testsupport
