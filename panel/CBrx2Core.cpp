/*
 * Handles one board connection: the constructor tunes the socket, run() greets the board by
 * requesting its configuration record, and the receive loop then cuts complete frames out of a
 * buffer and copies status and configuration records, download replies and transfer replies into
 * members guarded by mRecordLock. Until the first configuration record arrives, the connection is
 * not added to the manager and only greeting frames are handled. Other threads read the copies
 * through the getters, send downloads with InitBurn and transfers through mIoHandler, and wait on
 * atomic flags that the receive thread clears when a reply arrives; timed-out waits force the
 * request's lock open with unlock. The store methods mirror setter requests into the local
 * configuration copy, marking it stale where the board may differ.
 */
#include "panel/CBrx2Core.h"

#include "core_comp/CoreDownloadFrame.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreProtocol.h"
#include "panel/BurnSectionParser.h"
#include "panel/CoreComManager.h"
#include "panel/OvenSenderEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>

namespace OZR_BRX2 {

namespace {

// Prefixes of the trace lines written by the receive loop and by packet handling.
const char* const kRunName = "virtual void OZR_BRX2::CBrx2Core::run()";
const char* const kProcessName = "bool OZR_BRX2::CBrx2Core::processPacket(unsigned char*, int)";

// The receive loop looks at its interruption flag at least this often.
constexpr int kWaitSliceMs = 100;
// The burning-minutes warning limit the board sets when the muffle's
// minutes are reset.
constexpr std::int32_t kMuffleResetBurningWarning = 180000;

using Clock = std::chrono::steady_clock;

// Live connection objects over all connections: raised in the constructor, lowered once the
// destructor has stopped both threads, read by existingCount.
std::atomic<unsigned> gExistingConnections{0};

int frameLength(const unsigned char* frame)
{
    // Big-endian 16-bit length of the whole frame, header included; e.g. bytes 0x01 0x02 give 258.
    return (frame[kFrameLengthOffset] << 8) | frame[kFrameLengthOffset + 1];
}

// The board's counters wrap like unsigned ones.
std::int32_t addedMinutes(std::int32_t minutes, int increment)
{
    // Adding as uint32_t avoids signed overflow; e.g. INT32_MAX plus 1 comes back as INT32_MIN.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(minutes) + static_cast<std::uint32_t>(increment));
}

// One row of the built-in program that buildDownload sends for an empty section text, in the units
// the phase setters take.
struct DummyPhase
{
    std::int32_t start;
    std::int32_t stop;
    std::uint16_t duration;
    std::uint8_t vacuum;
    std::uint8_t lift;
    std::int32_t type;
};

const DummyPhase kDummyPhases[] = {
    {200, 200, 10, 0, 0, 0},     {200, 200, 10, 0, 33, 1},    {200, 200, 10, 0, 66, 2},
    {200, 200, 15, 50, 100, 4},  {200, 250, 30, 50, 100, 4},  {250, 350, 30, 100, 100, 5},
    {350, 375, 30, 100, 100, 5}, {375, 375, 30, 100, 100, 8}, {300, 300, 10, 0, 50, 9},
};

} // namespace

// The receive buffer gets its fixed size here and never grows; a miTransferAwaited of -1 means no
// transfer reply is awaited.
CBrx2Core::CBrx2Core(int socket, const std::string& peerAddress, CoreComManager& manager)
    : Com(socket, manager.timing())
    , mManager(manager)
    , mIoHandler(*this, timing())
    , mStatus()
    , mPhases()
    , m_sysConfig()
    , mRecordLock(LinkLockOrder::Connection)
    , mbReady(false)
    , mbConfigStale(false)
    , mPeerAddress(peerAddress)
    , mDownloadReply()
    , mbDownloadAwaited(false)
    , mTransferReplies()
    , miTransferAwaited(-1)
    , mBuffer(mciReceiveBufferSize)
    , mFill(0)
    , miStallCount(0)
    , mbGreetingPending(true)
{
    ++gExistingConnections;
    // GetCoreState reports this marker until the first status frame overwrites the record.
    mStatus.coreState = mciNoCoreState;
    setSocketOptions();
    std::printf("CBrx2Core created: %p (%s)\n", static_cast<void*>(this), mPeerAddress.c_str());
}

// The transfer and receive threads use the members of this class: stop them
// first.
CBrx2Core::~CBrx2Core()
{
    mIoHandler.interrupt();
    mIoHandler.join();
    interrupt();
    join();
    // The count drops only after both threads have ended.
    --gExistingConnections;
}

unsigned CBrx2Core::existingCount()
{
    return gExistingConnections.load();
}

void CBrx2Core::setSocketOptions()
{
    const int socket = rawSocket();
    timeval timeout{};
    // The send time-out is split into seconds and microseconds; e.g. 2500 ms gives 2 s and 500000
    // us.
    timeout.tv_sec = timing().sendTimeoutMs / 1000;
    timeout.tv_usec = (timing().sendTimeoutMs % 1000) * 1000;
    // A failed option is only traced; the connection goes on with the system's setting.
    if (setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0)
        std::fprintf(stderr, "SO_SNDTIMEO %ld.%09ld failed\n", static_cast<long>(timeout.tv_sec),
                     static_cast<long>(timeout.tv_usec));
    const int sendBuffer = 2048;
    if (setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) != 0)
        std::fprintf(stderr, "SO_SNDBUF %d failed\n", sendBuffer);
    linger lingering{};
    lingering.l_onoff = 1;
    // Closing then waits at most one second for unsent data.
    lingering.l_linger = 1;
    if (setsockopt(socket, SOL_SOCKET, SO_LINGER, &lingering, sizeof lingering) != 0)
        std::fprintf(stderr, "SO_LINGER %d + %d failed\n", lingering.l_onoff, lingering.l_linger);
    // Frames are small and written whole: a request written right after
    // another goes out at once instead of waiting for the board's delayed
    // acknowledgement of the first.
    const int noDelay = 1;
    if (setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0)
        std::fprintf(stderr, "TCP_NODELAY failed\n");
}

