#pragma once

#include <cstdint>

namespace OZR_BRX2 {

// Operating states of the oven board; the value travels in byte 17 of the
// status record and the panel follows it.
enum CoreStates : std::uint8_t
{
    ST_READY = 0,
    ST_STANDBY = 1,
    ST_ERROR = 2,
    ST_RECOVER = 3,
    ST_RUN = 4,
    ST_SHUTDOWN = 5,
    ST_VAC_CALIBRATE = 6,
    ST_PREHEAT = 7,
    ST_COOLING = 8,
    ST_INIT = 9,
    ST_LIFT_RR = 10,
    ST_MOD_UPDATE = 11,
    ST_ESM = 12,
};

constexpr std::uint8_t kCoreStateCount = 13;

} // namespace OZR_BRX2
