#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreFrameCutter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// Plays the panel on loopback: listens on 127.0.0.1 with a free port,
// accepts the oven board's connection, sends bytes in whatever pieces a test
// wants (with pauses in between) and records every frame that the board
// sends back, replies and pushes alike.
class PanelPeer
{
public:
    using ByteVector = OZR_BRX2::ByteVector;

    PanelPeer();
    ~PanelPeer();

    PanelPeer(const PanelPeer&) = delete;
    PanelPeer& operator=(const PanelPeer&) = delete;

    std::uint16_t port() const { return mPort; }

    // Accepts the board's next connection; false after timeoutMs.
    bool acceptBoard(int timeoutMs);
    // Closes the board's connection, as a panel that goes away.
    void closeBoard();

    // Sends the bytes in one write.
    bool send(const ByteVector& bytes);
    // Sends each part in a write of its own, pausing pauseMs in between.
    bool sendParts(const std::vector<ByteVector>& parts, int pauseMs);
    // Cuts the bytes into pieces of pieceSize and sends them as sendParts.
    bool sendPieces(const ByteVector& bytes, std::size_t pieceSize, int pauseMs);
    // The frames one after the other, to be sent as one piece.
    static ByteVector joined(const std::vector<ByteVector>& frames);

    // Waits until at least count frames have arrived.
    bool waitForFrames(std::size_t count, int timeoutMs) const;
    // Waits until the board has closed the connection.
    bool waitForClose(int timeoutMs) const;

    std::vector<ByteVector> frames() const;
    std::vector<ByteVector> framesWithCode(std::uint8_t code) const;
    std::size_t frameCount() const;
    // A frame with a length field below 4 arrived; nothing after it is cut.
    bool streamCorrupted() const;
    void clearFrames();

private:
    void receiveLoop(int fd);
    void stopReceiver();

    int mListenFd;
    std::uint16_t mPort;
    int mBoardFd;
    std::thread mReceiver;
    std::atomic<bool> mbStop;

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    OZR_BRX2::CoreFrameCutter mCutter;
    std::vector<ByteVector> mFrames;
    bool mbCorrupted;
    bool mbClosed;
};

} // namespace testsupport
