#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/Thread.h"
#include "panel/CoreLinkTiming.h"
#include "panel/LinkMutex.h"

#include <atomic>

// The socket side of one oven connection: it owns the socket and sends
// frames with the rule that per oven at most one request waits for its
// reply at a time (a locked request). A locked request does not block its
// own sender; it delays the next send to the same oven until the reply with
// its command code arrives, the socket closes, or the waits run out.
class Com : public OZR_BRX2::Thread
{
public:
    Com(int socket, const CoreLinkTiming& timing);
    ~Com() override;

    bool isConnected() const;

    // Sends the whole frame; false when the socket is closed or the write
    // fails (which disconnects).
    bool send(OZR_BRX2::ByteVector& frame, bool lock);
    bool sendLocked(OZR_BRX2::ByteVector& frame) { return send(frame, true); }
    bool sendUnlocked(OZR_BRX2::ByteVector& frame) { return send(frame, false); }

    // Releases the locked request when it has this command code.
    void unlock(int code);
    // Waits while a request with this code is locked; false once the socket
    // is closed.
    bool waitForUnlock(int code);
    int lockedCode() const { return miLockedCode.load(); }

    // Interrupts the thread, closes the socket and marks the thread
    // finished.
    virtual void disconnect();

protected:
    const CoreLinkTiming& timing() const { return mTiming; }
    // The descriptor for the receive loop: valid for the object's whole
    // life, shut down (not closed) by disconnect.
    int rawSocket() const { return miRawSocket; }

private:
    void closeSocket();
    void waitWhileLocked();
    bool writeAll(const OZR_BRX2::ByteVector& frame);

    const CoreLinkTiming mTiming;
    // Guards miSocket and serialises the writes of concurrent senders.
    mutable LinkMutex mSocketMutex;
    int miSocket;
    const int miRawSocket;
    std::atomic<int> miLockedCode;
};
