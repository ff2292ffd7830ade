#pragma once

#include "core_comp/CoreProtocol.h"
#include "core_comp/ICoreCom.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

struct sockaddr_in;

namespace OZR_BRX2 {

// The core-protocol transport over TCP. As a client it connects to the
// counterpart (retries and pace between attempts, network recovery after
// repeated failures); as a server it accepts one connection. It then serves
// the connection until it breaks or the thread is interrupted, as responder
// (every received chunk goes to the receive callback, queued frames are sent
// in between) or as requestor (queued frames are sent one by one, each
// optionally followed by the peer's answer, stored under its receipt).
//
// Frames reach the socket whole: the transport thread and callers of
// sendDirect() write under one lock per frame. Writes never raise SIGPIPE.
class CTcpCoreCom : public ICoreCom
{
public:
    enum ConnectionMode : int
    {
        CONNECT = 0,
        LISTEN = 1,
    };
    enum CommunicationRole : int
    {
        RESPONDER = 0,
        REQUESTOR = 1,
    };

    static constexpr std::size_t IO_BUFFER_SIZE = kCoreMaxFrameLength;

    CTcpCoreCom(int connectionMode, int communicationRole, const CoreComConfig& config, ReceiveCallback callback);
    // Stops a serving thread at once, waits for it and closes the connection.
    ~CTcpCoreCom() override;

    void run() override;

    void setConfig(const CoreComConfig& config) override;
    bool connectByMode() override;
    void disconnect() override;
    bool isConnected() const override;
    bool isBroken() const override;
    void waitConnected() override;
    std::string configText() const override;
    int queueReply(const ByteVector& frame, bool answerExpected) override;
    int sendDirect(const ByteVector& frame) override;
    int waitResponse(int receipt, unsigned timeoutSeconds) override;
    void findByReceipt(int receipt, ByteVector& out) override;
    void flush() override;

    // The port of the current connection, or the bound port when listening.
    std::uint16_t portInUse() const;
    // The stored responses as a diagnostic dump (CoreQueueDump), oldest
    // first; empty when none is stored.
    std::string responseQueueText() const;

private:
    struct QueuedFrame
    {
        int receipt;
        ByteVector frame;
        bool answerExpected;
    };
    struct Response
    {
        int receipt;
        ByteVector data;
    };
    enum class SendResult
    {
        Idle,      // nothing queued or not connected
        Sent,      // a frame went out, no answer expected
        Exchanged, // a frame went out and its answer was stored
        Failed,
    };

    CoreComConfig currentConfig() const;
    void serve();
    bool connectWithRetries();
    void sleepPace(std::uint32_t seconds);
    void serveByRole();

    bool connectToCounterpart();
    bool connectSocket(int fd, const sockaddr_in& target);
    void countFailedConnect(bool networkRecovery);
    static void configureSocket(int fd);
    bool listenForCounterpart();
    bool openListeningSocket(const CoreComConfig& config);
    int acceptConnection();
    void adoptConnection(int fd, const std::string& peer, std::uint16_t port);

    void respond();
    void request();
    void receiveChunk();
    void hangUp();
    void deliver(ByteVector chunk);

    SendResult sendStep();
    bool takeQueued(QueuedFrame& item);
    bool awaitAnswer(int receipt);
    void storeResponse(int receipt, const ByteVector& data);
    bool hasResponse(int receipt) const;
    int writeFrame(const ByteVector& frame);
    static bool refuseOversize(const ByteVector& frame);

    void closeSockets();
    void closeSocket(int& fd, bool release);
    void clearQueues();

    const int mConnectionMode;
    const int mCommunicationRole;
    CoreComConfig mConfig;
    const ReceiveCallback mReceiveCallback;
    std::string mPeerAddress;
    std::uint16_t mPortInUse;
    int mSocket;
    int mListenSocket;
    int mFailedConnects;
    std::deque<QueuedFrame> mSendQueue;
    std::deque<Response> mResponseQueue;
    int mReceiptCounter;
    std::atomic<bool> mbConnected;
    std::atomic<bool> mbBroken;

    mutable std::mutex mConfigMutex;   // mConfig
    mutable std::mutex mInfoMutex;     // mPeerAddress, mPortInUse
    std::mutex mSocketMutex;           // the socket handles; held while a frame is written
    std::mutex mSendMutex;             // mSendQueue, mReceiptCounter
    std::condition_variable mSendWake; // a frame was queued
    mutable std::mutex mResponseMutex; // mResponseQueue
    std::condition_variable mResponseArrived;
    ByteVector mIoBuffer; // receive buffer of the transport thread
};

} // namespace OZR_BRX2
