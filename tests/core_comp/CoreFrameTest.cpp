/*
 * Checks that CoreFrame and CoreFrameBuilder produce exactly the bytes listed by hand for each
 * frame shape, and that the builder fills a frame to the 65000-byte limit but refuses to go one
 * byte over it. It also covers CoreFrame's big-endian field readers, which give no value or an
 * empty result outside the frame, and the one-byte offset encoding in both directions. Finally it
 * checks that CoreCommandTable has a row for every code below kCoreCommandCount, with known
 * minimum lengths.
 */
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreCommandTable.h"
#include "core_comp/CoreFrameBuilder.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreCommandTable;
using OZR_BRX2::CoreFrame;
using OZR_BRX2::CoreFrameBuilder;

namespace {

struct ShapeCase
{
    const char* name;
    ByteVector built;
    ByteVector expected;
};

// Names the case in test names and messages.
void PrintTo(const ShapeCase& sample, std::ostream* stream)
{
    *stream << sample.name;
}

class CoreFrameShapeTest : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(CoreFrameShapeTest, BuildsTheBytesThePeerExpects)
{
    EXPECT_EQ(GetParam().built, GetParam().expected) << GetParam().name;
}

// Expected SET_NAME frame: a header with length 36, then a 32-byte field padded with zeros. Longer
// text is cut to 32 bytes with no terminator.
ByteVector textFieldFrame(const char* text)
{
    ByteVector expected{26, 0x0F, 0x00, 36};
    ByteVector field(32, 0);
    std::memcpy(field.data(), text, std::min<std::size_t>(std::strlen(text), 32));
    expected.insert(expected.end(), field.begin(), field.end());
    return expected;
}

// In FileWriteReply the length 0x0B is the 4-byte header plus u8, u16 and u32 fields (1+2+4). 140
// is the byte the checksum-mismatch status writes.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CoreFrameShapeTest,
    ::testing::Values(
        ShapeCase{"Plain", CoreFrame::plain(OZR_BRX2::D_COMU_CMD_START_PROGRAM), {6, 0x0F, 0x00, 0x04}},
        ShapeCase{"ProgramFinished", CoreFrame::plain(OZR_BRX2::D_COMU_CMD_PROGRAM_FINISHED), {52, 0x0F, 0x00, 0x04}},
        ShapeCase{"Byte", CoreFrame::withByte(OZR_BRX2::D_COMU_CMD_LIFT_POSITION, 100), {3, 0x0F, 0x00, 0x05, 100}},
        ShapeCase{"Word",
                  CoreFrame::withWord(OZR_BRX2::D_COMU_CMD_SET_TIME, 0x01020304u),
                  {10, 0x0F, 0x00, 0x08, 1, 2, 3, 4}},
        ShapeCase{"TextField", CoreFrame::withTextField(OZR_BRX2::D_COMU_CMD_SET_NAME, "Oven"), textFieldFrame("Oven")},
        ShapeCase{"TextFieldCutAt32",
                  CoreFrame::withTextField(OZR_BRX2::D_COMU_CMD_SET_NAME, "0123456789012345678901234567890123456789"),
                  textFieldFrame("0123456789012345678901234567890123456789")},
        ShapeCase{"EmptyFreeText", CoreFrame::withText(OZR_BRX2::D_COMU_CMD_EXECUTE, ""), {21, 0x0F, 0x00, 0x04}},
        ShapeCase{
            "FreeText", CoreFrame::withText(OZR_BRX2::D_COMU_CMD_EXECUTE, "ls"), {21, 0x0F, 0x00, 0x06, 'l', 's'}},
        ShapeCase{"StandardReply",
                  CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_CLEAR_LAST_ERROR, 0),
                  {8, 0xFF, 0x00, 0x05, 0}},
        ShapeCase{"FileWriteReply",
                  CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_FILE_WRITE, OZR_BRX2::kDirectionReply)
                      .u8(OZR_BRX2::CORE_REPLY_CHECKSUM_MISMATCH)
                      .u16(0x0102)
                      .u32(0xA0B0C0D0u)
                      .frame(),
                  {19, 0xFF, 0x00, 0x0B, 140, 0x01, 0x02, 0xA0, 0xB0, 0xC0, 0xD0}}));

TEST(CoreFrameBuilderTest, LargestFrameGetsItsLengthField)
{
    CoreFrameBuilder builder(OZR_BRX2::D_COMU_CMD_FILE_WRITE);
    // 65000 minus the 4-byte header fills the frame exactly to the limit, which leaves room() at
    // 0.
    const ByteVector data(OZR_BRX2::kCoreMaxFrameLength - OZR_BRX2::kFrameHeaderSize, 0xAB);
    builder.bytes(data);
    EXPECT_EQ(builder.room(), 0u);
    const ByteVector frame = builder.frame();
    ASSERT_EQ(frame.size(), 65000u);
    // 65000 is 0xFDE8, stored high byte first.
    EXPECT_EQ(frame[2], 0xFD);
    EXPECT_EQ(frame[3], 0xE8);
}

TEST(CoreFrameBuilderTest, OversizeFrameIsNeverBuilt)
{
    CoreFrameBuilder builder(OZR_BRX2::D_COMU_CMD_LIST_DIR, OZR_BRX2::kDirectionReply);
    // 65000-3 payload bytes plus the 4-byte header make 65001, one over the limit, so frame()
    // returns an empty vector and logs why.
    builder.bytes(ByteVector(OZR_BRX2::kCoreMaxFrameLength - 3, 'x'));
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    EXPECT_TRUE(builder.frame().empty());
    EXPECT_EQ(errors.text(), "Frame of command 16 with 65001 byte(s) exceeds 65000 bytes, not built\n");
}

