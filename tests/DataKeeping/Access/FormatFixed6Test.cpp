/*
 * Tests formatFixed6, which writes a double into a caller's buffer as text with six decimals, cut
 * rather than rounded, and returns that buffer. The table covers cut digits, carries, zeros, NaN,
 * signs, saturation at the largest 32-bit unsigned value, and small buffer sizes. A round-trip
 * test reads printed texts back with strtod.
 */
#include "DataKeeping/Access/FormatFixed6.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// The buffer is filled with x first, so any byte the function does not write stays visible; size
// can be smaller than the buffer to test truncation, and the result must be the buffer itself.
std::string format(double value, unsigned size = 32)
{
    char buffer[32];
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    char* result = formatFixed6(buffer, size, value);
    EXPECT_EQ(result, buffer);
    return std::string(result);
}

struct FormatCase
{
    const char* name;
    double value;
    unsigned size;
    const char* text;
};

// Doubles such as 2.675 lie just below their decimal yet print 2.675000, while 2.9999999 is cut to
// 2.999999; 2.9999999996 is close enough to carry into 3.000000. Zero, negative zero and NaN all
// print 0.0. From 4294967296 up, and for infinity, both parts saturate. With size 16 nothing fits
// and the text is empty; size 17 holds at most 16 characters, cutting the last digit of
// -123456789.500000.
const FormatCase kFormatCases[] = {
    {"nearlyExactFractionBelowItsDecimal", 2.675, 32, "2.675000"},
    {"otherFractionBelowItsDecimal", 4.35, 32, "4.350000"},
    {"thirtyThreePointThree", 33.3, 32, "33.300000"},
    {"sevenNinesCutNotRounded", 2.9999999, 32, "2.999999"},
    {"manyDecimalsCut", 1.23456789, 32, "1.234567"},
    {"nudgeCarriesIntoIntegerPart", 2.9999999996, 32, "3.000000"},
    {"negativeNudgeCarries", -0.9999999996, 32, "-1.000000"},
    {"positiveZero", 0.0, 32, "0.0"},
    {"negativeZero", -0.0, 32, "0.0"},
    {"notANumber", std::numeric_limits<double>::quiet_NaN(), 32, "0.0"},
    {"negativeHalf", -2.5, 32, "-2.500000"},
    {"minusHalf", -0.5, 32, "-0.500000"},
    {"whole", 5.0, 32, "5.000000"},
    {"two", 2.0, 32, "2.000000"},
    {"tinyNegative", -0.0000001, 32, "-0.000000"},
    {"largestInteger", 4294967295.0, 32, "4294967295.000000"},
    {"saturated", 4294967296.0, 32, "4294967295.4294967295"},
    {"justBelowSaturation", 4294967295.9999995, 32, "4294967295.999999"},
    {"saturatedNegative", -1e20, 32, "-4294967295.4294967295"},
    {"infinity", std::numeric_limits<double>::infinity(), 32, "4294967295.4294967295"},
    {"sizeSixteenEmpty", 1.5, 16, ""},
    {"sizeSixteenZeroEmpty", 0.0, 16, ""},
    {"sizeSeventeenFits", -1234567.5, 17, "-1234567.500000"},
    {"sizeSeventeenCut", -123456789.5, 17, "-123456789.50000"},
};

class FormatFixed6Test : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatFixed6Test, WritesSixDecimalsCutOff)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(format(c.value, c.size), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatFixed6Test, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With size zero the function returns the buffer without writing even a terminator.
TEST(FormatFixed6, SizeZeroLeavesTheBufferAlone)
{
    char buffer[4] = {'a', 'b', 'c', '\0'};
    EXPECT_EQ(formatFixed6(buffer, 0, 1.0), buffer);
    EXPECT_STREQ(buffer, "abc");
}

// Printing, reading back with strtod and printing again must give the same text twice, so cutting
// never drifts a value down by one step per round.
TEST(FormatFixed6, TextReadBackPrintsTheSameText)
{
    // Six-decimal texts of both signs over several magnitudes, including
    // fractions whose doubles lie just below their decimal value.
    const double magnitudes[] = {0.0, 1.0, 33.0, 1000.0, 98765.0, 1048575.0};
    int checked = 0;
    for (double magnitude : magnitudes) {
        // Steps of 997 sample fractions across the million micro-units.
        for (long micro = 0; micro < 1000000; micro += 997) {
            for (double sign : {1.0, -1.0}) {
                const double value = sign * (magnitude + static_cast<double>(micro) / 1e6);
                // Zero is skipped because it prints as 0.0, a different form.
                if (value == 0.0)
                    continue;
                const std::string first = format(value);
                const std::string second = format(std::strtod(first.c_str(), nullptr));
                ASSERT_EQ(second, first) << "value " << value;
                const std::string third = format(std::strtod(second.c_str(), nullptr));
                ASSERT_EQ(third, first) << "value " << value;
                ++checked;
            }
        }
    }
    // Guards against the loops silently checking too few values.
    EXPECT_GT(checked, 10000);
}

} // namespace
