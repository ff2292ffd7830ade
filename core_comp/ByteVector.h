#pragma once

#include <cstdint>
#include <vector>

namespace OZR_BRX2 {

// One core-protocol frame, or one chunk of the received byte stream.
using ByteVector = std::vector<std::uint8_t>;

} // namespace OZR_BRX2
