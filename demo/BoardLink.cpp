/*
 * Runs the panel's socket link to the oven board. The constructor opens a loopback listener, and
 * acceptBoard waits with poll for the board's connection. send writes a whole frame, and receive
 * reads chunks into the frame cutter until one complete frame is waiting. acceptBoard must succeed
 * before send or receive, because both use the descriptor it sets. Deadlines are absolute
 * steady-clock points, so every wait inside one receive call draws on the same remaining time.
 */
#include "demo/BoardLink.h"

#include "core_comp/LoopbackSocket.h"
#include "core_comp/SocketWriter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace paneldemo {

namespace {

// Bytes taken per recv call; a longer frame arrives over several reads, and the cutter joins them.
const std::size_t kChunkSize = 4096;

std::runtime_error systemError(const std::string& what)
{
    // Reads errno through strerror, so it must be called before any other call can change errno.
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Milliseconds until the deadline for poll(), never negative.
int msUntil(BoardLink::Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - BoardLink::Clock::now());
    // A deadline already passed gives 0, which makes poll return at once; a negative timeout would
    // block forever.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// Waits until the descriptor is readable; false at the deadline.
bool waitReadable(int fd, BoardLink::Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, msUntil(deadline));
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        // EINTR restarts the wait, and msUntil recomputes the time left; any other poll error
        // throws.
        if (errno != EINTR)
            throw systemError("waiting for the board failed");
    }
}

} // namespace

BoardLink::BoardLink(std::uint16_t port)
    : mListenFd(-1)
    , mBoardFd(-1)
    , mPort(port)
{
    mListenFd = OZR_BRX2::LoopbackSocket::listenOn(mPort, 1);
    if (mListenFd < 0)
        throw systemError("cannot listen on 127.0.0.1:" + std::to_string(port));
}

BoardLink::~BoardLink()
{
    // mBoardFd stays -1 until acceptBoard succeeds, so it is closed only once it was set.
    if (mBoardFd >= 0)
        ::close(mBoardFd);
    ::close(mListenFd);
}

bool BoardLink::acceptBoard(Clock::time_point deadline)
{
    if (!waitReadable(mListenFd, deadline))
        return false;
    // SOCK_CLOEXEC keeps the board descriptor out of any program started later with exec.
    mBoardFd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (mBoardFd < 0)
        throw systemError("cannot accept the board's connection");
    // TCP_NODELAY sends small frames at once instead of holding them back for batching; a failure
    // of setsockopt is ignored.
    const int on = 1;
    ::setsockopt(mBoardFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

void BoardLink::send(const ByteVector& frame)
{
    if (!OZR_BRX2::SocketWriter::writeAll(mBoardFd, frame))
        throw systemError("sending to the board failed");
}

std::optional<BoardLink::ByteVector> BoardLink::receive(Clock::time_point deadline)
{
    // Frames already cut from an earlier chunk are handed out first without touching the socket,
    // since one chunk can hold several frames.
    while (!mCutter.hasFrame()) {
        if (!waitReadable(mBoardFd, deadline))
            return std::nullopt;
        readChunk();
    }
    return mCutter.takeFrame();
}

void BoardLink::readChunk()
{
    std::uint8_t chunk[kChunkSize];
    ssize_t got;
    do
        got = ::recv(mBoardFd, chunk, sizeof chunk, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        throw systemError("receiving from the board failed");
    // recv returning 0 means the board shut the connection in order; the firing cannot go on
    // without it.
    if (got == 0)
        throw std::runtime_error("the board closed the connection");
    // Once the cutter has seen a bad length it stays broken and refuses all further data, so the
    // connection is given up.
    if (!mCutter.append(chunk, static_cast<std::size_t>(got)))
        throw std::runtime_error("the board sent a frame with a length field below 4; the stream is broken");
}

} // namespace paneldemo
