/*
 * Emulates an oven board on a loopback TCP connection to the panel. connect starts loop on a
 * thread, which polls the socket and cuts the incoming bytes into frames with mCutter. It records
 * each frame in mReceived and queues replies in mPending from the command's policy, the optional
 * FakeFileReceiver or the board's config. sendDue writes queued replies once they are due and
 * pushes status frames on an interval. mMutex guards the state shared between that thread and the
 * test, while mWriteMutex serialises every socket write. A test holding holdWrites() therefore
 * stalls the board's replies without blocking its own queries. The thread ends on close() or when
 * the panel closes the connection.
 */
#include "tests/support/FakeOvenBoard.h"

#include "core_comp/LoopbackSocket.h"
#include "core_comp/SocketWriter.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/CoreProtocol.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The poll timeout bounds how late a delayed reply or a pushed status goes out and how soon stop()
// is noticed.
constexpr int kPollMs = 5;
constexpr std::size_t kReadChunk = 4096;

using SteadyClock = std::chrono::steady_clock;

bool isFileTransferCode(std::uint8_t code)
{
    return code == OZR_BRX2::D_COMU_CMD_FILE_OPEN || code == OZR_BRX2::D_COMU_CMD_FILE_CLOSE ||
           code == OZR_BRX2::D_COMU_CMD_FILE_WRITE;
}

} // namespace

FakeOvenBoard::FakeOvenBoard(const std::string& sourceAddress)
    : mSourceAddress(sourceAddress)
    , miReceiveBuffer(0)
    , mFd(-1)
    , mbStop(false)
    , mbSilent(false)
    , mbReading(true)
    , miReadPauseMs(0)
    , mConfig(makeConfig("Fake oven", 1, 0))
    , mStatus()
    , miPushIntervalMs(0)
    , mNextPush()
    , mbClosedByPanel(false)
{}

FakeOvenBoard::~FakeOvenBoard()
{
    close();
}

bool FakeOvenBoard::connect(std::uint16_t port)
{
    // Reconnecting first stops the previous thread and closes its socket.
    close();
    const int fd = OZR_BRX2::LoopbackSocket::connectFrom(mSourceAddress.c_str(), port, miReceiveBuffer);
    if (fd < 0)
        return false;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // A fresh cutter drops partial bytes left over from the previous connection.
        mCutter = OZR_BRX2::CoreFrameCutter();
        mbClosedByPanel = false;
        // The first push comes one interval after connecting.
        mNextPush = SteadyClock::now() + std::chrono::milliseconds(miPushIntervalMs);
    }
    // mFd is set before the thread starts, and the thread reads it without locking.
    mFd = fd;
    mbStop = false;
    mThread = std::thread(&FakeOvenBoard::loop, this);
    return true;
}

void FakeOvenBoard::close()
{
    stop();
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

void FakeOvenBoard::stop()
{
    // loop sees the flag after its current round, so the join waits only that long.
    mbStop = true;
    if (mThread.joinable())
        mThread.join();
}

void FakeOvenBoard::setConfig(const OZR_BRX2::SysConfigRecord& config)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mConfig = config;
}

OZR_BRX2::SysConfigRecord FakeOvenBoard::config() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mConfig;
}

void FakeOvenBoard::setStatus(const OZR_BRX2::CoreStatusRecord& status)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mStatus = status;
}

OZR_BRX2::CoreStatusRecord FakeOvenBoard::status() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mStatus;
}

void FakeOvenBoard::setPushInterval(int intervalMs)
{
    std::lock_guard<std::mutex> guard(mMutex);
    miPushIntervalMs = intervalMs;
    // Changing the interval restarts the push timer from now; in sendDue an interval of 0 turns
    // pushes off.
    mNextPush = SteadyClock::now() + std::chrono::milliseconds(intervalMs);
}

bool FakeOvenBoard::pushStatus()
{
    // Writes at once, outside the push schedule, using a snapshot of the status.
    return write(statusFrame(status()));
}

void FakeOvenBoard::setFileRoot(const QString& root)
{
    std::lock_guard<std::mutex> guard(mMutex);
    // Replacing the receiver drops any transfer in progress together with its counters.
    mpFiles = std::make_unique<FakeFileReceiver>(root);
}

unsigned FakeOvenBoard::intactWrites() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mpFiles ? mpFiles->intactWrites() : 0;
}

unsigned FakeOvenBoard::damagedWrites() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mpFiles ? mpFiles->damagedWrites() : 0;
}

void FakeOvenBoard::setReply(std::uint8_t code, ReplyPolicy policy, std::uint8_t result, int delayMs)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mPolicies[code] = Policy{policy, result, delayMs};
}

