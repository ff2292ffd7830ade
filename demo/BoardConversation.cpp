/*
 * Runs the demo's exchange with the board: request() sends a frame and reads until a frame with
 * the same code arrives, and it queues in mPushes any status push it passes over. nextStatus()
 * serves queued pushes first and reads only when none are waiting, so pushes that arrive during a
 * request are not lost. Each read is bounded by the earlier of its own limit and the run's
 * deadline, and every time-out is thrown with text naming what was awaited.
 */
#include "demo/BoardConversation.h"

#include "core_comp/CoreFrame.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace paneldemo {

namespace {

std::string secondsText(std::chrono::steady_clock::duration duration)
{
    // Whole seconds, truncated: a 1500 ms limit reads as "1 s".
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(duration).count()) + " s";
}

} // namespace

BoardConversation::BoardConversation(BoardLink& link, const Limits& limits)
    : mLink(link)
    , mLimits(limits)
{}

BoardConversation::ByteVector BoardConversation::request(const ByteVector& frame, const std::string& what)
{
    mLink.send(frame);
    // The reply wait counts once from the send, not per frame, so status pushes arriving meanwhile
    // do not extend it.
    const Clock::time_point limit = Clock::now() + mLimits.replyWait;
    const std::string limitText = "no reply within " + secondsText(mLimits.replyWait);
    for (;;) {
        ByteVector received = receive(limit, "the reply to " + what, limitText);
        // Frames are matched by code alone, so the echoed request also ends the wait.
        if (received[OZR_BRX2::kFrameCodeOffset] == frame[OZR_BRX2::kFrameCodeOffset])
            return received;
        // Frames that are neither the awaited code nor a status push are dropped.
        if (const auto status = statusOf(received))
            mPushes.push_back(*status);
    }
}

void BoardConversation::command(const ByteVector& frame, const std::string& what)
{
    const ByteVector reply = request(frame, what);
    // The echo is checked before the length so that it gets its own message.
    if (!isReply(reply))
        throw std::runtime_error("the board did not take " + what + " in its present state (request echoed)");
    const auto result = OZR_BRX2::CoreFrame::u8(reply, OZR_BRX2::kReplyResultOffset);
    // A missing result byte and a wrong length get the same message.
    if (reply.size() != OZR_BRX2::kStandardReplyLength || !result)
        throw std::runtime_error("the reply to " + what + " is " + std::to_string(reply.size()) + " bytes long, not " +
                                 std::to_string(OZR_BRX2::kStandardReplyLength));
    if (*result != OZR_BRX2::CORE_REPLY_DONE)
        throw std::runtime_error("the board refused " + what + " with result " + std::to_string(*result));
}

OZR_BRX2::CoreStatusRecord BoardConversation::nextStatus(const std::string& waitingFor)
{
    const std::string limitText = "no status push for " + secondsText(mLimits.silence);
    while (mPushes.empty()) {
        // Each read sets a fresh silence limit, and frames that are not status pushes are dropped
        // without resetting the wait.
        if (const auto status = statusOf(receive(Clock::now() + mLimits.silence, waitingFor, limitText)))
            mPushes.push_back(*status);
    }
    const OZR_BRX2::CoreStatusRecord status = mPushes.front();
    mPushes.pop_front();
    return status;
}

std::optional<OZR_BRX2::CoreStatusRecord> BoardConversation::statusOf(const ByteVector& frame)
{
    // Both the status length and the status code are needed; the payload is copied as raw bytes,
    // so CoreStatusRecord must match the frame's layout.
    if (frame.size() != OZR_BRX2::kStatusFrameLength ||
        frame[OZR_BRX2::kFrameCodeOffset] != OZR_BRX2::D_COMU_CMD_GET_STATUS)
        return std::nullopt;
    OZR_BRX2::CoreStatusRecord status;
    std::memcpy(&status, frame.data() + OZR_BRX2::kFramePayloadOffset, sizeof status);
    return status;
}

bool BoardConversation::isReply(const ByteVector& frame)
{
    // The size test comes first so a frame too short to hold the direction byte is not read past
    // its end.
    return frame.size() > OZR_BRX2::kFrameDirectionOffset &&
           frame[OZR_BRX2::kFrameDirectionOffset] == OZR_BRX2::kDirectionReply;
}

// Waits until the limit; the overall deadline cuts it short. The limit
// text says why the limit was set.
BoardConversation::ByteVector BoardConversation::receive(Clock::time_point limit, const std::string& waitingFor,
                                                         const std::string& limitText)
{
    // Computed before the wait: when the deadline is no later than this read's limit, a time-out
    // is blamed on the whole run, and with equal times the deadline wins.
    const bool overall = mLimits.deadline <= limit;
    const std::optional<ByteVector> frame = mLink.receive(std::min(limit, mLimits.deadline));
    if (frame)
        return *frame;
    throw std::runtime_error("timed out waiting for " + waitingFor + ": " +
                             (overall ? std::string("the time-out of the whole run has passed") : limitText));
}

} // namespace paneldemo
