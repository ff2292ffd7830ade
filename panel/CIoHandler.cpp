#include "panel/CIoHandler.h"

#include "core_comp/CoreFileFrame.h"
#include "core_comp/CoreProtocol.h"
#include "panel/CBrx2Core.h"
#include "panel/RequestReply.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace OZR_BRX2 {

namespace {

constexpr std::uint8_t kFailed = 1;
// The pause before a file looks at the interruption flag this often.
constexpr std::uint64_t kPauseSliceMs = 10;

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// Reads until the buffer is full or the file ends; -1 on a read error.
long readChunk(int fd, std::uint8_t* buffer, std::size_t size)
{
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t count = ::read(fd, buffer + filled, size - filled);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        filled += static_cast<std::size_t>(count);
    }
    return static_cast<long>(filled);
}

} // namespace

CIoHandler::CIoHandler(CBrx2Core& owner, const CoreLinkTiming& timing)
    : mOwner(owner)
    , miPauseMs(timing.transferPauseMs)
    , miMode(Idle)
    , mCurrentFile()
    , mTargetFolder()
    , mQueue()
    , muTotalVolume(0)
    , muRemainingVolume(0)
    , mbCompleted(false)
    , muFailed(0)
{}

// The thread body uses the members: it ends before they go.
CIoHandler::~CIoHandler()
{
    interrupt();
    join();
}

void CIoHandler::TransferFiles(const std::string& path, const std::string& targetFolder)
{
    if (!prepare(path))
        return;
    mQueue.push_back(path);
    mTargetFolder = targetFolder;
    if (!isSafeFileName(fileNameOf(path))) {
        std::fprintf(stderr, "Can't transfer file '%s' with this name. Abort transfer\n", path.c_str());
        abort();
        return;
    }
    start();
}

void CIoHandler::RefuseTransfer(const std::string& path)
{
    if (prepare(path))
        abort();
}

bool CIoHandler::prepare(const std::string& path)
{
    if (isRunning()) {
        if (miMode.load() != Ended) {
            std::fprintf(stderr, "Transfer of '%s' refused: a transfer is running\n", path.c_str());
            return false;
        }
        // The thread of the ended transfer is leaving its loop.
        join();
    }
    mQueue.clear();
    // The progress of an earlier transfer must not read as this one's.
    muTotalVolume.store(0);
    muRemainingVolume.store(0);
    mbCompleted.store(false);
    miMode.store(Sending);
    muFailed.store(0);
    return true;
}

std::uint16_t CIoHandler::GetTransferProgress() const
{
    const std::uint64_t total = muTotalVolume.load();
    if (total == 0)
        return 0;
    const float remaining = static_cast<float>(muRemainingVolume.load());
    const float percent = 100.0f - 100.0f * remaining / static_cast<float>(total);
    const auto progress = static_cast<std::uint16_t>(percent * 10.0f);
    // Every byte is counted once its chunk goes out; the transfer is done
    // only when the board has the file under its final name.
    if (progress >= 1000 && !mbCompleted.load())
        return 999;
    return progress;
}

void CIoHandler::run()
{
    while (!isInterrupted()) {
        if (miMode.load() == Ended || muFailed.load() != 0)
            break;
        if (miMode.load() != Idle) {
            std::printf("Perform I/O operation ...");
            if (!pause())
                break;
        }
        if (mQueue.empty())
            continue;
        calculateVolume();
        mCurrentFile = mQueue.front();
        mQueue.pop_front();
        sendFileToCore();
    }
    miMode.store(Ended);
    std::printf("I/O handler exited");
}

// A timed wait that an interruption cuts short; false when interrupted. The
// clock counts whole milliseconds, so its reading at the start may lie up to
// a millisecond before the real start: the whole pause has passed only once
// the clock is past its end.
bool CIoHandler::pause()
{
    platform::Clock& clock = platform::Clock::instance();
    const std::uint64_t end = clock.nowMs() + static_cast<std::uint64_t>(std::max(miPauseMs, 0));
    while (!isInterrupted()) {
        const std::uint64_t now = clock.nowMs();
        if (now > end)
            return true;
        sleepMilliseconds(static_cast<unsigned>(std::min(end + 1 - now, kPauseSliceMs)));
    }
    return false;
}

void CIoHandler::calculateVolume()
{
    std::printf("Calculate transfer volume");
    std::uint64_t volume = 0;
    for (const std::string& path : mQueue) {
        struct stat status
        {
        };
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            volume += static_cast<std::uint64_t>(status.st_size);
        else
            std::printf("Can't get size of file '%s'\n", path.c_str());
    }
    muRemainingVolume.store(volume);
    muTotalVolume.store(volume);
    std::printf("%llu byte(s) to transfer\n", static_cast<unsigned long long>(volume));
}

void CIoHandler::sendFileToCore()
{
    std::printf("Send file '%s' to core at directory '%s'\n", mCurrentFile.c_str(), mTargetFolder.c_str());
    const std::uint32_t transferId = makeTransferId();
    const std::string destination = destinationPath();
    UpdateFileCheck::OpenFile source;
    if (!openSource(source)) {
        abort();
        return;
    }
    std::printf("Initialize file transfer ...");
    ByteVector open =
        CoreFileFrame::open(transferId, static_cast<std::uint32_t>(source.size), source.mode, destination);
    if (!request(open)) {
        abort();
        return;
    }
    std::printf("Send file content ...");
    if (!sendContent(source.fd, transferId)) {
        abort();
        return;
    }
    if (isInterrupted())
        return;
    std::printf("... file sent");
    ByteVector close = CoreFileFrame::close(transferId, destination);
    if (!request(close)) {
        abort();
        return;
    }
    std::printf("File '%s' sent to core at directory '%s'\n", mCurrentFile.c_str(), mTargetFolder.c_str());
    mbCompleted.store(true);
    miMode.store(Ended);
}

