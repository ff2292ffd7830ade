#include "core_comp/TransferChecksum.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ChecksumCase
{
    const char* name;
    std::vector<std::uint8_t> data;
    std::uint32_t expected;
};

// Names the case in test names and messages.
void PrintTo(const ChecksumCase& sample, std::ostream* stream)
{
    *stream << sample.name;
}

class TransferChecksumTest : public ::testing::TestWithParam<ChecksumCase>
{
};

TEST_P(TransferChecksumTest, OneShiftPerByteAndWholeByteCompare)
{
    const ChecksumCase& sample = GetParam();
    EXPECT_EQ(transferChecksum(sample.data.data(), sample.data.size()), sample.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, TransferChecksumTest,
                         ::testing::Values(ChecksumCase{"Empty", {}, 0u}, ChecksumCase{"Zero", {0x00}, 0u},
                                           ChecksumCase{"One", {0x01}, 0x04C11DB7u},
                                           ChecksumCase{"OneZero", {0x01, 0x00}, 0x09823B6Eu},
                                           // Any byte other than 0 and 1 always applies the polynomial.
                                           ChecksumCase{"Two", {0x02}, 0x04C11DB7u},
                                           ChecksumCase{"OneOne", {0x01, 0x01}, 0x0D4326D9u},
                                           // Top bit set: byte 1 matches it (no XOR), byte 0 does not.
                                           ChecksumCase{"TopBitMatched", {0x01, 0, 0, 0, 0, 0, 0x01}, 0x30476DC0u},
                                           ChecksumCase{"TopBitMissed", {0x01, 0, 0, 0, 0, 0, 0x00}, 0x34867077u}));

} // namespace
