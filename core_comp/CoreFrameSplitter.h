#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/ICoreFrameDispatch.h"

#include <mutex>

namespace OZR_BRX2 {

// Cuts the byte stream of the transport into frames by their length fields
// and hands each complete frame to the dispatch. Bytes of an incomplete
// frame wait for the next chunk; an empty chunk (a new connection, or the
// peer closed) drops them.
//
// Frames made inside the board (the program runner's command 52) do not
// belong to the stream and go through dispatchFrame(), never through
// processCommand(), so they cannot mix with a partly received frame.
class CoreFrameSplitter
{
public:
    explicit CoreFrameSplitter(ICoreFrameDispatch& dispatch);

    // The transport's receive callback.
    void processCommand(const ByteVector& chunk);
    // One whole frame from inside the board.
    void dispatchFrame(const ByteVector& frame);
    // Forgets the bytes of an incomplete frame.
    void reset();

private:
    void cutFrames(const ByteVector& chunk, std::vector<ByteVector>& frames);
    void countOccurrence(unsigned& counter, const char* format, std::size_t first, std::size_t second);
    static bool isComplete(const ByteVector& frame);
    void dispatchGuarded(const ByteVector& frame);

    ICoreFrameDispatch& mDispatch;
    std::mutex mMutex; // the buffer and the counters
    ByteVector mBuffer;
    bool mbBufferFromEarlierChunk;
    unsigned mStartedCacheCount;
    unsigned mWaitingCacheCount;
    unsigned mCachedFrameCount;
};

} // namespace OZR_BRX2
