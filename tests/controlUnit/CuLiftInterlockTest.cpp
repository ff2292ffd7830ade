/*
 * Checks CuLiftInterlock with a table of oven type, lift position, standby flag and requested
 * percent against the allowed percent.
 */
#include "controlUnit/CuLiftInterlock.h"

#include <gtest/gtest.h>

TEST(CuLiftInterlockTest, OvenType6NeedsTheLiftClosedAndHalvesStandbyPower)
{
    struct Case
    {
        int ovenType;
        int liftPosition;
        bool standby;
        int percent;
        int allowed;
    };
    // Only type 6 limits the output. The lift must be above 90, so 91 passes and 90 gives 0. In
    // standby the output is capped at 50, so 80 becomes 50 while 49 stays 49.
    const Case cases[] = {
        {6, 90, false, 80, 0},  {6, 91, false, 80, 80}, {6, 100, false, 100, 100}, {6, -5, false, 80, 0},
        {6, 100, true, 80, 50}, {6, 100, true, 50, 50}, {6, 100, true, 49, 49},    {6, 0, true, 80, 0},
        {0, 0, true, 80, 80},   {5, 0, false, 80, 80},  {7, 0, false, 80, 80},
    };
    for (const Case& c : cases) {
        CuLiftInterlock interlock;
        interlock.setOvenType(c.ovenType);
        EXPECT_EQ(interlock.isActive(), c.ovenType == 6);
        EXPECT_EQ(interlock.limit(c.percent, c.liftPosition, c.standby), c.allowed)
            << c.ovenType << " " << c.liftPosition << " " << c.standby << " " << c.percent;
    }
}
