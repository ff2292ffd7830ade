#pragma once

#include <string>
#include <utility>

// Where the panel listens for the oven boards. The production panel uses
// the protocol's port on any address; a test passes "0" and reads the bound
// port back from CoreComManager::boundPort(). A bind address (numeric, e.g.
// "127.0.0.1") restricts the listener to that address.
struct CoreLinkConfig
{
    explicit CoreLinkConfig(std::string service = "10822", std::string bindAddress = std::string())
        : service(std::move(service))
        , bindAddress(std::move(bindAddress))
    {}

    std::string service;
    std::string bindAddress;
};
