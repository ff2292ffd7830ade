/*
 * Listens for oven boards on a TCP port, builds one CBrx2Core connection per accepted socket and
 * keeps a table of slots through which the rest of the panel finds an oven by position. One
 * process-wide instance is made by createInstance or instance and ended by destroyInstance. init
 * must run before start: it binds, sizes the slot table and listens. The listener thread owns the
 * list of live connections and releases them, while connections enter and leave the slot table
 * through addOven and removeOven under the table lock.
 */
#include "panel/CoreComManager.h"

#include "panel/CBrx2Core.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

// A function-local static, so the holder exists before the first call needs it.
std::unique_ptr<CoreComManager>& instanceHolder()
{
    static std::unique_ptr<CoreComManager> holder;
    return holder;
}

std::mutex& instanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string peerText(const sockaddr_storage& address)
{
    // Large enough for the longest textual IPv6 address; any family other than AF_INET is read as
    // IPv6.
    char text[48] = {};
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    else
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    return text;
}

} // namespace

CoreComManager::CoreComManager(const CoreLinkConfig& config, const CoreLinkTiming& timing)
    : mConfig(config)
    , mTiming(timing)
    , miListenSocket(-1)
    , mPeerAddress()
    , muSlotCount(0)
    , mSlots()
    , mTableLock(LinkLockOrder::Table)
{}

// The listener releases its connections when it ends; the table's handles
// go with the object.
CoreComManager::~CoreComManager()
{
    // The listener is joined first, so its releaseAll ends every live connection before the table
    // drops its own handles.
    interrupt();
    join();
    {
        LinkMutex::Guard guard(mTableLock);
        mSlots.clear();
    }
    if (miListenSocket >= 0)
        ::close(miListenSocket);
}

// Makes an instance with the default constructor when none exists, after which createInstance
// returns false.
CoreComManager& CoreComManager::instance()
{
    std::lock_guard<std::mutex> guard(instanceMutex());
    if (!instanceHolder())
        instanceHolder() = std::make_unique<CoreComManager>();
    return *instanceHolder();
}

bool CoreComManager::createInstance(const CoreLinkConfig& config, const CoreLinkTiming& timing)
{
    std::lock_guard<std::mutex> guard(instanceMutex());
    if (instanceHolder())
        return false;
    instanceHolder() = std::make_unique<CoreComManager>(config, timing);
    return true;
}

void CoreComManager::destroyInstance()
{
    // The instance is moved out under the mutex, so its destructor, which joins threads, runs
    // after the lock is released.
    std::unique_ptr<CoreComManager> ending;
    {
        std::lock_guard<std::mutex> guard(instanceMutex());
        ending = std::move(instanceHolder());
    }
}

void CoreComManager::init(unsigned slotCount)
{
    // Without a bind address: a passive look-up, any address.
    const bool anyAddress = mConfig.bindAddress.empty();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With a bind address, the address must be numeric: no name look-up takes place.
    hints.ai_flags = anyAddress ? AI_PASSIVE : AI_NUMERICHOST;
    addrinfo* addresses = nullptr;
    const int error =
        getaddrinfo(anyAddress ? nullptr : mConfig.bindAddress.c_str(), mConfig.service.c_str(), &hints, &addresses);
    if (error != 0) {
        std::fprintf(stderr, "CoreComManager: getaddrinfo: %s\n", gai_strerror(error));
        std::exit(EXIT_FAILURE);
    }
    // Only the descriptor of the bound socket is kept, so the list can be freed at once.
    const bool bound = bindFirst(addresses);
    freeaddrinfo(addresses);
    if (!bound) {
        std::fprintf(stderr, "CoreComManager: failed to bind\n");
        std::exit(EXIT_FAILURE);
    }
    {
        LinkMutex::Guard guard(mTableLock);
        muSlotCount = slotCount;
        // Other threads read the table through getCore and addOven, so it is sized under the lock.
        mSlots.resize(slotCount);
    }
    if (::listen(miListenSocket, 0) != 0) {
        std::perror("CoreComManager: listen");
        std::exit(1);
    }
}

bool CoreComManager::bindFirst(addrinfo* addresses)
{
    for (addrinfo* address = addresses; address; address = address->ai_next) {
        // Close-on-exec: a tool the panel starts (a daemon among them) must
        // not keep the ovens' port after the panel has ended.
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) {
            std::perror("CoreComManager: socket");
            continue;
        }
        const int reuse = 1;
        // Lets a restarted panel bind the port while connections from its previous run still
        // linger.
        if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
            std::perror("CoreComManager: setsockopt");
            std::exit(EXIT_FAILURE);
        }
        if (::bind(fd, address->ai_addr, address->ai_addrlen) != 0) {
            ::close(fd);
            std::perror("CoreComManager: bind");
            continue;
        }
        // The first address that binds wins; the remaining ones are not tried.
        miListenSocket = fd;
        return true;
    }
    return false;
}

