/*
 * Serves one transfer at a time of open, write and close requests against files below a root
 * folder. openFile resets the transfer state (identifier, mode, path, expected sequence, intact
 * flag) and opens "<path>.part". writeFile and checkedWrite append verified chunks and advance the
 * sequence, and closeFile with finish renames the part file and sets its mode. Requests that carry
 * another transfer identifier get no reply at all, and a forced result cuts each step short before
 * it touches the file.
 */
#include "tests/support/FakeFileReceiver.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/TransferChecksum.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <sys/stat.h>

namespace testsupport {

using OZR_BRX2::CoreFrame;
using OZR_BRX2::CoreFrameBuilder;

namespace {

const char* const kPartSuffix = ".part";

} // namespace

FakeFileReceiver::FakeFileReceiver(const QString& root)
    : mRoot(root)
    , mFile()
    , mPath()
    , mTransferId(0)
    , mMode(0)
    , mSequence(0)
    , mbIntact(false)
    , muIntactWrites(0)
    , muDamagedWrites(0)
{}

std::optional<FakeFileReceiver::ByteVector> FakeFileReceiver::answer(const ByteVector& request,
                                                                     std::uint8_t forcedResult)
{
    // Any other command yields no reply.
    switch (request[OZR_BRX2::kFrameCodeOffset]) {
    case OZR_BRX2::D_COMU_CMD_FILE_OPEN:
        return openFile(request, forcedResult);
    case OZR_BRX2::D_COMU_CMD_FILE_WRITE:
        return writeFile(request, forcedResult);
    case OZR_BRX2::D_COMU_CMD_FILE_CLOSE:
        return closeFile(request, forcedResult);
    default:
        return std::nullopt;
    }
}

// Only opening for writing is served; a path must stay below the root.
FakeFileReceiver::ByteVector FakeFileReceiver::openFile(const ByteVector& request, std::uint8_t forcedResult)
{
    using Open = OZR_BRX2::FileOpenRequest;
    std::uint8_t result = forcedResult;
    const std::string path = CoreFrame::text(request, Open::kPath);
    // A forced refusal leaves every field as it was and echoes the previous transfer's mode.
    if (result == OZR_BRX2::CORE_REPLY_DONE) {
        // A new open drops the file of an earlier transfer, leaving its part file as it was
        // written.
        mFile.close();
        mTransferId = CoreFrame::u32(request, Open::kTransferId).value_or(0);
        mMode = CoreFrame::u32(request, Open::kFileMode).value_or(0);
        mPath = path;
        // Write sequence numbers start at 1 for each transfer.
        mSequence = 1;
        mbIntact = true;
        // Example: root "/tmp/r" and path "/a/b.bin" give "/tmp/r/a/b.bin.part".
        const QString target = localPath(path + kPartSuffix);
        // The transfer state is already set when either check below refuses the open, so later
        // writes with this identifier get NO_FILE.
        if (request[Open::kAccess] != Open::kAccessWrite)
            result = OZR_BRX2::CORE_REPLY_OUT_OF_RANGE;
        else if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos ||
                 !QDir().mkpath(QFileInfo(target).path()))
            result = OZR_BRX2::CORE_REPLY_NO_FILE;
        else
            mFile.open(target.toStdString(), std::ios::binary | std::ios::trunc);
        if (result == OZR_BRX2::CORE_REPLY_DONE && !mFile.is_open())
            result = OZR_BRX2::CORE_REPLY_NO_FILE;
    }
    return CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_FILE_OPEN, OZR_BRX2::kDirectionReply).u8(result).u32(mMode).frame();
}

