/*
 * Has two writers use the board transport at once. A thread pushes 1000 status frames with
 * sendDirect while the peer sends 1000 set-wait-time requests, and each request is echoed back as
 * a reply through queueReply. The peer must then read exactly 2000 whole frames with an
 * uncorrupted stream, with status frames in push order and replies in request order. That shows
 * pushes and replies never interleave inside a frame.
 */
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "tests/support/HangBound.h"
#include "tests/support/board/BoardLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrame;

namespace {

constexpr std::uint32_t kEach = 1000;

// The record's first four bytes carry the number, and the rest is filled with its low byte, so
// every status frame differs and can be matched to its index.
ByteVector statusFrame(std::uint32_t number)
{
    return OZR_BRX2::CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_GET_STATUS, OZR_BRX2::kDirectionReply)
        .u32(number)
        .bytes(ByteVector(OZR_BRX2::kStatusRecordSize - 4, static_cast<std::uint8_t>(number)))
        .frame();
}

// Turns a request into its reply by changing only the direction byte; code, length and payload
// stay as sent.
ByteVector replyTo(ByteVector request)
{
    request[OZR_BRX2::kFrameDirectionOffset] = OZR_BRX2::kDirectionReply;
    return request;
}

TEST(CoreLinkStressTest, PushesAndRepliesReachThePeerAsWholeFrames)
{
    coretest::BoardLink link;
    link.dispatch.setReply([&](const ByteVector& request) { link.transport->queueReply(replyTo(request), false); });
    ASSERT_TRUE(link.connect());

    std::vector<ByteVector> requests;
    for (std::uint32_t i = 0; i < kEach; ++i)
        requests.push_back(CoreFrame::withWord(OZR_BRX2::D_COMU_CMD_SET_WAIT_TIME, i));

    std::atomic<std::uint32_t> pushed{0};
    std::thread pusher([&] {
        for (std::uint32_t i = 0; i < kEach; ++i) {
            // Only a send that wrote the whole status frame is counted, so pushed reaching kEach
            // means none was cut short.
            if (link.transport->sendDirect(statusFrame(i)) == static_cast<int>(OZR_BRX2::kStatusFrameLength))
                ++pushed;
        }
    });
    ASSERT_TRUE(link.peer.sendPieces(testsupport::PanelPeer::joined(requests), 997, 1));
    pusher.join();
    ASSERT_TRUE(link.peer.waitForFrames(2 * kEach, testsupport::hangBoundMs())) << link.peer.frameCount();
    EXPECT_EQ(pushed, kEach);
    EXPECT_FALSE(link.peer.streamCorrupted());
    EXPECT_EQ(link.peer.frameCount(), 2 * kEach);

    const std::vector<ByteVector> statuses = link.peer.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS);
    ASSERT_EQ(statuses.size(), kEach);
    for (std::uint32_t i = 0; i < kEach; ++i)
        ASSERT_EQ(statuses[i], statusFrame(i)) << i;

    const std::vector<ByteVector> replies = link.peer.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_WAIT_TIME);
    ASSERT_EQ(replies.size(), kEach);
    for (std::uint32_t i = 0; i < kEach; ++i)
        ASSERT_EQ(replies[i], replyTo(requests[i])) << i;
}

} // namespace