TEST(CoreFrameDecodeTest, ReadsBigEndianFieldsInsideTheFrame)
{
    // Length 0x0E = 14: the header, the u16 sequence, the u32 transfer id and the u32 checksum,
    // with no data, so the tail at kData is empty.
    const ByteVector frame{19, 0x0F, 0x00, 0x0E, 0x00, 0x07, 0xDE, 0xAD, 0xBE, 0xEF, 0x04, 0xC1, 0x1D, 0xB7};
    EXPECT_EQ(CoreFrame::u16(frame, OZR_BRX2::FileWriteRequest::kSequence), 7);
    EXPECT_EQ(CoreFrame::u32(frame, OZR_BRX2::FileWriteRequest::kTransferId), 0xDEADBEEFu);
    EXPECT_EQ(CoreFrame::u32(frame, OZR_BRX2::FileWriteRequest::kChecksum), 0x04C11DB7u);
    EXPECT_EQ(CoreFrame::lengthField(frame), 14);
    EXPECT_TRUE(CoreFrame::isRequest(frame));
    EXPECT_TRUE(CoreFrame::tail(frame, OZR_BRX2::FileWriteRequest::kData).empty());
}

TEST(CoreFrameDecodeTest, FieldsBeyondTheFrameGiveNoValue)
{
    // In this 7-byte frame, a u32 at offset 4 needs bytes 4 to 7, a u16 at 6 needs bytes 6 and 7,
    // and offset 7 is past the end. An offset of SIZE_MAX must not wrap around into range.
    const ByteVector frame{10, 0x0F, 0x00, 0x07, 1, 2, 3};
    EXPECT_FALSE(CoreFrame::u32(frame, 4).has_value());
    EXPECT_FALSE(CoreFrame::u16(frame, 6).has_value());
    EXPECT_FALSE(CoreFrame::u8(frame, 7).has_value());
    EXPECT_FALSE(CoreFrame::u32(frame, static_cast<std::size_t>(-1)).has_value());
    EXPECT_FALSE(CoreFrame::u16(ByteVector{}, 0).has_value());
    EXPECT_FALSE(CoreFrame::lengthField(ByteVector{1, 2, 3}).has_value());
    EXPECT_FALSE(CoreFrame::isRequest(ByteVector{}));
}

TEST(CoreFrameDecodeTest, TextEndsAtZeroByteOrFrameEnd)
{
    // Text stops at the first zero byte or at the frame end, and an offset at or past the end
    // gives an empty string.
    const ByteVector terminated{26, 0x0F, 0x00, 0x08, 'a', 'b', 0, 'c'};
    const ByteVector open{31, 0x0F, 0x00, 0x06, 'x', 'y'};
    EXPECT_EQ(CoreFrame::text(terminated, 4), "ab");
    EXPECT_EQ(CoreFrame::text(open, 4), "xy");
    EXPECT_EQ(CoreFrame::text(open, 6), "");
    EXPECT_EQ(CoreFrame::text(open, 100), "");
}

TEST(CoreFrameOffsetTest, EncodedOffsetsWrapBelowMinusTwenty)
{
    // Encoded 0 to 235 mean encoded minus 20 (-20 to 215), and 236 to 255 mean encoded minus 276
    // (-40 to -21). Encoding follows the same two ranges back.
    const std::pair<std::uint8_t, int> cases[] = {{20, 0}, {0, -20}, {235, 215}, {236, -40}, {255, -21}};
    for (const auto& [encoded, degrees] : cases)
        EXPECT_EQ(CoreFrame::decodeOffset(encoded), degrees) << int(encoded);
    EXPECT_EQ(CoreFrame::encodeOffset(-40), 236);
    EXPECT_EQ(CoreFrame::encodeOffset(200), 220);
    EXPECT_EQ(CoreFrame::encodeOffset(0), 20);
}

TEST(CoreCommandTableTest, EveryCodeHasItsRow)
{
    // Each code below kCoreCommandCount must have a row carrying that code, with a minimum no
    // shorter than the header. Codes 55 and 255 have none.
    for (unsigned code = 0; code < OZR_BRX2::kCoreCommandCount; ++code) {
        const OZR_BRX2::CoreCommandInfo* info = CoreCommandTable::find(static_cast<std::uint8_t>(code));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->code, code);
        EXPECT_GE(info->minimumLength, OZR_BRX2::kFrameHeaderSize);
    }
    EXPECT_EQ(CoreCommandTable::find(55), nullptr);
    EXPECT_EQ(CoreCommandTable::find(255), nullptr);
    EXPECT_STREQ(CoreCommandTable::find(OZR_BRX2::D_COMU_CMD_INCREMENT_COUNTER)->name, "D_COMU_CMD_INCREMENT_COUNTER");
}

TEST(CoreCommandTableTest, MinimumLengthsCoverTheFixedFields)
{
    // Pairs of code and minimum frame length: code 4 needs only the header, and code 19, the file
    // write, needs its 14 bytes of fixed fields.
    const std::pair<std::uint8_t, std::size_t> cases[] = {{3, 5},  {4, 4},   {7, 8},  {10, 8}, {17, 17},
                                                          {18, 9}, {19, 14}, {20, 9}, {22, 8}, {26, 4},
                                                          {29, 8}, {47, 5},  {52, 4}, {54, 4}};
    for (const auto& [code, length] : cases)
        EXPECT_EQ(CoreCommandTable::find(code)->minimumLength, length) << int(code);
}

} // namespace
