#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreProtocol.h"

#include <string>

namespace OZR_BRX2 {

// Builds one core-protocol frame: the header, then big-endian integers,
// bytes and text fields; frame() fills in the total length.
class CoreFrameBuilder
{
public:
    explicit CoreFrameBuilder(std::uint8_t code, std::uint8_t direction = kDirectionRequest);

    CoreFrameBuilder& u8(std::uint8_t value);
    CoreFrameBuilder& u16(std::uint16_t value);
    CoreFrameBuilder& u32(std::uint32_t value);
    CoreFrameBuilder& bytes(const void* data, std::size_t length);
    CoreFrameBuilder& bytes(const ByteVector& data);
    // The text cut at width bytes and padded with zero bytes to width.
    CoreFrameBuilder& textField(const std::string& text, std::size_t width);

    std::size_t size() const { return mFrame.size(); }
    // How many bytes may still be added.
    std::size_t room() const;

    // The finished frame. A frame longer than kCoreMaxFrameLength is never
    // built: it is reported and the result is empty.
    ByteVector frame() const;

private:
    ByteVector mFrame;
};

} // namespace OZR_BRX2
