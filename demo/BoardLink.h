#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreFrameCutter.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace paneldemo {

// The panel's end of the connection: listens on loopback, accepts the oven
// board (the board connects as the client), sends frames and hands out the
// frames the board sends, cut by CoreFrameCutter. Failures of the connection
// are thrown as std::runtime_error with a readable reason.
class BoardLink
{
public:
    using ByteVector = OZR_BRX2::ByteVector;
    using Clock = std::chrono::steady_clock;

    // Listens on 127.0.0.1 at the port; port 0 takes a free one.
    explicit BoardLink(std::uint16_t port);
    ~BoardLink();

    BoardLink(const BoardLink&) = delete;
    BoardLink& operator=(const BoardLink&) = delete;

    // The port listened on.
    std::uint16_t port() const { return mPort; }

    // Waits for the board's connection; false when the deadline passes.
    bool acceptBoard(Clock::time_point deadline);
    void send(const ByteVector& frame);
    // The next frame from the board; none when the deadline passes first.
    std::optional<ByteVector> receive(Clock::time_point deadline);

private:
    void readChunk();

    int mListenFd;
    int mBoardFd;
    std::uint16_t mPort;
    OZR_BRX2::CoreFrameCutter mCutter;
};

} // namespace paneldemo
