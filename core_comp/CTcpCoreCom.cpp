/*
 * Implements the core-protocol transport over TCP, run on its own thread. run() calls serve(),
 * which connects as client or server, announces the connection, serves it as responder or
 * requestor until it breaks or the thread is interrupted, and then disconnects. Callers queue
 * frames through queueReply(), which hands out receipt numbers. Answers are stored under those
 * receipts for waitResponse() and findByReceipt(). Socket handles are shared under mSocketMutex.
 * While the thread runs, only it closes them, and other threads only shut them down. disconnect()
 * interrupts the thread and wakes both condition variables so that every wait ends.
 */
#include "core_comp/CTcpCoreCom.h"

#include "core_comp/CBrx2Exception.h"
#include "core_comp/CoreQueueDump.h"
#include "core_comp/NetworkRecovery.h"
#include "platform/Clock.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace OZR_BRX2 {

namespace {

// Every poll and condition wait is bounded by this interval, so an interruption is noticed within
// about one second.
constexpr int kPollMs = 1000;
// The pace between connect passes is slept in these steps, so an interruption ends it within 100
// ms.
constexpr std::uint64_t kPaceStepMs = 100;
constexpr std::uint64_t kReceivePauseMs = 50;
// countFailedConnect() counts 1 to 4, and the fifth consecutive client failure resets the count
// and triggers recovery.
constexpr int kFailedConnectsBeforeRecovery = 5;
constexpr int kSendBufferSize = 2048;
constexpr int kListenBacklog = 10;
const char* const kLocalAddress = "127.0.0.1";
// Any of these in revents means the connection can no longer be used.
constexpr short kErrorEvents = POLLERR | POLLHUP | POLLNVAL;
// Frames are small and written whole; without TCP_NODELAY a second frame
// waits for the peer's delayed acknowledgement of the first. The round-trip
// benchmark builds a copy of the board with KILN_TCP_NODELAY=0 to measure
// that wait; every program of the tree keeps it on.
#ifndef KILN_TCP_NODELAY
#define KILN_TCP_NODELAY 1
#endif
constexpr int kNoDelay = KILN_TCP_NODELAY;

// Waits for events on fd; the result of poll(), revents filled in.
int pollSocket(int fd, short events, int timeoutMs, short& revents)
{
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    revents = entry.revents;
    return ready;
}

std::string addressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

// The host must already be in network byte order; only the port is converted here.
sockaddr_in makeAddress(in_addr_t host, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = host;
    return address;
}

int newSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The exception leaves run() through its catch, which disconnects before rethrowing.
    if (fd < 0)
        throw CBrx2Exception("Can't create a new socket");
    return fd;
}

} // namespace

// Mode and role are fixed for the object, while the configuration can be replaced through
// setConfig(). The receive buffer holds one maximum-length frame.
CTcpCoreCom::CTcpCoreCom(int connectionMode, int communicationRole, const CoreComConfig& config,
                         ReceiveCallback callback)
    : mConnectionMode(connectionMode)
    , mCommunicationRole(communicationRole)
    , mConfig(config)
    , mReceiveCallback(std::move(callback))
    , mPortInUse(0)
    , mSocket(-1)
    , mListenSocket(-1)
    , mFailedConnects(0)
    , mReceiptCounter(0)
    , mbConnected(false)
    , mbBroken(false)
    , mIoBuffer(IO_BUFFER_SIZE, 0)
{
    std::printf("TCP/IP CTcpCoreCom configuration:\n");
    std::printf("   addr    = %s\n", config.address.c_str());
    std::printf("   port    = %u\n", config.port);
    std::printf("   retry   = %u\n", config.retries);
}

CTcpCoreCom::~CTcpCoreCom()
{
    std::printf("Destroying TCP/IP communication object\n");
    // Wakes and stops a serving thread at once; whatever it leaves open is
    // closed once it has ended.
    disconnect();
    join();
    closeSockets();
}

