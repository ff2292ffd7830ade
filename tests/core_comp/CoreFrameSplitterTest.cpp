/*
 * Tests CoreFrameSplitter both directly and through coretest::BoardLink, a loopback in which a
 * PanelPeer writes bytes to the board and collects the frames it sends back. The loopback cases
 * cover several behaviours. Frames split or joined across writes are rebuilt. A bad length field
 * drops every buffered byte with a single "//Invalid command" line. A frame shorter than its
 * command's minimum is refused. A throwing handler is reported without stopping the transport. A
 * partial frame does not survive a reconnect. Frames given to dispatchFrame bypass buffered input.
 * The direct tests cover dispatchFrame's checks, reset and how often cache lines are logged. Waits
 * are bounded by hangBoundMs.
 */
#include "core_comp/CoreFrameSplitter.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/TransferChecksum.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/BoardLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>
#include <unistd.h>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrame;
using testsupport::PanelPeer;

namespace {

// Builds a file-write request: a u16 sequence, a fixed u32 transfer id, the u32 checksum of the
// data, then the data. Each data byte is the low byte of i*31+7. With 1016 data bytes the frame is
// 4+2+4+4+1016 = 1030 bytes.
ByteVector fileWriteFrame(std::size_t dataLength, std::uint16_t sequence)
{
    ByteVector data(dataLength);
    for (std::size_t i = 0; i < dataLength; ++i)
        data[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return OZR_BRX2::CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_FILE_WRITE)
        .u16(sequence)
        .u32(0x12345678u)
        .u32(transferChecksum(data.data(), data.size()))
        .bytes(data)
        .frame();
}

// Splits bytes at ascending offsets into consecutive parts. An 8-byte frame cut at {3} gives parts
// of 3 and 5 bytes, and an empty cut list gives one part holding everything.
std::vector<ByteVector> cutAt(const ByteVector& bytes, const std::vector<std::size_t>& cuts)
{
    std::vector<ByteVector> parts;
    std::size_t begin = 0;
    for (std::size_t cut : cuts) {
        parts.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                           bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        begin = cut;
    }
    parts.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(begin), bytes.end());
    return parts;
}

// Expected answer to each request: a standard reply with the request's code and status 0, e.g. {8,
// 0xFF, 0x00, 0x05, 0} for code 8.
std::vector<ByteVector> standardRepliesTo(const std::vector<ByteVector>& requests)
{
    std::vector<ByteVector> replies;
    for (const ByteVector& request : requests)
        replies.push_back(CoreFrame::standardReply(request[0], 0));
    return replies;
}

struct StreamCase
{
    const char* name;
    std::vector<ByteVector> frames;
    std::vector<std::size_t> cuts; // where the joined frames are cut into writes
    int pauseMs;
};

// Names the case in test names and messages.
void PrintTo(const StreamCase& sample, std::ostream* stream)
{
    *stream << sample.name;
}

class SplitterOverLoopbackTest : public ::testing::TestWithParam<StreamCase>
{
};

TEST_P(SplitterOverLoopbackTest, EveryFrameIsDispatchedWholeAndAnswered)
{
    const StreamCase& sample = GetParam();
    coretest::BoardLink link;
    link.answerWithStandardReplies();
    ASSERT_TRUE(link.connect());
    ASSERT_TRUE(link.peer.sendParts(cutAt(PanelPeer::joined(sample.frames), sample.cuts), sample.pauseMs));
    ASSERT_TRUE(link.dispatch.waitForFrames(sample.frames.size(), testsupport::hangBoundMs()));
    ASSERT_TRUE(link.peer.waitForFrames(sample.frames.size(), testsupport::hangBoundMs()));
    // After both waits, a short pause lets any surplus frame arrive, so the exact comparisons
    // below would catch it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(link.dispatch.frames(), sample.frames);
    EXPECT_EQ(link.peer.frames(), standardRepliesTo(sample.frames));
}

