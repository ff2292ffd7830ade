#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreFrameCutter.h"
#include "core_comp/CoreStatusRecord.h"
#include "core_comp/SysConfigRecord.h"
#include "tests/support/FakeFileReceiver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Plays an oven board against the panel's listener on loopback: a plain
// socket client on its own thread, bound to a chosen source address
// (127.0.0.2, 127.0.0.3, ...: loopback clients otherwise share one peer
// address). It answers the panel's requests by a policy per command, pushes
// its status record at a pace or on request, records every frame it
// receives with its arrival time and can misbehave on request (any bytes in
// any pieces, silence, close). With a file root it takes file transfers
// (FakeFileReceiver): a standard policy with result 0 answers as the board
// does, another result refuses the request with it. It never executes the
// text of command 21.
class FakeOvenBoard
{
public:
    using ByteVector = OZR_BRX2::ByteVector;
    using TimePoint = std::chrono::steady_clock::time_point;

    enum class ReplyPolicy
    {
        // Command 5: the configuration record; others: [code, FF, 00, 05, result].
        Standard,
        // The request frame sent back unchanged.
        Echo,
        None,
        // Standard, after the policy's delay.
        Delayed,
    };

    struct ReceivedFrame
    {
        ByteVector bytes;
        TimePoint at;
    };

    explicit FakeOvenBoard(const std::string& sourceAddress = "127.0.0.2");
    ~FakeOvenBoard();

    FakeOvenBoard(const FakeOvenBoard&) = delete;
    FakeOvenBoard& operator=(const FakeOvenBoard&) = delete;

    // Before connect: the socket's receive buffer, to make the board a
    // bottleneck for large frames.
    void setReceiveBufferSize(int bytes) { miReceiveBuffer = bytes; }
    bool connect(std::uint16_t port);
    // Closes the connection, as a board that goes away.
    void close();

    void setConfig(const OZR_BRX2::SysConfigRecord& config);
    OZR_BRX2::SysConfigRecord config() const;
    void setStatus(const OZR_BRX2::CoreStatusRecord& status);
    OZR_BRX2::CoreStatusRecord status() const;

    // Pushes the status every intervalMs (0: never).
    void setPushInterval(int intervalMs);
    bool pushStatus();

    void setReply(std::uint8_t code, ReplyPolicy policy, std::uint8_t result = 0, int delayMs = 0);
    // Takes file transfers into this folder from now on.
    void setFileRoot(const QString& root);
    // The receiver's counts of checked writes (0 without a file root).
    unsigned intactWrites() const;
    unsigned damagedWrites() const;
    // Neither replies nor pushes while set.
    void setSilent(bool silent) { mbSilent = silent; }
    // Stops or resumes reading the socket.
    void setReading(bool reading) { mbReading = reading; }
    // Reads at most 4096 bytes, then pauses this long.
    void setReadPause(int pauseMs) { miReadPauseMs = pauseMs; }

    bool sendRaw(const ByteVector& bytes);
    // Keeps every other write of the board (replies, pushes) back while the
    // returned lock is held, so that raw bytes sent with sendRawHeld in
    // several writes reach the panel with nothing between them.
    std::unique_lock<std::mutex> holdWrites();
    bool sendRawHeld(const ByteVector& bytes, const std::unique_lock<std::mutex>& hold);
    // Each part in a write of its own, pauseMs apart.
    bool sendParts(const std::vector<ByteVector>& parts, int pauseMs);

    static ByteVector statusFrame(const OZR_BRX2::CoreStatusRecord& status);
    static ByteVector configFrame(const OZR_BRX2::SysConfigRecord& config);
    static ByteVector joined(const std::vector<ByteVector>& frames);
    // A record with a name, serial number, type code and position.
    static OZR_BRX2::SysConfigRecord makeConfig(const std::string& name, int ovenType, int position);

    std::vector<ReceivedFrame> received() const;
    std::vector<ByteVector> framesWithCode(std::uint8_t code) const;
    // The texts of the execute requests (command 21) received, never run.
    std::vector<std::string> executeTexts() const;
    bool waitForFrames(std::uint8_t code, std::size_t count, int timeoutMs) const;
    // Waits until the panel has closed the connection.
    bool waitForClose(int timeoutMs) const;
    bool closedByPanel() const;

private:
    struct Policy
    {
        ReplyPolicy policy = ReplyPolicy::Standard;
        std::uint8_t result = 0;
        int delayMs = 0;
    };
    struct PendingReply
    {
        TimePoint due;
        ByteVector bytes;
    };

    void loop();
    void readAvailable();
    void handleFrame(const ByteVector& frame);
    ByteVector standardAnswer(const ByteVector& request) const;
    void sendDue();
    bool write(const ByteVector& bytes);
    void stop();

    const std::string mSourceAddress;
    int miReceiveBuffer;
    int mFd;
    std::thread mThread;
    std::atomic<bool> mbStop;
    std::atomic<bool> mbSilent;
    std::atomic<bool> mbReading;
    std::atomic<int> miReadPauseMs;

    std::mutex mWriteMutex;
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    OZR_BRX2::SysConfigRecord mConfig;
    OZR_BRX2::CoreStatusRecord mStatus;
    std::map<std::uint8_t, Policy> mPolicies;
    std::unique_ptr<FakeFileReceiver> mpFiles;
    std::vector<PendingReply> mPending;
    int miPushIntervalMs;
    TimePoint mNextPush;
    OZR_BRX2::CoreFrameCutter mCutter;
    std::vector<ReceivedFrame> mReceived;
    bool mbClosedByPanel;
};

} // namespace testsupport
