/*
 * Runs a virtual loop on a pthread. start() creates the thread under the shared lock, EntryPoint()
 * hands the object to its own virtualLoop(), and the loop polls isRunning(). Two atomics carry the
 * state: the loop reads running, which stop requests clear, and started marks a thread that join()
 * still has to reap. join() therefore ends the loop, waits for it and frees the attributes once.
 */
#include "controlUnit/ThreadBase.h"

#include "DevelopmentLog/ConsolePrintOut.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {
const std::chrono::milliseconds mcIdleStep(10);
std::atomic<bool> g_priorityRefusalReported{false};
} // namespace

ThreadBase::ThreadBase(IThreadMutex* mutex)
    : mpMutex(mutex)
    , attributes()
    , thread()
    , started(0)
    , running(0)
{}

ThreadBase::~ThreadBase()
{
    join();
}

int ThreadBase::virtualLoop(void* argument)
{
    if (!argument)
        return 0;
    while (isRunning())
        std::this_thread::sleep_for(mcIdleStep);
    return 1;
}

int ThreadBase::start(ThreadBase* target, int priority)
{
    if (!mpMutex || !mpMutex->isInitialised())
        return 0;
    const bool locked = mpMutex->lock();
    // A second start() while a thread exists returns 0 and leaves that thread alone; holding the
    // lock keeps two starters from both creating one.
    const int result = started.load() ? 0 : createThread(target ? target : this, priority);
    if (locked)
        mpMutex->unlock();
    return result;
}

void ThreadBase::requestStop()
{
    running.exchange(0);
}

bool ThreadBase::isRunning()
{
    const bool locked = mpMutex && mpMutex->lock();
    const bool result = running.load() != 0;
    if (locked)
        mpMutex->unlock();
    return result;
}

void ThreadBase::join()
{
    // Exchanging started to 0 lets only the first of several join() calls, the destructor's
    // included, reach pthread_join.
    if (started.exchange(0) == 0)
        return;
    // running is cleared before the wait, because a loop that polls it would otherwise never end
    // and the join would block.
    running.exchange(0);
    int error = pthread_join(thread, nullptr);
    if (error != 0)
        report(error, __LINE__);
    error = pthread_attr_destroy(&attributes);
    if (error != 0)
        report(error, __LINE__);
}

void* ThreadBase::EntryPoint(void* object)
{
    if (object) {
        auto* base = static_cast<ThreadBase*>(object);
        base->virtualLoop(base);
    }
    return nullptr;
}

int ThreadBase::createThread(ThreadBase* target, int priority)
{
    int error = pthread_attr_init(&attributes);
    if (error != 0) {
        report(error, __LINE__);
        return 0;
    }
    sched_param parameter{};
    // The attributes' default parameter is read only to print it beside the requested priority.
    error = pthread_attr_getschedparam(&attributes, &parameter);
    if (error != 0)
        report(error, __LINE__);
    ConsolePrintOut::printInfo("sched_priority: old %d, new %d\n", parameter.sched_priority, priority);
    setPriority(priority);

    // running is set before the thread exists, so its first isRunning() test already sees true.
    running.exchange(1);
    error = pthread_create(&thread, &attributes, EntryPoint, target);
    // EPERM on a real-time request is retried once with inherited scheduling, and the refusal is
    // printed once per process.
    if (error == EPERM && priority > 0) {
        reportPriorityRefused(priority, error);
        inheritPriority();
        error = pthread_create(&thread, &attributes, EntryPoint, target);
    }
    // On failure the run flag and the attributes are undone and started stays 0, so a later join()
    // returns at once.
    if (error != 0) {
        report(error, __LINE__);
        running.exchange(0);
        error = pthread_attr_destroy(&attributes);
        if (error != 0)
            report(error, __LINE__);
        return 0;
    }
    started.exchange(1);
    return 1;
}

// A priority above 0 takes effect only with a real-time policy of the
// thread's own; 0 leaves the inherited scheduling as it is.
void ThreadBase::setPriority(int priority)
{
    int error = 0;
    if (priority > 0) {
        error = pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
        if (error == 0)
            error = pthread_attr_setschedpolicy(&attributes, SCHED_FIFO);
        if (error != 0)
            report(error, __LINE__);
    }
    sched_param parameter{};
    parameter.sched_priority = priority;
    if (error == 0)
        error = pthread_attr_setschedparam(&attributes, &parameter);
    if (error != 0) {
        report(error, __LINE__);
        inheritPriority();
    }
}

void ThreadBase::inheritPriority()
{
    const int error = pthread_attr_setinheritsched(&attributes, PTHREAD_INHERIT_SCHED);
    if (error != 0)
        report(error, __LINE__);
}

void ThreadBase::reportPriorityRefused(int priority, int error)
{
    // The exchange lets only the first refusal in the process print.
    if (g_priorityRefusalReported.exchange(true))
        return;
    ConsolePrintOut::printWarning("ThreadBase: scheduling priority %d refused (%s), threads run with the inherited "
                                  "priority\n",
                                  priority, std::strerror(error));
}

void ThreadBase::report(int error, unsigned line)
{
    ConsolePrintOut::printWarning("Error %d (%s) @ ThreadBase # %u\n", error, std::strerror(error), line);
}