// In FileWriteWithTheNextFrameBehindIt, the cut at 600 lies inside the 1030-byte file write, so
// the second part carries its rest and the whole next frame. In FramesStraddlingTwoSegments,
// plain(6) is four bytes, so the cut at 6 falls two bytes into the eight-byte word frame.
INSTANTIATE_TEST_SUITE_P(
    Streams, SplitterOverLoopbackTest,
    ::testing::Values(
        StreamCase{"TwoFramesInOneSegment", {CoreFrame::plain(6), CoreFrame::plain(9)}, {}, 0},
        StreamCase{"ThreeFramesInOneSegment",
                   {CoreFrame::plain(6), CoreFrame::withByte(3, 40), CoreFrame::withWord(10, 1700000000u)},
                   {},
                   0},
        StreamCase{"OneFrameInTwoSegmentsWithAPause", {CoreFrame::withWord(10, 0x01020304u)}, {3}, 150},
        StreamCase{"HeaderCutByteByByte", {CoreFrame::plain(13)}, {1, 2, 3}, 60},
        StreamCase{"FileWriteWithTheNextFrameBehindIt", {fileWriteFrame(1016, 1), CoreFrame::plain(6)}, {600}, 100},
        StreamCase{"FramesStraddlingTwoSegments",
                   {CoreFrame::plain(6), CoreFrame::withWord(24, 850), CoreFrame::plain(9)},
                   {6},
                   100}));

// The second segment goes out once the first has been read, so the two
// arrive apart however the machine schedules the reader.
TEST(SplitterOverLoopback, OneFrameInTwoSegmentsArrivesAsTwoChunks)
{
    coretest::BoardLink link;
    ASSERT_TRUE(link.connect());
    const ByteVector frame = CoreFrame::withWord(10, 42);
    const std::vector<ByteVector> segments = cutAt(frame, {3});
    ASSERT_TRUE(link.peer.send(segments.front()));
    // chunkSizes begins with an empty chunk, as the check below shows, so a second chunk means the
    // first three-byte segment has been read.
    ASSERT_TRUE(link.waitForChunks(2, testsupport::hangBoundMs()));
    ASSERT_TRUE(link.peer.send(segments.back()));
    ASSERT_TRUE(link.dispatch.waitForFrames(1, testsupport::hangBoundMs()));
    EXPECT_EQ(link.chunkSizes(), (std::vector<std::size_t>{0, 3, 5}));
    EXPECT_EQ(link.dispatch.frames(), std::vector<ByteVector>{frame});
}

TEST(SplitterOverLoopback, LargestFrameInManyPieces)
{
    coretest::BoardLink link;
    // Replies status 0 when the data matches the checksum carried in the request, else 140, the
    // checksum-mismatch code.
    link.dispatch.setReply([&](const ByteVector& request) {
        const ByteVector data = CoreFrame::tail(request, OZR_BRX2::FileWriteRequest::kData);
        const bool intact = CoreFrame::u32(request, OZR_BRX2::FileWriteRequest::kChecksum) ==
                            transferChecksum(data.data(), data.size());
        link.transport->queueReply(CoreFrame::standardReply(request[0], intact ? 0 : 140), false);
    });
    ASSERT_TRUE(link.connect());
    const ByteVector frame = fileWriteFrame(OZR_BRX2::FileWriteRequest::kMaxData, 1);
    // kMaxData bytes of data plus the 14 bytes of header, sequence, transfer id and checksum make
    // exactly the 65000-byte maximum frame.
    ASSERT_EQ(frame.size(), 65000u);
    // The rest follows once the first piece has been read: the frame comes
    // in more than one read however the machine schedules the reader.
    const std::vector<ByteVector> firstAndRest = cutAt(frame, {4000});
    ASSERT_TRUE(link.peer.send(firstAndRest.front()));
    ASSERT_TRUE(link.waitForChunks(2, testsupport::hangBoundMs()));
    ASSERT_TRUE(link.peer.sendPieces(firstAndRest.back(), 4000, 3));
    ASSERT_TRUE(link.peer.waitForFrames(1, testsupport::hangBoundMs()));
    // More than two chunks, counting the empty one and the first piece, shows the remainder
    // arrived in more than one read.
    EXPECT_GT(link.chunkSizes().size(), 2u);
    EXPECT_EQ(link.dispatch.frames(), std::vector<ByteVector>{frame});
    // Code 19 is the file-write reply; status 0 shows the data arrived intact across all the
    // pieces.
    EXPECT_EQ(link.peer.frames(), std::vector<ByteVector>{CoreFrame::standardReply(19, 0)});
}

