#include "tests/support/ManualClock.h"

namespace testsupport {

ManualClock::ManualClock(std::uint64_t startMs)
    : m_now(startMs)
{
    platform::Clock::setInstance(this);
}

ManualClock::~ManualClock()
{
    platform::Clock::setInstance(nullptr);
}

std::uint64_t ManualClock::nowMs() const
{
    return m_now.load();
}

void ManualClock::sleepMs(std::uint64_t ms) const
{
    m_now.fetch_add(ms);
}

void ManualClock::advance(std::uint64_t ms)
{
    m_now.fetch_add(ms);
}

} // namespace testsupport
