#pragma once

#include "panel/LinkLockOrder.h"

#include <pthread.h>

// A recursive mutex of the oven link that takes part in the lock-order
// check. Set-up failures are reported and the mutex is used as it is.
class LinkMutex
{
public:
    explicit LinkMutex(LinkLockOrder::Kind kind);
    ~LinkMutex();

    LinkMutex(const LinkMutex&) = delete;
    LinkMutex& operator=(const LinkMutex&) = delete;

    void lock();
    void unlock();

    // Holds the mutex for one scope.
    class Guard
    {
    public:
        explicit Guard(LinkMutex& mutex)
            : mMutex(mutex)
        {
            mMutex.lock();
        }
        ~Guard() { mMutex.unlock(); }

        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        LinkMutex& mMutex;
    };

private:
    void reportSetupFailure(const char* call, int error) const;

    LinkLockOrder::Kind mKind;
    pthread_mutex_t mMutex;
};