void CTcpCoreCom::run()
{
    std::printf("Start TCP/IP communication thread %lu at %p\n", static_cast<unsigned long>(pthread_self()),
                static_cast<void*>(this));
    try {
        serve();
    } catch (...) {
        // The thread base reports the exception; the connection goes first.
        disconnect();
        throw;
    }
}

void CTcpCoreCom::serve()
{
    if (!connectWithRetries())
        return;
    if (isInterrupted()) {
        std::fprintf(stderr, "Communication thread has been notified to interrupt, disconnecting...\n");
    } else {
        // An empty chunk tells the receive callback that a connection has just been made, before
        // any data.
        deliver(ByteVector());
        serveByRole();
    }
    // This is reached after interruption, a broken connection or an unknown role. When
    // connectWithRetries() gives up, it has already disconnected.
    disconnect();
}

CoreComConfig CTcpCoreCom::currentConfig() const
{
    // The copy is taken under the lock so that a concurrent setConfig() cannot change the values
    // mid-use.
    std::lock_guard<std::mutex> guard(mConfigMutex);
    return mConfig;
}

// False when the passes gave up by count (the transport is then already
// disconnected); true when connected or interrupted.
bool CTcpCoreCom::connectWithRetries()
{
    // Pace and retries are read once for all passes. The address and port are reread on each
    // client attempt.
    const CoreComConfig config = currentConfig();
    for (std::uint32_t pass = 1; !isInterrupted(); ++pass) {
        std::printf("Trying to connect #%d...\n", static_cast<int>(pass));
        // With retries = 3, passes 1 and 2 try to connect and pass 3 stops before trying. A value
        // of 0 never stops by count.
        if (config.retries != 0 && pass == config.retries) {
            std::printf("Maximum amount of retries reached. Abort ...\n");
            disconnect();
            return false;
        }
        if (connectByMode()) {
            std::printf("Connection successfull\n");
            return true;
        }
        std::printf("Pace phase %u seconds...\n", config.pace);
        sleepPace(config.pace);
    }
    return true;
}

void CTcpCoreCom::sleepPace(std::uint32_t seconds)
{
    const platform::Clock& clock = platform::Clock::instance();
    // The product is 64-bit. For example, a pace of 2 seconds is 20 steps of 100 ms, and a pace of
    // 0 sleeps not at all.
    for (std::uint64_t slept = 0; slept < seconds * 1000ull && !isInterrupted(); slept += kPaceStepMs)
        clock.sleepMs(kPaceStepMs);
}

void CTcpCoreCom::serveByRole()
{
    switch (mCommunicationRole) {
    case RESPONDER:
        std::printf("Operating in responder mode\n");
        respond();
        break;
    case REQUESTOR:
        std::printf("Operating in requestor mode\n");
        request();
        break;
    // With an unknown role the connection is not served, and serve() disconnects at once.
    default:
        std::printf("Undefined communication role\n");
        break;
    }
}

void CTcpCoreCom::setConfig(const CoreComConfig& config)
{
    std::lock_guard<std::mutex> guard(mConfigMutex);
    mConfig = config;
}

bool CTcpCoreCom::connectByMode()
{
    switch (mConnectionMode) {
    case CONNECT:
        return connectToCounterpart();
    case LISTEN:
        return listenForCounterpart();
    // An unknown mode fails every pass, so the passes only pace until the retry count or an
    // interruption ends them.
    default:
        std::fprintf(stderr, "Unknown connection mode\n");
        return false;
    }
}

