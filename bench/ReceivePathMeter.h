#pragma once

#include "bench/BenchSamples.h"
#include "bench/BenchStatusBoard.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace bench {

// The receive path of the panel's oven link: the time from the write of a
// status push to the moment its value is readable through the facade
// (KxUpdater). Each board pushes its frames back to back, the next one as
// soon as the value of the one before is readable, so a frame never waits
// behind another of its own connection; the boards run at the same time on
// threads of their own. The calling thread plays the panel's GUI thread: it
// reads the chamber temperature of every oven with a push in flight through
// the facade in a tight loop and times the first read that returns the
// push's value (the push carries a counter as its chamber temperature).
class ReceivePathMeter
{
public:
    explicit ReceivePathMeter(const std::vector<BenchStatusBoard*>& boards);
    ~ReceivePathMeter();

    // pushes frames per board are timed after warmUp frames that are not;
    // false when a value was not readable within a second.
    bool measure(std::size_t pushes, std::size_t warmUp, BenchSamples& samples);

private:
    struct Lane
    {
        BenchStatusBoard* board = nullptr;
        // The value in flight (whole degrees) and the start of its write.
        std::atomic<int> expected{0};
        std::atomic<std::int64_t> writtenAtNs{0};
        // The reader's own record of the last value it read.
        int read = 0;
        std::size_t counted = 0;
        // The same value for the lane's board thread; each lane has its
        // own condition, so a read wakes only the board that waits for it.
        std::mutex mutex;
        std::condition_variable readChanged;
        int seen = 0;
    };

    void pushFrames(Lane& lane, std::size_t count);
    bool readUntilDone(std::size_t total, std::size_t warmUp, BenchSamples& samples);
    bool readLane(Lane& lane, std::size_t warmUp, BenchSamples& samples);

    void abort();

    std::vector<std::unique_ptr<Lane>> mLanes;
    std::atomic<bool> mbAbort;
};

} // namespace bench
