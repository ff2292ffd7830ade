#pragma once

#include "core_comp/ByteVector.h"

#include <cstdint>
#include <optional>
#include <string>

namespace paneldemo {

// What the panel shows of an oven from its system-configuration record,
// the reply to command 5: serial number, name and oven type.
struct OvenIdentity
{
    std::string serialNumber;
    std::string name;
    std::int32_t ovenType = 0;

    // From the whole reply frame (header, 352-byte record, one zero byte);
    // none for a frame of another length.
    static std::optional<OvenIdentity> fromReply(const OZR_BRX2::ByteVector& frame);
};

} // namespace paneldemo
