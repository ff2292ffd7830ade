#pragma once

#include <cstdint>

namespace OZR_BRX2 {

// Error numbers that the status record carries in byte 0 (0 = none). The
// core raises those below; the device side, the program runner and the
// control unit raise their own numbers, and the lift module's error numbers
// are passed through unchanged, so any byte value may occur.
enum CoreErrors : std::uint8_t
{
    USR_ERROR_NONE = 0,
    USR_ERROR_LIFT_REFERENCE_REFUSED = 14,
    USR_ERROR_MODULE_UPDATE_FAILED = 80,
    USR_ERROR_RECOVER_FAILED = 90,
    USR_ERROR_DEVICE_INIT_FAILED = 92,
    USR_ERROR_IFBOX_WITHOUT_PANEL = 120,
    USR_ERROR_PROGRAM_START_FAILED = 133,
};

} // namespace OZR_BRX2
