/*
 * Keeps the panel's end of the loopback link. The constructor listens, and acceptBoard() takes one
 * board and starts a receiver thread that appends each complete frame to mFrames under mMutex and
 * wakes the waiters. Callers note frameCount() before sending and pass it to waitForFrame(), so a
 * match that arrived before the wait began is still found. The destructor joins the receiver
 * before it closes the sockets.
 */
#include "bench/BenchPanelLink.h"

#include "core_comp/LoopbackSocket.h"
#include "core_comp/SocketWriter.h"

#include "core_comp/CoreProtocol.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

namespace {

const int mciReceivePollMs = 20;

// Big-endian 16-bit length at the frame's length offset: the bytes 0x00 0x31 give 49.
std::size_t lengthField(const OZR_BRX2::ByteVector& bytes, std::size_t offset)
{
    return static_cast<std::size_t>(bytes[offset + OZR_BRX2::kFrameLengthOffset] << 8) |
           bytes[offset + OZR_BRX2::kFrameLengthOffset + 1];
}

} // namespace

BenchPanelLink::BenchPanelLink()
    : mListenFd(-1)
    , mPort(0)
    , mBoardFd(-1)
    , mbStop(false)
    , mbClosed(false)
{
    // mPort starts at 0 and is handed to listenOn; port() reports what it holds afterwards.
    mListenFd = OZR_BRX2::LoopbackSocket::listenOn(mPort, 4);
}

BenchPanelLink::~BenchPanelLink()
{
    mbStop = true;
    if (mReceiver.joinable())
        mReceiver.join();
    if (mBoardFd >= 0)
        ::close(mBoardFd);
    if (mListenFd >= 0)
        ::close(mListenFd);
}

// The panel's own writes go out at once, so that only the board's side of
// the connection decides how its frames are delayed.
bool BenchPanelLink::acceptBoard(int timeoutMs)
{
    pollfd entry{mListenFd, POLLIN, 0};
    // Only one board is accepted; a second call, or no connection within timeoutMs, returns false.
    if (mBoardFd >= 0 || ::poll(&entry, 1, timeoutMs) <= 0)
        return false;
    // SOCK_CLOEXEC keeps the socket from being inherited by programs started afterwards.
    mBoardFd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (mBoardFd < 0)
        return false;
    const int on = 1;
    ::setsockopt(mBoardFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    mReceiver = std::thread(&BenchPanelLink::receiveLoop, this);
    return true;
}

bool BenchPanelLink::send(const ByteVector& frame, TimePoint* sentAt)
{
    if (sentAt)
        *sentAt = std::chrono::steady_clock::now();
    return OZR_BRX2::SocketWriter::writeAll(mBoardFd, frame);
}

long BenchPanelLink::waitForFrame(std::size_t from, const std::function<bool(const ByteVector&)>& condition,
                                  int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(mMutex);
    std::size_t next = from;
    long found = -1;
    // next survives across wake-ups, so each frame is tested once. A match found in the same pass
    // wins over the closed flag.
    mChanged.wait_until(lock, deadline, [&] {
        for (; next < mFrames.size(); ++next) {
            if (condition(mFrames[next].bytes)) {
                found = static_cast<long>(next);
                return true;
            }
        }
        return mbClosed;
    });
    return found;
}

std::size_t BenchPanelLink::frameCount() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mFrames.size();
}

BenchPanelLink::TimedFrame BenchPanelLink::frameAt(std::size_t index) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mFrames.at(index);
}

std::vector<BenchPanelLink::TimedFrame> BenchPanelLink::frames() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mFrames;
}

void BenchPanelLink::receiveLoop()
{
    std::uint8_t buffer[16384];
    while (!mbStop) {
        pollfd entry{mBoardFd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, mciReceivePollMs);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        const ssize_t got = ready > 0 ? ::recv(mBoardFd, buffer, sizeof buffer, 0) : -1;
        // Taken before the lock, so waiting for the lock does not shift the time; every frame cut
        // from one read gets this moment.
        const TimePoint arrival = std::chrono::steady_clock::now();
        if (got < 0 && errno == EINTR)
            continue;
        std::lock_guard<std::mutex> guard(mMutex);
        // A hangup, or a poll or recv error, marks the link closed and wakes the waiters, which
        // then return -1 unless a frame already matches.
        if (got <= 0) {
            mbClosed = true;
            mChanged.notify_all();
            return;
        }
        mPending.insert(mPending.end(), buffer, buffer + got);
        cutFrames(arrival);
        mChanged.notify_all();
    }
}

// Caller holds mMutex. A length field below the header size ends the
// cutting: the stream cannot be followed after it.
void BenchPanelLink::cutFrames(TimePoint arrival)
{
    std::size_t offset = 0;
    // Cuts whole frames only; a partial one stays in mPending for the next read. With 53 bytes
    // holding a 49-byte frame and 4 bytes of a header that says 49, one frame is cut and the 4
    // bytes wait.
    while (mPending.size() - offset >= OZR_BRX2::kFrameHeaderSize) {
        const std::size_t length = lengthField(mPending, offset);
        if (length < OZR_BRX2::kFrameHeaderSize) {
            mbClosed = true;
            break;
        }
        if (mPending.size() - offset < length)
            break;
        const auto begin = mPending.begin() + static_cast<std::ptrdiff_t>(offset);
        mFrames.push_back({ByteVector(begin, begin + static_cast<std::ptrdiff_t>(length)), arrival});
        offset += length;
    }
    mPending.erase(mPending.begin(), mPending.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace bench
