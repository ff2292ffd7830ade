/*
 * Records each frame handed to the dispatch under one mutex and wakes waiters every time, so a
 * test thread can block in waitForFrames() until enough frames have come and then copy them with
 * frames().
 */
#include "tests/support/board/RecordingDispatch.h"

#include <chrono>
#include <stdexcept>

namespace coretest {

void RecordingDispatch::processEvent(std::uint8_t code, const OZR_BRX2::ByteVector& frame)
{
    Reply reply;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mFrames.push_back(frame);
        mChanged.notify_all();
        // The frame is recorded and waiters are woken before the throw. The default -1 never
        // matches, since a uint8_t code is 0 to 255.
        if (code == mThrowOn)
            throw std::runtime_error("handler refused the frame");
        reply = mReply;
    }
    // The reply is copied under the lock and called outside it, so a reply may call setReply() or
    // frames() without deadlocking.
    if (reply)
        reply(frame);
}

void RecordingDispatch::setReply(Reply reply)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mReply = std::move(reply);
}

void RecordingDispatch::throwOn(int code)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mThrowOn = code;
}

bool RecordingDispatch::waitForFrames(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mFrames.size() >= count; });
}

std::vector<OZR_BRX2::ByteVector> RecordingDispatch::frames() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mFrames;
}

} // namespace coretest
