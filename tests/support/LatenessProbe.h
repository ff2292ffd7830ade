#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace testsupport {

// How late a busy machine runs a thread that wants to run, measured beside a
// stretch of a test: a thread of its own sleeps 1 ms at a time for as long as
// the probe lives and adds up how far each wake-up overshoots. A window about
// when something happened in that stretch widens with it, so that it holds
// however unevenly the machine delays the threads it serves.
class LatenessProbe
{
public:
    static constexpr std::int64_t kWideningFactor = 10;

    LatenessProbe();
    ~LatenessProbe();

    LatenessProbe(const LatenessProbe&) = delete;
    LatenessProbe& operator=(const LatenessProbe&) = delete;

    // The overshoot of the wake-ups so far, added up.
    std::chrono::milliseconds lateness() const;
    // The longest single overshoot so far: how long the machine held a
    // thread that wanted to run at once.
    std::chrono::milliseconds longestLateness() const;
    // baseMs, the window on an idle machine, widened by kWideningFactor times
    // the lateness so far.
    std::chrono::milliseconds widened(std::int64_t baseMs) const;

private:
    void measure();

    std::atomic<bool> m_stop{false};
    std::atomic<std::int64_t> m_latenessUs{0};
    std::atomic<std::int64_t> m_longestUs{0};
    std::thread m_thread;
};

} // namespace testsupport