void CBrx2Core::run()
{
    // A failed greeting has already disconnected in greet, so run just returns.
    if (!isConnected() || !greet())
        return;
    // A loop that ends on an interruption leaves the connection as it is;
    // every other end disconnects, so that no slot shows a frozen status.
    if (receiveLoop() == LoopEnd::Broken)
        disconnect();
}

bool CBrx2Core::greet()
{
    // Only the first request is sent here; waitForData repeats it while the greeting is pending.
    if (sendCMD(D_COMU_CMD_GET_SYSINFO))
        return true;
    disconnect();
    std::printf("Yes: oven was disconnected because !sendCMD(D_COMU_CMD_GET_SYSINFO )");
    return false;
}

CBrx2Core::LoopEnd CBrx2Core::receiveLoop()
{
    // The first repetition is due one greetingRepeatMs after the request sent by greet.
    Clock::time_point greetingDue = Clock::now() + std::chrono::milliseconds(timing().greetingRepeatMs);
    while (!isInterrupted()) {
        switch (waitForData(greetingDue)) {
        case Wait::Interrupted:
            return LoopEnd::Interrupted;
        case Wait::Failed:
            std::printf("%s: select aborted, connection broken!\n", kRunName);
            return LoopEnd::Broken;
        case Wait::Exception:
            return LoopEnd::Broken;
        case Wait::Silent:
            if (!countStall())
                return LoopEnd::Disconnected;
            continue;
        case Wait::Readable:
            break;
        }
        if (mFill >= mBuffer.size())
            return LoopEnd::Broken;
        // Non-blocking, so a readiness report that finds no data cannot stall the loop; EAGAIN and
        // EINTR just wait again.
        const ssize_t received = ::recv(rawSocket(), mBuffer.data() + mFill, mBuffer.size() - mFill, MSG_DONTWAIT);
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        // 0 means the board closed the connection; both that and other errors end as Broken, which
        // run turns into a disconnect.
        if (received <= 0)
            return LoopEnd::Broken;
        mFill += static_cast<std::size_t>(received);
        // cutFrames returns false only after disconnecting itself, hence Disconnected rather than
        // Broken.
        if (!cutFrames())
            return LoopEnd::Disconnected;
        // A full buffer holds a frame that can never complete.
        if (mFill >= mBuffer.size())
            return LoopEnd::Broken;
    }
    return LoopEnd::Interrupted;
}

// Waits up to the receive time-out for data, in short slices so that an
// interruption ends the wait soon. While the greeting is pending the request
// for the configuration record is repeated at its pace: a board that does
// not answer it (during a vacuum calibration) would otherwise never be
// greeted.
CBrx2Core::Wait CBrx2Core::waitForData(Clock::time_point& greetingDue)
{
    // Fixed once per call, so greeting repeats do not extend the time until Silent.
    const Clock::time_point silentAt = Clock::now() + std::chrono::milliseconds(timing().receiveWaitMs);
    const int socket = rawSocket();
    for (;;) {
        if (isInterrupted())
            return Wait::Interrupted;
        const Clock::time_point now = Clock::now();
        if (mbGreetingPending && now >= greetingDue) {
            greetingDue = now + std::chrono::milliseconds(timing().greetingRepeatMs);
            // A failed send has disconnected.
            if (!sendCMD(D_COMU_CMD_GET_SYSINFO))
                return Wait::Interrupted;
        }
        if (now >= silentAt)
            return Wait::Silent;
        // Each select lasts until the earliest of the silence deadline, the slice end and, while
        // greeting, the next repeat; e.g. a repeat due in 30 ms cuts a 100 ms slice to 30 ms.
        Clock::time_point sliceEnd = std::min(silentAt, now + std::chrono::milliseconds(kWaitSliceMs));
        if (mbGreetingPending)
            sliceEnd = std::min(sliceEnd, greetingDue);
        const auto sliceUs = std::chrono::duration_cast<std::chrono::microseconds>(sliceEnd - now).count();
        fd_set readSet;
        fd_set exceptionSet;
        FD_ZERO(&readSet);
        FD_ZERO(&exceptionSet);
        FD_SET(socket, &readSet);
        FD_SET(socket, &exceptionSet);
        // The sets and the time-out are rebuilt on every pass because select may change them.
        timeval timeout{static_cast<time_t>(sliceUs / 1000000), static_cast<suseconds_t>(sliceUs % 1000000)};
        const int ready = ::select(socket + 1, &readSet, nullptr, &exceptionSet, &timeout);
        // A signal only restarts the slice; both deadlines stay.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Wait::Failed;
        // An exceptional condition is checked before readability and wins when both are set.
        if (FD_ISSET(socket, &exceptionSet))
            return Wait::Exception;
        if (FD_ISSET(socket, &readSet))
            return Wait::Readable;
    }
}

