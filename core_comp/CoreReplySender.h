#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/ICoreCom.h"

#include <cstdint>
#include <mutex>

namespace OZR_BRX2 {

// The core application's way to the panel: the transport, once the
// communication loop has created it. Replies go through the transport's
// queue; the status push is written at once from the calling thread.
class CoreReplySender
{
public:
    void setTransport(ICoreCom* transport);
    bool hasTransport() const;
    bool isConnected() const;

    // Queued when a transport exists and its thread is not interrupted,
    // otherwise dropped.
    void sendReply(const ByteVector& frame) const;
    // [code, 0xFF, 0x00, 0x05, result]
    void sendStandardReply(std::uint8_t code, std::uint8_t result) const;
    // Written at once when the transport is connected; false otherwise.
    bool sendDirect(const ByteVector& frame) const;

private:
    mutable std::mutex mMutex; // the pointer, and the transport while in use
    ICoreCom* mpTransport = nullptr;
};

} // namespace OZR_BRX2
