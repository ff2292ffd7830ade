/*
 * Plays an oven board against the panel over a loopback socket. connectTo opens the socket and
 * starts serve on its own thread, which polls and answers each complete request frame, while push
 * writes a status frame from the caller's thread. Both paths go through write, whose mutex keeps
 * their frames from interleaving on the socket. The destructor sets the stop flag and joins the
 * thread before closing the descriptor.
 */
#include "bench/BenchStatusBoard.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/CoreStatusRecord.h"
#include "core_comp/LoopbackSocket.h"
#include "core_comp/SocketWriter.h"
#include "core_comp/SysConfigRecord.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

namespace {

// Poll timeout in ms; it bounds how long serve takes to notice mbStop.
const int mciPollMs = 20;
// The board's core state READY.
const std::uint8_t mciReadyState = 0;

OZR_BRX2::ByteVector configFrame(int position)
{
    OZR_BRX2::SysConfigRecord config{};
    const std::string name = "bench oven " + std::to_string(position);
    // Copying at most size minus one leaves the last byte of the zero-initialised record as a
    // terminator.
    std::strncpy(config.name, name.c_str(), sizeof config.name - 1);
    std::strncpy(config.serial_number, ("SN-" + name).c_str(), sizeof config.serial_number - 1);
    config.position = position;
    // The greeting reply carries the record followed by one extra zero byte.
    return OZR_BRX2::CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, OZR_BRX2::kDirectionReply)
        .bytes(&config, sizeof config)
        .u8(0)
        .frame();
}

OZR_BRX2::ByteVector statusFrame(std::int32_t temperatureTenths)
{
    OZR_BRX2::CoreStatusRecord record{};
    record.coreState = mciReadyState;
    record.muffleTemperature = temperatureTenths;
    record.setTemperature = temperatureTenths;
    return OZR_BRX2::CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_GET_STATUS, OZR_BRX2::kDirectionReply)
        .bytes(&record, sizeof record)
        .frame();
}

} // namespace

BenchStatusBoard::BenchStatusBoard(const std::string& sourceAddress, int position)
    : mSourceAddress(sourceAddress)
    , miPosition(position)
    , mConfigFrame(configFrame(position))
    , mFd(-1)
    , mbStop(false)
{}

BenchStatusBoard::~BenchStatusBoard()
{
    // The flag is set before the join because serve checks it at least once per poll timeout, so
    // the join returns; mFd is closed only after the join, while serve can no longer use it.
    mbStop = true;
    if (mServer.joinable())
        mServer.join();
    if (mFd >= 0)
        ::close(mFd);
}

bool BenchStatusBoard::connectTo(std::uint16_t port)
{
    const int fd = OZR_BRX2::LoopbackSocket::connectFrom(mSourceAddress.c_str(), port);
    if (fd < 0)
        return false;
    mFd = fd;
    // The thread starts only after mFd is set, since serve reads it.
    mServer = std::thread(&BenchStatusBoard::serve, this);
    return true;
}

bool BenchStatusBoard::push(std::int32_t temperatureTenths, const std::function<void()>& beforeWrite)
{
    return write(statusFrame(temperatureTenths), beforeWrite);
}

void BenchStatusBoard::serve()
{
    while (!mbStop) {
        pollfd entry{mFd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, mciPollMs);
        // A timeout or an interrupted poll loops back to the stop check; any other poll error or a
        // failed answer ends the thread.
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        if (ready < 0 || !answerRequests())
            return;
    }
}

// The greeting (command 5) gets the configuration record; everything else
// the panel sends (the clock, a slot) a standard reply with result 0, so
// that no locked request of the panel waits for its reply.
bool BenchStatusBoard::answerRequests()
{
    std::uint8_t buffer[4096];
    const ssize_t got = ::recv(mFd, buffer, sizeof buffer, 0);
    // Zero means the panel closed the connection; that and a receive error both end serving.
    if (got <= 0)
        return false;
    if (!mCutter.append(buffer, static_cast<std::size_t>(got)))
        return false;
    while (mCutter.hasFrame()) {
        const OZR_BRX2::ByteVector request = mCutter.takeFrame();
        const std::uint8_t code = request[OZR_BRX2::kFrameCodeOffset];
        const bool sent = code == OZR_BRX2::D_COMU_CMD_GET_SYSINFO
                              ? write(mConfigFrame)
                              : write(OZR_BRX2::CoreFrame::standardReply(code, OZR_BRX2::CORE_REPLY_DONE));
        if (!sent)
            return false;
    }
    return true;
}

bool BenchStatusBoard::write(const OZR_BRX2::ByteVector& frame, const std::function<void()>& beforeWrite)
{
    std::lock_guard<std::mutex> guard(mWriteMutex);
    if (beforeWrite)
        beforeWrite();
    return OZR_BRX2::SocketWriter::writeAll(mFd, frame);
}

} // namespace bench
