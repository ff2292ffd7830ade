#pragma once

#include <string>

// Where the panel listens for the oven boards. The production panel uses
// the protocol's port; a test passes "0" and reads the bound port back
// from CoreComManager::boundPort().
struct CoreLinkConfig
{
    std::string service = "10822";
};
