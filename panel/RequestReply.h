#pragma once

#include "core_comp/CoreProtocol.h"

#include <cstdint>

namespace OZR_BRX2 {

// What the oven answered to a request that the panel checks (the program
// download, the requests of a file transfer): a standard reply with its
// result byte (0 done), the request echoed back by a state that does not
// serve it, or nothing (yet).
struct RequestReply
{
    enum class Kind
    {
        None,
        Standard,
        Echo,
    };

    Kind kind = Kind::None;
    // The result byte of a standard reply; 255 for a reply without one.
    std::uint8_t result = 0;

    bool accepted() const { return kind == Kind::Standard && result == 0; }

    // The reply a received frame carries: a frame in the request direction
    // is an echo.
    static RequestReply of(const unsigned char* frame, int length)
    {
        RequestReply reply;
        if (frame[kFrameDirectionOffset] == kDirectionRequest) {
            reply.kind = Kind::Echo;
        } else {
            reply.kind = Kind::Standard;
            reply.result = length > static_cast<int>(kReplyResultOffset) ? frame[kReplyResultOffset] : 255;
        }
        return reply;
    }
};

} // namespace OZR_BRX2
