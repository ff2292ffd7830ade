/*
 * Tests PowerTable, which converts a raw controller output y within [yLimLo, yLimHi] into a power
 * percentage through a table of integer entries, and which tables isValid accepts. Conversion
 * cases run as a parameterised suite with the manual clock at 0, so each warning is compared
 * verbatim with its 000000.000 stamp.
 */
#include "controlUnit/PowerTable.h"

#include "tests/support/ManualClock.h"
#include "tests/support/StdStreamCapture.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Builds count entries 0, step, 2*step and so on; steps(101, 1) is 0..100, and steps(51, 2) is
// 0..100 in steps of 2.
std::vector<std::int32_t> steps(int count, int step)
{
    std::vector<std::int32_t> values;
    for (int index = 0; index < count; ++index)
        values.push_back(index * step);
    return values;
}

struct ConversionCase
{
    const char* name;
    std::vector<std::int32_t> values;
    double y;
    double yLimLo;
    double yLimHi;
    int percent;
    QByteArray warning;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The fraction of the range times the last index, truncated, picks the entry. Halfway: 40 in [20,
// 60] is 0.5 of 100, giving entry 50. CoarseTable: 0.37 of 50 is 18.5, giving entry 18, which
// holds 36. ThreeEntries: 49.9 in [-50, 50] gives 0.999 of 2, so entry 1, which holds 10. Entries
// above 100 or below 0 are clipped with a warning, and an empty table or a NaN output gives 0.
const ConversionCase kConversions[] = {
    {"BelowTheRange", steps(101, 1), -5.0, 0.0, 100.0, 0, ""},
    {"AtTheLowerLimit", steps(101, 1), 0.0, 0.0, 100.0, 0, ""},
    {"Halfway", steps(101, 1), 40.0, 20.0, 60.0, 50, ""},
    {"TruncatedTowardZero", steps(101, 1), 50.9, 0.0, 100.0, 50, ""},
    {"JustBelowTheUpperLimit", steps(101, 1), 99.99, 0.0, 100.0, 99, ""},
    {"AtTheUpperLimit", steps(101, 1), 100.0, 0.0, 100.0, 100, ""},
    {"AboveTheRange", steps(101, 1), 150.0, 0.0, 100.0, 100, ""},
    {"CoarseTable", steps(51, 2), 37.0, 0.0, 100.0, 36, ""},
    {"ThreeEntriesOverANegativeRange", {0, 10, 20}, 49.9, -50.0, 50.0, 10, ""},
    {"EntryAboveHundred", {0, 150, 200}, 50.0, 0.0, 100.0, 100, "!000000.000 WHY C 150?\n"},
    {"NegativeEntry", {-7, 50, 100}, 0.0, 0.0, 100.0, 0, "!000000.000 WHY D -7?\n"},
    {"EmptyTable", {}, 50.0, 0.0, 100.0, 0, ""},
    {"OutputNotANumber", steps(101, 1), kNaN, 0.0, 100.0, 0,
     "!000000.000 PID OUTPUT IS NOT A NUMBER, TAKING THE LOWEST OUTPUT!\n"},
};

class PowerTableConversionTest : public ::testing::TestWithParam<ConversionCase>
{
};

} // namespace

TEST_P(PowerTableConversionTest, RawOutputBecomesPower)
{
    const ConversionCase& c = GetParam();
    testsupport::ManualClock clock(0);
    PowerTable table;
    table.assign(c.values);
    testsupport::StdStreamCapture err(STDERR_FILENO);
    EXPECT_EQ(table.toPercent(c.y, c.yLimLo, c.yLimHi), c.percent);
    EXPECT_EQ(err.text(), c.warning);
}

// The case name becomes the test name suffix, so each conversion row is reported on its own.
INSTANTIATE_TEST_SUITE_P(Tables, PowerTableConversionTest, ::testing::ValuesIn(kConversions),
                         [](const ::testing::TestParamInfo<ConversionCase>& info) {
                             return std::string(info.param.name);
                         });

// Per these cases, 3 to 301 entries are accepted, a last entry of 101 or a first entry of -1 is
// refused, and {5, 500, 100} passes, so a middle entry above 100 is not refused.
TEST(PowerTableTest, ValidTableHasThreeToThreeHundredOneEntriesFromZeroToHundred)
{
    struct
    {
        std::vector<std::int32_t> values;
        bool valid;
    } const cases[] = {{{0, 10, 20}, true},    {{0, 10}, false},       {{}, false},
                       {steps(301, 0), true},  {steps(302, 0), false}, {{0, 50, 101}, false},
                       {{-1, 50, 100}, false}, {{5, 500, 100}, true}};
    for (const auto& c : cases) {
        PowerTable table;
        table.assign(c.values);
        EXPECT_EQ(table.isValid(), c.valid) << c.values.size();
    }
}
