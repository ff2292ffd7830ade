#pragma once

#include <atomic>
#include <pthread.h>

namespace OZR_BRX2 {

// Worker-thread base of both programs: one POSIX thread with a cooperative
// interruption flag of its own and the process-wide flag miAllInterrupted,
// which interrupts every such thread at once when the process terminates.
//
// A subclass whose run() uses its own members must stop and join the thread
// in its own destructor: the base destructor runs after those members are
// gone.
class Thread
{
public:
    Thread();
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the body on a new thread. An object whose body still runs is
    // left alone; a finished earlier thread of this object is reaped first.
    virtual void start();
    // The thread body; it polls isInterrupted() and returns when it is true.
    virtual void run() = 0;

    // Thread entry; the argument is the Thread object.
    static void* create(void* argument);

    void join();
    void interrupt();
    // Safe to call from a signal handler: no lock, no allocation.
    static void interruptAll();
    bool isInterrupted() const;
    bool isRunning() const;
    bool isFinished() const;
    void setFinished();

    // Lock or unlock any mutex; failures are reported and the caller goes on.
    static void lock(pthread_mutex_t* mutex);
    static void unlock(pthread_mutex_t* mutex);

    // Sleeps on the process clock.
    static void sleepSeconds(unsigned seconds);
    static void sleepMilliseconds(unsigned milliseconds);
    static void sleepMicroseconds(unsigned microseconds);

    // Set once when the process is asked to terminate; never cleared.
    static std::atomic<int> miAllInterrupted;

protected:
    // True when called from this object's own body.
    bool isOwnThread() const;

private:
    void enterBody();
    void leaveBody();
    void runGuarded();

    bool mbRunning;
    std::atomic<int> miInterrupted;
    pthread_t mThread;
    mutable pthread_mutex_t mThreadMutex;
    bool mbFinished;
    bool mbJoinable; // a created thread that has not been joined yet
    bool mbInBody;   // mBodyThread names the thread running the body
    pthread_t mBodyThread;
};

} // namespace OZR_BRX2
