/*
 * Fuzzes CoreFrameSplitter with seeded random streams. FrameSource builds valid frames, random
 * garbage and frames whose length field has been overwritten, joins them into one stream and cuts
 * that stream at random points. Each chunk goes to processCommand. CheckingDispatch receives every
 * dispatched frame, checks its header and minimum length, and reads fields at many offsets,
 * including offsets past the end. The first test only requires that hostile input is survived,
 * reported on stderr, and still lets some frames through. The second requires that valid streams
 * come out frame for frame, whatever the cuts.
 */
#include "core_comp/CoreCommandTable.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/CoreFrameSplitter.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrame;

namespace {

// Checks what every dispatched frame guarantees and reads every field of it
// the way a handler might.
class CheckingDispatch : public OZR_BRX2::ICoreFrameDispatch
{
public:
    // Every frame that reaches a handler must hold a whole header, carry its dispatch code in byte
    // 0 and have a length field equal to its real size.
    void processEvent(std::uint8_t code, const ByteVector& frame) override
    {
        ASSERT_GE(frame.size(), OZR_BRX2::kFrameHeaderSize);
        EXPECT_EQ(code, frame[0]);
        EXPECT_EQ(CoreFrame::lengthField(frame), frame.size());
        // Codes with no table row skip the minimum-length check.
        if (const OZR_BRX2::CoreCommandInfo* info = OZR_BRX2::CoreCommandTable::find(code)) {
            EXPECT_GE(frame.size(), info->minimumLength);
        }
        // Offsets run five bytes past the end, so every reader is also tried out of range. Beyond
        // offset 64 the step grows by a sixteenth of the frame size. For a 65000-byte frame the
        // step becomes 4063, so only about sixteen more offsets are tried instead of 65000.
        for (std::size_t offset = 0; offset < frame.size() + 5; ++offset) {
            fieldSum += CoreFrame::u8(frame, offset).value_or(0);
            fieldSum += CoreFrame::u16(frame, offset).value_or(0);
            fieldSum += CoreFrame::u32(frame, offset).value_or(0);
            fieldSum += CoreFrame::text(frame, offset).size();
            fieldSum += CoreFrame::tail(frame, offset).size();
            if (offset > 64)
                offset += frame.size() / 16;
        }
        frames.push_back(frame);
    }

    std::vector<ByteVector> frames;
    std::uint64_t fieldSum = 0;
};

class FrameSource
{
public:
    explicit FrameSource(std::uint32_t seed)
        : mRandom(seed)
    {}

    // Both bounds are inclusive, so upTo(1) is a coin toss and upTo(3) picks one of four values.
    std::size_t upTo(std::size_t limit) { return std::uniform_int_distribution<std::size_t>(0, limit)(mRandom); }

    ByteVector randomBytes(std::size_t length)
    {
        ByteVector bytes(length);
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(upTo(255));
        return bytes;
    }

    // A frame with a correct length field, long enough for its command.
    ByteVector validFrame()
    {
        // Every code below kCoreCommandCount has a table row, as CoreCommandTableTest checks, so
        // find does not return null here.
        const std::uint8_t code = static_cast<std::uint8_t>(upTo(OZR_BRX2::kCoreCommandCount - 1));
        const std::size_t minimum = OZR_BRX2::CoreCommandTable::find(code)->minimumLength;
        // When upTo(100) returns 0 or 1 (about 2 draws in 101), the payload may reach the largest
        // size. Otherwise it is at most 64 extra bytes. Adding the command's minimum minus the
        // header keeps the frame at or above its minimum length and at most kCoreMaxFrameLength.
        std::size_t payload = upTo(100) < 2 ? upTo(OZR_BRX2::kCoreMaxFrameLength - minimum) : upTo(64);
        payload += minimum - OZR_BRX2::kFrameHeaderSize;
        // The direction is picked at random between request 0x0F and reply 0xFF.
        return OZR_BRX2::CoreFrameBuilder(code, upTo(1) ? 0x0F : 0xFF).bytes(randomBytes(payload)).frame();
    }

