#pragma once

#include "core_comp/Thread.h"
#include "panel/CoreLinkConfig.h"
#include "panel/CoreLinkTiming.h"
#include "panel/LinkMutex.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <sys/socket.h>

namespace OZR_BRX2 {
class CBrx2Core;
}

// The TCP server of the oven link: it accepts every oven board that
// connects, gives each connection its own CBrx2Core and keeps the table of
// the oven slots through which the rest of the panel addresses an oven by
// its number. The listener's list of live connections and the slot table
// hold shared handles; a connection ends when its last holder lets go after
// it was marked finished.
class CoreComManager : public OZR_BRX2::Thread
{
public:
    using Connection = std::shared_ptr<OZR_BRX2::CBrx2Core>;

    explicit CoreComManager(const CoreLinkConfig& config = CoreLinkConfig(),
                            const CoreLinkTiming& timing = CoreLinkTiming());
    ~CoreComManager() override;

    // The process's instance, created with the defaults on first use unless
    // createInstance came first.
    static CoreComManager& instance();
    // Creates the process's instance with this link configuration; false
    // when it exists already.
    static bool createInstance(const CoreLinkConfig& config, const CoreLinkTiming& timing);
    // Ends the process's instance (its listener and connections) where it
    // exists; the next use creates a new one.
    static void destroyInstance();

    // Opens the listening socket and sizes the slot table; a port that
    // cannot be set up ends the process.
    void init(unsigned slotCount);
    // The port the listening socket is bound to; 0 before init.
    std::uint16_t boundPort() const;
    const CoreLinkTiming& timing() const { return mTiming; }

    void run() override;

    // Gives the connection a slot; true when it holds one now.
    bool addOven(const Connection& connection);
    // Clears every slot that holds this connection.
    void removeOven(const OZR_BRX2::CBrx2Core* connection);
    unsigned countOvens() const;
    // The ready connection in that slot, else null.
    Connection getCore(unsigned slot) const;

private:
    bool bindFirst(struct addrinfo* addresses);
    void acceptConnection(std::deque<Connection>& live);
    static void reap(std::deque<Connection>& live);
    static void releaseAll(std::deque<Connection>& live);
    int firstFreeSlot() const;

    const CoreLinkConfig mConfig;
    const CoreLinkTiming mTiming;
    int miListenSocket;
    sockaddr_storage mPeerAddress;
    unsigned muSlotCount;
    std::deque<Connection> mSlots;
    mutable LinkMutex mTableLock;
};
