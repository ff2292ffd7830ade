#pragma once

#include "core_comp/ICoreFrameDispatch.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace coretest {

// Stands in for the state machine: records every dispatched frame, answers
// through a reply function when one is set and throws for one chosen code.
class RecordingDispatch : public OZR_BRX2::ICoreFrameDispatch
{
public:
    using Reply = std::function<void(const OZR_BRX2::ByteVector& request)>;

    void processEvent(std::uint8_t code, const OZR_BRX2::ByteVector& frame) override;

    void setReply(Reply reply);
    void throwOn(int code);

    bool waitForFrames(std::size_t count, int timeoutMs) const;
    std::vector<OZR_BRX2::ByteVector> frames() const;

private:
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::vector<OZR_BRX2::ByteVector> mFrames;
    Reply mReply;
    int mThrowOn = -1;
};

} // namespace coretest
