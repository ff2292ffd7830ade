/*
 * Splits a byte stream into frames using the big-endian length field in each header, and keeps any
 * incomplete tail for the next append. Once a length below the header size is seen, the cutter
 * stays broken and refuses all further data. takeFrame requires a cut frame to be waiting.
 */
#include "demo/FrameCutter.h"

#include "core_comp/CoreProtocol.h"

namespace paneldemo {

bool FrameCutter::append(const std::uint8_t* data, std::size_t length)
{
    if (mbBroken)
        return false;
    mPending.insert(mPending.end(), data, data + length);
    cut();
    return !mbBroken;
}

FrameCutter::ByteVector FrameCutter::takeFrame()
{
    ByteVector frame = std::move(mFrames.front());
    mFrames.pop_front();
    return frame;
}

void FrameCutter::cut()
{
    std::size_t offset = 0;
    while (mPending.size() - offset >= OZR_BRX2::kFrameHeaderSize) {
        // Big-endian: the length bytes 0x01 0x20 give 288.
        const std::size_t length = static_cast<std::size_t>(mPending[offset + OZR_BRX2::kFrameLengthOffset]) << 8 |
                                   mPending[offset + OZR_BRX2::kFrameLengthOffset + 1];
        // A length below the header size cannot be trusted, and a length of 0 would never move
        // offset forward.
        if (length < OZR_BRX2::kFrameHeaderSize) {
            mbBroken = true;
            break;
        }
        if (mPending.size() - offset < length)
            break;
        const auto begin = mPending.begin() + static_cast<std::ptrdiff_t>(offset);
        mFrames.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(length));
        offset += length;
    }
    // Frames already copied out are erased in one step, so a partial frame moves to the front.
    mPending.erase(mPending.begin(), mPending.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace paneldemo
