/*
 * Wraps one recursive POSIX mutex behind IThreadMutex. The constructor prepares the attributes and
 * then the mutex, and marks the object initialised only when every step succeeds. lock and unlock
 * check that mark before touching the mutex. Every failing pthread call goes to report, which
 * prints the error code with its source line and then raises fatal 91.
 */
#include "controlUnit/MutexObject.h"

#include "DevelopmentLog/ConsolePrintOut.h"

namespace {
const unsigned mcuFatalNumber = 91;
const char* const mcszSourcePath = "controlUnit/MutexObject";
} // namespace

MutexObject::MutexObject()
    : mutex()
    , attributes()
    , initialised(false)
{
    // Each step stops at its first failure and leaves initialised false, so lock() later answers
    // false instead of using a half-built mutex.
    int error = pthread_mutexattr_init(&attributes);
    if (error != 0) {
        report(error, __LINE__);
        return;
    }
    error = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (error != 0) {
        report(error, __LINE__);
        return;
    }
    error = pthread_mutex_init(&mutex, &attributes);
    if (error != 0) {
        report(error, __LINE__);
        return;
    }
    initialised = true;
}

MutexObject::~MutexObject()
{
    if (!initialised)
        return;
    // Locking first waits until any holder leaves, so clearing initialised cannot fall in the
    // middle of another thread's locked section.
    int error = pthread_mutex_lock(&mutex);
    if (error != 0)
        report(error, __LINE__);
    initialised = false;
    error = pthread_mutex_unlock(&mutex);
    if (error != 0)
        report(error, __LINE__);
    error = pthread_mutexattr_destroy(&attributes);
    if (error != 0)
        report(error, __LINE__);
    error = pthread_mutex_destroy(&mutex);
    if (error != 0)
        report(error, __LINE__);
}

bool MutexObject::isInitialised() const
{
    return initialised;
}

bool MutexObject::lock()
{
    if (!initialised)
        return false;
    const int error = pthread_mutex_lock(&mutex);
    if (error != 0) {
        report(error, __LINE__);
        return false;
    }
    return true;
}

void MutexObject::unlock()
{
    if (!initialised)
        return;
    const int error = pthread_mutex_unlock(&mutex);
    if (error != 0)
        report(error, __LINE__);
}

void MutexObject::report(int error, unsigned line)
{
    ConsolePrintOut::printWarning("Error %d @ MutexObject # %u\n", error, line);
    ConsolePrintOut::printFatal(mcuFatalNumber, mcszSourcePath);
}
