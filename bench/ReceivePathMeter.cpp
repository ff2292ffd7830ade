/*
 * Runs one pusher thread per lane while the calling thread polls every lane's reading. Each lane's
 * atomics carry the value in flight and its write time from the board's callback to the reader.
 * The mutex-guarded seen value and the condition variable hand the reader's confirmation back to
 * the pusher. measure seeds every lane from the current reading, starts the pushers and reads
 * until all frames are seen or progress stalls, then aborts if needed and joins.
 */
#include "bench/ReceivePathMeter.h"

#include "panel/KxUpdater.h"

#include <chrono>
#include <thread>

namespace bench {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Bounds both a pusher's wait for its value to be read and the reader's time without any lane
// making progress.
const auto mciValueWait = std::chrono::seconds(1);

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

int readTemperature(int oven)
{
    return KxUpdater::instance()->getOvenCurrentRealTemp(oven);
}

} // namespace

ReceivePathMeter::ReceivePathMeter(const std::vector<BenchStatusBoard*>& boards)
    : mbAbort(false)
{
    for (BenchStatusBoard* board : boards) {
        auto lane = std::make_unique<Lane>();
        lane->board = board;
        mLanes.push_back(std::move(lane));
    }
}

ReceivePathMeter::~ReceivePathMeter() = default;

bool ReceivePathMeter::measure(std::size_t pushes, std::size_t warmUp, BenchSamples& samples)
{
    for (const auto& lane : mLanes) {
        // Seeding from the current reading makes the first push current+1, so it always differs
        // from what is already readable.
        lane->read = readTemperature(lane->board->position());
        lane->seen = lane->read;
        lane->expected = lane->read;
        lane->counted = 0;
    }
    mbAbort = false;
    std::vector<std::thread> pushers;
    for (const auto& lane : mLanes)
        pushers.emplace_back(&ReceivePathMeter::pushFrames, this, std::ref(*lane), pushes + warmUp);
    const bool complete = readUntilDone(mLanes.size() * (pushes + warmUp), warmUp, samples);
    // abort wakes pushers blocked on their conditions, so the joins below return.
    if (!complete)
        abort();
    for (std::thread& pusher : pushers)
        pusher.join();
    return complete;
}

// The next frame goes out once the reader has read the value of the one
// before.
void ReceivePathMeter::pushFrames(Lane& lane, std::size_t count)
{
    int value = lane.expected.load();
    for (std::size_t frame = 0; frame < count && !mbAbort; ++frame) {
        ++value;
        // The callback stores the write time before expected, so once the reader loads the new
        // expected, the write time it loads belongs to that frame.
        const bool written = lane.board->push(value * 10, [&lane, value] {
            lane.writtenAtNs.store(nowNs());
            lane.expected.store(value);
        });
        std::unique_lock<std::mutex> lock(lane.mutex);
        // The predicate also checks mbAbort, so an abort from any lane or from the reader releases
        // this wait; a failed push or a one-second wait aborts all lanes.
        if (!written || !lane.readChanged.wait_for(lock, mciValueWait, [&] { return lane.seen == value || mbAbort; })) {
            // abort locks every lane's mutex, including this one, so it must be released first or
            // the thread would block on itself.
            lock.unlock();
            abort();
            return;
        }
    }
}

void ReceivePathMeter::abort()
{
    mbAbort = true;
    for (const auto& lane : mLanes) {
        // Notifying under the lane mutex keeps a pusher that has just checked its predicate from
        // missing the wake-up.
        std::lock_guard<std::mutex> guard(lane->mutex);
        lane->readChanged.notify_all();
    }
}

bool ReceivePathMeter::readUntilDone(std::size_t total, std::size_t warmUp, BenchSamples& samples)
{
    std::size_t read = 0;
    SteadyClock::time_point progress = SteadyClock::now();
    while (read < total) {
        // progress resets on every successful read, so the limit measures a stall, not the whole
        // run.
        if (mbAbort || SteadyClock::now() - progress > mciValueWait)
            return false;
        for (const auto& lane : mLanes) {
            if (readLane(*lane, warmUp, samples)) {
                ++read;
                progress = SteadyClock::now();
            }
        }
    }
    return true;
}

// True when the lane's value in flight has become readable.
bool ReceivePathMeter::readLane(Lane& lane, std::size_t warmUp, BenchSamples& samples)
{
    const int expected = lane.expected.load();
    // No new value is in flight for this lane.
    if (expected == lane.read)
        return false;
    if (readTemperature(lane.board->position()) != expected)
        return false;
    const std::int64_t latencyNs = nowNs() - lane.writtenAtNs.load();
    // Post-increment skips the reads counted 0 to warmUp-1; with warmUp 2, the third read gives
    // the first sample.
    if (lane.counted++ >= warmUp)
        samples.add(static_cast<double>(latencyNs) / 1e6);
    lane.read = expected;
    {
        std::lock_guard<std::mutex> guard(lane.mutex);
        lane.seen = expected;
    }
    lane.readChanged.notify_one();
    return true;
}

} // namespace bench
