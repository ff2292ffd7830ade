#pragma once

#include "core_comp/CoreStatusRecord.h"
#include "demo/BoardLink.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace paneldemo {

// Requests and replies with the oven board over a BoardLink, one request at
// a time, with the status pushes that arrive meanwhile kept in order for
// nextStatus(). Every wait ends at the overall deadline; a reply that takes
// longer than the reply wait and a board that stops pushing its status for
// longer than the silence limit end the conversation as well. Each failure
// is thrown as std::runtime_error that says what was awaited.
class BoardConversation
{
public:
    using ByteVector = OZR_BRX2::ByteVector;
    using Clock = BoardLink::Clock;

    struct Limits
    {
        Clock::time_point deadline;
        std::chrono::milliseconds replyWait;
        std::chrono::milliseconds silence;
    };

    BoardConversation(BoardLink& link, const Limits& limits);

    // Sends the request and gives the first frame of its code that arrives
    // after it: the reply, or the request itself when the board echoes it
    // (its state does not handle the command).
    ByteVector request(const ByteVector& frame, const std::string& what);
    // Sends the request and expects the standard reply with result 0.
    void command(const ByteVector& frame, const std::string& what);
    // The next status push; waitingFor names what the caller waits for.
    OZR_BRX2::CoreStatusRecord nextStatus(const std::string& waitingFor);

    // The record of a status frame; none for a frame of another size.
    static std::optional<OZR_BRX2::CoreStatusRecord> statusOf(const ByteVector& frame);
    // Whether the frame is the board's reply rather than the echoed request.
    static bool isReply(const ByteVector& frame);

private:
    ByteVector receive(Clock::time_point limit, const std::string& waitingFor, const std::string& limitText);

    BoardLink& mLink;
    const Limits mLimits;
    std::deque<OZR_BRX2::CoreStatusRecord> mPushes;
};

} // namespace paneldemo
