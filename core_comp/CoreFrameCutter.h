#pragma once

#include "core_comp/ByteVector.h"

#include <deque>

namespace OZR_BRX2 {

// Cuts a received byte stream into core-protocol frames by their
// big-endian length field. Bytes of an incomplete frame wait for the
// next chunk. A length field below the header size breaks the stream: no
// frame after it can be found, so the cutter reports it and takes nothing
// more.
class CoreFrameCutter
{
public:
    // Appends the chunk and cuts every frame it completes; false when the
    // stream is broken.
    bool append(const std::uint8_t* data, std::size_t length);

    bool hasFrame() const { return !mFrames.empty(); }
    // The oldest complete frame; call only when hasFrame().
    ByteVector takeFrame();

private:
    void cut();

    ByteVector mPending;
    std::deque<ByteVector> mFrames;
    bool mbBroken = false;
};

} // namespace OZR_BRX2
