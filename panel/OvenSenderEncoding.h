#pragma once

#include <cstdint>
#include <string>

// The encodings of the oven senders' arguments and the rules by which the
// oven board changes its configuration record, so that the panel's copy
// holds what the board stores.
class OvenSenderEncoding
{
public:
    // A temperature offset outside -40..200 degrees becomes 0, with a line
    // on the standard error output.
    static int checkedOffset(int offset);
    // A warning limit above 255 (taken unsigned) becomes 0.
    static int checkedWarningLimit(int limit);
    // Bits 0-2 the group, bit 3 start, bit 4 stop, bit 5 error (its lowest
    // byte not 0).
    static int soundWord(int group, bool start, bool stop, int error);

    // A text as the board keeps it in a record field: up to the first zero
    // byte, at most 31 bytes, never ending in half a UTF-8 character.
    static std::string storedText(const std::string& text);
    // The standby temperature the board takes: the value when it lies
    // within the record's bounds (read unsigned, as it travels), else the
    // board's fallback (200 on a sintering furnace, type code 2 or 5; else
    // 500).
    static int storedStandbyTemperature(int temperature, int minimum, int maximum, int ovenType);
    // The minutes the board adds to a warning limit for the byte sent.
    static int warningIncrement(int limit);
};
