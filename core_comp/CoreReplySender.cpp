/*
 * Every member takes the one mutex before touching the transport pointer, so setTransport cannot
 * swap the transport while a reply is being queued or a frame written. With no transport each call
 * does nothing or returns false.
 */
#include "core_comp/CoreReplySender.h"

#include "core_comp/CoreFrame.h"

namespace OZR_BRX2 {

void CoreReplySender::setTransport(ICoreCom* transport)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mpTransport = transport;
}

bool CoreReplySender::hasTransport() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mpTransport != nullptr;
}

bool CoreReplySender::isConnected() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mpTransport && mpTransport->isConnected();
}

void CoreReplySender::sendReply(const ByteVector& frame) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mpTransport && !mpTransport->isInterrupted())
        mpTransport->queueReply(frame, false);
}

void CoreReplySender::sendStandardReply(std::uint8_t code, std::uint8_t result) const
{
    sendReply(CoreFrame::standardReply(code, result));
}

bool CoreReplySender::sendDirect(const ByteVector& frame) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (!mpTransport || !mpTransport->isConnected())
        return false;
    // Success means the transport reports having written every byte of the frame; a short or
    // failed write gives false.
    return mpTransport->sendDirect(frame) == static_cast<int>(frame.size());
}

} // namespace OZR_BRX2
