#pragma once

#include "platform/MonotonicClock.h"

#include <mutex>

namespace platform {

// A clock that runs `scale` times faster than the real one, so that minutes
// of oven time pass in seconds in the simulation and in tests. Its time line
// starts at the real monotonic time of its construction. The scale may be
// changed while the clock runs (from any thread); the time line goes on
// from where it stands, at the new pace.
class ScaledClock : public Clock
{
public:
    explicit ScaledClock(double scale);

    std::uint64_t nowMs() const override;
    void sleepMs(std::uint64_t ms) const override;

    double scale() const;
    // Ignored unless scale is positive.
    void setScale(double scale);

private:
    // The scaled time at a real time since the last change; m_lock held.
    std::uint64_t scaledAt(std::uint64_t realMs) const;

    MonotonicClock m_real;
    mutable std::mutex m_lock;
    double m_scale;
    // The real and the scaled time of the last change of the scale.
    std::uint64_t m_realBase;
    std::uint64_t m_scaledBase;
};

} // namespace platform
