/*
 * Reads the serial number, name and oven type at fixed offsets past the frame's payload offset in
 * a system-information reply. A frame of any other length gives none.
 */
#include "demo/OvenIdentity.h"

#include "core_comp/CoreProtocol.h"

#include <cstring>

namespace paneldemo {

namespace {

// Fields of the record (little-endian, offsets within the record).
const std::size_t kSerialNumber = 0;
const std::size_t kName = 40;
const std::size_t kOvenType = 128;

// Stops at the first zero byte or after kTextFieldSize bytes, so a field with no terminator is cut
// at its size and does not run into the next field.
std::string textAt(const OZR_BRX2::ByteVector& frame, std::size_t field)
{
    const char* begin = reinterpret_cast<const char*>(frame.data() + OZR_BRX2::kFramePayloadOffset + field);
    return std::string(begin, strnlen(begin, OZR_BRX2::kTextFieldSize));
}

std::int32_t int32At(const OZR_BRX2::ByteVector& frame, std::size_t field)
{
    const std::uint8_t* bytes = frame.data() + OZR_BRX2::kFramePayloadOffset + field;
    // Joins four little-endian bytes: 0x10 0x27 0x00 0x00 gives 10000.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
}

} // namespace

std::optional<OvenIdentity> OvenIdentity::fromReply(const OZR_BRX2::ByteVector& frame)
{
    // This exact length check is the only guard for the fixed offsets read below.
    if (frame.size() != OZR_BRX2::kSysInfoFrameLength)
        return std::nullopt;
    OvenIdentity identity;
    identity.serialNumber = textAt(frame, kSerialNumber);
    identity.name = textAt(frame, kName);
    identity.ovenType = int32At(frame, kOvenType);
    return identity;
}

} // namespace paneldemo