struct BadLengthCase
{
    const char* name;
    ByteVector bytes;
};

// Names the case in test names and messages.
void PrintTo(const BadLengthCase& sample, std::ostream* stream)
{
    *stream << sample.name;
}

class BadLengthFieldTest : public ::testing::TestWithParam<BadLengthCase>
{
};

// A length field below the header size drops everything buffered, logs one line and sends no
// reply, while the connection stays up for the next frame.
TEST_P(BadLengthFieldTest, DropsTheBufferedBytesWithoutReply)
{
    coretest::BoardLink link;
    link.answerWithStandardReplies();
    ASSERT_TRUE(link.connect());
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    ASSERT_TRUE(link.peer.send(GetParam().bytes));
    // Waiting for the bad bytes to be read first keeps the good frame out of the same chunk.
    ASSERT_TRUE(link.waitForChunks(2, testsupport::hangBoundMs()));
    ASSERT_TRUE(link.peer.send(CoreFrame::plain(9)));
    ASSERT_TRUE(link.dispatch.waitForFrames(1, testsupport::hangBoundMs()));
    ASSERT_TRUE(link.peer.waitForFrames(1, testsupport::hangBoundMs()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(errors.text(), "//Invalid command\n");
    EXPECT_EQ(link.dispatch.frames(), std::vector<ByteVector>{CoreFrame::plain(9)});
    EXPECT_EQ(link.peer.frames(), std::vector<ByteVector>{CoreFrame::standardReply(9, 0)});
    EXPECT_TRUE(link.transport->isConnected());
}

// Length 2 is also below the header size. In the third case the plain 9 frame in the same chunk is
// dropped with the bad one, so only the later plain 9 is dispatched.
INSTANTIATE_TEST_SUITE_P(
    LengthFields, BadLengthFieldTest,
    ::testing::Values(BadLengthCase{"Zero", {6, 0x0F, 0x00, 0x00}}, BadLengthCase{"Three", {6, 0x0F, 0x00, 0x03}},
                      // the frame behind a bad one goes with it
                      BadLengthCase{"TwoWithAFrameBehind", {6, 0x0F, 0x00, 0x02, 9, 0x0F, 0x00, 0x04}}));

TEST(SplitterOverLoopback, GoodFrameBeforeABadOneIsStillServed)
{
    coretest::BoardLink link;
    ASSERT_TRUE(link.connect());
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    // The first four bytes are a whole plain 13 frame and are dispatched before the length field 1
    // of the next frame is found.
    ASSERT_TRUE(link.peer.send(ByteVector{13, 0x0F, 0x00, 0x04, 6, 0x0F, 0x00, 0x01, 0xAA}));
    ASSERT_TRUE(link.dispatch.waitForFrames(1, testsupport::hangBoundMs()));
    EXPECT_EQ(link.dispatch.frames(), std::vector<ByteVector>{CoreFrame::plain(13)});
    EXPECT_EQ(errors.text(), "//Invalid command\n");
}

TEST(SplitterOverLoopback, FrameTooShortForItsCommandIsRefused)
{
    coretest::BoardLink link;
    link.answerWithStandardReplies();
    ASSERT_TRUE(link.connect());
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    // Code 10 needs at least 8 bytes, but this frame both claims and has 5. It is refused with a
    // message naming both numbers, and the plain 9 frame behind it is still served.
    ASSERT_TRUE(link.peer.send(PanelPeer::joined({ByteVector{10, 0x0F, 0x00, 0x05, 1}, CoreFrame::plain(9)})));
    ASSERT_TRUE(link.peer.waitForFrames(1, testsupport::hangBoundMs()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(errors.text(), "//Invalid command 10: 5 byte(s), at least 8 expected\n");
    EXPECT_EQ(link.dispatch.frames(), std::vector<ByteVector>{CoreFrame::plain(9)});
    EXPECT_EQ(link.peer.frames(), std::vector<ByteVector>{CoreFrame::standardReply(9, 0)});
}

TEST(SplitterOverLoopback, FailingHandlerIsReportedAndServingGoesOn)
{
    coretest::BoardLink link;
    link.answerWithStandardReplies();
    // The handler throws for code 45. The regex accepts any error number in the FATAL line, and
    // the plain 9 frame sent after it must still be answered.
    link.dispatch.throwOn(45);
    ASSERT_TRUE(link.connect());
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    ASSERT_TRUE(link.peer.send(PanelPeer::joined({CoreFrame::plain(45), CoreFrame::plain(9)})));
    ASSERT_TRUE(link.peer.waitForFrames(1, testsupport::hangBoundMs()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string text = errors.text().toStdString();
    EXPECT_TRUE(std::regex_match(text, std::regex("Command 45 failed: handler refused the frame\n"
                                                  "FATAL ERROR # [0-9]+ @ core_comp/CoreFrameSplitter\n")))
        << text;
    EXPECT_EQ(link.peer.frames(), std::vector<ByteVector>{CoreFrame::standardReply(9, 0)});
    EXPECT_TRUE(link.transport->isRunning());
}

struct LossCase
{
    const char* name;
    bool peerCloses; // else the board stops its transport
};

// Names the case in test names and messages.
void PrintTo(const LossCase& sample, std::ostream* stream)
{
    *stream << sample.name;
}

class NewConnectionTest : public ::testing::TestWithParam<LossCase>
{
};

TEST_P(NewConnectionTest, StaleBytesDoNotSurviveIntoTheNextConnection)
{
    coretest::BoardLink link;
    ASSERT_TRUE(link.connect());
    // Three header bytes stay buffered when the connection is lost.
    ASSERT_TRUE(link.peer.send(ByteVector{6, 0x0F, 0x00}));
    ASSERT_TRUE(link.waitForChunks(2, testsupport::hangBoundMs()));
    // Both ways of losing the connection must clear that partial frame. Otherwise those three
    // bytes plus the new frame's first byte would read as a header with length 9 and swallow the
    // new frame.
    if (GetParam().peerCloses)
        link.peer.closeBoard();
    else
        link.transport->interrupt();
    // Waits for the transport to finish before connecting again.
    link.transport->join();
    ASSERT_TRUE(link.connect());
    ASSERT_TRUE(link.peer.send(CoreFrame::plain(9)));
    ASSERT_TRUE(link.dispatch.waitForFrames(1, testsupport::hangBoundMs()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(link.dispatch.frames(), std::vector<ByteVector>{CoreFrame::plain(9)});
}

INSTANTIATE_TEST_SUITE_P(Losses, NewConnectionTest,
                         ::testing::Values(LossCase{"PeerCloses", true}, LossCase{"BoardStops", false}));

TEST(SplitterOverLoopback, InternalFrameBypassesAPartlyReceivedFrame)
{
    coretest::BoardLink link;
    ASSERT_TRUE(link.connect());
    const ByteVector setTime = CoreFrame::withWord(10, 1);
    // The first five bytes of the eight-byte set-time frame are buffered when the internal frame
    // is dispatched.
    ASSERT_TRUE(link.peer.send(ByteVector(setTime.begin(), setTime.begin() + 5)));
    ASSERT_TRUE(link.waitForChunks(2, testsupport::hangBoundMs()));
    // Dispatched at once and without touching the buffered bytes, so code 52 comes out before the
    // set-time frame completes.
    link.splitter.dispatchFrame(CoreFrame::plain(OZR_BRX2::D_COMU_CMD_PROGRAM_FINISHED));
    ASSERT_TRUE(link.peer.send(ByteVector(setTime.begin() + 5, setTime.end())));
    ASSERT_TRUE(link.dispatch.waitForFrames(2, testsupport::hangBoundMs()));
    EXPECT_EQ(link.dispatch.frames(), (std::vector<ByteVector>{CoreFrame::plain(52), setTime}));
}

TEST(CoreFrameSplitterTest, InternalFrameMustBeOneWholeFrame)
{
    coretest::RecordingDispatch dispatch;
    OZR_BRX2::CoreFrameSplitter splitter(dispatch);
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    // dispatchFrame takes only one whole frame whose length field equals its size. Three bytes
    // lack a length field, the second frame claims 8 bytes but has 4, and the third has one byte
    // beyond its length of 4.
    splitter.dispatchFrame(ByteVector{52, 0x0F, 0x00});
    splitter.dispatchFrame(ByteVector{52, 0x0F, 0x00, 0x08});
    splitter.dispatchFrame(ByteVector{52, 0x0F, 0x00, 0x04, 0x00});
    EXPECT_EQ(errors.text(), "//Invalid command\n//Invalid command\n//Invalid command\n");
    EXPECT_TRUE(dispatch.frames().empty());
}

TEST(CoreFrameSplitterTest, ResetForgetsAPartialFrame)
{
    coretest::RecordingDispatch dispatch;
    OZR_BRX2::CoreFrameSplitter splitter(dispatch);
    splitter.processCommand(ByteVector{6, 0x0F});
    // reset drops the buffered {6, 0x0F}; without it, plain 9 would be read as the rest of that
    // header.
    splitter.reset();
    splitter.processCommand(CoreFrame::plain(9));
    EXPECT_EQ(dispatch.frames(), std::vector<ByteVector>{CoreFrame::plain(9)});
}

TEST(CoreFrameSplitterTest, CacheLinesAreLoggedOnEveryThirtiethOccurrence)
{
    coretest::RecordingDispatch dispatch;
    OZR_BRX2::CoreFrameSplitter splitter(dispatch);
    // "SN0001" makes a 10-byte frame, and cuts at 4 and 7 give parts of 4, 3 and 3 bytes. The
    // splitter therefore caches 4 and then 7 bytes before it processes the whole 10.
    const ByteVector frame = CoreFrame::withText(OZR_BRX2::D_COMU_CMD_SET_SERIAL, "SN0001");
    const std::vector<ByteVector> parts = cutAt(frame, {4, 7});
    const auto feed = [&](int times) {
        testsupport::StdStreamCapture output(STDOUT_FILENO);
        for (int i = 0; i < times; ++i) {
            for (const ByteVector& part : parts)
                splitter.processCommand(part);
        }
        return output.text().toStdString();
    };
    const std::string lines = "//Cached 4 byte(s) for next command. 10 byte(s) expected\n"
                              "//Cached 7 byte(s) for next command. 10 byte(s) expected\n"
                              "//Cached command has 10 byte(s). Process ...\n";
    // The three lines appear only for every thirtieth frame: 29 frames print nothing, the 30th
    // prints them, and the count carries across calls.
    EXPECT_EQ(feed(29), "");
    EXPECT_EQ(feed(1), lines);
    EXPECT_EQ(feed(29), "");
    EXPECT_EQ(feed(1), lines);
    // Every frame is dispatched, whether or not its lines were logged.
    EXPECT_EQ(dispatch.frames().size(), 60u);
}

} // namespace
