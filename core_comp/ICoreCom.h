#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreComConfig.h"
#include "core_comp/Thread.h"

#include <functional>
#include <string>

namespace OZR_BRX2 {

// Transport of the core protocol: one connection at a time, served on the
// object's own thread. Frames are opaque byte vectors here.
class ICoreCom : public Thread
{
public:
    // Receives every chunk of bytes as it arrives; a chunk may hold part of
    // a frame or several frames. An empty chunk marks a stream boundary: a
    // new connection begins, or the peer closed its side.
    using ReceiveCallback = std::function<void(ByteVector)>;

    ~ICoreCom() override = default;

    virtual void setConfig(const CoreComConfig& config) = 0;
    virtual bool connectByMode() = 0;
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
    virtual bool isBroken() const = 0;
    virtual void waitConnected() = 0;
    // Peer address, ":", port in use.
    virtual std::string configText() const = 0;
    // Queues a frame for the transport thread; gives its receipt number.
    virtual int queueReply(const ByteVector& frame, bool answerExpected) = 0;
    // Sends a frame at once from the calling thread; gives the bytes sent.
    virtual int sendDirect(const ByteVector& frame) = 0;
    // 0 once the answer to the receipt is stored, non-zero when interrupted.
    virtual int waitResponse(int receipt, unsigned timeoutSeconds) = 0;
    // Appends the stored answer to out and forgets it.
    virtual void findByReceipt(int receipt, ByteVector& out) = 0;
    virtual void flush() = 0;
};

} // namespace OZR_BRX2
