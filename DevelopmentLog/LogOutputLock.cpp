#include "DevelopmentLog/LogOutputLock.h"

#include <pthread.h>

namespace {
// Writers first: a waiting removal is not starved by a stream of log lines.
// Shared users never lock twice in one thread (see below), so the writer
// preference cannot dead-lock a thread that logs while it logs.
pthread_rwlock_t g_lock = PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;
thread_local int t_sharedDepth = 0;
} // namespace

LogOutputLock::LogOutputLock(Mode mode)
    : mMode(mode)
    , mOutermost(mode == Exclusive || t_sharedDepth == 0)
{
    if (mMode == Shared)
        ++t_sharedDepth;
    if (!mOutermost)
        return;
    if (mMode == Shared)
        pthread_rwlock_rdlock(&g_lock);
    else
        pthread_rwlock_wrlock(&g_lock);
}

LogOutputLock::~LogOutputLock()
{
    if (mMode == Shared)
        --t_sharedDepth;
    if (mOutermost)
        pthread_rwlock_unlock(&g_lock);
}
