/*
 * Tests DisplayedSetTemperature::compute(phase, second, set point, measured) in tenths of a
 * degree. On a ramp it shows the ramp value in whole degrees; a measurement 10 degrees or more
 * away pulls the value towards it, and from 20 degrees on the measurement is shown. On a hold or a
 * zero-length ramp the set point or final temperature is shown.
 */
#include "core_comp/DisplayedSetTemperature.h"

#include "tests/core_comp/SetPointTestPhases.h"

#include <gtest/gtest.h>

using OZR_BRX2::CProgramPhase;
using OZR_BRX2::DisplayedSetTemperature;
using setpointtest::makePhase;

namespace {

TEST(DisplayedSetTemperatureTest, PullsTowardsAMeasurementTenDegreesOrMoreAway)
{
    // Ramp from 100 to 200 degC over 100 s, half way: 150.0 degC.
    const CProgramPhase ramp = makePhase(CProgramPhase::PHASE_HEATING, 100, 200, 100);
    // 0.3 and 0.6 act on the whole distance: 1640 is 140 away, so 1500 + 42 = 1542; 1699 is 199
    // away, so 1500 + 119 = 1619.
    const struct
    {
        std::int32_t measured, shown;
    } cases[] = {
        {1500, 1500}, {1590, 1500}, {1410, 1500}, // within 10 degrees
        {1600, 1530}, {1640, 1542}, {1400, 1470}, // 0.3 below 15 degrees
        {1650, 1590}, {1699, 1619}, {1350, 1410}, // 0.6 below 20 degrees
        {1700, 1700}, {1300, 1300}, {253, 253},   // the measurement from 20 degrees on
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayedSetTemperature::compute(ramp, 50, 1507, c.measured), c.shown) << c.measured;
}

TEST(DisplayedSetTemperatureTest, RampInWholeDegreesAndFinalSetPointOnAHold)
{
    const CProgramPhase ramp = makePhase(CProgramPhase::PHASE_HEATING, 100, 200, 30);
    // One second into a 30 s ramp from 100 to 200 gives 103.3 degrees, shown as the whole 103; the
    // 1040 argument does not count on a ramp.
    EXPECT_EQ(DisplayedSetTemperature::compute(ramp, 1, 1040, 1030), 1030);
    EXPECT_EQ(DisplayedSetTemperature::compute(ramp, 30, 2000, 2000), 2000);
    const CProgramPhase hold = makePhase(CProgramPhase::PHASE_BRAND, 200, 200, 30);
    // On a hold the given 2013 is shown, not the measurement.
    EXPECT_EQ(DisplayedSetTemperature::compute(hold, 10, 2013, 2000), 2013);
    const CProgramPhase instant = makePhase(CProgramPhase::PHASE_HEATING, 100, 200, 0);
    // A zero-length ramp shows its final 200 degrees at once.
    EXPECT_EQ(DisplayedSetTemperature::compute(instant, 0, 1500, 2000), 2000);
}

} // namespace
