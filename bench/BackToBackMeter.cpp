#include "bench/BackToBackMeter.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/LoopbackSocket.h"
#include "panel/CBrx2Core.h"
#include "panel/CoreComManager.h"

#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace bench {

namespace {

const int mciWaitMs = 2000;
// Longer than the delayed acknowledgement, so that each pair starts with
// nothing in flight.
const auto mcPairPause = std::chrono::milliseconds(60);

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Reads until total bytes have arrived; the time at which the first
// firstSize bytes were complete goes to firstMs, the end to lastMs.
bool readPair(int fd, std::size_t firstSize, std::size_t total, double& firstMs, double& lastMs)
{
    std::size_t received = 0;
    char buffer[256];
    while (received < total) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, mciWaitMs) <= 0)
            return false;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        const double at = nowMs();
        if (received < firstSize && received + static_cast<std::size_t>(got) >= firstSize)
            firstMs = at;
        received += static_cast<std::size_t>(got);
        lastMs = at;
    }
    return true;
}

// The board's answer to a pair: a reply of the status frame's size. A board
// that answers what it receives acknowledges late, since it expects to send
// the acknowledgement with its answer.
bool answer(int fd)
{
    const char reply[OZR_BRX2::kStatusFrameLength] = {};
    return ::send(fd, reply, sizeof reply, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof reply);
}

// Accepts the board's connection on the listening socket; -1 on failure.
int acceptBoard(int listenFd)
{
    pollfd entry{listenFd, POLLIN, 0};
    if (::poll(&entry, 1, mciWaitMs) <= 0)
        return -1;
    return ::accept(listenFd, nullptr, nullptr);
}

} // namespace

bool BackToBackMeter::measure(std::size_t pairs, BenchSamples& gaps)
{
    std::uint16_t port = 0;
    const int listenFd = OZR_BRX2::LoopbackSocket::listenOn(port, 1);
    const int boardFd = listenFd < 0 ? -1 : OZR_BRX2::LoopbackSocket::connectTo(port);
    const int panelFd = boardFd < 0 ? -1 : acceptBoard(listenFd);
    if (listenFd >= 0)
        ::close(listenFd);
    if (panelFd < 0) {
        if (boardFd >= 0)
            ::close(boardFd);
        return false;
    }
    CoreComManager manager;
    bool written = true;
    {
        OZR_BRX2::CBrx2Core connection(panelFd, "127.0.0.1", manager);
        for (std::size_t pair = 0; written && pair < pairs; ++pair) {
            std::this_thread::sleep_for(mcPairPause);
            OZR_BRX2::ByteVector first = OZR_BRX2::CoreFrame::plain(OZR_BRX2::D_COMU_CMD_GET_STATUS);
            OZR_BRX2::ByteVector second = first;
            written = connection.sendUnlocked(first) && connection.sendUnlocked(second);
            double firstMs = 0.0;
            double lastMs = 0.0;
            written = written && readPair(boardFd, first.size(), first.size() + second.size(), firstMs, lastMs) &&
                      answer(boardFd);
            if (written)
                gaps.add(lastMs - firstMs);
        }
    }
    ::close(boardFd);
    return written;
}

} // namespace bench
