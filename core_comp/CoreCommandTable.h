#pragma once

#include "core_comp/CoreProtocol.h"

namespace OZR_BRX2 {

// One row of the command table: the code, its name and the shortest request
// frame that holds every fixed field the oven board reads.
struct CoreCommandInfo
{
    std::uint8_t code;
    const char* name;
    std::size_t minimumLength;
};

class CoreCommandTable
{
public:
    // The row of a command code; nullptr beyond the last command.
    static const CoreCommandInfo* find(std::uint8_t code);
};

} // namespace OZR_BRX2
