#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreProtocol.h"

#include <optional>
#include <string>

namespace OZR_BRX2 {

// Small encoders and bounds-checked decoders of core-protocol frames. The
// decoders never read beyond the frame: a field that the frame does not
// hold gives no value.
class CoreFrame
{
public:
    // The request shapes: header only, one byte, one 32-bit word, a fixed
    // 32-byte text field, a text without terminating zero.
    static ByteVector plain(std::uint8_t code);
    static ByteVector withByte(std::uint8_t code, std::uint8_t value);
    static ByteVector withWord(std::uint8_t code, std::uint32_t value);
    static ByteVector withTextField(std::uint8_t code, const std::string& text);
    static ByteVector withText(std::uint8_t code, const std::string& text);
    // [code, 0xFF, 0x00, 0x05, result]
    static ByteVector standardReply(std::uint8_t code, std::uint8_t result);

    static std::optional<std::uint8_t> u8(const ByteVector& frame, std::size_t offset);
    static std::optional<std::uint16_t> u16(const ByteVector& frame, std::size_t offset);
    static std::optional<std::uint32_t> u32(const ByteVector& frame, std::size_t offset);
    // The bytes from offset up to the first zero byte or the frame's end.
    static std::string text(const ByteVector& frame, std::size_t offset);
    // The bytes from offset to the frame's end.
    static ByteVector tail(const ByteVector& frame, std::size_t offset);

    static std::optional<std::uint16_t> lengthField(const ByteVector& frame);
    static bool isRequest(const ByteVector& frame);

    // Temperature offsets of commands 11 and 28: 236 to 255 stand for -40
    // to -21 degrees, every other byte v for v - 20.
    static int decodeOffset(std::uint8_t value);
    static std::uint8_t encodeOffset(int degrees);
};

} // namespace OZR_BRX2