// The stall counter is never reset by received data: the connection ends at
// its third silence over its whole life.
bool CBrx2Core::countStall()
{
    std::printf("%s: select timed out, connection stalled?!\n", kRunName);
    ++miStallCount;
    // Reaching timing().stallLimit disconnects here, so the loop ends as Disconnected.
    if (miStallCount < timing().stallLimit)
        return true;
    std::printf("select timed out, connection stalled?! --> stallcounter = %d disconnect oven\n", miStallCount);
    disconnect();
    return false;
}

bool CBrx2Core::cutFrames()
{
    std::size_t position = 0;
    // The length can only be read from a whole header; a shorter remainder waits for more data.
    while (mFill - position >= kFrameHeaderSize) {
        unsigned char* frame = mBuffer.data() + position;
        const int length = frameLength(frame);
        // A length below the header size would not advance the position and the loop would never
        // end, so the stream is given up.
        if (length < static_cast<int>(kFrameHeaderSize)) {
            std::fprintf(stderr, "%s: critical packet error psize=%d iBufPos=%d\n", kRunName, length,
                         static_cast<int>(mFill - position));
            disconnect();
            return false;
        }
        // An incomplete frame is left for the next receive.
        if (mFill - position < static_cast<std::size_t>(length))
            break;
        // Until the greeting completes, frames go to handleGreetingFrame, which may end the
        // connection; afterwards processPacket's result is not checked.
        if (mbGreetingPending) {
            if (!handleGreetingFrame(frame, length))
                return false;
        } else {
            processPacket(frame, length);
        }
        position += static_cast<std::size_t>(length);
    }
    // An incomplete frame stays at the front; the next receive appends.
    std::memmove(mBuffer.data(), mBuffer.data() + position, mFill - position);
    // E.g. with mFill at 30 and one 20-byte frame handled, the last 10 bytes move to the front and
    // mFill becomes 10.
    mFill -= position;
    return true;
}

bool CBrx2Core::handleGreetingFrame(unsigned char* frame, int length)
{
    const std::uint8_t code = frame[kFrameCodeOffset];
    // Status frames that arrive before the first configuration record are dropped without an
    // unlock; any code other than the configuration request ends the connection.
    if (code == D_COMU_CMD_GET_STATUS)
        return true;
    if (code != D_COMU_CMD_GET_SYSINFO) {
        std::fprintf(stderr, "%s: unexpected 0x%02X\n", kRunName, code);
        disconnect();
        return false;
    }
    // The configuration request's lock is released for an echo as well as for an answer.
    unlock(code);
    // A board in a state that does not serve the request echoes it: that
    // frame carries no record and does not complete the greeting.
    if (frame[kFrameDirectionOffset] == kDirectionRequest)
        return true;
    // The record is stored and mbReady is set before the manager can hand the connection out, so
    // its first users find the configuration.
    fillSysConfig(frame, length, true);
    mbReady.store(true);
    // shared_from_this requires the connection to be owned by a std::shared_ptr by now.
    if (!mManager.addOven(shared_from_this())) {
        std::fprintf(stderr, "%s: cannot add oven to list, disconnecting\n", kRunName);
        disconnect();
        return false;
    }
    // From here on frames go to processPacket, and waitForData stops repeating the request.
    mbGreetingPending = false;
    return true;
}

bool CBrx2Core::processPacket(unsigned char* frame, int length)
{
    // Status and configuration answers refresh the copies, download and transfer replies go to
    // their waiting threads, and echoed setters mark the copy stale; processPacket returns true in
    // every case.
    const std::uint8_t code = frame[kFrameCodeOffset];
    if (code == D_COMU_CMD_GET_STATUS)
        copyStatus(frame, length);
    else if (code == D_COMU_CMD_GET_SYSINFO && frame[kFrameDirectionOffset] != kDirectionRequest)
        fillSysConfig(frame, length, false);
    else if (code == D_COMU_CMD_INIT_BURN)
        recordDownloadReply(frame, length);
    else if (isTransferCode(code))
        recordTransferReply(frame, length);
    // A board that does not serve a setter in its state sends the request
    // back: the copy then holds a value the board never stored.
    else if (frame[kFrameDirectionOffset] == kDirectionRequest && isSetterCode(code))
        mbConfigStale.store(true);
    // Runs for every frame, including codes no branch handles; for an awaited transfer reply,
    // recordTransferReply has already called it once.
    unlock(code);
    return true;
}