bool CTcpCoreCom::connectToCounterpart()
{
    const CoreComConfig config = currentConfig();
    const std::uint16_t port = static_cast<std::uint16_t>(config.port);
    std::string address = config.address;
    if (address.empty()) {
        std::printf("No IP address provided. Using 127.0.0.1 (local).\n");
        address = kLocalAddress;
    }
    const int fd = newSocket();
    in_addr host{};
    // Only numeric IPv4 text is accepted. A host name counts as a failed connect.
    const bool valid = ::inet_pton(AF_INET, address.c_str(), &host) == 1;
    if (!valid || !connectSocket(fd, makeAddress(host.s_addr, port))) {
        std::fprintf(stderr, "Can't connect to %s:%d\n", address.c_str(), port);
        ::close(fd);
        // An attempt ended by interruption does not count toward network recovery.
        if (!isInterrupted())
            countFailedConnect(config.networkRecovery);
        return false;
    }
    // A success resets the count, so recovery needs consecutive client failures.
    mFailedConnects = 0;
    std::printf("Successfully connected to %s:%d\n", address.c_str(), port);
    configureSocket(fd);
    adoptConnection(fd, address, port);
    return true;
}

// Connects without blocking the thread beyond one poll interval, so that an
// interruption ends a pending attempt.
bool CTcpCoreCom::connectSocket(int fd, const sockaddr_in& target)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    // EINTR leaves the connect in progress, so it is polled like EINPROGRESS.
    if (result != 0 && errno != EINPROGRESS && errno != EINTR)
        return false;
    while (result != 0) {
        if (isInterrupted())
            return false;
        short revents = 0;
        const int ready = pollSocket(fd, POLLOUT, kPollMs, revents);
        if (ready < 0)
            return false;
        // A quiet interval only rechecks interruption. There is no overall limit; the kernel
        // decides when the attempt ends.
        if (ready == 0)
            continue;
        int error = 0;
        socklen_t length = sizeof error;
        // Becoming writable alone does not mean success; SO_ERROR carries the result of the
        // connect.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return false;
        result = 0;
    }
    ::fcntl(fd, F_SETFL, flags);
    return true;
}

void CTcpCoreCom::countFailedConnect(bool networkRecovery)
{
    if (mFailedConnects + 1 < kFailedConnectsBeforeRecovery) {
        ++mFailedConnects;
        return;
    }
    mFailedConnects = 0;
    // With recovery disabled, the count still resets, so the warning repeats every fifth failure.
    if (!networkRecovery) {
        std::printf("WARNING: ETH RECOVERY IS DISABLED FROM THE COMMAND LINE!\n");
        return;
    }
    NetworkRecovery::trigger();
}

void CTcpCoreCom::configureSocket(int fd)
{
    // A send blocked for one second gives up. Each failed option is only logged.
    const timeval timeout{1, 0};
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0)
        std::printf("SO_SNDTIMEO %ld.%09ld failed\n", static_cast<long>(timeout.tv_sec),
                    static_cast<long>(timeout.tv_usec) * 1000L);
    const int bufferSize = kSendBufferSize;
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize) != 0)
        std::printf("SO_SNDBUF %d failed\n", bufferSize);
    // With lingering on, close() waits at most one second for unsent data.
    const linger lingering{1, 1};
    if (::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lingering, sizeof lingering) != 0)
        std::printf("SO_LINGER %d + %d failed\n", lingering.l_onoff, lingering.l_linger);
    const int noDelay = kNoDelay;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0)
        std::printf("TCP_NODELAY failed\n");
}

bool CTcpCoreCom::listenForCounterpart()
{
    const CoreComConfig config = currentConfig();
    std::printf("Listening on port %d\n", static_cast<std::uint16_t>(config.port));
    {
        std::lock_guard<std::mutex> guard(mSocketMutex);
        // A previous connection is closed before waiting for a new one.
        closeSocket(mSocket, true);
    }
    // The listening socket is kept between passes and only opened when none exists.
    if (mListenSocket < 0 && !openListeningSocket(config))
        return false;
    const int fd = acceptConnection();
    if (fd < 0) {
        // After an accept failure that is not an interruption, the listening socket is closed, so
        // the next pass binds anew.
        if (isInterrupted())
            return false;
        std::lock_guard<std::mutex> guard(mSocketMutex);
        closeSocket(mListenSocket, true);
        std::fprintf(stderr, "Can't accept incoming connection\n");
        return false;
    }
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length);
    // The bound local port is recorded, not the peer's port.
    const std::uint16_t port = portInUse();
    adoptConnection(fd, addressText(peer), port);
    std::printf("%s successfully connected to port %d\n", addressText(peer).c_str(), port);
    return true;
}

