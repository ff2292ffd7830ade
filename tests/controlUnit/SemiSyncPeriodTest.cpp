/*
 * Tests SemiSyncPeriod against a manual clock. Each control cycle has two sleeps, with work done
 * on the full pass, and the sleep base is tuned from the time that ten cycles take. runTenCycles
 * feeds exact cycle lengths. runLoop repeats the loop's own order of sleep, pass and restart. The
 * phase tests move the next sleep to a position in the mains pattern.
 */
#include "controlUnit/SemiSyncPeriod.h"

#include "tests/support/ManualClock.h"
#include "tests/support/StdStreamCapture.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class SemiSyncPeriodTest : public ::testing::Test
{
protected:
    // Ten cycles, each of cycleMs between two full passes.
    void runTenCycles(std::uint64_t cycleMs)
    {
        // beginPass alternates false and true, so each full pass ends one cycle of cycleMs.
        for (int cycle = 0; cycle < 10; ++cycle) {
            EXPECT_FALSE(period.beginPass());
            clock.advance(cycleMs);
            EXPECT_TRUE(period.beginPass());
        }
    }

    // The loop's timing: two sleeps per cycle, work on the full pass.
    void runLoop(int cycles, std::uint64_t workMs)
    {
        for (int pass = 0; pass < 2 * cycles; ++pass) {
            clock.sleepMs(period.getNextSleep());
            if (period.beginPass())
                clock.advance(workMs);
            period.restartSleep();
        }
    }

    testsupport::ManualClock clock;
    SemiSyncPeriod period{true};
};

struct MeasureCase
{
    std::uint64_t cycleMs;
    std::uint32_t sleepBase;
};

class SemiSyncMeasureTest : public SemiSyncPeriodTest, public ::testing::WithParamInterface<MeasureCase>
{
};

struct PhaseCase
{
    std::uint32_t position;
    bool is60Hz;
    std::uint32_t nextSleep;
};

class SemiSyncPhaseTest : public SemiSyncPeriodTest, public ::testing::WithParamInterface<PhaseCase>
{
};

} // namespace

TEST_P(SemiSyncMeasureTest, TunesTheSleepBaseEveryTenCycles)
{
    runTenCycles(GetParam().cycleMs);
    EXPECT_EQ(period.getSleepBase(), GetParam().sleepBase);
}

// Cycles of 1000 ± 1 ms keep 490. Ten cycles of 1002 ms are 20 ms too long and lower the base by
// one; 998 ms raises it by one.
INSTANTIATE_TEST_SUITE_P(Cycles, SemiSyncMeasureTest,
                         ::testing::Values(MeasureCase{999, 490}, MeasureCase{1001, 490}, MeasureCase{1000, 490},
                                           MeasureCase{1002, 489}, MeasureCase{998, 491}));

TEST_F(SemiSyncPeriodTest, LogsEachNewSleepBase)
{
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    runTenCycles(1002);
    // The measured figure is the sum of ten cycles, 10 * 1002.
    EXPECT_NE(out.text().indexOf("SEMI-SYNC: new sleep 489 msecs (measured 10020)...\n"), -1);
}

TEST_P(SemiSyncPhaseTest, MovesTheControlMomentIntoTheSecondHalfOfThePattern)
{
    period.adjustPhase(GetParam().position, GetParam().is60Hz);
    EXPECT_EQ(period.getNextSleep(), GetParam().nextSleep);
    period.restartSleep();
    EXPECT_EQ(period.getNextSleep(), 490u);
}

// At 50 Hz, positions up to 50 lengthen the next sleep by 122 ms to 612, and positions from 76
// shorten it by 61 ms to 429. At 60 Hz the limits are 60 and 91. The change lasts for one sleep
// only.
INSTANTIATE_TEST_SUITE_P(Positions, SemiSyncPhaseTest,
                         ::testing::Values(PhaseCase{50, false, 612}, PhaseCase{51, false, 490},
                                           PhaseCase{75, false, 490}, PhaseCase{76, false, 429},
                                           PhaseCase{60, true, 612}, PhaseCase{61, true, 490}, PhaseCase{90, true, 490},
                                           PhaseCase{91, true, 429}));

TEST_F(SemiSyncPeriodTest, APhaseJumpRestartsTheMeasurement)
{
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    period.adjustPhase(10, false);
    EXPECT_NE(out.text().indexOf("SEMI-SYNC [+]: The loop phase will be adjusted by +122 msecs...\n"), -1);
    // The jump's cycle is not measured: ten slow cycles after it count.
    runTenCycles(5000);
    EXPECT_EQ(period.getSleepBase(), 490u);
    runTenCycles(1002);
    // Only the ten 1002 ms cycles that follow move the base, to 489.
    EXPECT_EQ(period.getSleepBase(), 489u);
}

TEST_F(SemiSyncPeriodTest, SettlesWhereTenCyclesTakeTenSeconds)
{
    runLoop(400, 60);
    // With 60 ms of work, two sleeps of 470 make the 1000 ms cycle: 2 * 470 + 60.
    EXPECT_EQ(period.getSleepBase(), 470u);
    const std::uint64_t start = clock.nowMs();
    runLoop(10, 60);
    const std::uint64_t tenCycles = clock.nowMs() - start;
    // Once settled, ten cycles take 10 s to within 10 ms.
    EXPECT_GE(tenCycles, 9990u);
    EXPECT_LE(tenCycles, 10010u);
}

TEST_F(SemiSyncPeriodTest, ResetsASleepBaseBelowTheLowerBound)
{
    testsupport::StdStreamCapture err(STDERR_FILENO);
    // With 800 ms of work, a 1000 ms cycle would need a base of 100, below its lower bound, so
    // error 1990 is reported and the base is reset above 200.
    runLoop(3000, 800);
    EXPECT_NE(err.text().indexOf("FATAL ERROR # 1990 @ controlUnit/BaseAutomaticControl\n"), -1);
    EXPECT_GE(period.getSleepBase(), 201u);
}
