/*
 * Builds the board's receive path with a transport that connects to the loopback panel. Each chunk
 * the transport delivers has its size recorded and is then passed to the splitter, which hands
 * complete frames to the recording dispatch. Tests call connect() first, then read or wait on the
 * chunk sizes.
 */
#include "tests/support/board/BoardLink.h"

#include "core_comp/CoreFrame.h"
#include "tests/support/HangBound.h"

#include <chrono>
#include <thread>

namespace coretest {

BoardLink::BoardLink()
    : splitter(dispatch)
{
    OZR_BRX2::CoreComConfig config;
    config.address = "127.0.0.1";
    config.port = peer.port();
    config.pace = 1;
    // The callback captures this and runs on the transport's thread, so receive() must cope with
    // concurrent readers of the chunk list.
    transport = std::make_unique<OZR_BRX2::CTcpCoreCom>(
        OZR_BRX2::CTcpCoreCom::CONNECT, OZR_BRX2::CTcpCoreCom::RESPONDER, config,
        [this](OZR_BRX2::ByteVector chunk) { receive(std::move(chunk)); });
}

BoardLink::~BoardLink()
{
    // The mutex, condition variable and chunk list are declared after transport and so are
    // destroyed before it; resetting it here stops the transport while the members that receive()
    // uses still exist.
    transport.reset();
}

bool BoardLink::connect()
{
    transport->start();
    // The panel accepts first; the loop then polls the transport's own flag every 2 ms up to the
    // same bound, because acceptance on the panel side can come before the transport reports the
    // connection.
    if (!peer.acceptBoard(testsupport::hangBoundMs()))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
    while (!transport->isConnected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return transport->isConnected();
}

void BoardLink::answerWithStandardReplies()
{
    dispatch.setReply([this](const OZR_BRX2::ByteVector& request) {
        // Echoes the request's code (byte 0) in the standard "done" reply.
        transport->queueReply(OZR_BRX2::CoreFrame::standardReply(request[0], OZR_BRX2::CORE_REPLY_DONE), false);
    });
}

void BoardLink::receive(OZR_BRX2::ByteVector chunk)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // Empty chunks are counted too, and waiters are woken while the lock is held.
        mChunkSizes.push_back(chunk.size());
        mChanged.notify_all();
    }
    // Splitting runs outside the lock, so slow dispatch doesn't block chunkSizes() or
    // waitForChunks().
    splitter.processCommand(chunk);
}

std::vector<std::size_t> BoardLink::chunkSizes() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mChunkSizes;
}

bool BoardLink::waitForChunks(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    // The predicate also covers chunks that arrived before the wait; the result is false when
    // fewer than count have arrived by the timeout.
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mChunkSizes.size() >= count; });
}

} // namespace coretest
