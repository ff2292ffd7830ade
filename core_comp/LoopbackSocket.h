#pragma once

#include <cstdint>

namespace OZR_BRX2 {

// Stream sockets on 127.0.0.1, for the programs and tools that play one end
// of the core protocol on loopback.
class LoopbackSocket
{
public:
    LoopbackSocket() = delete;

    // A socket listening at the port (0: a free one, which port then
    // receives), with address reuse; -1 on failure, errno set.
    static int listenOn(std::uint16_t& port, int backlog);
    // A socket connected to the port; -1 on failure, errno set.
    static int connectTo(std::uint16_t port);
    // A socket bound to the source address (another 127.x.y.z, so that peers
    // on one machine are told apart) and connected to the port, with
    // TCP_NODELAY; receiveBuffer bytes of receive buffer when above 0 (set
    // before the connection, so the window follows it). -1 on failure or a
    // malformed address, errno set.
    static int connectFrom(const char* sourceAddress, std::uint16_t port, int receiveBuffer = 0);
};

} // namespace OZR_BRX2
