/*
 * Builds request and reply frames through CoreFrameBuilder and reads fields out of received
 * frames. Integers are big-endian. Each decoder checks the frame's size before indexing and
 * returns nullopt or an empty result when the field does not fit. isRequest and lengthField read
 * the fixed header positions.
 */
#include "core_comp/CoreFrame.h"

#include "core_comp/CoreFrameBuilder.h"

#include <algorithm>

namespace OZR_BRX2 {

namespace {
constexpr int kOffsetBias = 20;
constexpr std::uint8_t kFirstNegativeWrap = 236;
constexpr int kNegativeWrapBias = 276;
} // namespace

ByteVector CoreFrame::plain(std::uint8_t code)
{
    return CoreFrameBuilder(code).frame();
}

ByteVector CoreFrame::withByte(std::uint8_t code, std::uint8_t value)
{
    return CoreFrameBuilder(code).u8(value).frame();
}

ByteVector CoreFrame::withWord(std::uint8_t code, std::uint32_t value)
{
    return CoreFrameBuilder(code).u32(value).frame();
}

ByteVector CoreFrame::withTextField(std::uint8_t code, const std::string& text)
{
    return CoreFrameBuilder(code).textField(text, kTextFieldSize).frame();
}

ByteVector CoreFrame::withText(std::uint8_t code, const std::string& text)
{
    return CoreFrameBuilder(code).bytes(text.data(), text.size()).frame();
}

ByteVector CoreFrame::standardReply(std::uint8_t code, std::uint8_t result)
{
    return CoreFrameBuilder(code, kDirectionReply).u8(result).frame();
}

std::optional<std::uint8_t> CoreFrame::u8(const ByteVector& frame, std::size_t offset)
{
    if (offset >= frame.size())
        return std::nullopt;
    return frame[offset];
}

std::optional<std::uint16_t> CoreFrame::u16(const ByteVector& frame, std::size_t offset)
{
    // Checking size < 2 first keeps size - 2 from wrapping around on a frame of 0 or 1 bytes.
    if (frame.size() < 2 || offset > frame.size() - 2)
        return std::nullopt;
    // Bytes 0x12 0x34 give 0x1234.
    return static_cast<std::uint16_t>((frame[offset] << 8) | frame[offset + 1]);
}

std::optional<std::uint32_t> CoreFrame::u32(const ByteVector& frame, std::size_t offset)
{
    if (frame.size() < 4 || offset > frame.size() - 4)
        return std::nullopt;
    // The size check above guarantees both u16 reads succeed.
    return (static_cast<std::uint32_t>(*u16(frame, offset)) << 16) | *u16(frame, offset + 2);
}

std::string CoreFrame::text(const ByteVector& frame, std::size_t offset)
{
    if (offset >= frame.size())
        return std::string();
    const auto begin = frame.begin() + static_cast<std::ptrdiff_t>(offset);
    // With no zero byte, the text runs to the frame's end.
    const auto end = std::find(begin, frame.end(), std::uint8_t{0});
    return std::string(begin, end);
}

ByteVector CoreFrame::tail(const ByteVector& frame, std::size_t offset)
{
    if (offset >= frame.size())
        return ByteVector();
    return ByteVector(frame.begin() + static_cast<std::ptrdiff_t>(offset), frame.end());
}

std::optional<std::uint16_t> CoreFrame::lengthField(const ByteVector& frame)
{
    return u16(frame, kFrameLengthOffset);
}

bool CoreFrame::isRequest(const ByteVector& frame)
{
    // A frame too short to hold the direction gives nullopt, which never equals kDirectionRequest.
    return u8(frame, kFrameDirectionOffset) == kDirectionRequest;
}

int CoreFrame::decodeOffset(std::uint8_t value)
{
    // 236 gives 236 - 276 = -40 and 255 gives -21; 0 gives -20 and 235 gives 215.
    return value >= kFirstNegativeWrap ? value - kNegativeWrapBias : value - kOffsetBias;
}

std::uint8_t CoreFrame::encodeOffset(int degrees)
{
    // The cast wraps negative sums: -40 gives -20, which becomes 236, matching decodeOffset.
    return static_cast<std::uint8_t>(degrees + kOffsetBias);
}

} // namespace OZR_BRX2
