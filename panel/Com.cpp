#include "panel/Com.h"

#include <cerrno>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const kSendName = "bool Com::send(OZR_BRX2::ByteVector&, bool)";

} // namespace

Com::Com(int socket, const CoreLinkTiming& timing)
    : mTiming(timing)
    , mSocketMutex(LinkLockOrder::Connection)
    , miSocket(socket)
    , miRawSocket(socket)
    , miLockedCode(-1)
{}

Com::~Com()
{
    Com::disconnect();
    join();
    if (miRawSocket >= 0)
        ::close(miRawSocket);
}

bool Com::isConnected() const
{
    LinkMutex::Guard guard(mSocketMutex);
    return miSocket != -1;
}

bool Com::send(OZR_BRX2::ByteVector& frame, bool lock)
{
    if (!isConnected() || frame.empty())
        return false;
    waitWhileLocked();
    if (!isConnected())
        return false;
    if (lock)
        miLockedCode.store(frame[0]);
    if (writeAll(frame))
        return true;
    // A sender that holds a connection lock must not take the table lock:
    // it only closes the socket, and the receive loop, which sees the end
    // of the stream, leaves the table.
    if (LinkLockOrder::connectionDepth() > 0)
        closeSocket();
    else
        disconnect();
    return false;
}

void Com::waitWhileLocked()
{
    int waits = 0;
    while (isConnected()) {
        const int locked = miLockedCode.load();
        if (locked < 0)
            return;
        sleepMilliseconds(static_cast<unsigned>(mTiming.sendWaitStepMs));
        if (!isConnected())
            return;
        ++waits;
        std::printf("%s: waiting for unlock of message (%d times)%d\n", kSendName, waits, locked);
        if (waits >= mTiming.sendWaitSteps) {
            unlock(locked);
            waits = 0;
        }
    }
}

// Writes the frame in as many calls as the socket needs. A write that makes
// no progress within the send time-out, or fails, ends the connection.
bool Com::writeAll(const OZR_BRX2::ByteVector& frame)
{
    LinkMutex::Guard guard(mSocketMutex);
    std::size_t written = 0;
    while (written < frame.size()) {
        if (miSocket == -1)
            return false;
        const ssize_t result = ::send(miSocket, frame.data() + written, frame.size() - written, MSG_NOSIGNAL);
        if (result > 0) {
            written += static_cast<std::size_t>(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}

void Com::unlock(int code)
{
    int expected = code;
    miLockedCode.compare_exchange_strong(expected, -1);
}

bool Com::waitForUnlock(int code)
{
    while (miLockedCode.load() == code) {
        if (!isConnected())
            return false;
        sleepMilliseconds(static_cast<unsigned>(mTiming.sendWaitStepMs));
    }
    return isConnected();
}

void Com::disconnect()
{
    interrupt();
    closeSocket();
    setFinished();
}

// The descriptor is shut down, not closed: the receive loop may still wait
// on it, and a closed number could be reused by another connection. It is
// closed with the object.
void Com::closeSocket()
{
    LinkMutex::Guard guard(mSocketMutex);
    if (miSocket == -1)
        return;
    ::shutdown(miSocket, SHUT_RDWR);
    miSocket = -1;
}
