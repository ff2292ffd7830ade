#pragma once

#include <cstdint>

// Counts the steps its owner drives; expires after more than `limit` steps
// and hands back the tag given at the start. Used from one thread.
class SimpleTimer
{
public:
    SimpleTimer();

    void init();
    void start(int limit, int tag);
    void stop();
    // True once, at the step that passes the limit; the timer stops then.
    bool increaseTimerCounter();
    int getTag() const;

private:
    std::int32_t counter;
    bool active;
    std::int32_t limit;
    std::int32_t tag;
};
