/*
 * Builds one frame by appending big-endian fields to a vector that starts with the header. The
 * length bytes stay zero until frame() fills them from the vector's size. Callers can ask room()
 * before adding, as the folder listing does, to stay within kCoreMaxFrameLength.
 */
#include "core_comp/CoreFrameBuilder.h"

#include <algorithm>
#include <cstdio>

namespace OZR_BRX2 {

CoreFrameBuilder::CoreFrameBuilder(std::uint8_t code, std::uint8_t direction)
    : mFrame{code, direction, 0, 0}
{}

CoreFrameBuilder& CoreFrameBuilder::u8(std::uint8_t value)
{
    mFrame.push_back(value);
    return *this;
}

CoreFrameBuilder& CoreFrameBuilder::u16(std::uint16_t value)
{
    mFrame.push_back(static_cast<std::uint8_t>(value >> 8));
    mFrame.push_back(static_cast<std::uint8_t>(value));
    return *this;
}

CoreFrameBuilder& CoreFrameBuilder::u32(std::uint32_t value)
{
    u16(static_cast<std::uint16_t>(value >> 16));
    // The high half goes first: 0x12345678 gives 12 34 56 78.
    return u16(static_cast<std::uint16_t>(value));
}

CoreFrameBuilder& CoreFrameBuilder::bytes(const void* data, std::size_t length)
{
    const std::uint8_t* begin = static_cast<const std::uint8_t*>(data);
    mFrame.insert(mFrame.end(), begin, begin + length);
    return *this;
}

CoreFrameBuilder& CoreFrameBuilder::bytes(const ByteVector& data)
{
    return bytes(data.data(), data.size());
}

CoreFrameBuilder& CoreFrameBuilder::textField(const std::string& text, std::size_t width)
{
    const std::size_t copied = std::min(text.size(), width);
    bytes(text.data(), copied);
    // A 3-byte text at width 5 gets 2 zero bytes. A longer text is cut at 5 and gets no
    // terminator.
    mFrame.insert(mFrame.end(), width - copied, 0);
    return *this;
}

std::size_t CoreFrameBuilder::room() const
{
    // Saturates at 0 rather than wrapping once the frame is already too long.
    return mFrame.size() < kCoreMaxFrameLength ? kCoreMaxFrameLength - mFrame.size() : 0;
}

ByteVector CoreFrameBuilder::frame() const
{
    // Oversized frames are reported, not cut, so the caller receives an empty vector.
    if (mFrame.size() > kCoreMaxFrameLength) {
        std::fprintf(stderr, "Frame of command %u with %zu byte(s) exceeds %zu bytes, not built\n", mFrame[0],
                     mFrame.size(), kCoreMaxFrameLength);
        return ByteVector();
    }
    ByteVector finished = mFrame;
    // The length counts the whole frame, header included: a 5-byte reply stores 0x00 0x05.
    finished[kFrameLengthOffset] = static_cast<std::uint8_t>(finished.size() >> 8);
    finished[kFrameLengthOffset + 1] = static_cast<std::uint8_t>(finished.size());
    return finished;
}

} // namespace OZR_BRX2
