#pragma once

#include "controlUnit/IThreadMutex.h"

#include <pthread.h>

// A recursive POSIX mutex. When it cannot be created, lock() answers false
// and unlock() does nothing, so its users run unprotected but go on.
class MutexObject : public IThreadMutex
{
public:
    MutexObject();
    ~MutexObject();

    MutexObject(const MutexObject&) = delete;
    MutexObject& operator=(const MutexObject&) = delete;

    bool isInitialised() const override;
    bool lock() override;
    void unlock() override;

private:
    static void report(int error, unsigned line);

    pthread_mutex_t mutex;
    pthread_mutexattr_t attributes;
    bool initialised;
};
