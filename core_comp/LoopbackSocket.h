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
};

} // namespace OZR_BRX2
