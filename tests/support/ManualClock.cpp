/*
 * Test clock whose time moves only through advance() or sleepMs(), which adds to the time instead
 * of blocking, while waitUntil lets another thread block in real time until the time reaches a
 * mark.
 */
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
    moveOn(ms);
}

void ManualClock::advance(std::uint64_t ms)
{
    moveOn(ms);
}

bool ManualClock::waitUntil(std::uint64_t ms, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_moved.wait_for(lock, limit, [this, ms] { return m_now.load() >= ms; });
}

void ManualClock::moveOn(std::uint64_t ms) const
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The add happens under the mutex that waitUntil's predicate check holds, so a notify
        // cannot fall between that check and the wait.
        m_now.fetch_add(ms);
    }
    m_moved.notify_all();
}

} // namespace testsupport
