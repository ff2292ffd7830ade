#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreStatusRecord.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace demotest {

// Plays the oven board for the stand-in's classes: connects to the stand-in
// on loopback and answers each request with the frames the test's script
// gives for it (none: no answer). It can also push frames unasked. It
// records every request it received.
class ScriptedBoard
{
public:
    using ByteVector = OZR_BRX2::ByteVector;
    using Script = std::function<std::vector<ByteVector>(const ByteVector& request)>;

    explicit ScriptedBoard(Script script);
    ~ScriptedBoard();

    ScriptedBoard(const ScriptedBoard&) = delete;
    ScriptedBoard& operator=(const ScriptedBoard&) = delete;

    // Connects to 127.0.0.1 at the port and starts answering.
    bool connectTo(std::uint16_t port);
    bool send(const ByteVector& bytes);
    // Closes the connection, as a board that goes away.
    void close();

    std::vector<ByteVector> requests() const;

    // A status push with the state and phase number, other fields 0.
    static ByteVector statusPush(std::uint8_t state, std::uint16_t phase = 0);
    static ByteVector statusPush(const OZR_BRX2::CoreStatusRecord& status);
    static OZR_BRX2::CoreStatusRecord statusOf(std::uint8_t state, std::uint16_t phase = 0);

private:
    void serve();

    Script mScript;
    int mFd;
    std::atomic<bool> mbStop;
    std::thread mServer;
    mutable std::mutex mMutex;
    std::vector<ByteVector> mRequests;
};

} // namespace demotest