// The payload is the record and one more byte, which is not copied. A frame
// of 5 bytes or less leaves the record zeroed.
void CBrx2Core::fillSysConfig(const unsigned char* frame, int length, bool greeting)
{
    // Computed in long, so a frame shorter than the header gives a negative count instead of
    // wrapping.
    const long recordBytes = static_cast<long>(length) - static_cast<long>(kFrameHeaderSize) - 1;
    const long recordSize = static_cast<long>(sizeof m_sysConfig);
    // These checks only trace; the copy below still runs and takes at most sizeof m_sysConfig
    // bytes.
    if (length < 6) {
        if (greeting)
            std::printf("%s: ??? (Ooops D_COMU_CMD_GET_SYSINFO) remote=%ld\n", kRunName, recordBytes);
        else
            std::printf("%s: ??? (Ooops processPacket A) remote=%ld\n", kProcessName, recordBytes);
    } else if (recordBytes > recordSize) {
        if (greeting)
            std::printf("%s: (verify) uStructSize=%ld sizeof(m_sysConfig)=%ld\n", kRunName, recordBytes, recordSize);
        else
            std::printf("%s: (verify processPacket) uStructSize=%ld sizeof(m_sysConfig)=%ld\n", kProcessName,
                        recordBytes, recordSize);
    }
    LinkMutex::Guard guard(mRecordLock);
    // Zeroed first, so a short record leaves the remaining fields at 0 rather than at the values
    // of an earlier record.
    std::memset(&m_sysConfig, 0, sizeof m_sysConfig);
    if (recordBytes > 0)
        std::memcpy(&m_sysConfig, frame + kFramePayloadOffset,
                    static_cast<std::size_t>(std::min(recordBytes, recordSize)));
}

void CBrx2Core::copyStatus(const unsigned char* frame, int length)
{
    // A short status frame overwrites only the record's leading bytes, and the rest keeps the
    // previous status; a negative payload copies nothing.
    const int payload = length - static_cast<int>(kFrameHeaderSize);
    const std::size_t bytes = std::min(static_cast<std::size_t>(std::max(payload, 0)), sizeof mStatus);
    LinkMutex::Guard guard(mRecordLock);
    std::memcpy(&mStatus, frame + kFramePayloadOffset, bytes);
}

void CBrx2Core::disconnect()
{
    // The manager list is updated before Com closes the socket.
    mManager.removeOven(this);
    Com::disconnect();
}

// sendCMD and sendCMDLocked both send a header-only frame for the code and differ only in the Com
// send path they use.
bool CBrx2Core::sendCMD(int code)
{
    ByteVector frame = CoreFrame::plain(static_cast<std::uint8_t>(code));
    return sendUnlocked(frame);
}

bool CBrx2Core::sendCMDLocked(int code)
{
    ByteVector frame = CoreFrame::plain(static_cast<std::uint8_t>(code));
    return sendLocked(frame);
}

bool CBrx2Core::IsConfigStale() const
{
    return mbConfigStale.load();
}

bool CBrx2Core::RefreshStaleConfig()
{
    // exchange tests and clears in one step, so of two callers only one re-reads for a given mark;
    // the result is false when nothing was stale.
    if (!mbConfigStale.exchange(false))
        return false;
    return ReadSysConfig();
}

// The record is packed: its fields are read by name from a copy, never
// through pointers that would assume their alignment.
CoreStatusRecord CBrx2Core::statusCopy() const
{
    LinkMutex::Guard guard(mRecordLock);
    return mStatus;
}

int CBrx2Core::configField(SysConfigRecordField field) const
{
    LinkMutex::Guard guard(mRecordLock);
    // The pointer to member picks the field, which is read under the lock so a frame being copied
    // in is never seen half-written.
    return m_sysConfig.*field;
}

// A full field has no terminating zero: at most 32 bytes are taken.
std::string CBrx2Core::configText(const char (SysConfigRecord::*field)[SysConfigRecord::kTextSize]) const
{
    LinkMutex::Guard guard(mRecordLock);
    const char* text = m_sysConfig.*field;
    return std::string(text, strnlen(text, SysConfigRecord::kTextSize));
}

std::uint8_t CBrx2Core::GetLastError() const
{
    // Each status getter takes a whole copy under the lock for one field, so two getter calls may
    // see different status frames.
    return statusCopy().lastError;
}
std::uint8_t CBrx2Core::GetPhaseType() const
{
    return statusCopy().phaseType;
}
std::uint16_t CBrx2Core::GetPhaseNumber() const
{
    return statusCopy().phaseNumber;
}
std::uint16_t CBrx2Core::GetRemainingProgramTime() const
{
    return statusCopy().programTimeRemaining;
}
std::uint16_t CBrx2Core::GetElapsedProgramTime() const
{
    return statusCopy().programTimeElapsed;
}
std::uint16_t CBrx2Core::GetRemainingPhaseTime() const
{
    return statusCopy().phaseTimeRemaining;
}
std::uint16_t CBrx2Core::GetElapsedPhaseTime() const
{
    return statusCopy().phaseTimeElapsed;
}
std::uint8_t CBrx2Core::GetPressure() const
{
    return statusCopy().vacuum;
}
std::uint16_t CBrx2Core::GetRemainingVacuumTime() const
{
    return statusCopy().vacuumTimeRemaining;
}
std::uint8_t CBrx2Core::GetCoreState() const
{
    return statusCopy().coreState;
}
std::int32_t CBrx2Core::GetTemperature() const
{
    return statusCopy().muffleTemperature;
}
std::int32_t CBrx2Core::GetSetTemperature() const
{
    return statusCopy().setTemperature;
}
std::uint8_t CBrx2Core::GetLiftPosition() const
{
    return statusCopy().liftPosition;
}
std::uint32_t CBrx2Core::GetCompression() const
{
    return statusCopy().compressionValue;
}
std::uint8_t CBrx2Core::GetCompressionJoint() const
{
    return statusCopy().compressionJoint;
}
std::uint8_t CBrx2Core::GetNumberOfPellets() const
{
    return statusCopy().pellets;
}
std::uint8_t CBrx2Core::GetCompressionWay() const
{
    return statusCopy().compressionWay;
}
std::uint8_t CBrx2Core::GetStartTempReached() const
{
    return statusCopy().startTemperatureReached;
}
std::uint8_t CBrx2Core::GetVacuumStart() const
{
    return statusCopy().vacuumStartRequest;
}
std::uint8_t CBrx2Core::GetFloodingStart() const
{
    return statusCopy().floodingStartRequest;
}
std::uint8_t CBrx2Core::GetFastCoolDownStart() const
{
    return statusCopy().fastCoolDownStartRequest;
}
std::uint8_t CBrx2Core::GetFastCoolDownStop() const
{
    return statusCopy().fastCoolDownStopRequest;
}
std::uint8_t CBrx2Core::GetPressureDesired() const
{
    return statusCopy().pressureDesired;
}
std::uint8_t CBrx2Core::GetLeastLeakageTest() const
{
    return statusCopy().leakageTestValue;
}
std::int32_t CBrx2Core::GetHeaterTemperature() const
{
    return statusCopy().heaterTemperature;
}

