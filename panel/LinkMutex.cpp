/*
 * Wraps a recursive pthread mutex so that every lock and unlock also reports to LinkLockOrder.
 * lock() reports before blocking, and unlock() reports after releasing, with the kind given at
 * construction.
 */
#include "panel/LinkMutex.h"

#include "core_comp/Thread.h"

#include <cstdio>
#include <cstring>

LinkMutex::LinkMutex(LinkLockOrder::Kind kind)
    : mKind(kind)
    , mMutex()
{
    pthread_mutexattr_t attribute;
    int error = pthread_mutexattr_init(&attribute);
    if (error != 0)
        reportSetupFailure("pthread_mutexattr_init", error);
    // Recursive, so the thread that holds it may lock it again. Every lock needs its own unlock,
    // and each one is counted.
    error = pthread_mutexattr_settype(&attribute, PTHREAD_MUTEX_RECURSIVE);
    if (error != 0)
        reportSetupFailure("pthread_mutexattr_settype", error);
    error = pthread_mutex_init(&mMutex, &attribute);
    if (error != 0)
        reportSetupFailure("pthread_mutex_init", error);
    pthread_mutexattr_destroy(&attribute);
}

LinkMutex::~LinkMutex()
{
    pthread_mutex_destroy(&mMutex);
}

void LinkMutex::lock()
{
    // The order is checked before waiting on the mutex, so in a debug build a violation aborts
    // instead of hanging.
    LinkLockOrder::acquiring(mKind);
    OZR_BRX2::Thread::lock(&mMutex);
}

void LinkMutex::unlock()
{
    // The count drops only once the mutex is really free.
    OZR_BRX2::Thread::unlock(&mMutex);
    LinkLockOrder::released(mKind);
}

// The table lock names the error, a connection's record lock does not.
void LinkMutex::reportSetupFailure(const char* call, int error) const
{
    if (mKind == LinkLockOrder::Table)
        std::fprintf(stderr, "%s() failed '%s'!\n", call, std::strerror(error));
    else
        std::fprintf(stderr, "%s() failed!\n", call);
}
