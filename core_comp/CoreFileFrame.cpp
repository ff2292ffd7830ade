/*
 * Assembles the file-transfer requests. Open and close go through CoreFrameBuilder. Write requests
 * are completed in place inside a reusable buffer: the header and fields are written with
 * big-endian helpers, and then the checksum over the data part is added.
 */
#include "core_comp/CoreFileFrame.h"

#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/TransferChecksum.h"

#include <algorithm>

namespace OZR_BRX2 {

namespace {

// Writes the high byte first; for example, 0x1234 becomes 0x12 then 0x34.
void putU16(ByteVector& frame, std::size_t offset, std::uint16_t value)
{
    frame[offset] = static_cast<std::uint8_t>(value >> 8);
    frame[offset + 1] = static_cast<std::uint8_t>(value);
}

void putU32(ByteVector& frame, std::size_t offset, std::uint32_t value)
{
    // A 32-bit value is two 16-bit halves, high half first, so 0x12345678 is stored as 12 34 56
    // 78.
    putU16(frame, offset, static_cast<std::uint16_t>(value >> 16));
    putU16(frame, offset + 2, static_cast<std::uint16_t>(value));
}

} // namespace

ByteVector CoreFileFrame::open(std::uint32_t transferId, std::uint32_t fileSize, std::uint32_t fileMode,
                               const std::string& path)
{
    return CoreFrameBuilder(D_COMU_CMD_FILE_OPEN)
        .u8(FileOpenRequest::kAccessWrite)
        .u32(transferId)
        .u32(fileSize)
        .u32(fileMode)
        .bytes(path.data(), path.size())
        .frame();
}

ByteVector CoreFileFrame::close(std::uint32_t transferId, const std::string& path)
{
    return CoreFrameBuilder(D_COMU_CMD_FILE_CLOSE)
        .u8(FileCloseRequest::kActionFinish)
        .u32(transferId)
        .bytes(path.data(), path.size())
        .frame();
}

ByteVector CoreFileFrame::writeBuffer()
{
    // The buffer is zero-filled at full frame size, so data for any chunk fits before
    // completeWrite shrinks it.
    return ByteVector(kCoreMaxFrameLength);
}

void CoreFileFrame::completeWrite(ByteVector& buffer, std::uint16_t sequence, std::uint32_t transferId,
                                  std::size_t dataLength)
{
    // The data length is clamped to kMaxData. For example, a dataLength beyond kMaxData gives
    // kData + kMaxData, and the extra bytes are cut off.
    const std::size_t length = FileWriteRequest::kData + std::min(dataLength, FileWriteRequest::kMaxData);
    // Resizing shrinks the frame to the request length. A later chunk may grow it again without a
    // new allocation.
    buffer.resize(length);
    buffer[kFrameCodeOffset] = D_COMU_CMD_FILE_WRITE;
    buffer[kFrameDirectionOffset] = kDirectionRequest;
    // The length field holds the whole frame length, header included.
    putU16(buffer, kFrameLengthOffset, static_cast<std::uint16_t>(length));
    putU16(buffer, FileWriteRequest::kSequence, sequence);
    putU32(buffer, FileWriteRequest::kTransferId, transferId);
    // The checksum covers only the data bytes kept after the clamp. The header fields written
    // above are not part of it.
    putU32(buffer, FileWriteRequest::kChecksum,
           transferChecksum(buffer.data() + FileWriteRequest::kData, length - FileWriteRequest::kData));
}

} // namespace OZR_BRX2
