#pragma once

#include "core_comp/ByteVector.h"

#include <cstdint>

namespace OZR_BRX2 {

// Receives each complete core-protocol frame, with its first byte as the
// command code. Called on the thread that delivered the frame.
class ICoreFrameDispatch
{
public:
    virtual ~ICoreFrameDispatch() = default;

    virtual void processEvent(std::uint8_t code, const ByteVector& frame) = 0;
};

} // namespace OZR_BRX2
