#pragma once

#include "controlUnit/IThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

// Base of the oven board's periodic worker threads. A derived class overrides
// virtualLoop(): it tests isRunning() at the top of each pass, returns 1 when
// that is false and 0 at once for a null argument. Owners stop the loop with
// requestStop() and join(), or join() alone; a derived class joins in its own
// destructor, before its members go.
class ThreadBase
{
public:
    // The lock is not owned; start() and isRunning() take it, so an owner
    // that holds it may still start its thread or test the flag.
    explicit ThreadBase(IThreadMutex* mutex);
    virtual ~ThreadBase();

    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;

    // Sleeps in 10 ms steps while the thread is to run; 1 when it ended, 0
    // for a null argument.
    virtual int virtualLoop(void* argument);

    // Runs target's loop (this object's for null) on a new thread. A priority
    // above 0 runs it with that real-time priority; where the process may not
    // raise priorities, it runs with the inherited one and the refusal is
    // reported once per process. Nonzero when the thread was started; 0 when
    // one runs already or it could not be created.
    int start(ThreadBase* target, int priority);
    void requestStop();
    bool isRunning();
    // Never called from the thread itself.
    void join();

    static void* EntryPoint(void* object);

private:
    int createThread(ThreadBase* target, int priority);
    void setPriority(int priority);
    void inheritPriority();
    static void reportPriorityRefused(int priority, int error);
    static void report(int error, unsigned line);

    IThreadMutex* mpMutex;
    pthread_attr_t attributes;
    pthread_t thread;
    std::atomic<std::int32_t> started;
    std::atomic<std::int32_t> running;
};
