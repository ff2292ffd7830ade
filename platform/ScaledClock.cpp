#include "platform/ScaledClock.h"

namespace platform {

ScaledClock::ScaledClock(double scale)
    : m_scale(scale > 0.0 ? scale : 1.0)
    , m_origin(m_real.nowMs())
{}

std::uint64_t ScaledClock::nowMs() const
{
    const std::uint64_t elapsed = m_real.nowMs() - m_origin;
    return m_origin + static_cast<std::uint64_t>(static_cast<double>(elapsed) * m_scale);
}

void ScaledClock::sleepMs(std::uint64_t ms) const
{
    m_real.sleepMs(static_cast<std::uint64_t>(static_cast<double>(ms) / m_scale));
}

} // namespace platform
