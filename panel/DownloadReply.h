#pragma once

#include <cstdint>

namespace OZR_BRX2 {

// What the oven answered to the latest program download (command 7): a
// standard reply with its result byte (0 accepted, 132 refused), the
// request echoed back by a state that does not take downloads, or nothing
// (yet). Only an accepted download may be started.
struct DownloadReply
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
};

} // namespace OZR_BRX2