bool FakeOvenBoard::sendRaw(const ByteVector& bytes)
{
    return write(bytes);
}

std::unique_lock<std::mutex> FakeOvenBoard::holdWrites()
{
    return std::unique_lock<std::mutex>(mWriteMutex);
}

bool FakeOvenBoard::sendRawHeld(const ByteVector& bytes, const std::unique_lock<std::mutex>& hold)
{
    // Writes only with the lock that holdWrites returned, and only while it still owns it, so a
    // test can send while the board's own writes wait on mWriteMutex.
    return hold.mutex() == &mWriteMutex && hold.owns_lock() && mFd >= 0 && OZR_BRX2::SocketWriter::writeAll(mFd, bytes);
}

bool FakeOvenBoard::sendParts(const std::vector<ByteVector>& parts, int pauseMs)
{
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The pause falls only between parts, and the first failed write stops the rest.
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (!write(parts[i]))
            return false;
    }
    return true;
}

FakeOvenBoard::ByteVector FakeOvenBoard::statusFrame(const OZR_BRX2::CoreStatusRecord& status)
{
    // The record is sent as its raw bytes in memory.
    return OZR_BRX2::CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_GET_STATUS, OZR_BRX2::kDirectionReply)
        .bytes(&status, sizeof status)
        .frame();
}

FakeOvenBoard::ByteVector FakeOvenBoard::configFrame(const OZR_BRX2::SysConfigRecord& config)
{
    // The system-info reply is the record's raw bytes followed by one zero byte.
    return OZR_BRX2::CoreFrameBuilder(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, OZR_BRX2::kDirectionReply)
        .bytes(&config, sizeof config)
        .u8(0)
        .frame();
}

FakeOvenBoard::ByteVector FakeOvenBoard::joined(const std::vector<ByteVector>& frames)
{
    ByteVector bytes;
    for (const ByteVector& frame : frames)
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

OZR_BRX2::SysConfigRecord FakeOvenBoard::makeConfig(const std::string& name, int ovenType, int position)
{
    // The record is value-initialised and each copy leaves one byte spare, so both strings stay
    // zero-terminated. Example: "Fake oven" gets the serial "SN-Fake oven".
    OZR_BRX2::SysConfigRecord config{};
    std::strncpy(config.name, name.c_str(), sizeof config.name - 1);
    std::strncpy(config.serial_number, ("SN-" + name).c_str(), sizeof config.serial_number - 1);
    config.oven_type = ovenType;
    config.position = position;
    return config;
}

std::vector<FakeOvenBoard::ReceivedFrame> FakeOvenBoard::received() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mReceived;
}

std::vector<FakeOvenBoard::ByteVector> FakeOvenBoard::framesWithCode(std::uint8_t code) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    std::vector<ByteVector> frames;
    for (const ReceivedFrame& frame : mReceived) {
        // The first byte of a cut frame is its command code.
        if (frame.bytes[0] == code)
            frames.push_back(frame.bytes);
    }
    return frames;
}

std::vector<std::string> FakeOvenBoard::executeTexts() const
{
    std::vector<std::string> texts;
    for (const ByteVector& frame : framesWithCode(OZR_BRX2::D_COMU_CMD_EXECUTE))
        texts.push_back(OZR_BRX2::CoreFrame::text(frame, OZR_BRX2::kRequestValueOffset));
    return texts;
}

bool FakeOvenBoard::waitForFrames(std::uint8_t code, std::size_t count, int timeoutMs) const
{
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    // framesWithCode locks mMutex itself, so the count is taken before locking here. A
    // notification that comes between the count and the wait is missed, which is why each wait
    // lasts at most 10 ms.
    while (framesWithCode(code).size() < count) {
        if (SteadyClock::now() >= deadline)
            return false;
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
}

bool FakeOvenBoard::waitForClose(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    // readAvailable sets this flag when the panel ends the connection, and connect clears it.
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return mbClosedByPanel; });
}

bool FakeOvenBoard::closedByPanel() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mbClosedByPanel;
}

void FakeOvenBoard::loop()
{
    while (!mbStop) {
        // With reading paused, the poll watches no events and only waits kPollMs, while replies
        // and pushes still go out.
        pollfd entry{mFd, static_cast<short>(mbReading ? POLLIN : 0), 0};
        ::poll(&entry, 1, kPollMs);
        if (mbReading && (entry.revents & (POLLIN | POLLHUP | POLLERR)))
            readAvailable();
        sendDue();
        // Once the panel has closed, the thread ends, but the socket stays open until close().
        if (closedByPanel())
            return;
    }
}

