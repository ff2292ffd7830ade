/*
 * Serves the panel's file commands: folder listing, file transfers, mode changes and shell
 * commands, with mcEntries pairing each command code with the member that handles it. A transfer
 * starts with openFile, which records the transfer ID and sets mSequence to 1. Each writeFile or
 * readFile chunk must carry that ID and the current sequence, and each reply advances mSequence.
 * closeFile ends the transfer. Writes go to the path with ".part" appended and are renamed onto
 * the final path only at a finishing close with mbIntact still true. Every path from a frame
 * passes through localPath before it reaches the file system.
 */
#include "core_comp/CoreFileHandlers.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "core_comp/CoreApplication.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/ICoreCommandContext.h"
#include "core_comp/TransferChecksum.h"
#include "platform/Clock.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace OZR_BRX2 {

namespace {

// Source tag passed to printErrno with the line of the failing call.
const char* const kSource = "core_comp/CoreFileHandlers";
const char* const kPartSuffix = ".part";
const char* const kUpdateFolder = "/data";
// A write open whose path starts with this prefix removes every file in kUpdateFolder whose path
// starts with it too.
const std::string kUpdatePrefix = "/data/update-mainboard-v";
// The most file bytes one read reply carries.
constexpr std::size_t kMaxReadData = 1009;
// Progress of a write is logged on every 30th successful chunk.
constexpr unsigned kWriteLogInterval = 30;
// How often execute checks whether the application has terminated.
constexpr int kTerminationPollMs = 100;

bool startsWith(const std::string& text, const std::string& prefix)
{
    // compare with a length limit never reads past text: a text shorter than the prefix compares
    // unequal, so "/data" does not start with kUpdatePrefix.
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// mcEntryCount is derived from this array's size, so adding an entry needs no other change.
const CoreFileHandlers::Entry CoreFileHandlers::mcEntries[] = {
    {D_COMU_CMD_LIST_DIR, &CoreFileHandlers::listFolder},  {D_COMU_CMD_FILE_OPEN, &CoreFileHandlers::openFile},
    {D_COMU_CMD_FILE_CLOSE, &CoreFileHandlers::closeFile}, {D_COMU_CMD_FILE_WRITE, &CoreFileHandlers::writeFile},
    {D_COMU_CMD_FILE_READ, &CoreFileHandlers::readFile},   {D_COMU_CMD_EXECUTE, &CoreFileHandlers::execute},
    {D_COMU_CMD_CHMOD, &CoreFileHandlers::changeMode},
};
const std::size_t CoreFileHandlers::mcEntryCount = sizeof mcEntries / sizeof mcEntries[0];

CoreFileHandlers::CoreFileHandlers(const CoreHandlerParts& parts)
    : mParts(parts)
{}

// The panel names paths of the board; they are used as given.
std::string CoreFileHandlers::localPath(const std::string& path)
{
    return platform::SystemPaths::map(QString::fromStdString(path)).toStdString();
}

void CoreFileHandlers::listFolder(ICoreCommandContext& core, const ByteVector& frame)
{
    // The folder is the zero-terminated text after the request header.
    const std::string folder = CoreFrame::text(frame, kRequestValueOffset);
    CoreFrameBuilder builder(D_COMU_CMD_LIST_DIR, kDirectionReply);
    // The result is DONE even for a missing folder; the reply then lists no names.
    builder.u8(CORE_REPLY_DONE);
    const QDir dir(QString::fromStdString(localPath(folder)));
    // AllEntries without NoDotAndDotDot also lists "." and "..", and Hidden and System add entries
    // that Qt otherwise skips.
    const QStringList names =
        dir.exists() ? dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Unsorted) : QStringList();
    for (const QString& name : names) {
        const QByteArray bytes = name.toUtf8();
        // Each name takes its UTF-8 bytes plus a zero terminator. With room 10, a 9-byte name fits
        // and a 10-byte one stops the listing, so frame() never exceeds the maximum and never
        // returns an empty frame.
        if (builder.room() < static_cast<std::size_t>(bytes.size()) + 1) {
            ConsolePrintOut::printWarning("//Listing of '%s' cut after %zu byte(s)\n", folder.c_str(), builder.size());
            break;
        }
        builder.bytes(bytes.constData(), static_cast<std::size_t>(bytes.size())).u8(0);
    }
    core.sendReply(builder.frame());
}

void CoreFileHandlers::openFile(ICoreCommandContext& core, const ByteVector& frame)
{
    // The transfer ID is taken even when the open then fails, so later chunks with this ID are
    // answered NO_FILE.
    mTransferId = *CoreFrame::u32(frame, FileOpenRequest::kTransferId);
    const std::string path = CoreFrame::text(frame, FileOpenRequest::kPath);
    // Any access byte other than kAccessRead means writing. A frame too short for the mode field
    // gives mode 0.
    const std::uint8_t result =
        frame[FileOpenRequest::kAccess] == FileOpenRequest::kAccessRead
            ? openForReading(path)
            : openForWriting(path, CoreFrame::u32(frame, FileOpenRequest::kFileMode).value_or(0));
    // The first chunk must carry sequence 1.
    mSequence = 1;
    mWrites = 0;
    // The reply carries mFileMode: for a read the file's stat mode, or 0 when stat failed; for a
    // write the mode requested.
    core.sendReply(CoreFrameBuilder(D_COMU_CMD_FILE_OPEN, kDirectionReply).u8(result).u32(mFileMode).frame());
}

std::uint8_t CoreFileHandlers::openForReading(const std::string& path)
{
    ConsolePrintOut::printInfo("Open file '%s' for reading for transfer with ID 0x%lx\n", path.c_str(),
                               static_cast<unsigned long>(mTransferId));
    struct stat status
    {
    };
    // st_mode includes the file-type bits along with the permissions.
    mFileMode = ::stat(localPath(path).c_str(), &status) == 0 ? status.st_mode : 0;
    mbWriting = false;
    mPath = path;
    return openAt(path);
}

std::uint8_t CoreFileHandlers::openForWriting(const std::string& path, std::uint32_t mode)
{
    mFileMode = mode;
    ConsolePrintOut::printInfo("Open file '%s' for writing for transfer with ID 0x%lx\n", path.c_str(),
                               static_cast<unsigned long>(mTransferId));
    // Runs before the open, so older update files are gone before the new one is written.
    testAndClean(path);
    mbWriting = true;
    mPath = path;
    // The final name is reached only in finishTransfer, by renaming.
    return openAt(path + kPartSuffix);
}

// An earlier transfer still open is closed: only one is open at a time. A
// file to write is made afresh (OpenFreshFile): whatever stood at its name,
// a link or a FIFO included, is replaced as an entry, never written through.
std::uint8_t CoreFileHandlers::openAt(const std::string& path)
{
    // Replacing the pointer destroys the earlier QFile, which closes it.
    mpFile = std::make_unique<QFile>(QString::fromStdString(localPath(path)));
    // Each new transfer starts intact, whatever the last one left.
    mbIntact = true;
    if (mbWriting ? OpenFreshFile(*mpFile) : mpFile->open(QIODevice::ReadOnly))
        return CORE_REPLY_DONE;
    ConsolePrintOut::printWarning("Can't open file '%s'\n", path.c_str());
    // With no file, every later chunk and a close are answered NO_FILE.
    mpFile.reset();
    return CORE_REPLY_NO_FILE;
}

std::uint8_t CoreFileHandlers::writeResult(const ByteVector& frame) const
{
    // Checks run in this order, so a reply-direction frame is refused before anything else is
    // looked at.
    if (!CoreFrame::isRequest(frame))
        return CORE_REPLY_BAD_DIRECTION;
    if (!mpFile || !mbWriting)
        return CORE_REPLY_NO_FILE;
    // A repeated or skipped chunk gets OUT_OF_RANGE. It is not written, and mbIntact is not
    // cleared.
    if (*CoreFrame::u16(frame, FileWriteRequest::kSequence) != mSequence)
        return CORE_REPLY_OUT_OF_RANGE;
    const std::uint32_t delivered = *CoreFrame::u32(frame, FileWriteRequest::kChecksum);
    // The checksum covers every byte from kData to the frame's end.
    const std::uint32_t calculated =
        transferChecksum(frame.data() + FileWriteRequest::kData, frame.size() - FileWriteRequest::kData);
    if (delivered == calculated)
        return CORE_REPLY_DONE;
    ConsolePrintOut::printWarning("//ERROR: Delivered (0x%08lX) and calculated (0x%08lX) CRC-32 are different\n",
                                  static_cast<unsigned long>(delivered), static_cast<unsigned long>(calculated));
    return CORE_REPLY_CHECKSUM_MISMATCH;
}

void CoreFileHandlers::writeFile(ICoreCommandContext& core, const ByteVector& frame)
{
    // A chunk of another transfer gets no reply and does not advance the sequence.
    if (*CoreFrame::u32(frame, FileWriteRequest::kTransferId) != mTransferId)
        return;
    std::uint8_t result = writeResult(frame);
    if (result == CORE_REPLY_DONE) {
        const qint64 length = static_cast<qint64>(frame.size() - FileWriteRequest::kData);
        if (mpFile->write(reinterpret_cast<const char*>(frame.data() + FileWriteRequest::kData), length) != length) {
            ConsolePrintOut::printWarning("//Writing to '%s' failed\n", mPath.c_str());
            result = CORE_REPLY_NO_FILE;
        } else if (++mWrites % kWriteLogInterval == 0) {
            ConsolePrintOut::printInfo("//%lu bytes written for transfer with ID 0x%lX\n",
                                       static_cast<unsigned long>(mpFile->pos()),
                                       static_cast<unsigned long>(mTransferId));
        }
    }
    // A refused checksum or a failed write spoils the transfer. NO_FILE with no file open leaves
    // mbIntact alone, because no transfer is there to spoil.
    if (result == CORE_REPLY_CHECKSUM_MISMATCH || (result == CORE_REPLY_NO_FILE && mpFile))
        mbIntact = false;
    // The reply echoes the sequence the request carried, not mSequence.
    core.sendReply(CoreFrameBuilder(D_COMU_CMD_FILE_WRITE, kDirectionReply)
                       .u8(result)
                       .u16(*CoreFrame::u16(frame, FileWriteRequest::kSequence))
                       .u32(mTransferId)
                       .frame());
    // The sequence advances after every answered chunk, refused ones included, so a chunk resent
    // with its old number is answered OUT_OF_RANGE.
    ++mSequence;
}

// The request's sequence field is one byte, byte 4: the low byte of the
// sequence number.
void CoreFileHandlers::readFile(ICoreCommandContext& core, const ByteVector& frame)
{
    if (*CoreFrame::u32(frame, FileReadRequest::kTransferId) != mTransferId)
        return;
    std::uint8_t result = CORE_REPLY_DONE;
    if (!CoreFrame::isRequest(frame))
        result = CORE_REPLY_BAD_DIRECTION;
    else if (!mpFile || mbWriting)
        result = CORE_REPLY_NO_FILE;
    else if (frame[kRequestValueOffset] != (mSequence & 0xFF))
        result = CORE_REPLY_OUT_OF_RANGE;
    QByteArray data;
    if (result == CORE_REPLY_DONE) {
        // At the end of the file the read returns no bytes, and the reply then has checksum 0 and
        // no data.
        data = mpFile->read(kMaxReadData);
        ConsolePrintOut::printInfo("//%lu byte(s) readed for transfer with ID 0x%lx\n",
                                   static_cast<unsigned long>(data.size()), static_cast<unsigned long>(mTransferId));
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
    const std::size_t length = static_cast<std::size_t>(data.size());
    // Unlike the request, the reply carries the full 16-bit sequence.
    core.sendReply(CoreFrameBuilder(D_COMU_CMD_FILE_READ, kDirectionReply)
                       .u8(result)
                       .u16(mSequence)
                       .u32(mTransferId)
                       .u32(length ? transferChecksum(bytes, length) : 0)
                       .bytes(bytes, length)
                       .frame());
    ++mSequence;
}

void CoreFileHandlers::closeFile(ICoreCommandContext& core, const ByteVector& frame)
{
    if (*CoreFrame::u32(frame, FileCloseRequest::kTransferId) != mTransferId)
        return;
    // Finish and abort both close the file. An abort of a write leaves the ".part" file where it
    // is.
    const std::uint8_t action = frame[FileCloseRequest::kAction];
    const bool known = action == FileCloseRequest::kActionFinish || action == FileCloseRequest::kActionAbort;
    std::uint8_t result = CORE_REPLY_DONE;
    // An unknown action is refused even when no file is open.
    if (!known)
        result = CORE_REPLY_OUT_OF_RANGE;
    else if (!mpFile)
        result = CORE_REPLY_NO_FILE;
    else if (!CoreFrame::isRequest(frame))
        result = CORE_REPLY_BAD_DIRECTION;
    else {
        closeTransferFile();
        // Closing a read ends it; only a write has anything to finish.
        if (action == FileCloseRequest::kActionFinish && mbWriting)
            result = finishTransfer(CoreFrame::text(frame, FileCloseRequest::kPath));
    }
    core.sendStandardReply(D_COMU_CMD_FILE_CLOSE, result);
}

// A written file keeps its last chunks in its buffer until the close; when
// they do not reach the medium (a full medium), the transfer is incomplete.
void CoreFileHandlers::closeTransferFile()
{
    // A read file only needs closing. A written one goes through CloseWrittenFile, whose failure
    // spoils the transfer.
    if (!mbWriting) {
        mpFile->close();
    } else if (!CloseWrittenFile(*mpFile)) {
        ConsolePrintOut::printWarning("//Writing to '%s%s' failed\n", mPath.c_str(), kPartSuffix);
        mbIntact = false;
    }
    mpFile.reset();
}

// The written file replaces the final one only when it is the file of this
// transfer and every chunk arrived intact.
std::uint8_t CoreFileHandlers::finishTransfer(const std::string& path)
{
    // The reply is CHECKSUM_MISMATCH whether a chunk was refused or a write failed.
    if (!mbIntact) {
        ConsolePrintOut::printWarning("//Transfer of '%s' incomplete: '%s%s' kept\n", mPath.c_str(), mPath.c_str(),
                                      kPartSuffix);
        return CORE_REPLY_CHECKSUM_MISMATCH;
    }
    std::uint8_t result = CORE_REPLY_DONE;
    // The close request names the path again; if it differs from the one opened, nothing is
    // renamed and ENOENT is reported.
    if (path != mPath || !RenameReplacing(QFile::decodeName(localPath(path + kPartSuffix).c_str()),
                                          QFile::decodeName(localPath(path).c_str()))) {
        ConsolePrintOut::printWarning("Can't rename file\n");
        ConsolePrintOut::printErrno(kSource, __LINE__, path != mPath ? ENOENT : errno);
        result = CORE_REPLY_RENAME_FAILED;
    }
    // The mode is applied to the final path whatever the rename did, and a failing chmod replaces
    // RENAME_FAILED with CHMOD_FAILED.
    if (!changeFileMode(path, mFileMode))
        result = CORE_REPLY_CHMOD_FAILED;
    return result;
}

bool CoreFileHandlers::changeFileMode(const std::string& path, std::uint32_t mode)
{
    // Changes the mode of the mapped path and reports errno on failure.
    if (::chmod(localPath(path).c_str(), static_cast<mode_t>(mode)) == 0)
        return true;
    ConsolePrintOut::printWarning("Can't change file attributes\n");
    ConsolePrintOut::printErrno(kSource, __LINE__, errno);
    return false;
}

void CoreFileHandlers::changeMode(ICoreCommandContext& core, const ByteVector& frame)
{
    // The mode is changed before the direction is looked at; BAD_DIRECTION is reported only after
    // a successful change.
    const bool changed =
        changeFileMode(CoreFrame::text(frame, ChmodRequest::kPath), *CoreFrame::u32(frame, ChmodRequest::kFileMode));
    std::uint8_t result = CORE_REPLY_CHMOD_FAILED;
    if (changed)
        result = CoreFrame::isRequest(frame) ? CORE_REPLY_DONE : CORE_REPLY_BAD_DIRECTION;
    core.sendStandardReply(D_COMU_CMD_CHMOD, result);
}

// Starts the panel's command in the background and ends the program for
// it; the panel gets no reply.
void CoreFileHandlers::execute(ICoreCommandContext& core, const ByteVector& frame)
{
    if (!CoreFrame::isRequest(frame)) {
        core.sendStandardReply(D_COMU_CMD_EXECUTE, CORE_REPLY_BAD_DIRECTION);
        return;
    }
    const std::string command = CoreFrame::text(frame, kRequestValueOffset);
    // A failure to start the command is only logged; termination is still requested.
    if (!platform::ProcessRunner::startDetached(QStringLiteral("/bin/sh"),
                                                {QStringLiteral("-c"), QString::fromStdString(command)}))
        ConsolePrintOut::printWarning("//Can't start '%s'\n", command.c_str());
    // A non-zero error leaves the program running, and the panel still gets no reply.
    const int error = mParts.update.requestTermination();
    if (error != 0) {
        ConsolePrintOut::printErrno("core_comp/CoreApplication", __LINE__, error);
        return;
    }
    // Blocks the handler, checking every 100 ms, until CoreApplication reports its termination.
    while (CoreApplication::miCoreAppTerminated.load() == 0)
        platform::Clock::instance().sleepMs(kTerminationPollMs);
    ConsolePrintOut::printInfo("IMPORTANT: Apparently terminating during execution of '%s'\n", command.c_str());
}

// Before an update file arrives the logs make room; older update files go.
void CoreFileHandlers::testAndClean(const std::string& path)
{
    ConsolePrintOut::printInfo("CoreApplication::testAndClean(...) @ UPDATE ==> ALL LOGS TERMINATED!\n");
    // Logs end on every write open, even for a file that is not an update.
    mParts.update.terminateLogs();
    if (path.empty())
        return;
    if (!startsWith(path, kUpdatePrefix)) {
        ConsolePrintOut::printInfo("OMB SW UPDATE: '%s' does not seem to be an update file\n", path.c_str());
        return;
    }
    const QDir folder(QString::fromStdString(localPath(kUpdateFolder)));
    // Only files are considered; folders with a matching name stay.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The candidate is "/data/" plus the name, so it matches the prefix only when the name
        // starts with "update-mainboard-v". An older file at the same name and its leftover
        // ".part" go as well.
        const std::string candidate = std::string(kUpdateFolder) + "/" + name.toStdString();
        if (!startsWith(candidate, kUpdatePrefix))
            continue;
        ConsolePrintOut::printInfo("OMB SW UPDATE: Removing: '%s'\n", candidate.c_str());
        QFile::remove(QString::fromStdString(localPath(candidate)));
    }
}

} // namespace OZR_BRX2
