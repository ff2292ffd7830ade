/*
 * Stands in for the board on the panel's link. connectTo() connects to the panel's port, sets
 * TCP_NODELAY as chosen at construction and starts a thread that answers each request with two
 * separate writes, a reply and then a push. The thread ends on a socket error, on hangup, or when
 * the destructor sets the stop flag.
 */
#include "bench/BenchEchoBoard.h"

#include "core_comp/LoopbackSocket.h"

#include "core_comp/SocketWriter.h"

#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/CoreStatusRecord.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

namespace {

const int mciPollMs = 20;
const std::int32_t mciPushMuffleTemperature = 250;

OZR_BRX2::ByteVector statusFrame(std::int32_t muffleTemperature)
{
    // Both frames carry the reply direction and a set temperature equal to the muffle temperature;
    // only that value, 0 or 250, tells the reply from the push.
    OZR_BRX2::CoreStatusRecord record{};
    record.muffleTemperature = muffleTemperature;
    record.setTemperature = muffleTemperature;
    return OZR_BRX2::CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_GET_STATUS, OZR_BRX2::kDirectionReply)
        .bytes(&record, sizeof record)
        .frame();
}

} // namespace

BenchEchoBoard::BenchEchoBoard(bool noDelay)
    : mbNoDelay(noDelay)
    , mFd(-1)
    , mbStop(false)
{}

BenchEchoBoard::~BenchEchoBoard()
{
    mbStop = true;
    if (mServer.joinable())
        mServer.join();
    if (mFd >= 0)
        ::close(mFd);
}

bool BenchEchoBoard::connectTo(std::uint16_t port)
{
    mFd = OZR_BRX2::LoopbackSocket::connectTo(port);
    if (mFd < 0)
        return false;
    const int noDelay = mbNoDelay ? 1 : 0;
    ::setsockopt(mFd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    mServer = std::thread(&BenchEchoBoard::serve, this);
    return true;
}

void BenchEchoBoard::serve()
{
    while (!mbStop) {
        pollfd entry{mFd, POLLIN, 0};
        // The 20 ms timeout bounds how long the destructor waits for the stop flag to be seen.
        const int ready = ::poll(&entry, 1, mciPollMs);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        if (ready < 0 || !answer())
            return;
    }
}

// Every request the bench sends is a 4-byte frame; one reply and one push
// answer each.
bool BenchEchoBoard::answer()
{
    std::uint8_t buffer[4096];
    const ssize_t got = ::recv(mFd, buffer, sizeof buffer, 0);
    if (got <= 0)
        return false;
    // Counts the whole headers in what one read returned: 8 bytes give two requests and four
    // frames written.
    const std::size_t requests = static_cast<std::size_t>(got) / OZR_BRX2::kFrameHeaderSize;
    for (std::size_t request = 0; request < requests; ++request)
        if (!OZR_BRX2::SocketWriter::writeAll(mFd, statusFrame(0)) ||
            !OZR_BRX2::SocketWriter::writeAll(mFd, statusFrame(mciPushMuffleTemperature)))
            return false;
    return true;
}

} // namespace bench