void FakeOvenBoard::readAvailable()
{
    std::uint8_t buffer[kReadChunk];
    const ssize_t received = ::recv(mFd, buffer, sizeof buffer, MSG_DONTWAIT);
    // Having nothing to read, or an interrupted call, leaves the connection as it is.
    if (received < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // Zero means the panel closed, and any other error is handled the same way.
    if (received <= 0) {
        std::lock_guard<std::mutex> guard(mMutex);
        mbClosedByPanel = true;
        mChanged.notify_all();
        return;
    }
    std::vector<ByteVector> frames;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mCutter.append(buffer, static_cast<std::size_t>(received));
        while (mCutter.hasFrame()) {
            frames.push_back(mCutter.takeFrame());
            // Each frame is stamped with the time it was cut from the stream.
            mReceived.push_back(ReceivedFrame{frames.back(), SteadyClock::now()});
        }
        mChanged.notify_all();
    }
    // Frames are handled after the lock is released, because handleFrame takes mMutex itself.
    for (const ByteVector& frame : frames)
        handleFrame(frame);
    // Pausing after each read leaves the panel's further bytes waiting in the socket.
    if (miReadPauseMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(miReadPauseMs));
}

// Queues the answer of one request. Command 21 is recorded and answered,
// never executed.
void FakeOvenBoard::handleFrame(const ByteVector& frame)
{
    // A silent board still records requests but queues nothing.
    if (mbSilent)
        return;
    std::lock_guard<std::mutex> guard(mMutex);
    // Commands without a policy get the defaults of Policy().
    const Policy policy = mPolicies.count(frame[0]) ? mPolicies[frame[0]] : Policy();
    switch (policy.policy) {
    case ReplyPolicy::None:
        return;
    case ReplyPolicy::Echo:
        // The request itself goes back unchanged.
        mPending.push_back(PendingReply{SteadyClock::now(), frame});
        return;
    case ReplyPolicy::Standard:
        if (mpFiles) {
            const std::optional<ByteVector> answer = mpFiles->answer(frame, policy.result);
            if (answer)
                mPending.push_back(PendingReply{SteadyClock::now(), *answer});
            // A file command the receiver ignores, such as one of another transfer, stays
            // unanswered rather than getting a standard reply.
            if (answer || isFileTransferCode(frame[0]))
                return;
        }
        mPending.push_back(PendingReply{SteadyClock::now(), standardAnswer(frame)});
        return;
    case ReplyPolicy::Delayed:
        // Delayed replies never go through the file receiver.
        mPending.push_back(
            PendingReply{SteadyClock::now() + std::chrono::milliseconds(policy.delayMs), standardAnswer(frame)});
        return;
    }
}

// Called with mMutex held.
FakeOvenBoard::ByteVector FakeOvenBoard::standardAnswer(const ByteVector& request) const
{
    // The system-info request is answered with the current config, whatever result the policy
    // holds.
    if (request[0] == OZR_BRX2::D_COMU_CMD_GET_SYSINFO)
        return configFrame(mConfig);
    const auto found = mPolicies.find(request[0]);
    const std::uint8_t result = found == mPolicies.end() ? 0 : found->second.result;
    return OZR_BRX2::CoreFrame::standardReply(request[0], result);
}

void FakeOvenBoard::sendDue()
{
    std::vector<ByteVector> due;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        const TimePoint now = SteadyClock::now();
        // Among the replies that are due, they leave in queue order, so a delayed reply can be
        // overtaken by a later immediate one.
        for (auto it = mPending.begin(); it != mPending.end();) {
            if (it->due <= now) {
                due.push_back(it->bytes);
                it = mPending.erase(it);
            } else {
                ++it;
            }
        }
        // While the board is silent the push time stays in the past, so a push goes out as soon as
        // silence ends.
        if (miPushIntervalMs > 0 && now >= mNextPush && !mbSilent) {
            due.push_back(statusFrame(mStatus));
            mNextPush = now + std::chrono::milliseconds(miPushIntervalMs);
        }
    }
    // Writing after mMutex is released keeps a held write lock from blocking the test's queries.
    for (const ByteVector& bytes : due)
        write(bytes);
}

bool FakeOvenBoard::write(const ByteVector& bytes)
{
    std::lock_guard<std::mutex> guard(mWriteMutex);
    // After close() (mFd -1), every write reports failure.
    return mFd >= 0 && OZR_BRX2::SocketWriter::writeAll(mFd, bytes);
}

} // namespace testsupport
