#pragma once

#include "platform/Clock.h"

namespace platform {

// CLOCK_MONOTONIC: time since the system booted.
class MonotonicClock : public Clock
{
public:
    std::uint64_t nowMs() const override;
    void sleepMs(std::uint64_t ms) const override;
};

} // namespace platform
