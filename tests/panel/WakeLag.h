#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

// The longest overshoot of ten sleeps of 1 ms: how late this machine wakes
// a sleeping thread just now, in whole milliseconds.
inline int wakeLagMs()
{
    using Clock = std::chrono::steady_clock;
    Clock::duration longest{};
    for (int sample = 0; sample < 10; ++sample) {
        const Clock::time_point before = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        longest = std::max(longest, Clock::now() - before - std::chrono::milliseconds(1));
    }
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()) + 1;
}
