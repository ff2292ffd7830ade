#pragma once

#include "platform/Clock.h"

#include <mutex>

namespace platform {

// A clock that runs `scale` times faster than the real one, so that minutes
// of oven time pass in seconds in the simulation and in tests. Its time line
// starts at the real monotonic time of its construction. The scale may be
// changed while the clock runs (from any thread); the time line goes on
// from where it stands, at the new pace. It reads the real clock to the
// nanosecond, so that its own milliseconds are exact at any scale and a
// sleep never ends before its scaled time has passed.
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
    // The scaled time in (fractional) milliseconds at a real time in
    // nanoseconds; m_lock held.
    double scaledAt(std::uint64_t realNs) const;

    mutable std::mutex m_lock;
    double m_scale;
    // The real time (ns) and the scaled time (ms) of the last change of the
    // scale.
    std::uint64_t m_realBaseNs;
    double m_scaledBaseMs;
};

} // namespace platform