// 0 before init or when the socket's address can't be read.
std::uint16_t CoreComManager::boundPort() const
{
    if (miListenSocket < 0)
        return 0;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(miListenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

void CoreComManager::run()
{
    std::deque<Connection> live;
    while (!isInterrupted()) {
        fd_set readSet;
        FD_ZERO(&readSet);
        FD_SET(miListenSocket, &readSet);
        // For example, 1500 ms becomes 1 s and 500000 µs; the time-out bounds how late an
        // interruption is noticed and how often reap runs.
        timeval timeout{mTiming.listenerWaitMs / 1000, (mTiming.listenerWaitMs % 1000) * 1000};
        const int ready = ::select(miListenSocket + 1, &readSet, nullptr, nullptr, &timeout);
        if (ready > 0 && FD_ISSET(miListenSocket, &readSet))
            acceptConnection(live);
        // Runs after every wake, including a time-out, so ended connections are freed without new
        // arrivals.
        reap(live);
    }
    releaseAll(live);
}

void CoreComManager::acceptConnection(std::deque<Connection>& live)
{
    socklen_t length = sizeof mPeerAddress;
    // mPeerAddress is overwritten on each accept; only the listener thread touches it.
    const int fd = ::accept4(miListenSocket, reinterpret_cast<sockaddr*>(&mPeerAddress), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        std::perror("accept");
        return;
    }
    try {
        // The listener's deque holds its own handle; the slot table gets one only through addOven.
        Connection connection = std::make_shared<OZR_BRX2::CBrx2Core>(fd, peerText(mPeerAddress), *this);
        live.push_back(connection);
        connection->start();
    } catch (const std::exception&) {
        ::close(fd);
    }
}

// A connection is released once it was marked finished and its receive
// thread has ended; a holder elsewhere keeps it alive a little longer.
void CoreComManager::reap(std::deque<Connection>& live)
{
    for (auto it = live.begin(); it != live.end();) {
        // A connection must both be marked finished and have its thread ended; either alone is not
        // enough.
        if ((*it)->isFinished() && !(*it)->isRunning())
            it = live.erase(it);
        else
            ++it;
    }
}

void CoreComManager::releaseAll(std::deque<Connection>& live)
{
    // Every connection is interrupted before any is joined, so they wind down side by side rather
    // than one after another.
    for (const Connection& connection : live)
        connection->interrupt();
    for (const Connection& connection : live)
        connection->join();
    live.clear();
}

bool CoreComManager::addOven(const Connection& connection)
{
    LinkMutex::Guard guard(mTableLock);
    // Refused when every slot is taken or the oven's own position lies outside the table.
    if (countOvens() >= muSlotCount)
        return false;
    const unsigned preferred = static_cast<unsigned>(connection->GetPosition());
    if (preferred >= muSlotCount)
        return false;
    const Connection holder = mSlots[preferred];
    // An oven that reconnects from the same peer address ends its old connection; if the slot is
    // still held afterwards, the new one goes to the first free slot, for example slot 0, and its
    // position becomes 0.
    if (holder && holder != connection && holder->peerAddress() == connection->peerAddress()) {
        std::printf("RECONNECT (%s): Replacing oven @POS %u (TYPE %d)\n", connection->peerAddress().c_str(), preferred,
                    connection->GetOvenType());
        holder->disconnect();
    }
    if (!mSlots[preferred]) {
        mSlots[preferred] = connection;
    } else {
        const int slot = firstFreeSlot();
        if (slot < 0)
            return false;
        mSlots[static_cast<unsigned>(slot)] = connection;
        connection->SetPosition(static_cast<std::uint8_t>(slot));
    }
    // Records when the oven joined the table, in seconds.
    connection->SetTime(static_cast<std::uint32_t>(std::time(nullptr)));
    return true;
}

int CoreComManager::firstFreeSlot() const
{
    for (unsigned slot = 0; slot < muSlotCount; ++slot) {
        if (!mSlots[slot])
            return static_cast<int>(slot);
    }
    return -1;
}

// Only the pointer is compared; every slot that holds it is emptied.
void CoreComManager::removeOven(const OZR_BRX2::CBrx2Core* connection)
{
    LinkMutex::Guard guard(mTableLock);
    for (Connection& slot : mSlots) {
        if (slot.get() == connection)
            slot.reset();
    }
}

unsigned CoreComManager::countOvens() const
{
    LinkMutex::Guard guard(mTableLock);
    unsigned count = 0;
    for (const Connection& slot : mSlots) {
        if (slot)
            ++count;
    }
    return count;
}

CoreComManager::Connection CoreComManager::getCore(unsigned slot) const
{
    LinkMutex::Guard guard(mTableLock);
    // Empty, out-of-range and not-ready slots all yield null alike.
    if (slot >= muSlotCount || !mSlots[slot] || !mSlots[slot]->IsReady())
        return nullptr;
    return mSlots[slot];
}