std::string CBrx2Core::GetSerialNumber() const
{
    return configText(&SysConfigRecord::serial_number);
}
int CBrx2Core::GetVacuumCalibration() const
{
    return configField(&SysConfigRecord::vacuum_calibration);
}
int CBrx2Core::GetFactoryOffset() const
{
    return configField(&SysConfigRecord::factory_offset);
}
std::string CBrx2Core::GetName() const
{
    return configText(&SysConfigRecord::name);
}
unsigned CBrx2Core::GetLiftSpeed() const
{
    // Only the low byte counts; e.g. a stored 0x1234 gives 0x34.
    return static_cast<unsigned>(configField(&SysConfigRecord::lift_speed)) & 0xFFu;
}
int CBrx2Core::GetStandbyTemperature() const
{
    return configField(&SysConfigRecord::standby_temperature);
}
int CBrx2Core::GetSoundGroup() const
{
    // The sound word holds a group in bits 0 to 2 and start, stop and error flags in bits 3, 4 and
    // 5; e.g. 0x2B is group 3 with start and error sound on.
    return configField(&SysConfigRecord::sound) & 0x7;
}
bool CBrx2Core::IsStartSoundEnabled() const
{
    return (configField(&SysConfigRecord::sound) & 0x8) != 0;
}
bool CBrx2Core::IsStopSoundEnabled() const
{
    return (configField(&SysConfigRecord::sound) & 0x10) != 0;
}
bool CBrx2Core::IsErrorSoundEnabled() const
{
    return (configField(&SysConfigRecord::sound) & 0x20) != 0;
}
int CBrx2Core::GetUserOffset() const
{
    return configField(&SysConfigRecord::user_offset);
}
bool CBrx2Core::IsCleaningEnabled() const
{
    return configField(&SysConfigRecord::cleaning_enabled) != 0;
}
int CBrx2Core::GetPosition() const
{
    return configField(&SysConfigRecord::position);
}
int CBrx2Core::GetOperatingHours() const
{
    // Integer division drops partial hours; e.g. 119 minutes read as 1 hour.
    return configField(&SysConfigRecord::operating_minutes) / 60;
}
int CBrx2Core::GetBurningHours() const
{
    return configField(&SysConfigRecord::burning_minutes_device) / 60;
}
int CBrx2Core::GetBurningHoursMuffle() const
{
    return configField(&SysConfigRecord::burning_minutes_muffel) / 60;
}
int CBrx2Core::GetNumberOfPrograms() const
{
    return configField(&SysConfigRecord::number_programs);
}

std::uint64_t CBrx2Core::GetSoftwareVersion() const
{
    LinkMutex::Guard guard(mRecordLock);
    // Read directly under the lock and returned in 64 bits instead of through configField's int.
    return m_sysConfig.bsp_revision;
}

int CBrx2Core::GetOvenType() const
{
    return configField(&SysConfigRecord::oven_type);
}
int CBrx2Core::GetCoreStartTime() const
{
    return configField(&SysConfigRecord::core_start_time);
}
int CBrx2Core::GetEvacTime() const
{
    return configField(&SysConfigRecord::evac_time);
}
int CBrx2Core::GetWarningOpLimit() const
{
    return configField(&SysConfigRecord::warning_operating_minutes);
}
int CBrx2Core::GetWarningBurnLimit() const
{
    return configField(&SysConfigRecord::warning_burning_minutes);
}
int CBrx2Core::GetEcoStandbyTemperature() const
{
    return configField(&SysConfigRecord::eco_standby_temperature);
}
int CBrx2Core::GetActiveStandby() const
{
    return configField(&SysConfigRecord::active_standby);
}
int CBrx2Core::GetMinStandbyTemperature() const
{
    return configField(&SysConfigRecord::min_standby_temperature);
}
int CBrx2Core::GetMaxStandbyTemperature() const
{
    return configField(&SysConfigRecord::max_standby_temperature);
}
std::string CBrx2Core::GetMissingModule() const
{
    return configText(&SysConfigRecord::missing_module);
}
int CBrx2Core::GetNumberOfProgramsVacuum() const
{
    return configField(&SysConfigRecord::programs_vac);
}
int CBrx2Core::GetNumberOfProgramsPress() const
{
    return configField(&SysConfigRecord::programs_press);
}
int CBrx2Core::GetNumberOfProgramsSinter() const
{
    return configField(&SysConfigRecord::programs_sinter);
}
int CBrx2Core::GetNumberOfProgramsSinterSpeed() const
{
    return configField(&SysConfigRecord::programs_sinterspeed);
}
int CBrx2Core::GetNumberOfProgramsCleanFiring() const
{
    return configField(&SysConfigRecord::programs_cleanfiring);
}
int CBrx2Core::GetNumberOfProgramsTempJustage() const
{
    return configField(&SysConfigRecord::programs_tempjustage);
}
std::string CBrx2Core::GetDateCleanFiring() const
{
    return configText(&SysConfigRecord::date_cleanfiring);
}
std::string CBrx2Core::GetDateTempJustage() const
{
    return configText(&SysConfigRecord::date_tempjustage);
}
std::string CBrx2Core::GetDateVacJustage() const
{
    return configText(&SysConfigRecord::date_vacjustage);
}
std::string CBrx2Core::GetDateFirstRun() const
{
    return configText(&SysConfigRecord::date_firstrun);
}

