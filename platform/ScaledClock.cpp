#include "platform/ScaledClock.h"

namespace platform {

ScaledClock::ScaledClock(double scale)
    : m_scale(scale > 0.0 ? scale : 1.0)
    , m_realBase(m_real.nowMs())
    , m_scaledBase(m_realBase)
{}

std::uint64_t ScaledClock::nowMs() const
{
    const std::lock_guard<std::mutex> locker(m_lock);
    return scaledAt(m_real.nowMs());
}

std::uint64_t ScaledClock::scaledAt(std::uint64_t realMs) const
{
    return m_scaledBase + static_cast<std::uint64_t>(static_cast<double>(realMs - m_realBase) * m_scale);
}

void ScaledClock::sleepMs(std::uint64_t ms) const
{
    m_real.sleepMs(static_cast<std::uint64_t>(static_cast<double>(ms) / scale()));
}

double ScaledClock::scale() const
{
    const std::lock_guard<std::mutex> locker(m_lock);
    return m_scale;
}

void ScaledClock::setScale(double scale)
{
    if (!(scale > 0.0))
        return;
    const std::lock_guard<std::mutex> locker(m_lock);
    const std::uint64_t realMs = m_real.nowMs();
    m_scaledBase = scaledAt(realMs);
    m_realBase = realMs;
    m_scale = scale;
}

} // namespace platform
