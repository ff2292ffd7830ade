/*
 * Plays the board side over a loopback socket. connectTo opens the socket and starts a thread
 * running serve(). That thread cuts frames from the stream, records each one, and sends back
 * whatever the script returns for it. mMutex guards both the request list and every send, so the
 * test thread can push frames or read requests while serve() runs. close() stops and joins the
 * thread before it closes the socket.
 */
#include "tests/demo/ScriptedBoard.h"

#include "core_comp/LoopbackSocket.h"

#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/CoreFrameCutter.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace demotest {

namespace {

// The poll timeout bounds how long close() waits for serve() to notice mbStop.
const int kPollMs = 20;

} // namespace

ScriptedBoard::ScriptedBoard(Script script)
    : mScript(std::move(script))
    , mFd(-1)
    , mbStop(false)
{}

ScriptedBoard::~ScriptedBoard()
{
    // Joins the thread before the members it uses are destroyed.
    close();
}

bool ScriptedBoard::connectTo(std::uint16_t port)
{
    mFd = OZR_BRX2::LoopbackSocket::connectTo(port);
    if (mFd < 0)
        return false;
    mServer = std::thread(&ScriptedBoard::serve, this);
    return true;
}

bool ScriptedBoard::send(const ByteVector& bytes)
{
    std::lock_guard<std::mutex> guard(mMutex);
    // MSG_NOSIGNAL makes a vanished peer an error instead of a signal. The result is true only if
    // the whole frame went out in one call.
    return ::send(mFd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

void ScriptedBoard::close()
{
    // The flag is set and the thread joined before the descriptor is closed, so serve() never
    // polls a closed descriptor. A second call finds nothing to join and mFd at -1.
    mbStop = true;
    if (mServer.joinable())
        mServer.join();
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

std::vector<ScriptedBoard::ByteVector> ScriptedBoard::requests() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mRequests;
}

ScriptedBoard::ByteVector ScriptedBoard::statusPush(std::uint8_t state, std::uint16_t phase)
{
    return statusPush(statusOf(state, phase));
}

OZR_BRX2::CoreStatusRecord ScriptedBoard::statusOf(std::uint8_t state, std::uint16_t phase)
{
    OZR_BRX2::CoreStatusRecord status;
    // Zeroes the whole record, padding included, because statusPush sends its raw bytes.
    std::memset(&status, 0, sizeof status);
    status.coreState = state;
    status.phaseNumber = phase;
    return status;
}

ScriptedBoard::ByteVector ScriptedBoard::statusPush(const OZR_BRX2::CoreStatusRecord& status)
{
    return OZR_BRX2::CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_GET_STATUS, OZR_BRX2::kDirectionReply)
        .bytes(&status, sizeof status)
        .frame();
}

void ScriptedBoard::serve()
{
    OZR_BRX2::CoreFrameCutter cutter;
    std::uint8_t chunk[4096];
    while (!mbStop) {
        pollfd entry{mFd, POLLIN, 0};
        // A timeout or an interrupted poll just loops back to check mbStop.
        if (::poll(&entry, 1, kPollMs) <= 0)
            continue;
        const ssize_t got = ::recv(mFd, chunk, sizeof chunk, 0);
        // A closed connection, a receive error or bytes the cutter refuses end the thread for
        // good. It is not restarted.
        if (got <= 0 || !cutter.append(chunk, static_cast<std::size_t>(got)))
            return;
        while (cutter.hasFrame()) {
            // Several frames may arrive in one receive, and each is handled in order.
            const ByteVector request = cutter.takeFrame();
            {
                // The lock is released before answering, because send() takes the same mutex.
                std::lock_guard<std::mutex> guard(mMutex);
                mRequests.push_back(request);
            }
            for (const ByteVector& answer : mScript(request))
                send(answer);
        }
    }
}

} // namespace demotest
