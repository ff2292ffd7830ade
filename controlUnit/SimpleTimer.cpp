/*
 * Counts steps from start(). Each increaseTimerCounter() call adds one and prints the count, and
 * the call that takes the count past the limit stops the timer and returns true, so start(3, tag)
 * returns true at the fourth step. stop() on an idle timer does nothing, and the tag survives
 * expiry for getTag().
 */
#include "controlUnit/SimpleTimer.h"

#include <cstdio>

SimpleTimer::SimpleTimer()
{
    std::puts("SimpleTimer Class initialized ");
    init();
}

void SimpleTimer::init()
{
    std::puts("Init Timer ");
    counter = 0;
    active = false;
    limit = 0;
    tag = 0;
}

void SimpleTimer::start(int limit, int tag)
{
    std::puts("Start Timer ");
    this->limit = limit;
    this->tag = tag;
    counter = 0;
    active = true;
}

void SimpleTimer::stop()
{
    if (!active)
        return;
    std::puts("Stop Timer ");
    active = false;
    counter = 0;
    limit = 0;
}

bool SimpleTimer::increaseTimerCounter()
{
    if (!active)
        return false;
    ++counter;
    std::printf("increaseTimerCounter: %d \n", counter);
    if (counter <= limit)
        return false;
    stop();
    std::puts("Timeout reached! ");
    return true;
}

int SimpleTimer::getTag() const
{
    return tag;
}
