#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace OZR_BRX2 {

// Serialises the core application's state changes: a whole change (exit
// action, handler, entry action) runs under one recursive lock, so changes
// from the transport, monitor and device threads never interleave.
//
// Threads that must never wait for that lock - device threads that report
// while they hold the device lock, the program runner, which is stopped and
// joined from inside a change - hand their change in with runOrDefer(): it
// runs at once when the lock is free (or already held by the caller, as a
// nested change), else the thread holding the lock runs it as soon as it
// leaves.
class CoreChangeGate
{
public:
    using Work = std::function<void()>;

    // Holds the lock for its scope; blocks until the lock is free.
    class Guard
    {
    public:
        explicit Guard(CoreChangeGate& gate);
        ~Guard();

        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        friend class CoreChangeGate;
        Guard(CoreChangeGate& gate, std::adopt_lock_t);

        CoreChangeGate& mGate;
    };

    void runOrDefer(Work work);

private:
    void enter();
    void leave();
    bool isHeldByCaller() const;
    void runPending();
    bool hasPending();
    std::deque<Work> takePending();

    std::recursive_mutex mMutex;
    int mDepth = 0; // nesting of the holder's guards; touched by the holder only
    std::atomic<std::thread::id> mHolder{};
    std::mutex mPendingMutex;
    std::deque<Work> mPending;
};

} // namespace OZR_BRX2
