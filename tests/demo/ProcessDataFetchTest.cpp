/*
 * Tests ProcessDataFetch against a ScriptedBoard whose script is a FileServer. The fetcher lists
 * the folder, picks the newest process-data name, then opens, reads and closes that file through a
 * BoardConversation. FileServer keeps its read offset between requests, and that offset is reset
 * only by an open. Each fixture test must therefore call serve() before it builds a
 * ProcessDataFetch. The tests check the returned name and contents, and they also check every
 * request the board recorded, in order.
 */
#include "demo/ProcessDataFetch.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/TransferChecksum.h"
#include "tests/demo/ScriptedBoard.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace OZR_BRX2;
using demotest::ScriptedBoard;
using paneldemo::BoardConversation;
using paneldemo::BoardLink;
using paneldemo::ProcessDataFetch;

namespace {

const std::chrono::seconds kWait(10);
const std::string kFolder = "/ovendata/processdata";

// The board's side of listing and reading one file, as its file handlers
// answer: a listing, the open reply, chunks of at most 1009 bytes with their
// checksums, the close reply. A chunk number in corruptChunk gets a wrong
// checksum.
class FileServer
{
public:
    // A corruptChunk of 0 leaves every chunk correct, because the reads in these tests are
    // numbered from 1.
    FileServer(std::vector<std::string> names, std::string contents, std::uint16_t corruptChunk = 0)
        : mNames(std::move(names))
        , mContents(std::move(contents))
        , muCorruptChunk(corruptChunk)
    {}

    std::vector<ByteVector> answer(const ByteVector& request)
    {
        // The first byte of a request is its command. An unknown command gets an empty list, and
        // the board then sends nothing.
        switch (request[0]) {
        case D_COMU_CMD_LIST_DIR:
            return {listing()};
        case D_COMU_CMD_FILE_OPEN:
            // Each open restarts the file, so a later read begins again at its first byte.
            mOffset = 0;
            return {CoreFrameBuilder(D_COMU_CMD_FILE_OPEN, kDirectionReply).u8(0).u32(0100644).frame()};
        case D_COMU_CMD_FILE_READ:
            return {chunk(request)};
        case D_COMU_CMD_FILE_CLOSE:
            return {CoreFrame::standardReply(D_COMU_CMD_FILE_CLOSE, 0)};
        default:
            return {};
        }
    }

private:
    ByteVector listing() const
    {
        CoreFrameBuilder builder(D_COMU_CMD_LIST_DIR, kDirectionReply);
        builder.u8(0);
        for (const std::string& name : mNames)
            builder.bytes(name.data(), name.size()).u8(0);
        return builder.frame();
    }

    ByteVector chunk(const ByteVector& request)
    {
        // The sequence number is read from the single byte at offset 4. It is echoed back and
        // compared with muCorruptChunk.
        const std::uint16_t sequence = request[4];
        // Sends at most kMaxData bytes of what is left. For example, 2500 bytes give 1009, 1009
        // and 482, and any read after the end gives 0.
        const std::size_t length = std::min<std::size_t>(FileReadReply::kMaxData, mContents.size() - mOffset);
        const auto* data = reinterpret_cast<const std::uint8_t*>(mContents.data() + mOffset);
        mOffset += length;
        // An empty chunk carries checksum 0 rather than a computed one.
        const std::uint32_t checksum = length ? transferChecksum(data, length) : 0;
        // The reply echoes the request's transfer id. When this chunk is the one to corrupt,
        // flipping the lowest bit of the checksum makes it differ by exactly one.
        return CoreFrameBuilder(D_COMU_CMD_FILE_READ, kDirectionReply)
            .u8(0)
            .u16(sequence)
            .u32(*CoreFrame::u32(request, FileReadRequest::kTransferId))
            .u32(sequence == muCorruptChunk ? checksum ^ 1 : checksum)
            .bytes(data, length)
            .frame();
    }

    const std::vector<std::string> mNames;
    const std::string mContents;
    const std::uint16_t muCorruptChunk;
    std::size_t mOffset = 0;
};

class ProcessDataFetchTest : public ::testing::Test
{
protected:
    void serve(FileServer& server)
    {
        // The script refers to the caller's server by reference and keeps its offset across
        // requests.
        mBoard =
            std::make_unique<ScriptedBoard>([&server](const ByteVector& request) { return server.answer(request); });
        // The board must connect before acceptBoard can take it; both steps are bounded by kWait.
        ASSERT_TRUE(mBoard->connectTo(mLink.port()));
        ASSERT_TRUE(mLink.acceptBoard(BoardLink::Clock::now() + kWait));
        // All three BoardConversation limits are built from kWait: the deadline as an absolute
        // time, the other two as 10000 ms.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kWait);
        mConversation = std::make_unique<BoardConversation>(
            mLink, BoardConversation::Limits{BoardLink::Clock::now() + kWait, wait, wait});
    }

    // The link is built with 0, and the board connects to whatever port() then reports.
    BoardLink mLink{0};
    std::unique_ptr<ScriptedBoard> mBoard;
    std::unique_ptr<BoardConversation> mConversation;
};

// Cycles through 'a' to 'z', so each position has a predictable byte. For example, index 27 gives
// 'b', and every chunk's checksum covers different text.
std::string fileOf(std::size_t size)
{
    std::string contents;
    for (std::size_t index = 0; index < size; ++index)
        contents += static_cast<char>('a' + index % 26);
    return contents;
}

} // namespace