int CBrx2Core::GetCleaningHoursLeft() const
{
    const int type = GetOvenType();
    // The base is 300 hours for oven types 2 and 5, which isSinteringFurnace also picks, and 100
    // otherwise; the burning hours since the last reset are subtracted, never going below 0. E.g.
    // type 1 with 3000 minutes gives 100 - 50 = 50.
    const int base = (type == 2 || type == 5) ? 300 : 100;
    return std::max(0, base - configField(&SysConfigRecord::burning_minutes_clean) / 60);
}

void CBrx2Core::CreateDummyProgram()
{
    // Appends without clearing mPhases; buildDownload clears it first and holds the record lock
    // around the call.
    for (const DummyPhase& dummy : kDummyPhases) {
        CProgramPhase phase;
        phase.setStartTemperature(dummy.start, CProgramPhase::CONDITION_NONE);
        phase.setStopTemperature(dummy.stop, CProgramPhase::CONDITION_AT_END);
        phase.setDuration(dummy.duration);
        phase.setVacuum(dummy.vacuum, CProgramPhase::CONDITION_NONE);
        phase.setLiftPosition(dummy.lift, CProgramPhase::CONDITION_NONE);
        phase.setPhaseType(dummy.type);
        mPhases.push_back(phase);
    }
    std::printf("Dummy program created with %d phases\n", static_cast<int>(mPhases.size()));
}

std::vector<CProgramPhase> CBrx2Core::phases() const
{
    LinkMutex::Guard guard(mRecordLock);
    // A copy, so callers iterate without holding the lock.
    return mPhases;
}

// The sintering furnaces have their own phase types.
bool CBrx2Core::isSinteringFurnace() const
{
    const int type = GetOvenType();
    return type == 2 || type == 5;
}

void CBrx2Core::InitBurn(const std::string& sectionText, const BurnTaskData::Map& taskData, std::uint8_t fastCoolDown,
                         std::uint8_t nightFiring)
{
    std::printf("\nInitBurn: '%s'\n\n", sectionText.c_str());
    // The frame is built under the record lock but sent after the lock is released, so the receive
    // thread can store the reply while the send is under way.
    std::optional<ByteVector> frame = buildDownload(sectionText, taskData, fastCoolDown, nightFiring);
    // mbDownloadAwaited is false in this case, so WaitForDownloadReply returns at once with the
    // reset reply.
    if (!frame) {
        std::fprintf(stderr, "CBrx2Core::InitBurn: the download does not fit its frame, not sent\n");
        return;
    }
    // A failed send has closed the connection, which ends every wait.
    sendLocked(*frame);
}

// Fills the phase list and builds the frame under the record lock; no frame
// when the phases or the task data exceed their count fields.
std::optional<ByteVector> CBrx2Core::buildDownload(const std::string& sectionText, const BurnTaskData::Map& taskData,
                                                   std::uint8_t fastCoolDown, std::uint8_t nightFiring)
{
    LinkMutex::Guard guard(mRecordLock);
    std::printf("CBrx2Core::InitBurn(\"%s\")\n", sectionText.c_str());
    mPhases.clear();
    // An empty section text downloads the built-in dummy program rather than nothing.
    if (sectionText.empty())
        CreateDummyProgram();
    else
        mPhases = BurnSectionParser::parse(sectionText, isSinteringFurnace());
    const BurnTaskData::Map sent = sendableTaskData(taskData);
    std::printf("Program initialized with %lu phases and following task informations:\n",
                static_cast<unsigned long>(mPhases.size()));
    for (const auto& entry : sent)
        std::printf("   '%s' = '%s'\n", entry.first.c_str(), entry.second.c_str());
    if (nightFiring != 0)
        std::printf("nigth is activated !!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n");
    else
        std::printf("night is not activated !!!!!!!!!!!!!!!!!!!!!!!\n");
    std::optional<ByteVector> frame = CoreDownloadFrame::build(
        mPhases, CoreDownloadFrame::TaskData(sent.begin(), sent.end()), fastCoolDown != 0, nightFiring != 0);
    // The old reply is reset and the await flag set before the frame goes out, so a quick reply
    // cannot be overwritten by the reset.
    mDownloadReply = DownloadReply();
    mbDownloadAwaited.store(frame.has_value());
    return frame;
}

