#pragma once

#include "platform/MonotonicClock.h"

namespace platform {

// A clock that runs `scale` times faster than the real one, so that minutes
// of oven time pass in seconds in the simulation and in tests. Its time line
// starts at the real monotonic time of its construction.
class ScaledClock : public Clock
{
public:
    explicit ScaledClock(double scale);

    std::uint64_t nowMs() const override;
    void sleepMs(std::uint64_t ms) const override;

    double scale() const { return m_scale; }

private:
    MonotonicClock m_real;
    double m_scale;
    std::uint64_t m_origin;
};

} // namespace platform
