/*
 * Implements the Thread base: start() creates a POSIX thread whose entry create() marks the body
 * as entered, runs run() unless an interrupt is already pending, and then clears the running flag.
 * mThreadMutex guards the running, finished, joinable and in-body flags and both thread ids, while
 * the interrupt flags are atomics that interrupt() and interruptAll() change without the lock.
 * join() takes the handle under the lock but waits outside it, so the body can still query its
 * flags while being joined.
 */
#include "core_comp/Thread.h"

#include "platform/Clock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <sys/resource.h>

namespace OZR_BRX2 {

namespace {

constexpr unsigned kMaxMilliseconds = 999;
constexpr unsigned kMaxMicroseconds = 999999;

void sleepRealMicroseconds(unsigned microseconds)
{
    // It is only called with the remainder of a division by 1000, so tv_nsec stays below one
    // second as nanosleep requires.
    timespec request{0, static_cast<long>(microseconds) * 1000L};
    timespec remaining{};
    // On a signal nanosleep fails with EINTR and leaves the unslept time in remaining, which
    // becomes the next request, so the total sleep is kept.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

// Holds the thread mutex for one scope.
class ThreadMutexHolder
{
public:
    explicit ThreadMutexHolder(pthread_mutex_t* mutex)
        : mMutex(mutex)
    {
        Thread::lock(mMutex);
    }
    ~ThreadMutexHolder() { Thread::unlock(mMutex); }

    ThreadMutexHolder(const ThreadMutexHolder&) = delete;
    ThreadMutexHolder& operator=(const ThreadMutexHolder&) = delete;

private:
    pthread_mutex_t* mMutex;
};

} // namespace

std::atomic<int> Thread::miAllInterrupted{0};

Thread::Thread()
    : mbRunning(false)
    , miInterrupted(0)
    , mThread()
    , mThreadMutex()
    , mbFinished(false)
    , mbJoinable(false)
    , mbInBody(false)
    , mBodyThread()
{
    // A failed init is only reported; the object is still built, and later lock and unlock calls
    // report their own errors.
    const int error = pthread_mutex_init(&mThreadMutex, nullptr);
    if (error != 0)
        std::fprintf(stderr, "Can't init thread. Error %d occured\n", error);
}

Thread::~Thread()
{
    // Interrupting first lets a body that polls isInterrupted() return, so the join below does not
    // wait forever.
    if (isRunning())
        interrupt();
    join();
    pthread_mutex_destroy(&mThreadMutex);
}

void Thread::start()
{
    if (isRunning())
        return;
    // Reaps an earlier thread that has finished but was never joined, before mThread is
    // overwritten with the new handle.
    join();
    {
        ThreadMutexHolder holder(&mThreadMutex);
        // Set before the thread exists, because a quick body could otherwise run leaveBody() first
        // and the flag would then stay true with no body running.
        mbRunning = true;
    }
    // Only the object's own flag is cleared; miAllInterrupted stays set, so after interruptAll() a
    // newly started thread skips its body.
    miInterrupted.store(0);
    pthread_t handle;
    const int error = pthread_create(&handle, nullptr, &Thread::create, this);
    ThreadMutexHolder holder(&mThreadMutex);
    if (error == 0) {
        mThread = handle;
        mbJoinable = true;
        return;
    }
    // No body will run to clear the running flag, so it is cleared here and the object is marked
    // finished.
    mbRunning = false;
    std::fprintf(stderr, "---> Can't create thread for %p %d\n", static_cast<void*>(this), error);
    rlimit limit{};
    if (getrlimit(RLIMIT_NPROC, &limit) == 0)
        std::fprintf(stderr, "\tLimit RLIMIT_NPROC %lu %lu\n", static_cast<unsigned long>(limit.rlim_cur),
                     static_cast<unsigned long>(limit.rlim_max));
    mbFinished = true;
}

void* Thread::create(void* argument)
{
    if (!argument) {
        std::fprintf(stderr, "Invalid thread pointer");
        return argument;
    }
    Thread* self = static_cast<Thread*>(argument);
    self->enterBody();
    if (!self->isInterrupted()) {
        self->runGuarded();
        // A body that returned leaves no interrupt pending on the object.
        self->miInterrupted.store(0);
    }
    self->leaveBody();
    return argument;
}

void Thread::enterBody()
{
    ThreadMutexHolder holder(&mThreadMutex);
    mBodyThread = pthread_self();
    mbInBody = true;
}

void Thread::leaveBody()
{
    ThreadMutexHolder holder(&mThreadMutex);
    mbInBody = false;
    mbRunning = false;
}

void Thread::runGuarded()
{
    // An exception must not end the whole process through std::terminate.
    try {
        run();
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "Thread %p ended by an exception: %s\n", static_cast<void*>(this), exception.what());
        std::fprintf(stderr, "FATAL ERROR # %u @ %s\n", __LINE__, "core_comp/Thread");
    } catch (...) {
        std::fprintf(stderr, "Thread %p ended by an unknown exception\n", static_cast<void*>(this));
        std::fprintf(stderr, "FATAL ERROR # %u @ %s\n", __LINE__, "core_comp/Thread");
    }
}

bool Thread::isOwnThread() const
{
    ThreadMutexHolder holder(&mThreadMutex);
    // mBodyThread means something only while mbInBody is true, so the flag is tested first.
    return mbInBody && pthread_equal(mBodyThread, pthread_self());
}

void Thread::join()
{
    pthread_t handle;
    {
        ThreadMutexHolder holder(&mThreadMutex);
        if (!mbJoinable)
            return;
        handle = mThread;
        // Cleared before the wait, so a second join() from another thread does not join the same
        // handle twice.
        mbJoinable = false;
    }
    const int error = pthread_join(handle, nullptr);
    if (error == 0)
        return;
    std::fprintf(stderr, "Can't join thread. Error %d occured '%s'\n", error, std::strerror(error));
    ThreadMutexHolder holder(&mThreadMutex);
    // A failed join puts the handle back, so a later join() can try again.
    mbJoinable = true;
}

void Thread::interrupt()
{
    int expected = 0;
    // The exchange only moves 0 to 1, so repeated calls change nothing.
    miInterrupted.compare_exchange_strong(expected, 1);
}

void Thread::interruptAll()
{
    int expected = 0;
    miAllInterrupted.compare_exchange_strong(expected, 1);
}

bool Thread::isInterrupted() const
{
    return miInterrupted.load() != 0 || miAllInterrupted.load() != 0;
}

bool Thread::isRunning() const
{
    ThreadMutexHolder holder(&mThreadMutex);
    return mbRunning;
}

bool Thread::isFinished() const
{
    ThreadMutexHolder holder(&mThreadMutex);
    return mbFinished;
}

void Thread::setFinished()
{
    ThreadMutexHolder holder(&mThreadMutex);
    mbFinished = true;
}

void Thread::lock(pthread_mutex_t* mutex)
{
    const int error = pthread_mutex_lock(mutex);
    if (error != 0)
        std::fprintf(stderr, "Can't lock mutex. Error %d occured '%s'\n", error, std::strerror(error));
}

void Thread::unlock(pthread_mutex_t* mutex)
{
    const int error = pthread_mutex_unlock(mutex);
    if (error != 0)
        std::fprintf(stderr, "Can't unlock mutex. Error %d occured\n", error);
}

void Thread::sleepSeconds(unsigned seconds)
{
    platform::Clock::instance().sleepMs(static_cast<std::uint64_t>(seconds) * 1000u);
}

void Thread::sleepMilliseconds(unsigned milliseconds)
{
    // Requests above 999 ms are cut to 999999 µs, not to 999 ms; for example, 1500 ms becomes 999
    // ms on the clock plus 999 µs in real time.
    if (milliseconds > kMaxMilliseconds) {
        std::fprintf(stderr, "Sleep timer greater than 1000ms! Cut to 999ms\n");
        sleepMicroseconds(kMaxMicroseconds);
        return;
    }
    platform::Clock::instance().sleepMs(milliseconds);
}

void Thread::sleepMicroseconds(unsigned microseconds)
{
    if (microseconds > kMaxMicroseconds) {
        std::fprintf(stderr, "Sleep timer greater than 1000000us! Cut to 999999us\n");
        microseconds = kMaxMicroseconds;
    }
    // Whole milliseconds on the process clock, the rest in real time.
    platform::Clock::instance().sleepMs(microseconds / 1000u);
    // For example, 2500 µs sleeps 2 ms on the process clock and 500 µs through nanosleep.
    sleepRealMicroseconds(microseconds % 1000u);
}

} // namespace OZR_BRX2
