#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreHandlerParts.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace OZR_BRX2 {

class ICoreCommandContext;

// File transfer between the panel and the board's file system, folder
// listing, file modes and the panel's shell commands. One transfer is open
// at a time. A written file gets its final name only when its transfer
// finishes with every chunk intact and on the medium; until then it is the
// path with ".part" appended.
class CoreFileHandlers
{
public:
    using Handler = void (CoreFileHandlers::*)(ICoreCommandContext& core, const ByteVector& frame);
    struct Entry
    {
        std::uint8_t code;
        Handler handler;
    };
    static const Entry mcEntries[];
    static const std::size_t mcEntryCount;

    explicit CoreFileHandlers(const CoreHandlerParts& parts);

    void listFolder(ICoreCommandContext& core, const ByteVector& frame);
    void openFile(ICoreCommandContext& core, const ByteVector& frame);
    void closeFile(ICoreCommandContext& core, const ByteVector& frame);
    void writeFile(ICoreCommandContext& core, const ByteVector& frame);
    void readFile(ICoreCommandContext& core, const ByteVector& frame);
    void execute(ICoreCommandContext& core, const ByteVector& frame);
    void changeMode(ICoreCommandContext& core, const ByteVector& frame);

private:
    std::uint8_t openForReading(const std::string& path);
    std::uint8_t openForWriting(const std::string& path, std::uint32_t mode);
    std::uint8_t openAt(const std::string& path);
    std::uint8_t writeResult(const ByteVector& frame) const;
    void closeTransferFile();
    std::uint8_t finishTransfer(const std::string& path);
    void testAndClean(const std::string& path);
    static bool changeFileMode(const std::string& path, std::uint32_t mode);
    static std::string localPath(const std::string& path);

    CoreHandlerParts mParts;
    // The open transfer.
    std::unique_ptr<QFile> mpFile;
    bool mbWriting = false;
    // False once a chunk of the transfer was refused or not written.
    bool mbIntact = true;
    std::string mPath;
    std::uint32_t mTransferId = 0;
    std::uint16_t mSequence = 0;
    std::uint32_t mFileMode = 0;
    unsigned mWrites = 0;
};

} // namespace OZR_BRX2
