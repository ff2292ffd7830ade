/*
 * Because a whole byte is compared with a single bit that is 0 or 1, every byte other than 0 and 1
 * applies the polynomial. An empty buffer gives 0.
 */
#include "core_comp/TransferChecksum.h"

namespace {
constexpr std::uint32_t kPolynomial = 0x04C11DB7u;
}

std::uint32_t transferChecksum(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t checksum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint32_t topBit = checksum >> 31;
        checksum <<= 1;
        if (data[i] != topBit)
            checksum ^= kPolynomial;
    }
    return checksum;
}
