#pragma once

#include <cstddef>
#include <cstdint>

// The 32-bit checksum that file-transfer chunks carry. Each data byte
// contributes one shift of the value; the polynomial 0x04C11DB7 is applied
// unless the whole byte equals the bit shifted out. Both programs compute it
// this way, so it must not be "corrected" into a real CRC-32.
std::uint32_t transferChecksum(const std::uint8_t* data, std::size_t length);
