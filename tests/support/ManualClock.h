#pragma once

#include "platform/Clock.h"

#include <atomic>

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

private:
    mutable std::atomic<std::uint64_t> m_now;
};

} // namespace testsupport