std::optional<FakeFileReceiver::ByteVector> FakeFileReceiver::writeFile(const ByteVector& request,
                                                                        std::uint8_t forcedResult)
{
    using Write = OZR_BRX2::FileWriteRequest;
    // A missing or different transfer identifier gives nullopt, which keeps the board silent.
    if (CoreFrame::u32(request, Write::kTransferId) != mTransferId)
        return std::nullopt;
    // A forced result skips the write entirely but still spoils the transfer.
    const std::uint8_t result = forcedResult != OZR_BRX2::CORE_REPLY_DONE ? forcedResult : checkedWrite(request);
    if (result != OZR_BRX2::CORE_REPLY_DONE)
        mbIntact = false;
    // The expected sequence advances on every write of this transfer, refused or not.
    ++mSequence;
    // The reply echoes the request's own sequence number, not the expected one.
    return CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_FILE_WRITE, OZR_BRX2::kDirectionReply)
        .u8(result)
        .u16(CoreFrame::u16(request, Write::kSequence).value_or(0))
        .u32(mTransferId)
        .frame();
}

std::uint8_t FakeFileReceiver::checkedWrite(const ByteVector& request)
{
    using Write = OZR_BRX2::FileWriteRequest;
    if (!mFile.is_open())
        return OZR_BRX2::CORE_REPLY_NO_FILE;
    // A sequence mismatch is counted neither as intact nor as damaged.
    if (CoreFrame::u16(request, Write::kSequence) != mSequence)
        return OZR_BRX2::CORE_REPLY_OUT_OF_RANGE;
    const ByteVector data = CoreFrame::tail(request, Write::kData);
    if (CoreFrame::u32(request, Write::kChecksum) != transferChecksum(data.data(), data.size())) {
        ++muDamagedWrites;
        return OZR_BRX2::CORE_REPLY_CHECKSUM_MISMATCH;
    }
    // A chunk counts as intact once its checksum matches, before the disk write is known to
    // succeed.
    ++muIntactWrites;
    mFile.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return mFile.good() ? OZR_BRX2::CORE_REPLY_DONE : OZR_BRX2::CORE_REPLY_NO_FILE;
}

std::optional<FakeFileReceiver::ByteVector> FakeFileReceiver::closeFile(const ByteVector& request,
                                                                        std::uint8_t forcedResult)
{
    using Close = OZR_BRX2::FileCloseRequest;
    if (CoreFrame::u32(request, Close::kTransferId) != mTransferId)
        return std::nullopt;
    std::uint8_t result = forcedResult;
    if (result == OZR_BRX2::CORE_REPLY_DONE) {
        if (!mFile.is_open())
            result = OZR_BRX2::CORE_REPLY_NO_FILE;
        else if (request[Close::kAction] != Close::kActionFinish)
            result = OZR_BRX2::CORE_REPLY_OUT_OF_RANGE;
        else
            result = finish(CoreFrame::text(request, Close::kPath));
    }
    // Every close of this transfer closes the file, so a refused close leaves only the part file
    // behind.
    mFile.close();
    return CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_FILE_CLOSE, result);
}

// The written file gets its name and mode only when it is the file of this
// transfer and every chunk arrived intact.
std::uint8_t FakeFileReceiver::finish(const std::string& path)
{
    mFile.close();
    // A spoiled transfer keeps its data under the part name.
    if (!mbIntact)
        return OZR_BRX2::CORE_REPLY_CHECKSUM_MISMATCH;
    const QString target = localPath(path);
    // The close must name the same path as the open; otherwise nothing is renamed.
    if (path != mPath ||
        std::rename(localPath(path + kPartSuffix).toLocal8Bit().constData(), target.toLocal8Bit().constData()) != 0)
        return OZR_BRX2::CORE_REPLY_RENAME_FAILED;
    // Only the permission, set-id and sticky bits are applied; for example, mode 0100644 becomes
    // 0644.
    if (::chmod(target.toLocal8Bit().constData(), static_cast<mode_t>(mMode & 07777)) != 0)
        return OZR_BRX2::CORE_REPLY_CHMOD_FAILED;
    return OZR_BRX2::CORE_REPLY_DONE;
}

QString FakeFileReceiver::localPath(const std::string& path) const
{
    // The two are joined as they are, so the path's leading "/" separates it from the root.
    return mRoot + QString::fromStdString(path);
}

} // namespace testsupport
