#pragma once

#include <cstdint>

namespace paneldemo {

// The readable names of the board's core states (status byte 17).
class CoreStateNames
{
public:
    CoreStateNames() = delete;

    // "READY", "RUN", ...; null for a value that is no core state.
    static const char* nameOf(std::uint8_t state);
};

} // namespace paneldemo
