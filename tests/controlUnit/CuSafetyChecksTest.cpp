/*
 * Tests CuSafetyChecks on one Reading whose temperatures are in tenths of a degree. The cases
 * cover the counted set-point deviation check, the factory and absolute temperature limits, and
 * the two ambient plausibility checks, each reported through the RegUtility error store. The
 * fixture sets a factory limit of 11500 and a deviation of 800, and starts from a held,
 * supervised, regulating reading at its set point of 5000.
 */
#include "controlUnit/CuSafetyChecks.h"

#include "controlUnit/CuPhaseType.h"
#include "controlUnit/MutexObject.h"
#include "controlUnit/RegUtility.h"
#include "tests/support/StdStreamCapture.h"

#include <unistd.h>

#include <gtest/gtest.h>

using testsupport::StdStreamCapture;

namespace {

class CuSafetyChecksTest : public ::testing::Test
{
protected:
    CuSafetyChecksTest()
    {
        checks.setLimits(11500, 800);
        reading.averaged = 5000;
        // Ambient is in whole degrees, as the message "ambient (25)" shows, unlike the tenths of
        // the other values.
        reading.ambient = 25;
        reading.setPoint = 5000;
        reading.outputPercent = 40;
        reading.phaseType = EN_CU_PHASE_TYPE_HOLD;
        reading.supervised = true;
        reading.regulating = true;
    }

    MutexObject lock;
    RegUtility errors{lock};
    CuSafetyChecks checks{errors};
    CuSafetyChecks::Reading reading;
};

} // namespace

TEST_F(CuSafetyChecksTest, TheNinthPassWithTooLargeADeviationZeroesTheOutput)
{
    // 5801 is 80.1 degrees above 500.0, just over the 80.0 allowed.
    reading.averaged = 5801;
    StdStreamCapture err(STDERR_FILENO);
    for (int pass = 1; pass <= 8; ++pass)
        EXPECT_FALSE(checks.checkSetPointDeviation(reading)) << pass;
    // The ninth pass in a row trips the check, raises error 42 and zeroes the output.
    EXPECT_TRUE(checks.checkSetPointDeviation(reading));
    EXPECT_EQ(errors.takeControlUnitError(), 42);
    EXPECT_NE(err.text().indexOf("EMERGENCY [@0]: TEMPERATURE DEVIATION LIMIT EXCEEDED\n\tMeasured 580.1°C differs "
                                 "from set 500.0°C by 80.1°C more than 80.0°C\n\tZEROING OUTPUT POWER!\n"),
              -1);
}

TEST_F(CuSafetyChecksTest, AGoodPassRestartsTheDeviationCount)
{
    for (int pass = 1; pass <= 8; ++pass) {
        reading.averaged = 5801;
        EXPECT_FALSE(checks.checkSetPointDeviation(reading));
    }
    // 5800 lies exactly on the limit. It does not count, and it restarts the count, so the next
    // deviating pass is the first again.
    reading.averaged = 5800;
    EXPECT_FALSE(checks.checkSetPointDeviation(reading));
    reading.averaged = 5801;
    EXPECT_FALSE(checks.checkSetPointDeviation(reading));
}

TEST_F(CuSafetyChecksTest, OnlyAnOvershootCountsInStandby)
{
    reading.phaseType = EN_CU_PHASE_TYPE_STANDBY;
    // In standby, a reading far below the set point is not counted, even after 20 passes.
    reading.averaged = 1000;
    for (int pass = 1; pass <= 20; ++pass)
        EXPECT_FALSE(checks.checkSetPointDeviation(reading));
}

TEST_F(CuSafetyChecksTest, TheAbsoluteLimitHoldsAboveAFactoryLimitMismatch)
{
    // A factory limit of 18000 is above the absolute limit of 17000.
    checks.setLimits(18000, 800);
    reading.averaged = 16999;
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(checks.checkTemperatureLimit(reading));
    // The limit mismatch alone raises error 7, while 16999 is still allowed.
    EXPECT_EQ(errors.takeControlUnitError(), 7);
    reading.averaged = 17000;
    EXPECT_TRUE(checks.checkTemperatureLimit(reading));
    const QByteArray text = err.text();
    EXPECT_NE(text.indexOf("Factory and absolute temperature limit mismatch 1800.0 vs. 1700.0°C\n"), -1);
    EXPECT_NE(text.indexOf("EMERGENCY [@0]: Temperature 1700.0°C is higher than 1800.0 (factory) 1700.0 (absolute) "
                           "°C\n\tZEROING OUTPUT POWER!\n"),
              -1);
}

TEST_F(CuSafetyChecksTest, AboveTheFactoryLimitRaisesError41)
{
    reading.averaged = 11501;
    // 11501 is just above the factory limit of 1150.0 degrees, so it raises error 41.
    EXPECT_TRUE(checks.checkTemperatureLimit(reading));
    EXPECT_EQ(errors.takeControlUnitError(), 41);
}

TEST_F(CuSafetyChecksTest, HeatingThatStaysAtAmbientForFiveMinutesIsStopped)
{
    // 255 is 25.5 degrees, close to the ambient of 25.
    reading.averaged = 255;
    for (int second = 1; second <= 299; ++second)
        EXPECT_FALSE(checks.checkAmbientPlausibility(reading, true)) << second;
    StdStreamCapture err(STDERR_FILENO);
    // The 300th heating pass near ambient trips the check with error 6.
    EXPECT_TRUE(checks.checkAmbientPlausibility(reading, true));
    EXPECT_EQ(errors.takeControlUnitError(), 6);
    EXPECT_NE(err.text().indexOf("EMERGENCY: (A) Temperature sticking around ambient (25) ~ 25.5°C for 300 seconds,"),
              -1);
}

TEST_F(CuSafetyChecksTest, ATemperatureFarBelowAmbientIsStoppedAfterTwentyPasses)
{
    // 5.0 degrees equals ambient minus 20, and that value already counts as below ambient.
    reading.averaged = 50;
    for (int second = 1; second <= 19; ++second)
        EXPECT_FALSE(checks.checkAmbientPlausibility(reading, false)) << second;
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_TRUE(checks.checkAmbientPlausibility(reading, false));
    EXPECT_EQ(errors.takeControlUnitError(), 5);
    EXPECT_NE(err.text().indexOf("EMERGENCY: Temperature ~ 5.0°C below ambient (25 -20) by -20.0°C for 20 seconds,"),
              -1);
    // The pass after the trip returns false again.
    EXPECT_FALSE(checks.checkAmbientPlausibility(reading, false));
}