// Zero bytes inside a text would shift the pairs after it on the oven, and a
// block beyond its length byte would wrap: both are mended here.
BurnTaskData::Map CBrx2Core::sendableTaskData(const BurnTaskData::Map& taskData)
{
    const BurnTaskData::Map cleaned = BurnTaskData::withoutNul(taskData);
    const BurnTaskData::Map fitted = BurnTaskData::fitted(cleaned);
    // Only the fitting is detected here; a change made by withoutNul alone is not traced.
    if (fitted != cleaned)
        std::fprintf(stderr, "CBrx2Core::InitBurn: task data of %zu bytes shortened to %zu bytes\n",
                     BurnTaskData::blockSize(cleaned), BurnTaskData::blockSize(fitted));
    return fitted;
}

void CBrx2Core::recordDownloadReply(const unsigned char* frame, int length)
{
    {
        LinkMutex::Guard guard(mRecordLock);
        // Stored before the flag is cleared, so a waiter that sees the flag false reads this
        // reply.
        mDownloadReply = RequestReply::of(frame, length);
    }
    mbDownloadAwaited.store(false);
}

void CBrx2Core::TransferFiles(const std::string& localPath, const std::string& targetFolder)
{
    mIoHandler.TransferFiles(localPath, targetFolder);
}

void CBrx2Core::RefuseTransfer(const std::string& localPath)
{
    mIoHandler.RefuseTransfer(localPath);
}

std::uint16_t CBrx2Core::GetTransferProgress() const
{
    return mIoHandler.GetTransferProgress();
}

std::uint8_t CBrx2Core::GetTransferFailed() const
{
    return mIoHandler.GetTransferFailed();
}

bool CBrx2Core::isTransferCode(int code)
{
    return code == D_COMU_CMD_FILE_OPEN || code == D_COMU_CMD_FILE_CLOSE || code == D_COMU_CMD_FILE_WRITE;
}

RequestReply CBrx2Core::SendTransferRequest(ByteVector& frame, const Thread& sender)
{
    // Empty frames, and codes other than the three file commands, get an empty reply without
    // anything being sent.
    if (frame.empty())
        return RequestReply();
    const int code = frame[kFrameCodeOffset];
    if (!isTransferCode(code))
        return RequestReply();
    {
        LinkMutex::Guard guard(mRecordLock);
        // The old reply is cleared and the awaited code published before sending, so an early
        // reply is recognised as awaited.
        transferReply(code) = RequestReply();
    }
    miTransferAwaited.store(code);
    if (!sendLocked(frame) || !waitForTransferReply(code, sender)) {
        // Cleared so that a late reply is only stored, not treated as awaited.
        miTransferAwaited.store(-1);
        return RequestReply();
    }
    LinkMutex::Guard guard(mRecordLock);
    return transferReply(code);
}

// Only for the codes of isTransferCode; the caller holds the record lock.
RequestReply& CBrx2Core::transferReply(int code)
{
    // Indexes from D_COMU_CMD_FILE_OPEN, so each file code must lie within mTransferReplies' size
    // above it.
    return mTransferReplies[static_cast<std::size_t>(code - D_COMU_CMD_FILE_OPEN)];
}

// False when no reply came; the request's lock is then forced open.
bool CBrx2Core::waitForTransferReply(int code, const Thread& sender)
{
    // Polls every sendWaitStepMs up to sendWaitSteps times; e.g. 50 steps of 20 ms give up after
    // about one second.
    for (int waits = 0; miTransferAwaited.load() == code; ++waits) {
        if (waits >= timing().sendWaitSteps || !isConnected() || sender.isInterrupted()) {
            int expected = code;
            // The compare-exchange settles the race with the receive thread: if the reply cleared
            // the code in the meantime, it counts as received; otherwise the timeout claims it.
            if (!miTransferAwaited.compare_exchange_strong(expected, -1))
                return true;
            std::printf("CBrx2Core::SendTransferRequest: no reply to command %d\n", code);
            unlock(code);
            return false;
        }
        sleepMilliseconds(static_cast<unsigned>(timing().sendWaitStepMs));
    }
    return true;
}

// The lock of an awaited request is released before its reply is handed
// over, so that the transfer's next request goes out at once.
void CBrx2Core::recordTransferReply(const unsigned char* frame, int length)
{
    const int code = frame[kFrameCodeOffset];
    // A reply that is not awaited, whether late or unasked, is still stored but leaves the lock
    // and the flag alone.
    const bool awaited = miTransferAwaited.load() == code;
    if (awaited)
        unlock(code);
    {
        LinkMutex::Guard guard(mRecordLock);
        transferReply(code) = RequestReply::of(frame, length);
    }
    // Cleared only after the reply is stored, so SendTransferRequest reads the new one.
    if (awaited)
        miTransferAwaited.store(-1);
}

DownloadReply CBrx2Core::GetDownloadReply() const
{
    LinkMutex::Guard guard(mRecordLock);
    return mDownloadReply;
}

DownloadReply CBrx2Core::WaitForDownloadReply()
{
    // Also ends when the connection drops; the reply is then whatever was stored, which is the
    // reset one if none arrived.
    for (int waits = 0; mbDownloadAwaited.load() && isConnected(); ++waits) {
        if (waits >= timing().sendWaitSteps) {
            std::printf("CBrx2Core::WaitForDownloadReply: no reply to the download\n");
            // Cleared before the forced unlock of INIT_BURN; a reply arriving later is still
            // stored for GetDownloadReply.
            mbDownloadAwaited.store(false);
            unlock(D_COMU_CMD_INIT_BURN);
            break;
        }
        sleepMilliseconds(static_cast<unsigned>(timing().sendWaitStepMs));
    }
    return GetDownloadReply();
}

