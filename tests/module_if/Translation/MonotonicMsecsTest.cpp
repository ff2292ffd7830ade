/*
 * Checks that getMonotonicMsecs follows the manual platform clock and keeps only its low 32 bits,
 * so a clock started at 2^32 + 1234 ms reads 1234 and then 1244 after ten more.
 */
#include "module_if/Translation/MonotonicMsecs.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

TEST(MonotonicMsecsTest, FollowsThePlatformClockAndWrapsAt32Bits)
{
    testsupport::ManualClock clock(0x100000000ull + 1234);
    EXPECT_EQ(getMonotonicMsecs(), 1234u);
    clock.advance(10);
    EXPECT_EQ(getMonotonicMsecs(), 1244u);
}
