#include "core_comp/CoreChangeGate.h"

namespace OZR_BRX2 {

CoreChangeGate::Guard::Guard(CoreChangeGate& gate)
    : mGate(gate)
{
    mGate.mMutex.lock();
    mGate.enter();
}

CoreChangeGate::Guard::Guard(CoreChangeGate& gate, std::adopt_lock_t)
    : mGate(gate)
{
    mGate.enter();
}

CoreChangeGate::Guard::~Guard()
{
    mGate.leave();
}

void CoreChangeGate::runOrDefer(Work work)
{
    if (isHeldByCaller()) {
        work();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(mPendingMutex);
        mPending.push_back(std::move(work));
    }
    runPending();
}

// The outermost holder looks for handed-in work only after it has released
// the lock: work handed in before that is seen here, work handed in after it
// finds the lock free and runs in its own thread.
void CoreChangeGate::enter()
{
    if (mDepth++ == 0)
        mHolder = std::this_thread::get_id();
}

void CoreChangeGate::leave()
{
    const bool outermost = --mDepth == 0;
    if (outermost)
        mHolder = std::thread::id();
    mMutex.unlock();
    if (outermost)
        runPending();
}

void CoreChangeGate::runPending()
{
    if (!hasPending() || !mMutex.try_lock())
        return;
    Guard guard(*this, std::adopt_lock);
    for (Work& work : takePending())
        work();
}

bool CoreChangeGate::isHeldByCaller() const
{
    return mHolder.load() == std::this_thread::get_id();
}

bool CoreChangeGate::hasPending()
{
    std::lock_guard<std::mutex> guard(mPendingMutex);
    return !mPending.empty();
}

std::deque<CoreChangeGate::Work> CoreChangeGate::takePending()
{
    std::lock_guard<std::mutex> guard(mPendingMutex);
    std::deque<Work> work;
    work.swap(mPending);
    return work;
}

} // namespace OZR_BRX2
