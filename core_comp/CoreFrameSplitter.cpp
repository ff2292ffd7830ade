/*
 * Joins transport chunks into frames and passes each one to ICoreFrameDispatch. processCommand
 * cuts the frames under mMutex but dispatches them after releasing it, so a handler may call reset
 * without deadlocking. Both processCommand and dispatchFrame pass through dispatchGuarded, which
 * refuses frames shorter than their command needs and contains exceptions. Cache progress is
 * logged on every 30th occurrence through counters kept under the same mutex.
 */
#include "core_comp/CoreFrameSplitter.h"

#include "core_comp/CoreCommandTable.h"
#include "core_comp/CoreFrame.h"

#include <cstdio>
#include <exception>

namespace OZR_BRX2 {

namespace {
// The cache lines are printed on every 30th occurrence only.
constexpr unsigned kCacheLogInterval = 30;
const char* const kSource = "core_comp/CoreFrameSplitter";
const char* const kCacheWaitLine = "//Cached %u byte(s) for next command. %u byte(s) expected\n";

std::size_t lengthAt(const ByteVector& bytes, std::size_t offset)
{
    // Reads the big-endian length at a frame starting at offset; the caller ensures a full header
    // is there.
    return static_cast<std::size_t>(bytes[offset + kFrameLengthOffset] << 8) | bytes[offset + kFrameLengthOffset + 1];
}
} // namespace

CoreFrameSplitter::CoreFrameSplitter(ICoreFrameDispatch& dispatch)
    : mDispatch(dispatch)
    , mStartedCacheCount(0)
    , mWaitingCacheCount(0)
    , mCachedFrameCount(0)
{}

void CoreFrameSplitter::processCommand(const ByteVector& chunk)
{
    std::vector<ByteVector> frames;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // An empty chunk drops any partial frame and dispatches nothing.
        if (chunk.empty()) {
            mBuffer.clear();
            return;
        }
        cutFrames(chunk, frames);
    }
    // Frames are handed on in their stream order.
    for (const ByteVector& frame : frames)
        dispatchGuarded(frame);
}

// Caller holds mMutex. Appends the chunk, moves every complete frame to
// frames and keeps the bytes of an incomplete one.
void CoreFrameSplitter::cutFrames(const ByteVector& chunk, std::vector<ByteVector>& frames)
{
    // Notes whether this chunk continues bytes held from an earlier one.
    const bool cached = !mBuffer.empty();
    mBuffer.insert(mBuffer.end(), chunk.begin(), chunk.end());
    std::size_t offset = 0;
    // Starts at the header size so the log shows it when fewer than a header's bytes remain.
    std::size_t expected = kFrameHeaderSize;
    while (mBuffer.size() - offset >= kFrameHeaderSize) {
        expected = lengthAt(mBuffer, offset);
        // Frames already cut from this chunk are still dispatched; only the buffered bytes are
        // dropped.
        if (expected < kFrameHeaderSize) {
            std::fprintf(stderr, "//Invalid command\n");
            mBuffer.clear();
            return;
        }
        if (mBuffer.size() - offset < expected)
            break;
        // Only the first frame of a chunk can contain cached bytes.
        if (offset == 0 && cached)
            countOccurrence(mCachedFrameCount, "//Cached command has %u byte(s). Process ...\n", expected, 0);
        const auto begin = mBuffer.begin() + static_cast<std::ptrdiff_t>(offset);
        frames.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(expected));
        offset += expected;
    }
    mBuffer.erase(mBuffer.begin(), mBuffer.begin() + static_cast<std::ptrdiff_t>(offset));
    if (mBuffer.empty())
        return;
    // Held bytes with no frame completed count as still waiting; otherwise a new partial frame was
    // started.
    const bool stillWaiting = cached && frames.empty();
    countOccurrence(stillWaiting ? mWaitingCacheCount : mStartedCacheCount, kCacheWaitLine, mBuffer.size(), expected);
}

void CoreFrameSplitter::countOccurrence(unsigned& counter, const char* format, std::size_t first, std::size_t second)
{
    // The counter cycles from 0 to 29 and prints each time it wraps: a call at 29 makes it 0 and
    // prints.
    counter = (counter + 1) % kCacheLogInterval;
    if (counter == 0)
        std::printf(format, static_cast<unsigned>(first), static_cast<unsigned>(second));
}

void CoreFrameSplitter::dispatchFrame(const ByteVector& frame)
{
    // Frames from inside the board must be whole and carry their own size in the length field.
    if (frame.size() < kFrameHeaderSize || lengthAt(frame, 0) != frame.size()) {
        std::fprintf(stderr, "//Invalid command\n");
        return;
    }
    dispatchGuarded(frame);
}

void CoreFrameSplitter::reset()
{
    std::lock_guard<std::mutex> guard(mMutex);
    mBuffer.clear();
}

// A frame too short for the fixed fields of its command is refused here, so
// that no handler reads beyond it.
bool CoreFrameSplitter::isComplete(const ByteVector& frame)
{
    const CoreCommandInfo* info = CoreCommandTable::find(frame[kFrameCodeOffset]);
    // An unknown code passes, so the dispatch decides about it.
    if (!info || frame.size() >= info->minimumLength)
        return true;
    std::fprintf(stderr, "//Invalid command %u: %zu byte(s), at least %zu expected\n", info->code, frame.size(),
                 info->minimumLength);
    return false;
}

// A failing handler is reported and ends neither the frame stream nor the
// thread.
void CoreFrameSplitter::dispatchGuarded(const ByteVector& frame)
{
    if (!isComplete(frame))
        return;
    const std::uint8_t code = frame[kFrameCodeOffset];
    // Catching everything keeps the remaining frames of the chunk being dispatched.
    try {
        mDispatch.processEvent(code, frame);
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "Command %u failed: %s\n", code, exception.what());
        std::fprintf(stderr, "FATAL ERROR # %u @ %s\n", __LINE__, kSource);
    } catch (...) {
        std::fprintf(stderr, "Command %u failed with an unknown exception\n", code);
        std::fprintf(stderr, "FATAL ERROR # %u @ %s\n", __LINE__, kSource);
    }
}

} // namespace OZR_BRX2
