#pragma once

#include <cstdint>
#include <string>

namespace OZR_BRX2 {

// Configuration of the core-protocol transport.
struct CoreComConfig
{
    std::string address;          // counterpart IPv4 address; empty means 127.0.0.1
    std::uint32_t port = 0;       // counterpart port, or the port to listen on (16 bits used)
    std::uint32_t retries = 0;    // connection passes before giving up; 0 = unlimited
    std::uint32_t pace = 0;       // seconds between two connection attempts
    bool networkRecovery = false; // repeated failed connects may reset the network interface
};

} // namespace OZR_BRX2
