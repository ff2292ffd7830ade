/*
 * Checks that OvenIdentity::fromReply reads the serial number, name and oven type of a
 * system-information reply at fixed offsets after four header bytes, and that it gives nothing for
 * a reply of any other length.
 */
#include "demo/OvenIdentity.h"

#include "core_comp/CoreProtocol.h"

#include <gtest/gtest.h>

#include <cstring>

using OZR_BRX2::ByteVector;
using paneldemo::OvenIdentity;

namespace {

ByteVector sysInfoReply()
{
    ByteVector frame(OZR_BRX2::kSysInfoFrameLength, 0);
    frame[0] = OZR_BRX2::D_COMU_CMD_GET_SYSINFO;
    frame[1] = OZR_BRX2::kDirectionReply;
    frame[2] = 0x01;
    frame[3] = 0x65;
    std::memcpy(frame.data() + 4, "KX-2104-0017", 12);
    // A name that fills its whole field, without a terminating zero.
    std::memset(frame.data() + 4 + 40, 'N', 32);
    // This is the byte just past the 32-byte name field, which starts at offset 40. The expected
    // name is exactly 32 'N's, so the parser stops at the field width and not at a zero.
    frame[4 + 72] = 'x';
    // The type is stored low byte first, so these bytes read as 5.
    const std::uint8_t type[] = {5, 0, 0, 0};
    std::memcpy(frame.data() + 4 + 128, type, 4);
    return frame;
}

} // namespace

TEST(OvenIdentityTest, ReadsTheFieldsOfTheRecord)
{
    const auto oven = OvenIdentity::fromReply(sysInfoReply());
    ASSERT_TRUE(oven);
    EXPECT_EQ(oven->serialNumber, "KX-2104-0017");
    EXPECT_EQ(oven->name, std::string(32, 'N'));
    EXPECT_EQ(oven->ovenType, 5);
}

TEST(OvenIdentityTest, ReplyOfAnotherLengthGivesNothing)
{
    ByteVector frame = sysInfoReply();
    frame.pop_back();
    EXPECT_FALSE(OvenIdentity::fromReply(frame));
    EXPECT_FALSE(OvenIdentity::fromReply({5, 0xFF, 0x00, 0x05, 0}));
}
