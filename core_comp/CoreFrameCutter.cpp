/*
 * Collects received bytes in mPending and moves each complete frame into the mFrames queue.
 * Callers poll it with hasFrame and takeFrame.
 */
#include "core_comp/CoreFrameCutter.h"

#include "core_comp/CoreProtocol.h"

namespace OZR_BRX2 {

bool CoreFrameCutter::append(const std::uint8_t* data, std::size_t length)
{
    // Once broken, the cutter neither stores nor cuts anything.
    if (mbBroken)
        return false;
    mPending.insert(mPending.end(), data, data + length);
    cut();
    return !mbBroken;
}

ByteVector CoreFrameCutter::takeFrame()
{
    ByteVector frame = std::move(mFrames.front());
    mFrames.pop_front();
    return frame;
}

void CoreFrameCutter::cut()
{
    std::size_t offset = 0;
    // Frames are cut from offset onward, and the consumed bytes are erased only once, after the
    // loop.
    while (mPending.size() - offset >= kFrameHeaderSize) {
        const std::size_t length = static_cast<std::size_t>(mPending[offset + kFrameLengthOffset]) << 8 |
                                   mPending[offset + kFrameLengthOffset + 1];
        // A length below the header size would never advance offset, and no later frame boundary
        // can be known.
        if (length < kFrameHeaderSize) {
            mbBroken = true;
            break;
        }
        // A partly received frame stays in mPending for the next chunk.
        if (mPending.size() - offset < length)
            break;
        const auto begin = mPending.begin() + static_cast<std::ptrdiff_t>(offset);
        mFrames.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(length));
        offset += length;
    }
    // Frames cut before a broken length stay queued, and the bytes from the broken one onward stay
    // in mPending.
    mPending.erase(mPending.begin(), mPending.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace OZR_BRX2