// Three chunks (1009, 1009 and 482 bytes), sequence numbers from 1, one
// transfer id throughout, and the transfer closed at the end.
TEST_F(ProcessDataFetchTest, ReadsTheNewestFileChunkByChunk)
{
    // 2500 bytes need three reads, so the board should see six requests: list, open, three reads
    // and close.
    const std::string contents = fileOf(2500);
    // The name ending in _12 must win over _7. The ext_ name and the dot entries must be ignored.
    FileServer server({".", "..", "processdata_20261213_003000_7", "processdata_20261213_004000_12",
                       "ext_processdata_20261213_004000_dev"},
                      contents);
    serve(server);
    const ProcessDataFetch::File file = ProcessDataFetch(*mConversation).fetchNewest(kFolder);
    EXPECT_EQ(file.name, "processdata_20261213_004000_12");
    EXPECT_EQ(file.contents, contents);

    // Requests are checked in the order the board recorded them. The reads reuse the transfer id
    // taken from the open request.
    const std::vector<ByteVector> requests = mBoard->requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0], CoreFrame::withText(D_COMU_CMD_LIST_DIR, kFolder));
    const std::string path = kFolder + "/processdata_20261213_004000_12";
    EXPECT_EQ(requests[1][FileOpenRequest::kAccess], FileOpenRequest::kAccessRead);
    EXPECT_EQ(CoreFrame::text(requests[1], FileOpenRequest::kPath), path);
    const auto transferId = CoreFrame::u32(requests[1], FileOpenRequest::kTransferId);
    for (std::uint8_t sequence = 1; sequence <= 3; ++sequence) {
        const ByteVector& read = requests[1 + sequence];
        // Each read request has exactly the minimum length, with no data after its fixed fields.
        EXPECT_EQ(read.size(), FileReadRequest::kMinimumLength);
        EXPECT_EQ(read[4], sequence);
        EXPECT_EQ(CoreFrame::u32(read, FileReadRequest::kTransferId), transferId);
    }
    EXPECT_EQ(requests[5][FileCloseRequest::kAction], FileCloseRequest::kActionFinish);
    EXPECT_EQ(CoreFrame::u32(requests[5], FileCloseRequest::kTransferId), transferId);
    EXPECT_EQ(CoreFrame::text(requests[5], FileCloseRequest::kPath), path);
}

// A file of whole chunks ends with an empty one.
TEST_F(ProcessDataFetchTest, FileOfWholeChunksEndsWithAnEmptyChunk)
{
    // 2018 bytes fill two chunks exactly, so a third, empty read is needed to see the end.
    const std::string contents = fileOf(2 * FileReadReply::kMaxData);
    FileServer server({"processdata_20261213_003000_1"}, contents);
    serve(server);
    // read() takes a path directly, so no listing is sent.
    EXPECT_EQ(ProcessDataFetch(*mConversation).read(kFolder + "/processdata_20261213_003000_1"), contents);
    // Five requests are expected: open, three reads (1009, 1009 and 0 bytes) and close.
    EXPECT_EQ(mBoard->requests().size(), 5u);
}

TEST_F(ProcessDataFetchTest, WrongChecksumIsAFailure)
{
    // Chunk 2 gets a wrong checksum. The error message must name both the chunk number and the
    // checksum.
    FileServer server({"processdata_20261213_003000_1"}, fileOf(2500), 2);
    serve(server);
    try {
        ProcessDataFetch(*mConversation).fetchNewest(kFolder);
        FAIL() << "no failure";
    } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find("reading chunk 2 of"), std::string::npos) << failure.what();
        EXPECT_NE(std::string(failure.what()).find("checksum"), std::string::npos) << failure.what();
    }
}

TEST_F(ProcessDataFetchTest, FolderWithoutProcessDataIsAFailure)
{
    // None of these names counts as process data, so fetchNewest throws before it opens any file.
    FileServer server({".", "..", "ext_processdata_20261213_004000_dev", "processdata_x"}, "");
    serve(server);
    EXPECT_THROW(ProcessDataFetch(*mConversation).fetchNewest(kFolder), std::runtime_error);
}

TEST(ProcessDataFetchNamesTest, NewestIsTheHighestNumber)
{
    // The cases show that the trailing number decides, even against an earlier date, as in _10
    // against _9. When the numbers are equal, the later time is expected. Names with a suffix or
    // another prefix are skipped.
    const struct
    {
        std::vector<std::string> names;
        const char* newest;
    } cases[] = {
        {{"processdata_20261213_003000_9", "processdata_20261212_003000_10"}, "processdata_20261212_003000_10"},
        {{"processdata_20261213_003000_2", "processdata_20261213_004000_2"}, "processdata_20261213_004000_2"},
        {{"addondata_1", "processdata_20261213_003000_1.part", "processdata_20261213_003000_3"},
         "processdata_20261213_003000_3"},
        {{".", "..", "processdata_"}, ""},
    };
    for (const auto& testCase : cases) {
        const auto newest = ProcessDataFetch::newestOf(testCase.names);
        // When no name qualifies, newestOf gives no value, and value_or turns that into the
        // expected empty text.
        EXPECT_EQ(newest.value_or(""), testCase.newest);
    }
}
