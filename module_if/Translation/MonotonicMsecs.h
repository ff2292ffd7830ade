#pragma once

#include <cstdint>

// The oven board's monotonic millisecond clock (time since boot, wrapping at
// 32 bits), on the platform clock so that the simulation can scale it.
std::uint32_t getMonotonicMsecs();