    // Valid frames, garbage and frames with lying length fields.
    ByteVector hostileItem()
    {
        switch (upTo(3)) {
        case 0:
            // One to 21 random bytes, which may look like any header.
            return randomBytes(1 + upTo(20));
        case 1: {
            ByteVector frame = validFrame();
            // Overwrites both bytes of the big-endian length field, so it may claim more or fewer
            // bytes than the frame holds, including values below the header size.
            frame[2] = static_cast<std::uint8_t>(upTo(255));
            frame[3] = static_cast<std::uint8_t>(upTo(255));
            return frame;
        }
        default:
            return validFrame();
        }
    }

    std::vector<ByteVector> cut(const ByteVector& stream)
    {
        std::vector<ByteVector> chunks;
        for (std::size_t offset = 0; offset < stream.size();) {
            // Each chunk is 1 to 17 or 1 to 8193 bytes, each range chosen half the time, and the
            // last chunk is clipped to what remains.
            const std::size_t length = std::min(stream.size() - offset, 1 + upTo(upTo(1) ? 16 : 8192));
            chunks.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(offset),
                                stream.begin() + static_cast<std::ptrdiff_t>(offset + length));
            offset += length;
        }
        return chunks;
    }

private:
    std::mt19937 mRandom;
};

ByteVector joined(const std::vector<ByteVector>& items)
{
    ByteVector all;
    for (const ByteVector& item : items)
        all.insert(all.end(), item.begin(), item.end());
    return all;
}

TEST(CoreFrameFuzzTest, HostileStreamsNeverBreakTheSplitter)
{
    // A fixed seed makes every run produce the same streams, so a failure can be repeated.
    FrameSource source(0x5EED0001u);
    CheckingDispatch dispatch;
    OZR_BRX2::CoreFrameSplitter splitter(dispatch);
    // Capturing stdout and stderr keeps the splitter's log lines out of the test output; stderr is
    // checked at the end.
    testsupport::StdStreamCapture output(STDOUT_FILENO);
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    for (int round = 0; round < 300; ++round) {
        std::vector<ByteVector> items;
        for (std::size_t i = 0, count = 1 + source.upTo(40); i < count; ++i)
            items.push_back(source.hostileItem());
        for (const ByteVector& chunk : source.cut(joined(items))) {
            // About one chunk in 51 is followed by an empty chunk, and about one in 51 by a random
            // internal frame of up to 12 bytes.
            splitter.processCommand(chunk);
            if (source.upTo(50) == 0)
                splitter.processCommand(ByteVector());
            if (source.upTo(50) == 0)
                splitter.dispatchFrame(source.randomBytes(source.upTo(12)));
        }
    }
    output.text();
    // Garbage and lying length fields over 300 rounds must produce at least one error report.
    EXPECT_FALSE(errors.text().isEmpty());
    EXPECT_FALSE(dispatch.frames.empty());
}

TEST(CoreFrameFuzzTest, ValidStreamsComeOutFrameForFrameWhateverTheCuts)
{
    FrameSource source(0x5EED0002u);
    testsupport::StdStreamCapture output(STDOUT_FILENO);
    for (int round = 0; round < 100; ++round) {
        // A fresh dispatch and splitter each round keep the comparison below to this round's
        // frames alone.
        CheckingDispatch dispatch;
        OZR_BRX2::CoreFrameSplitter splitter(dispatch);
        std::vector<ByteVector> frames;
        for (std::size_t i = 0, count = 1 + source.upTo(30); i < count; ++i)
            frames.push_back(source.validFrame());
        for (const ByteVector& chunk : source.cut(joined(frames)))
            splitter.processCommand(chunk);
        // The frames must come out whole, unchanged and in input order, however the stream was
        // cut.
        ASSERT_EQ(dispatch.frames, frames) << "round " << round;
    }
}

} // namespace