// The target folder, a '/' unless the name brings one, and the part of the
// path from its last '/' (the whole path when it has none).
std::string CIoHandler::destinationPath() const
{
    const std::size_t slash = mCurrentFile.rfind('/');
    const std::string name = slash == std::string::npos ? mCurrentFile : mCurrentFile.substr(slash);
    return mTargetFolder + (name.empty() || name[0] != '/' ? "/" : "") + name;
}

// Only a file that passes the update-file check is sent.
bool CIoHandler::openSource(UpdateFileCheck::OpenFile& source) const
{
    const char* path = mCurrentFile.c_str();
    switch (UpdateFileCheck::open(mCurrentFile, source)) {
    case UpdateFileCheck::Accepted:
        return true;
    case UpdateFileCheck::NotPlainName:
        std::fprintf(stderr, "Can't transfer file '%s' with this name. Abort transfer\n", path);
        return false;
    case UpdateFileCheck::SymbolicLink:
        std::fprintf(stderr, "Can't transfer symbolic link '%s'. Abort transfer\n", path);
        return false;
    case UpdateFileCheck::CannotOpen:
        std::fprintf(stderr, "Can't open file '%s'. Abort transfer\n", path);
        return false;
    case UpdateFileCheck::NotRegularFile:
        std::fprintf(stderr, "Can't transfer '%s', it is no regular file. Abort transfer\n", path);
        return false;
    case UpdateFileCheck::Empty:
        std::fprintf(stderr, "Can't transfer empty file '%s'. Abort transfer\n", path);
        return false;
    case UpdateFileCheck::TooLarge:
        std::fprintf(stderr, "Can't transfer file '%s' of %llu byte(s), the limit is %llu. Abort transfer\n", path,
                     static_cast<unsigned long long>(source.size), static_cast<unsigned long long>(mcuFileSizeLimit));
        return false;
    }
    return false;
}

// One write request per chunk, the data read straight into one frame
// buffer for the whole file. A file whose size is a multiple of the chunk
// size ends with a write request without data.
bool CIoHandler::sendContent(int fd, std::uint32_t transferId)
{
    ByteVector buffer = CoreFileFrame::writeBuffer();
    std::uint16_t sequence = 1;
    bool atEnd = false;
    while (!atEnd && !isInterrupted()) {
        buffer.resize(kCoreMaxFrameLength);
        const long count = readChunk(fd, buffer.data() + FileWriteRequest::kData, FileWriteRequest::kMaxData);
        if (count < 0) {
            std::fprintf(stderr, "Can't read file '%s'. Abort transfer\n", mCurrentFile.c_str());
            return false;
        }
        std::printf("%lu byte(s) read from file\n", static_cast<unsigned long>(count));
        atEnd = static_cast<std::size_t>(count) < FileWriteRequest::kMaxData;
        CoreFileFrame::completeWrite(buffer, sequence, transferId, static_cast<std::size_t>(count));
        countSent(static_cast<std::uint64_t>(count));
        if (!request(buffer))
            return false;
        ++sequence;
    }
    return true;
}

// Sends the request and checks the board's reply to it.
bool CIoHandler::request(ByteVector& frame)
{
    const int code = frame.empty() ? -1 : frame[kFrameCodeOffset];
    const RequestReply reply = mOwner.SendTransferRequest(frame, *this);
    if (reply.accepted())
        return true;
    if (reply.kind == RequestReply::Kind::Echo)
        std::fprintf(stderr, "Core does not take files in its state (request %d of '%s' echoed). Abort transfer\n",
                     code, mCurrentFile.c_str());
    else if (reply.kind == RequestReply::Kind::Standard)
        std::fprintf(stderr, "Core refused request %d of '%s' with result %u. Abort transfer\n", code,
                     mCurrentFile.c_str(), static_cast<unsigned>(reply.result));
    else
        std::fprintf(stderr, "No reply of core to request %d of '%s'. Abort transfer\n", code, mCurrentFile.c_str());
    return false;
}

void CIoHandler::countSent(std::uint64_t bytes)
{
    const std::uint64_t remaining = muRemainingVolume.load();
    muRemainingVolume.store(remaining > bytes ? remaining - bytes : 0);
}

void CIoHandler::abort()
{
    muFailed.store(kFailed);
    miMode.store(Ended);
}

bool CIoHandler::isSafeFileName(const std::string& name)
{
    return !name.empty() && name[0] != '-' && std::all_of(name.begin(), name.end(), isNameCharacter);
}

std::string CIoHandler::fileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The current time in seconds in the upper bits, a pseudo-random number
// seeded with it in the lower ones.
std::uint32_t CIoHandler::makeTransferId()
{
    const auto now = static_cast<std::uint32_t>(std::time(nullptr));
    std::minstd_rand generator(now);
    return (now << 8) | (static_cast<std::uint32_t>(generator()) >> 8);
}

} // namespace OZR_BRX2