// Binds to the configured address, or to every address when none is given.
bool CTcpCoreCom::openListeningSocket(const CoreComConfig& config)
{
    const int fd = newSocket();
    const int reuse = 1;
    // SO_REUSEADDR lets the port be bound again soon after an earlier socket on it was closed.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
        std::fprintf(stderr, "Can't set socket options\n");
        ::close(fd);
        return false;
    }
    // Defaults to every address; inet_pton() overwrites it only when an address is configured.
    in_addr host{htonl(INADDR_ANY)};
    const std::uint16_t port = static_cast<std::uint16_t>(config.port);
    const bool valid = config.address.empty() || ::inet_pton(AF_INET, config.address.c_str(), &host) == 1;
    sockaddr_in local = makeAddress(host.s_addr, port);
    if (!valid || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        std::fprintf(stderr, "Can't bind socket to port %d\n", port);
        ::close(fd);
        return false;
    }
    if (::listen(fd, kListenBacklog) != 0) {
        std::fprintf(stderr, "Can't listen to socket\n");
        ::close(fd);
        return false;
    }
    // The actual bound port is read back. With port 0 configured, this is the port the kernel
    // chose.
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    {
        std::lock_guard<std::mutex> guard(mInfoMutex);
        mPortInUse = ntohs(local.sin_port);
    }
    std::lock_guard<std::mutex> guard(mSocketMutex);
    mListenSocket = fd;
    return true;
}

