#pragma once

#include "controlUnit/IThreadMutex.h"

// Holds an IThreadMutex for a scope; unlock() lets it go earlier. When the
// lock could not be taken, nothing is unlocked.
class ThreadMutexLocker
{
public:
    explicit ThreadMutexLocker(IThreadMutex& mutex)
        : mMutex(mutex)
        , mLocked(mutex.lock())
    {}
    ~ThreadMutexLocker() { unlock(); }

    ThreadMutexLocker(const ThreadMutexLocker&) = delete;
    ThreadMutexLocker& operator=(const ThreadMutexLocker&) = delete;

    void unlock()
    {
        if (mLocked)
            mMutex.unlock();
        mLocked = false;
    }

private:
    IThreadMutex& mMutex;
    bool mLocked;
};
