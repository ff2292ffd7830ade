#pragma once

#include "core_comp/ByteVector.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

// The panel's end of the loopback connection for the benchmarks: listens on
// 127.0.0.1 with a free port, accepts one board, sends requests and records
// every frame that arrives with the moment its last byte was read.
class BenchPanelLink
{
public:
    using ByteVector = OZR_BRX2::ByteVector;
    using TimePoint = std::chrono::steady_clock::time_point;

    struct TimedFrame
    {
        ByteVector bytes;
        TimePoint arrival;
    };

    BenchPanelLink();
    ~BenchPanelLink();

    BenchPanelLink(const BenchPanelLink&) = delete;
    BenchPanelLink& operator=(const BenchPanelLink&) = delete;

    std::uint16_t port() const { return mPort; }

    bool acceptBoard(int timeoutMs);
    // Sends the frame in one write; the moment before the write, or none
    // when the write failed.
    bool send(const ByteVector& frame, TimePoint* sentAt = nullptr);

    // Waits until a frame with index `from` or later fulfils the condition;
    // its index, or -1 after timeoutMs or when the board hung up.
    long waitForFrame(std::size_t from, const std::function<bool(const ByteVector&)>& condition, int timeoutMs) const;
    std::size_t frameCount() const;
    TimedFrame frameAt(std::size_t index) const;
    std::vector<TimedFrame> frames() const;

private:
    void receiveLoop();
    void cutFrames(TimePoint arrival);

    int mListenFd;
    std::uint16_t mPort;
    int mBoardFd;
    std::thread mReceiver;
    std::atomic<bool> mbStop;

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    ByteVector mPending;
    std::vector<TimedFrame> mFrames;
    bool mbClosed;
};

} // namespace bench