void CBrx2Core::traceClearLastError()
{
    std::printf("============= CBrx2Core::ClearLastError()");
}

void CBrx2Core::traceDisableUpperSwitch()
{
    std::printf("DisableUpperSwitch  ");
}

// The store methods change only the local configuration copy, each under the record lock; nothing
// is sent from them.
void CBrx2Core::storeUserOffset(int offset)
{
    LinkMutex::Guard guard(mRecordLock);
    m_sysConfig.user_offset = offset;
}

void CBrx2Core::storeFactoryOffset(int offset)
{
    LinkMutex::Guard guard(mRecordLock);
    m_sysConfig.factory_offset = offset;
}

// The board may refuse to leave standby in its state: the copy is read
// again on the next poll.
void CBrx2Core::storeStandbyLeft()
{
    LinkMutex::Guard guard(mRecordLock);
    m_sysConfig.active_standby = 0;
    mbConfigStale.store(true);
}

void CBrx2Core::storeStandbyToggled()
{
    LinkMutex::Guard guard(mRecordLock);
    // Any nonzero value counts as on and becomes 0; 0 becomes 1.
    m_sysConfig.active_standby = m_sysConfig.active_standby == 0 ? 1 : 0;
    mbConfigStale.store(true);
}

void CBrx2Core::storeText(char (SysConfigRecord::*field)[SysConfigRecord::kTextSize], const std::string& text)
{
    // Encoded before the lock is taken; the field is zeroed and then filled, so a shorter text
    // leaves no old bytes. storedText has to return at most kTextSize bytes, and a full field
    // keeps no terminating zero, which configText allows for.
    const std::string stored = OvenSenderEncoding::storedText(text);
    LinkMutex::Guard guard(mRecordLock);
    char* target = m_sysConfig.*field;
    std::memset(target, 0, SysConfigRecord::kTextSize);
    std::memcpy(target, stored.data(), stored.size());
}

void CBrx2Core::storeName(const std::string& name)
{
    storeText(&SysConfigRecord::name, name);
}

void CBrx2Core::storeSerialNumber(const std::string& serialNumber)
{
    storeText(&SysConfigRecord::serial_number, serialNumber);
}

void CBrx2Core::storeLiftSpeed(int speed)
{
    LinkMutex::Guard guard(mRecordLock);
    m_sysConfig.lift_speed = speed;
}

void CBrx2Core::storeStandbyTemperature(int temperature)
{
    LinkMutex::Guard guard(mRecordLock);
    // The copy holds the value OvenSenderEncoding derives from the request, the record's standby
    // range and the oven type, not the request itself.
    m_sysConfig.standby_temperature = OvenSenderEncoding::storedStandbyTemperature(
        temperature, m_sysConfig.min_standby_temperature, m_sysConfig.max_standby_temperature, m_sysConfig.oven_type);
}

void CBrx2Core::storeSound(int word)
{
    LinkMutex::Guard guard(mRecordLock);
    m_sysConfig.sound = word;
}

void CBrx2Core::storePosition(std::uint8_t slot)
{
    LinkMutex::Guard guard(mRecordLock);
    m_sysConfig.position = slot;
}

// The board also dates the cleaning firing with its own clock: the copy is
// read again on the next poll for that.
void CBrx2Core::storeCleaningReset()
{
    LinkMutex::Guard guard(mRecordLock);
    m_sysConfig.burning_minutes_clean = 0;
    // Counts one more cleaning firing alongside zeroing the minutes that GetCleaningHoursLeft
    // subtracts.
    ++m_sysConfig.programs_cleanfiring;
    mbConfigStale.store(true);
}

void CBrx2Core::storeMuffleReset()
{
    {
        LinkMutex::Guard guard(mRecordLock);
        m_sysConfig.burning_minutes_muffel = 0;
        m_sysConfig.warning_burning_minutes = kMuffleResetBurningWarning;
    }
    std::printf("CBrx2Core::ClearBurningHoursMuffel\n\n");
}

void CBrx2Core::storeCleaning(int enabled)
{
    LinkMutex::Guard guard(mRecordLock);
    m_sysConfig.cleaning_enabled = enabled;
}

void CBrx2Core::storeProgramCountReset()
{
    {
        LinkMutex::Guard guard(mRecordLock);
        m_sysConfig.number_programs = 0;
    }
    std::printf("CBrx2Core::ClearNumberPrograms\n\n");
}

void CBrx2Core::storeWarningOpLimit(int limit)
{
    LinkMutex::Guard guard(mRecordLock);
    // The limit is not stored as such: its increment is added to the current warning value with
    // unsigned wrap; e.g. 1000 plus an increment of 500 gives 1500.
    m_sysConfig.warning_operating_minutes =
        addedMinutes(m_sysConfig.warning_operating_minutes, OvenSenderEncoding::warningIncrement(limit));
}

void CBrx2Core::storeWarningBurnLimit(int limit)
{
    LinkMutex::Guard guard(mRecordLock);
    m_sysConfig.warning_burning_minutes =
        addedMinutes(m_sysConfig.warning_burning_minutes, OvenSenderEncoding::warningIncrement(limit));
}

} // namespace OZR_BRX2
