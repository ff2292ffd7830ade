#pragma once

#include "core_comp/ByteVector.h"

#include <cstdint>
#include <string>

namespace OZR_BRX2 {

// The requests of a file transfer into the oven board as the panel sends
// them: the open for writing (command 17), the write requests with their
// transfer checksum (19) and the close that finishes the file (18).
class CoreFileFrame
{
public:
    CoreFileFrame() = delete;

    // Empty when the path does not fit into one frame.
    static ByteVector open(std::uint32_t transferId, std::uint32_t fileSize, std::uint32_t fileMode,
                           const std::string& path);
    static ByteVector close(std::uint32_t transferId, const std::string& path);

    // A frame whose data can be read straight into it: kCoreMaxFrameLength
    // bytes, the data from FileWriteRequest::kData on.
    static ByteVector writeBuffer();
    // Makes a write request of the buffer's first dataLength data bytes (at
    // most FileWriteRequest::kMaxData): header, sequence number, transfer
    // identifier and the data's checksum. The buffer keeps its capacity, so
    // one buffer serves every chunk of a file.
    static void completeWrite(ByteVector& buffer, std::uint16_t sequence, std::uint32_t transferId,
                              std::size_t dataLength);
};

} // namespace OZR_BRX2
