/*
 * Plays the panel's end of a TCP connection: acceptBoard takes one board connection and starts a
 * receiver thread that cuts incoming bytes into frames, while the test thread sends. mMutex guards
 * the cutter, the frame list and the corrupted and closed flags, and mChanged is notified on each
 * change so the waits can block on it.
 */
#include "tests/support/PanelPeer.h"

#include "core_comp/LoopbackSocket.h"
#include "core_comp/SocketWriter.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr int kReceivePollMs = 20;

std::chrono::steady_clock::time_point deadlineAfter(int timeoutMs)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

} // namespace

PanelPeer::PanelPeer()
    : mListenFd(-1)
    , mPort(0)
    , mBoardFd(-1)
    , mbStop(false)
    , mbCorrupted(false)
    , mbClosed(false)
{
    mListenFd = OZR_BRX2::LoopbackSocket::listenOn(mPort, 4);
}

PanelPeer::~PanelPeer()
{
    closeBoard();
    if (mListenFd >= 0)
        ::close(mListenFd);
}

bool PanelPeer::acceptBoard(int timeoutMs)
{
    // Closing an earlier connection first joins its receiver, so two receivers never share the
    // cutter; the cutter and flags are reset below, but recorded frames are kept.
    closeBoard();
    pollfd entry{mListenFd, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) <= 0)
        return false;
    const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // A fresh cutter drops any partial frame left from the previous connection.
        mCutter = OZR_BRX2::CoreFrameCutter();
        mbClosed = false;
        mbCorrupted = false;
    }
    mBoardFd = fd;
    // mbStop is cleared before the thread starts, or after an earlier stopReceiver the new
    // receiver would exit at once.
    mbStop = false;
    mReceiver = std::thread(&PanelPeer::receiveLoop, this, fd);
    return true;
}

void PanelPeer::closeBoard()
{
    stopReceiver();
    if (mBoardFd >= 0)
        ::close(mBoardFd);
    mBoardFd = -1;
}

void PanelPeer::stopReceiver()
{
    mbStop = true;
    if (mReceiver.joinable())
        mReceiver.join();
}

bool PanelPeer::send(const ByteVector& bytes)
{
    return OZR_BRX2::SocketWriter::writeAll(mBoardFd, bytes);
}

bool PanelPeer::sendParts(const std::vector<ByteVector>& parts, int pauseMs)
{
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0 && pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (!send(parts[i]))
            return false;
    }
    return true;
}

bool PanelPeer::sendPieces(const ByteVector& bytes, std::size_t pieceSize, int pauseMs)
{
    // A piece size of zero would never advance the offset below, so it falls back to one write.
    if (pieceSize == 0)
        return send(bytes);
    std::vector<ByteVector> parts;
    for (std::size_t offset = 0; offset < bytes.size(); offset += pieceSize) {
        // The last piece may be shorter: 10 bytes with pieceSize 4 give pieces of 4, 4 and 2.
        const std::size_t end = std::min(bytes.size(), offset + pieceSize);
        parts.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                           bytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return sendParts(parts, pauseMs);
}

PanelPeer::ByteVector PanelPeer::joined(const std::vector<ByteVector>& frames)
{
    ByteVector all;
    for (const ByteVector& frame : frames)
        all.insert(all.end(), frame.begin(), frame.end());
    return all;
}

void PanelPeer::receiveLoop(int fd)
{
    std::uint8_t buffer[16384];
    while (!mbStop) {
        pollfd entry{fd, POLLIN, 0};
        // The 20 ms poll timeout bounds how long stopReceiver waits for the loop to see mbStop.
        const int ready = ::poll(&entry, 1, kReceivePollMs);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        // A poll error other than EINTR becomes got -1 and, like recv returning 0 when the board
        // closes, ends the loop with mbClosed set.
        const ssize_t got = ready > 0 ? ::recv(fd, buffer, sizeof buffer, 0) : -1;
        if (got < 0 && errno == EINTR)
            continue;
        std::lock_guard<std::mutex> guard(mMutex);
        if (got <= 0) {
            mbClosed = true;
            mChanged.notify_all();
            return;
        }
        // A failed append only sets the flag; frames the cutter already holds complete are still
        // moved out below.
        if (!mCutter.append(buffer, static_cast<std::size_t>(got)))
            mbCorrupted = true;
        while (mCutter.hasFrame())
            mFrames.push_back(mCutter.takeFrame());
        mChanged.notify_all();
    }
}

bool PanelPeer::waitForFrames(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    // The predicate runs under mMutex, so a notify from the receiver cannot be missed; false when
    // the deadline passes first.
    return mChanged.wait_until(lock, deadlineAfter(timeoutMs), [&] { return mFrames.size() >= count; });
}

bool PanelPeer::waitForClose(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_until(lock, deadlineAfter(timeoutMs), [&] { return mbClosed; });
}

std::vector<PanelPeer::ByteVector> PanelPeer::frames() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mFrames;
}

std::vector<PanelPeer::ByteVector> PanelPeer::framesWithCode(std::uint8_t code) const
{
    std::vector<ByteVector> matching;
    // Filters a copy taken under the lock, so the matching runs unlocked.
    for (const ByteVector& frame : frames()) {
        if (frame[0] == code)
            matching.push_back(frame);
    }
    return matching;
}

std::size_t PanelPeer::frameCount() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mFrames.size();
}

bool PanelPeer::streamCorrupted() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mbCorrupted;
}

void PanelPeer::clearFrames()
{
    std::lock_guard<std::mutex> guard(mMutex);
    mFrames.clear();
}

} // namespace testsupport
