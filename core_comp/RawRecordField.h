#pragma once

#include <QtEndian>

#include <array>
#include <cstddef>
#include <cstdint>

namespace OZR_BRX2 {

// Fields of the raw records that the oven board keeps in files, native
// little-endian (unlike the big-endian integers of command payloads).

template <typename T, std::size_t N> void putRawField(std::array<std::uint8_t, N>& record, std::size_t offset, T value)
{
    static_assert(sizeof(T) <= N, "field wider than the record");
    qToLittleEndian<T>(value, record.data() + offset);
}

template <typename T, std::size_t N>
void getRawField(const std::array<std::uint8_t, N>& record, std::size_t offset, T& value)
{
    static_assert(sizeof(T) <= N, "field wider than the record");
    value = qFromLittleEndian<T>(record.data() + offset);
}

} // namespace OZR_BRX2
