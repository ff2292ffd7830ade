#pragma once

#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

// A clock that moves only when the test says so; sleeping advances it.
// Installed as the process clock while it exists.
class ManualClock : public platform::Clock
{
public:
    explicit ManualClock(std::uint64_t startMs = 1000000);
    ~ManualClock() override;

    std::uint64_t nowMs() const override;
    void sleepMs(std::uint64_t ms) const override;

    void advance(std::uint64_t ms);
    // Blocks until the clock has reached the time (moved on by the threads
    // that sleep on it or by advance) or the real-time limit has passed;
    // true when it has reached it.
    bool waitUntil(std::uint64_t ms, std::chrono::milliseconds limit) const;

private:
    void moveOn(std::uint64_t ms) const;

    mutable std::atomic<std::uint64_t> m_now;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_moved;
};

} // namespace testsupport