// Waits for one connection in poll intervals so that an interruption ends
// the wait; -1 on failure or interruption.
int CTcpCoreCom::acceptConnection()
{
    while (!isInterrupted()) {
        short revents = 0;
        const int ready = pollSocket(mListenSocket, POLLIN, kPollMs, revents);
        // POLLNVAL means the handle is no longer open.
        if (ready < 0 || (ready > 0 && (revents & POLLNVAL)))
            return -1;
        if (ready == 0)
            continue;
        const int fd = ::accept4(mListenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            return fd;
        // Transient accept errors go round the loop again; any other error fails the pass.
        if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
            return -1;
    }
    return -1;
}

void CTcpCoreCom::adoptConnection(int fd, const std::string& peer, std::uint16_t port)
{
    {
        std::lock_guard<std::mutex> guard(mInfoMutex);
        mPeerAddress = peer;
        mPortInUse = port;
    }
    {
        std::lock_guard<std::mutex> guard(mSocketMutex);
        mSocket = fd;
    }
    // The flag is set only after the handle is published, so sendStep() never sees "connected"
    // with a stale socket.
    mbConnected = true;
    mbBroken = false;
}

void CTcpCoreCom::respond()
{
    while (!isInterrupted() && !mbBroken) {
        SendResult result;
        // Queued frames are sent until the queue is empty or a send fails, then one receive waits
        // up to a second.
        do {
            result = sendStep();
        } while (result == SendResult::Sent || result == SendResult::Exchanged);
        if (isInterrupted() || mbBroken)
            break;
        receiveChunk();
    }
}

void CTcpCoreCom::request()
{
    while (!isInterrupted() && !mbBroken) {
        // Sent, Exchanged and Failed all loop straight back. Only an empty queue waits, up to one
        // poll interval, for queueReply()'s notification.
        if (sendStep() != SendResult::Idle)
            continue;
        std::unique_lock<std::mutex> lock(mSendMutex);
        mSendWake.wait_for(lock, std::chrono::milliseconds(kPollMs),
                           [this] { return !mSendQueue.empty() || isInterrupted(); });
    }
}

void CTcpCoreCom::receiveChunk()
{
    short revents = 0;
    const int ready = pollSocket(mSocket, POLLIN, kPollMs, revents);
    if (ready == 0)
        return;
    if (ready < 0 || (revents & kErrorEvents)) {
        hangUp();
        return;
    }
    // A chunk is whatever one recv() returns, which can be part of a frame or more than one frame.
    const ssize_t got = ::recv(mSocket, mIoBuffer.data(), mIoBuffer.size(), 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    // An error other than a transient one, or an orderly close, breaks the connection.
    if (got <= 0) {
        // The peer has closed its side: nothing more will arrive.
        if (got == 0)
            deliver(ByteVector());
        hangUp();
        return;
    }
    deliver(ByteVector(mIoBuffer.begin(), mIoBuffer.begin() + got));
    // After each delivered chunk the loop pauses before sending queued frames again.
    platform::Clock::instance().sleepMs(kReceivePauseMs);
}

void CTcpCoreCom::hangUp()
{
    // Only marks the connection broken. The serving loop ends, and serve() disconnects.
    mbBroken = true;
    std::fprintf(stderr, "Do Active listen: Remote site of connection hung up\n");
    std::fprintf(stderr, "connection failed!\n");
}

void CTcpCoreCom::deliver(ByteVector chunk)
{
    // Without a callback, received data is dropped. The callback runs on the thread that received
    // the data.
    if (mReceiveCallback)
        mReceiveCallback(std::move(chunk));
}

CTcpCoreCom::SendResult CTcpCoreCom::sendStep()
{
    if (!mbConnected)
        return SendResult::Idle;
    QueuedFrame item;
    // The frame is taken off the queue before writing, so a frame whose send fails is not retried.
    if (!takeQueued(item))
        return SendResult::Idle;
    // An empty frame writes nothing. With an answer expected, it only waits for the peer's next
    // data.
    if (!item.frame.empty()) {
        const int sent = writeFrame(item.frame);
        // Zero means the socket never became writable; writeFrame() has already marked the
        // connection broken.
        if (sent == 0)
            return SendResult::Failed;
        if (sent < 0) {
            std::fprintf(stderr, "Can't send data. Connection broken?!\n");
            disconnect();
            return SendResult::Failed;
        }
    }
    if (!item.answerExpected)
        return SendResult::Sent;
    // A missed answer leaves its receipt without a response, so waitResponse() for it runs until
    // its own timeout.
    return awaitAnswer(item.receipt) ? SendResult::Exchanged : SendResult::Failed;
}

bool CTcpCoreCom::takeQueued(QueuedFrame& item)
{
    std::lock_guard<std::mutex> guard(mSendMutex);
    if (mSendQueue.empty())
        return false;
    item = std::move(mSendQueue.front());
    mSendQueue.pop_front();
    return true;
}

bool CTcpCoreCom::awaitAnswer(int receipt)
{
    short revents = 0;
    const int ready = pollSocket(mSocket, POLLIN, kPollMs, revents);
    // A quiet second or a poll error fails the exchange without marking the connection broken.
    if (ready <= 0)
        return false;
    if (revents & kErrorEvents) {
        mbBroken = true;
        return false;
    }
    ByteVector answer(IO_BUFFER_SIZE);
    // One recv() is taken as the whole answer. It is both stored under the receipt and delivered
    // to the callback.
    const ssize_t got = ::recv(mSocket, answer.data(), answer.size(), 0);
    if (got <= 0) {
        std::printf("No answer received. Connection broken?!\n");
        // Only an orderly close marks the connection broken; a receive error just fails this
        // exchange.
        if (got == 0)
            mbBroken = true;
        return false;
    }
    answer.resize(static_cast<std::size_t>(got));
    storeResponse(receipt, answer);
    deliver(answer);
    std::lock_guard<std::mutex> guard(mResponseMutex);
    mResponseArrived.notify_all();
    return true;
}

void CTcpCoreCom::storeResponse(int receipt, const ByteVector& data)
{
    std::lock_guard<std::mutex> guard(mResponseMutex);
    mResponseQueue.push_back(Response{receipt, data});
}

std::string CTcpCoreCom::responseQueueText() const
{
    std::string text;
    std::lock_guard<std::mutex> guard(mResponseMutex);
    for (const Response& response : mResponseQueue)
        CoreQueueDump::appendElement(text, response.receipt, response.data);
    return text;
}

bool CTcpCoreCom::hasResponse(int receipt) const
{
    return std::any_of(mResponseQueue.begin(), mResponseQueue.end(),
                       [receipt](const Response& response) { return response.receipt == receipt; });
}

// Writes the whole frame under the socket lock. Gives the bytes written, 0
// when the socket did not become writable (the connection is then broken)
// and -1 when a send failed.
int CTcpCoreCom::writeFrame(const ByteVector& frame)
{
    std::lock_guard<std::mutex> guard(mSocketMutex);
    if (mSocket < 0)
        return -1;
    std::size_t written = 0;
    while (written < frame.size()) {
        short revents = 0;
        // Each part of the frame may wait one poll interval to become writable.
        if (pollSocket(mSocket, POLLOUT, kPollMs, revents) <= 0) {
            mbBroken = true;
            return written == 0 ? 0 : -1;
        }
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE.
        const ssize_t sent = ::send(mSocket, frame.data() + written, frame.size() - written, MSG_NOSIGNAL);
        if (sent > 0) {
            written += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (sent < 0 && errno == EPIPE)
            std::fprintf(stderr, "Signal SIGPIPE occured. Connection broken?!\r\n");
        // Part of a frame on the wire spoils the stream for every later frame.
        if (written > 0)
            mbBroken = true;
        return -1;
    }
    return static_cast<int>(written);
}

bool CTcpCoreCom::refuseOversize(const ByteVector& frame)
{
    // A frame over IO_BUFFER_SIZE is refused, so queueReply() and sendDirect() then return 0.
    if (frame.size() <= IO_BUFFER_SIZE)
        return false;
    std::fprintf(stderr, "Frame of %zu byte(s) exceeds the I/O buffer of %zu bytes, not sent\n", frame.size(),
                 IO_BUFFER_SIZE);
    return true;
}

void CTcpCoreCom::disconnect()
{
    std::printf("Shutting down TCP/IP connection ...\n");
    // Cleared first, so sendStep() goes idle before the sockets close.
    mbConnected = false;
    closeSockets();
    // Queued frames and responses not yet fetched are dropped.
    clearQueues();
    interrupt();
    // After a disconnect, isBroken() reads false.
    mbBroken = false;
    {
        std::lock_guard<std::mutex> guard(mSendMutex);
        // Wakes request() and waitResponse() so that they see the interruption.
        mSendWake.notify_all();
    }
    std::lock_guard<std::mutex> guard(mResponseMutex);
    mResponseArrived.notify_all();
}

void CTcpCoreCom::closeSockets()
{
    // Only the serving thread closes its sockets while it runs; any other
    // caller shuts them down, which wakes that thread, and leaves the handle
    // to it, so that no handle is reused under its feet.
    const bool release = isOwnThread() || !isRunning();
    std::lock_guard<std::mutex> guard(mSocketMutex);
    const bool wasOpen = mSocket >= 0;
    closeSocket(mSocket, release);
    // "Disconnected" is logged only when a connection was actually closed here.
    if (wasOpen && release) {
        std::lock_guard<std::mutex> infoGuard(mInfoMutex);
        if (!mPeerAddress.empty())
            std::printf("Disconnected from %s\n", mPeerAddress.c_str());
    }
    closeSocket(mListenSocket, release);
}

// Caller holds mSocketMutex.
void CTcpCoreCom::closeSocket(int& fd, bool release)
{
    if (fd < 0)
        return;
    if (!release) {
        ::shutdown(fd, SHUT_RDWR);
        return;
    }
    std::printf("Close socket %d\n", fd);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    // Resetting to -1 makes a second close of the same handle a no-op.
    fd = -1;
}

void CTcpCoreCom::clearQueues()
{
    {
        // The two locks are taken one after the other, never held together.
        std::lock_guard<std::mutex> guard(mSendMutex);
        mSendQueue.clear();
    }
    std::lock_guard<std::mutex> guard(mResponseMutex);
    mResponseQueue.clear();
}

bool CTcpCoreCom::isConnected() const
{
    return mbConnected;
}

bool CTcpCoreCom::isBroken() const
{
    return mbBroken;
}

void CTcpCoreCom::waitConnected()
{
    if (mbConnected)
        return;
    std::printf("Wait until connected ...\n");
    // There is no timeout. The check runs once a second until the serving thread connects.
    while (!mbConnected) {
        std::printf("Not yet connected. Wait 1 second ...\n");
        platform::Clock::instance().sleepMs(1000);
    }
    std::printf("Successfully connected\n");
}

std::string CTcpCoreCom::configText() const
{
    std::lock_guard<std::mutex> guard(mInfoMutex);
    // Before any connection the address is empty, giving ":0", or ":port" while listening.
    return mPeerAddress + ":" + std::to_string(mPortInUse);
}

std::uint16_t CTcpCoreCom::portInUse() const
{
    std::lock_guard<std::mutex> guard(mInfoMutex);
    return mPortInUse;
}

int CTcpCoreCom::queueReply(const ByteVector& frame, bool answerExpected)
{
    if (refuseOversize(frame))
        return 0;
    std::lock_guard<std::mutex> guard(mSendMutex);
    // Receipts start at 1, so the 0 returned for a refused frame never names a queued one.
    const int receipt = ++mReceiptCounter;
    mSendQueue.push_back(QueuedFrame{receipt, frame, answerExpected});
    mSendWake.notify_all();
    return receipt;
}

int CTcpCoreCom::sendDirect(const ByteVector& frame)
{
    // Bypasses the queue but writes under the same socket lock, so its frames never interleave
    // with the thread's.
    if (refuseOversize(frame) || !mbConnected || mbBroken)
        return 0;
    return writeFrame(frame);
}

int CTcpCoreCom::waitResponse(int receipt, unsigned timeoutSeconds)
{
    const platform::Clock& clock = platform::Clock::instance();
    const std::uint64_t start = clock.nowMs();
    // Returns 0 once the receipt is stored and 1 on interruption. With a timeout of 0 it waits
    // indefinitely.
    for (;;) {
        if (isInterrupted())
            return 1;
        {
            std::unique_lock<std::mutex> lock(mResponseMutex);
            mResponseArrived.wait_for(lock, std::chrono::milliseconds(kPollMs),
                                      [this, receipt] { return hasResponse(receipt) || isInterrupted(); });
            if (hasResponse(receipt))
                return 0;
        }
        // The limit is checked after each wait of up to a second. With 5 seconds, the disconnect
        // and exception come at 5 to about 6 seconds.
        if (timeoutSeconds >= 1 && clock.nowMs() - start >= timeoutSeconds * 1000ull) {
            std::fprintf(stderr, "Disconnect because of timeout occured\n");
            disconnect();
            throw CBrx2Exception("Timeout occured while waiting for response");
        }
    }
}

void CTcpCoreCom::findByReceipt(int receipt, ByteVector& out)
{
    std::lock_guard<std::mutex> guard(mResponseMutex);
    const auto found = std::find_if(mResponseQueue.begin(), mResponseQueue.end(),
                                    [receipt](const Response& response) { return response.receipt == receipt; });
    if (found == mResponseQueue.end()) {
        std::fprintf(stderr, "Can't find response with receipt number %d\n", receipt);
        return;
    }
    // The data is appended to out and the response removed. An unknown receipt leaves out
    // unchanged.
    out.insert(out.end(), found->data.begin(), found->data.end());
    mResponseQueue.erase(found);
}

void CTcpCoreCom::flush()
{
    std::printf("Flush send queue ...\n");
    // sendStep() runs on the caller's thread, and the first result other than Exchanged ends the
    // flush. A frame sent without an expected answer therefore stops it after being written.
    while (sendStep() == SendResult::Exchanged) {
    }
    std::printf("Send queue flushed\n");
}

} // namespace OZR_BRX2
