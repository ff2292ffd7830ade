/*
 * Fetches the newest process-data file from the board. It lists a folder (command 16) and picks
 * the name with the highest trailing number. It then opens that file (17), reads it chunk by chunk
 * with a checksum per chunk (20) and closes it (18). Each step is one request through the shared
 * conversation, and any bad reply is thrown. The transfer id sent with the open request is checked
 * in every chunk reply, and open, read and close must come in that order.
 */
#include "demo/ProcessDataFetch.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/TransferChecksum.h"

#include <cstdio>
#include <regex>
#include <stdexcept>

namespace paneldemo {

namespace {

using namespace OZR_BRX2;

// Any id will do; the board answers only requests that carry it.
const std::uint32_t kTransferId = 0x44454D4F;

// Always eight hex digits: 255 prints as 0x000000FF.
std::string hexText(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::runtime_error readFailure(const std::string& path, std::uint16_t sequence, const std::string& reason)
{
    return std::runtime_error("reading chunk " + std::to_string(sequence) + " of " + path + " failed: " + reason);
}

} // namespace

ProcessDataFetch::ProcessDataFetch(BoardConversation& conversation)
    : mConversation(conversation)
{}

ProcessDataFetch::File ProcessDataFetch::fetchNewest(const std::string& folder)
{
    // A folder with no matching name throws before any file is opened.
    const std::optional<std::string> newest = newestOf(list(folder));
    if (!newest)
        throw std::runtime_error("the board lists no process-data file in " + folder);
    return {*newest, read(folder + "/" + *newest)};
}

std::vector<std::string> ProcessDataFetch::list(const std::string& folder)
{
    const ByteVector reply = mConversation.request(CoreFrame::withText(D_COMU_CMD_LIST_DIR, folder),
                                                   "the listing of " + folder + " (command 16)");
    // The names follow the result byte as strings, each ended by a zero byte.
    if (!BoardConversation::isReply(reply) || CoreFrame::u8(reply, ListDirReply::kResult) != CORE_REPLY_DONE)
        throw std::runtime_error("the board did not list " + folder);
    std::vector<std::string> names;
    std::string name;
    // A name is pushed only at its zero byte, so trailing bytes with no terminator are dropped.
    // Two zeros in a row push an empty name, which the pattern later skips.
    for (std::size_t offset = ListDirReply::kNames; offset < reply.size(); ++offset) {
        if (reply[offset] != 0) {
            name += static_cast<char>(reply[offset]);
            continue;
        }
        names.push_back(name);
        name.clear();
    }
    return names;
}

std::string ProcessDataFetch::read(const std::string& path)
{
    open(path);
    std::string contents;
    // Chunk sequence numbers start at 1 and rise by one per request.
    std::uint16_t sequence = 1;
    // readChunk returns true only for a full chunk. A file of exactly twice the full size
    // therefore takes a third, empty chunk to end the loop.
    while (readChunk(path, sequence, contents))
        ++sequence;
    close(path);
    return contents;
}

std::optional<std::string> ProcessDataFetch::newestOf(const std::vector<std::string>& names)
{
    // The last group has at most 9 digits, so stoul always fits the number into an unsigned long.
    static const std::regex pattern("processdata_[0-9]+_[0-9]+_([0-9]{1,9})");
    std::optional<std::string> newest;
    unsigned long highest = 0;
    for (const std::string& name : names) {
        std::smatch match;
        if (!std::regex_match(name, match, pattern))
            continue;
        const unsigned long number = std::stoul(match[1].str());
        // The highest number wins, compared as a number: processdata_1_2_12 beats
        // processdata_1_2_7. On a tie the greater name wins, so the listing order does not change
        // the choice.
        if (!newest || number > highest || (number == highest && name > *newest)) {
            newest = name;
            highest = number;
        }
    }
    return newest;
}

void ProcessDataFetch::open(const std::string& path)
{
    // The request carries the access byte, the transfer id and two zero words, followed by the
    // path with no terminator.
    const ByteVector request = CoreFrameBuilder(D_COMU_CMD_FILE_OPEN)
                                   .u8(FileOpenRequest::kAccessRead)
                                   .u32(kTransferId)
                                   .u32(0)
                                   .u32(0)
                                   .bytes(path.data(), path.size())
                                   .frame();
    const ByteVector reply = mConversation.request(request, "opening " + path + " (command 17)");
    // The reply must have exactly the open-reply length before its result byte is read.
    if (!BoardConversation::isReply(reply) || reply.size() != FileOpenReply::kLength)
        throw std::runtime_error("the board did not answer the opening of " + path);
    const std::uint8_t result = reply[FileOpenReply::kResult];
    if (result != CORE_REPLY_DONE)
        throw std::runtime_error("the board cannot open " + path + " (result " + std::to_string(result) + ")");
}

bool ProcessDataFetch::readChunk(const std::string& path, std::uint16_t sequence, std::string& contents)
{
    const ByteVector request =
        CoreFrameBuilder(D_COMU_CMD_FILE_READ).u8(static_cast<std::uint8_t>(sequence)).u32(kTransferId).frame();
    const ByteVector reply = mConversation.request(request, "chunk " + std::to_string(sequence) + " of " + path);
    // The length field must match the bytes received and reach at least the data offset, so the
    // data length computed below cannot underflow.
    if (!BoardConversation::isReply(reply) || reply.size() < FileReadReply::kData ||
        CoreFrame::lengthField(reply) != reply.size())
        throw readFailure(path, sequence, "malformed reply of " + std::to_string(reply.size()) + " bytes");
    if (reply[FileReadReply::kResult] != CORE_REPLY_DONE)
        throw readFailure(path, sequence, "result " + std::to_string(reply[FileReadReply::kResult]));
    // A reply for another chunk or transfer is rejected rather than appended out of order.
    if (CoreFrame::u16(reply, FileReadReply::kSequence) != sequence ||
        CoreFrame::u32(reply, FileReadReply::kTransferId) != kTransferId)
        throw readFailure(path, sequence, "the reply belongs to another chunk or transfer");
    const std::size_t length = reply.size() - FileReadReply::kData;
    const std::uint32_t delivered = *CoreFrame::u32(reply, FileReadReply::kChecksum);
    // An empty chunk must carry checksum 0, and transferChecksum is not called for it.
    const std::uint32_t calculated = length ? transferChecksum(reply.data() + FileReadReply::kData, length) : 0;
    if (delivered != calculated)
        throw readFailure(path, sequence,
                          "the board sent checksum " + hexText(delivered) + ", the data give " + hexText(calculated));
    contents.append(reinterpret_cast<const char*>(reply.data() + FileReadReply::kData), length);
    // A chunk shorter than kMaxData is the last one.
    return length == FileReadReply::kMaxData;
}

void ProcessDataFetch::close(const std::string& path)
{
    // Close is sent only after the last chunk; a throw while reading skips it.
    mConversation.command(CoreFrameBuilder(D_COMU_CMD_FILE_CLOSE)
                              .u8(FileCloseRequest::kActionFinish)
                              .u32(kTransferId)
                              .bytes(path.data(), path.size())
                              .frame(),
                          "closing " + path + " (command 18)");
}

} // namespace paneldemo
