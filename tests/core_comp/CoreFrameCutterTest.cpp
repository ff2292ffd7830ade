/*
 * Feeds a framed byte stream to CoreFrameCutter in chunks of various sizes and checks the frames
 * it cuts out. Each frame starts with a code byte, a direction byte and a two-byte big-endian
 * length field that counts the whole frame, header included. The tests show three things: chunk
 * boundaries do not change the result, an incomplete frame waits for its remaining bytes, and a
 * length field below the header size leaves the cutter refusing all later input.
 */
#include "core_comp/CoreFrameCutter.h"

#include <gtest/gtest.h>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrameCutter;

namespace {

// Five-byte reply frame: code 7, direction 0xFF, length field 0x0005, then one payload byte.
const ByteVector kReply{7, 0xFF, 0x00, 0x05, 0x00};
// Request frame that is only a header: its length field 4 equals the header size, so it has no
// payload.
const ByteVector kHeaderOnly{5, 0x0F, 0x00, 0x04};

// Appends every chunk, expecting none to be refused, then drains all complete frames in the order
// they were cut.
std::vector<ByteVector> cutAll(const std::vector<ByteVector>& chunks)
{
    CoreFrameCutter cutter;
    for (const ByteVector& chunk : chunks)
        EXPECT_TRUE(cutter.append(chunk.data(), chunk.size()));
    std::vector<ByteVector> frames;
    while (cutter.hasFrame())
        frames.push_back(cutter.takeFrame());
    return frames;
}

} // namespace

// However the stream is cut into chunks, the same frames come out in order.
TEST(FrameCutterTest, CutsFramesWhateverTheChunks)
{
    ByteVector both = kReply;
    both.insert(both.end(), kHeaderOnly.begin(), kHeaderOnly.end());
    const struct
    {
        const char* name;
        std::vector<ByteVector> chunks;
    } cases[] = {
        {"two frames in one chunk", {both}},
        {"one byte at a time", {{7}, {0xFF}, {0x00}, {0x05}, {0x00}, {5}, {0x0F}, {0x00}, {0x04}}},
        {"cut inside the length field", {{7, 0xFF, 0x00}, {0x05, 0x00, 5, 0x0F, 0x00, 0x04}}},
        {"cut after the first frame's header", {{7, 0xFF, 0x00, 0x05}, {0x00, 5, 0x0F, 0x00, 0x04}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(cutAll(testCase.chunks), (std::vector<ByteVector>{kReply, kHeaderOnly}));
    }
}

TEST(FrameCutterTest, IncompleteFrameWaitsForItsRest)
{
    CoreFrameCutter cutter;
    // These four bytes form the whole header, which announces five bytes, so one byte is still
    // missing and no frame may be ready yet.
    ASSERT_TRUE(cutter.append(kReply.data(), 4));
    EXPECT_FALSE(cutter.hasFrame());
    ASSERT_TRUE(cutter.append(kReply.data() + 4, 1));
    ASSERT_TRUE(cutter.hasFrame());
    EXPECT_EQ(cutter.takeFrame(), kReply);
}

// A length below the header size cannot be skipped: the stream is broken
// for good, and the frames before it stay.
TEST(FrameCutterTest, LengthBelowTheHeaderBreaksTheStream)
{
    // Both values are below the four-byte header size, so neither can mark where the next frame
    // starts.
    for (std::uint8_t length : {0, 3}) {
        SCOPED_TRACE(length);
        CoreFrameCutter cutter;
        ByteVector bytes = kReply;
        bytes.insert(bytes.end(), {4, 0xFF, 0x00, length, 1, 2, 3, 4});
        EXPECT_FALSE(cutter.append(bytes.data(), bytes.size()));
        // Once the stream is broken, even a well-formed frame is refused, and only the kReply cut
        // before the bad header is left to take.
        EXPECT_FALSE(cutter.append(kReply.data(), kReply.size()));
        ASSERT_TRUE(cutter.hasFrame());
        EXPECT_EQ(cutter.takeFrame(), kReply);
        EXPECT_FALSE(cutter.hasFrame());
    }
}
