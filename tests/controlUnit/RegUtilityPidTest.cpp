/*
 * Drives the PID step of RegUtility through hand-computed cases and checks every term that the
 * active regulator's record keeps afterwards. Each test builds a control-unit file from regulator
 * attributes, parses it, and calls computePid with set point and actual value in tenths. The
 * record then holds w, x, e, the sum and y in whole units. The swap tests check how
 * installRegulator carries the error over and converts the sum so that the old output continues.
 * The debug test compares the exact log lines.
 */
#include "controlUnit/CuPhaseType.h"
#include "controlUnit/MutexObject.h"
#include "controlUnit/RegUtility.h"
#include "tests/controlUnit/ControlUnitFile.h"
#include "tests/support/ManualClock.h"
#include "tests/support/StdStreamCapture.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Attributes = ControlUnitFile::Attributes;

// Absolute tolerance for the record terms; the hand-worked values are exact decimals, so only
// rounding noise is allowed.
const double kTolerance = 1e-9;

class RegUtilityPidTest : public ::testing::Test
{
protected:
    // Reads a file of the regulators; the first one becomes the active one.
    void configure(const QList<QByteArray>& regs)
    {
        // An ASSERT inside a helper only returns from the helper; gtest marks the test failed, but
        // the caller keeps running.
        ASSERT_TRUE(cu.load(ControlUnitFile::file(regs)));
        regulators.parseConfiguration(cu.group());
        // A nonzero error means the configuration was not accepted as written, so none of the
        // expected values would hold.
        ASSERT_EQ(regulators.takeControlUnitError(), 0);
    }

    // Returned by value, so each call sees the record as it is after the latest step or swap.
    RegulatorRecord active() const { return regulators.getActiveRegulator().record; }

    ControlUnitFile cu;
    MutexObject lock;
    // The lock is declared before regulators, so it is constructed first and destroyed last.
    RegUtility regulators{lock};
};

// One computePid call: set point and actual value in tenths, then the expected error, sum and
// output in whole units and the returned percentage.
struct Step
{
    int setPoint;
    int actual;
    double e;
    double eSum;
    double y;
    int percent;
};

// A named configuration, its optional power table and the steps fed to it in order, with state
// carried between steps. In the first FullRegulator step, w 100 and x 90 give e 10 and s 10, so y
// = 2 * 10 + 2 * 0.5 * 10 + 1 * (10 - 0) / 2 = 35, which is 35 %.
struct PidCase
{
    const char* name;
    // Attributes not listed keep their defaults. With YLimLo -100 the expected percentages follow
    // 100 * (y + 100) / 200, so y 3 gives 51.5, truncated to 51.
    Attributes pid;
    // Space-separated percentages, empty for the default table. With the eight entries of
    // OwnTableOfTheRegulator N is 7, so y 50 gives 3.5, truncated to index 3, which holds 20.
    QByteArray curve;
    // In SumStaysWhileTheOutputIsAboveTheRange the second step's y of 225 is above the upper
    // limit. The e of 20 still enters y, but eSum stays 5 and the percentage is held at 100.
    std::vector<Step> steps;
};

// Expected values computed by hand from
//   e = w - x, s = bound(eSum + e), y = Kp e + Ta Ki s + Kd (e - ePrev) / Ta,
// the sum taken over only while y <= yLimHi, and the index of the power table
// N (y - yLimLo) / (yLimHi - yLimLo) truncated.
const PidCase kPidCases[] = {
    {"FullRegulator",
     {{"P", "2"}, {"I", "0.5"}, {"D", "1"}, {"TimeBase", "2"}},
     "",
     {{1000, 900, 10.0, 10.0, 35.0, 35},
      {1000, 950, 5.0, 15.0, 22.5, 22},
      {1000, 1005, -0.5, 14.5, 10.75, 10},
      {1234, 1200, 3.4, 17.9, 26.65, 26},
      {0, 1200, -120.0, -100.0, -401.7, 0}}},
    {"SumBoundedOnBothSides",
     {{"P", "0"}, {"ESumLow", "-5"}, {"ESumHigh", "5"}, {"YLimLo", "-100"}},
     "",
     {{30, 0, 3.0, 3.0, 3.0, 51}, {40, 0, 4.0, 5.0, 5.0, 52}, {-200, 0, -20.0, -5.0, -5.0, 47}}},
    {"SumWithoutUpperBoundWhenTheBoundsAreNoRange",
     {{"P", "0"}, {"ESumLow", "0"}, {"ESumHigh", "0"}, {"YLimLo", "-100"}},
     "",
     {{30, 0, 3.0, 3.0, 3.0, 51}, {50, 0, 5.0, 8.0, 8.0, 54}, {-100, 0, -10.0, 0.0, 0.0, 50}}},
    {"SumStaysWhileTheOutputIsAboveTheRange",
     {{"P", "10"}, {"ESumLow", "-1000"}, {"ESumHigh", "1000"}},
     "",
     {{50, 0, 5.0, 5.0, 55.0, 55},
      {200, 0, 20.0, 5.0, 225.0, 100},
      {200, 0, 20.0, 5.0, 225.0, 100},
      {0, 0, 0.0, 5.0, 5.0, 5}}},
    {"OutputAtTheUpperLimitIsAccepted",
     {{"P", "10"}, {"I", "0"}},
     "",
     {{100, 0, 10.0, 10.0, 100.0, 100}, {101, 0, 10.1, 10.0, 101.0, 100}}},
    {"OwnTableOfTheRegulator",
     {{"P", "1"}, {"I", "0"}},
     "0 5 10 20 40 60 80 100",
     {{500, 0, 50.0, 50.0, 50.0, 20},
      {1000, 0, 100.0, 100.0, 100.0, 100},
      {100, 0, 10.0, 100.0, 10.0, 0},
      {300, 0, 30.0, 100.0, 30.0, 10}}},
};

// gtest builds a fresh fixture for each instance, so every case starts from a newly parsed
// regulator.
class PidStepTest : public RegUtilityPidTest, public ::testing::WithParamInterface<PidCase>
{
};

} // namespace

TEST_P(PidStepTest, StepsFollowTheFormula)
{
    const PidCase& c = GetParam();
    // The case's regulator is the only one, so it is the active one.
    configure({ControlUnitFile::reg(c.pid, c.curve)});
    for (std::size_t index = 0; index < c.steps.size(); ++index) {
        const Step& step = c.steps[index];
        EXPECT_EQ(regulators.computePid(step.setPoint, step.actual), step.percent) << "step " << index;
        const RegulatorRecord record = active();
        EXPECT_NEAR(record.w, step.setPoint / 10.0, kTolerance) << "step " << index;
        EXPECT_NEAR(record.x, step.actual / 10.0, kTolerance) << "step " << index;
        EXPECT_NEAR(record.e, step.e, kTolerance) << "step " << index;
        // After a step, ePrev already holds that step's own error, ready for the derivative of the
        // next step.
        EXPECT_NEAR(record.ePrev, step.e, kTolerance) << "step " << index;
        EXPECT_NEAR(record.eSum, step.eSum, kTolerance) << "step " << index;
        EXPECT_NEAR(record.y, step.y, kTolerance) << "step " << index;
    }
}

// The generator turns each case's name into the test name, so the names must be unique and contain
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Regulators, PidStepTest, ::testing::ValuesIn(kPidCases),
                         [](const ::testing::TestParamInfo<PidCase>& info) { return std::string(info.param.name); });

TEST_F(RegUtilityPidTest, AcceptedOutputIsKeptWhileTheOutputIsAboveTheRange)
{
    configure({ControlUnitFile::reg({{"P", "10"}, {"ESumHigh", "1000"}})});
    regulators.computePid(50, 0);  // e 5, y 55
    regulators.computePid(80, 0);  // e 8, y 93
    regulators.computePid(200, 0); // e 20, y 233: above the range
    const RegulatorRecord record = active();
    // eo, eoPrev and yo keep the last step whose y stayed in range, the second one. ePrev follows
    // every step, including the rejected third.
    EXPECT_DOUBLE_EQ(record.eo, 8.0);
    EXPECT_DOUBLE_EQ(record.eoPrev, 5.0);
    EXPECT_DOUBLE_EQ(record.yo, 93.0);
    EXPECT_DOUBLE_EQ(record.eSum, 13.0);
    EXPECT_DOUBLE_EQ(record.ePrev, 20.0);
}

TEST_F(RegUtilityPidTest, SwapToHoldConvertsTheSumToTheLastAcceptedOutput)
{
    configure({ControlUnitFile::reg({{"P", "5"}, {"I", "0"}}),
               ControlUnitFile::reg({{"P", "2"}, {"I", "0.5"}, {"Standby", "false"}})});
    regulators.computePid(100, 0); // e 10, y 50
    // The swap takes the old regulator's last accepted output and solves the new formula for the
    // sum that reproduces it with the carried error.
    regulators.installRegulator(EN_CU_PHASE_TYPE_HOLD, regulators.getHoldList().at(1));
    const RegulatorRecord record = active();
    EXPECT_EQ(record.index, 1);
    EXPECT_EQ(record.phaseType, EN_CU_PHASE_TYPE_HOLD);
    EXPECT_DOUBLE_EQ(record.eSum, 60.0); // (50 - 2 * 10) / 0.5 / 1
    EXPECT_DOUBLE_EQ(record.e, 10.0);
    EXPECT_DOUBLE_EQ(record.ePrev, 10.0);
    EXPECT_DOUBLE_EQ(record.Kp, 2.0);
}

TEST_F(RegUtilityPidTest, SwapKeepsThePowerWhereTheErrorStays)
{
    configure({ControlUnitFile::reg({{"P", "5"}, {"I", "0"}}),
               ControlUnitFile::reg({{"P", "2"}, {"I", "0.5"}, {"D", "1"}, {"TimeBase", "2"}, {"Standby", "false"}})});
    EXPECT_EQ(regulators.computePid(100, 0), 50);
    regulators.installRegulator(EN_CU_PHASE_TYPE_GRADIENT, regulators.getGradientList().at(1));
    // (50 - 2 * 10 - 1 * (10 - 0) / 2) / 0.5 / 2
    EXPECT_DOUBLE_EQ(active().eSum, 25.0);
    // s 35, y = 2 * 10 + 2 * 0.5 * 35 + 1 * (10 - 10) / 2
    EXPECT_EQ(regulators.computePid(100, 0), 55);
}

TEST_F(RegUtilityPidTest, ConvertedSumIsBoundedByTheNewRegulator)
{
    // Bounds of the new regulator and the sum expected after converting the unbounded 60: -100..40
    // cuts it to 40, 70..100 lifts it to 70, and equal zero bounds leave 60.
    struct
    {
        QByteArray low;
        QByteArray high;
        double eSum;
    } const cases[] = {{"-100", "40", 40.0}, {"70", "100", 70.0}, {"0", "0", 60.0}};
    for (const auto& c : cases) {
        MutexObject caseLock;
        // A fresh RegUtility per case, so no state from the previous case reaches the conversion.
        RegUtility caseRegulators(caseLock);
        ASSERT_TRUE(cu.load(ControlUnitFile::file(
            {ControlUnitFile::reg({{"P", "5"}, {"I", "0"}}),
             ControlUnitFile::reg({{"P", "2"}, {"I", "0.5"}, {"ESumLow", c.low}, {"ESumHigh", c.high}})})));
        caseRegulators.parseConfiguration(cu.group());
        caseRegulators.computePid(100, 0);
        caseRegulators.installRegulator(EN_CU_PHASE_TYPE_HOLD, caseRegulators.getHoldList().at(1));
        EXPECT_DOUBLE_EQ(caseRegulators.getActiveRegulator().record.eSum, c.eSum) << c.low.constData();
    }
}

TEST_F(RegUtilityPidTest, SwapWithoutIntegralStartsTheSumAtZero)
{
    configure({ControlUnitFile::reg({{"P", "5"}, {"I", "0"}}),
               ControlUnitFile::reg({{"P", "2"}, {"I", "0"}, {"ESumLow", "-100"}})});
    regulators.computePid(100, 0);
    regulators.installRegulator(EN_CU_PHASE_TYPE_HOLD, regulators.getHoldList().at(1));
    // With Ki 0 the conversion would divide by zero, so the sum starts at 0 instead.
    EXPECT_DOUBLE_EQ(active().eSum, 0.0);
}

TEST_F(RegUtilityPidTest, SwapWhoseConversionOverflowsStartsTheSumAtZero)
{
    configure({ControlUnitFile::reg({{"P", "5"}, {"I", "0"}}),
               ControlUnitFile::reg({{"P", "2"}, {"I", "1e-310"}, {"ESumLow", "0"}, {"ESumHigh", "0"}})});
    regulators.computePid(100, 0);
    regulators.installRegulator(EN_CU_PHASE_TYPE_HOLD, regulators.getHoldList().at(1));
    // 30 / 1e-310 is larger than the largest double, and the sum starts at 0 instead of the
    // non-finite result.
    EXPECT_DOUBLE_EQ(active().eSum, 0.0);
    // The next step sees a plain proportional output: 2 * 10.
    EXPECT_EQ(regulators.computePid(100, 0), 20);
}

TEST_F(RegUtilityPidTest, SwapToStandbyStartsFromAZeroError)
{
    configure({ControlUnitFile::reg({{"P", "5"}, {"I", "0"}}), ControlUnitFile::reg({{"P", "2"}})});
    regulators.computePid(100, 0);
    regulators.installRegulator(EN_CU_PHASE_TYPE_STANDBY, regulators.getStandbyList().at(1));
    const RegulatorRecord record = active();
    EXPECT_EQ(record.index, 1);
    EXPECT_EQ(record.phaseType, EN_CU_PHASE_TYPE_STANDBY);
    // A swap into standby drops the carried error as well as the sum, unlike the hold and gradient
    // swaps.
    EXPECT_DOUBLE_EQ(record.e, 0.0);
    EXPECT_DOUBLE_EQ(record.ePrev, 0.0);
    EXPECT_DOUBLE_EQ(record.eSum, 0.0);
}

TEST_F(RegUtilityPidTest, DefaultRegulatorRestartsFromItsZeroState)
{
    configure({ControlUnitFile::reg({{"P", "5"}, {"I", "0"}}), ControlUnitFile::reg({{"P", "2"}})});
    regulators.installRegulator(EN_CU_PHASE_TYPE_GRADIENT, regulators.getGradientList().at(1));
    regulators.computePid(100, 0);
    regulators.installDefaultRegulator();
    const RegulatorRecord record = active();
    EXPECT_EQ(record.index, 0);
    // The default regulator has index 0 and phase type -1, and it restarts with its error, sum and
    // accepted output zeroed, even after a step of another regulator.
    EXPECT_EQ(record.phaseType, -1);
    EXPECT_DOUBLE_EQ(record.e, 0.0);
    EXPECT_DOUBLE_EQ(record.eSum, 0.0);
    EXPECT_DOUBLE_EQ(record.yo, 0.0);
}

TEST_F(RegUtilityPidTest, DebugLinesNeedDevelopmentLoggingAndThePidFlag)
{
    // With the clock at 0 every timestamp reads 000000.000, so the log text can be compared
    // exactly.
    testsupport::ManualClock clock(0);
    configure({ControlUnitFile::reg({{"P", "2"}, {"I", "0.5"}, {"D", "1"}, {"TimeBase", "2"}}),
               ControlUnitFile::reg({{"P", "2"}})});
    {
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        // Each of these two calls sets only one of the two conditions, so neither step prints,
        // though both advance the regulator's state.
        regulators.setDebugFlags(0, true);
        regulators.computePid(1000, 900);
        regulators.setDebugFlags(1, false);
        regulators.computePid(1000, 900);
        EXPECT_EQ(out.text(), QByteArray());
    }
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    regulators.setDebugFlags(1, true);
    regulators.computePid(1000, 950);
    // The swap to standby writes its own line, which shows the zeroed error and sum.
    regulators.installRegulator(EN_CU_PHASE_TYPE_STANDBY, regulators.getStandbyList().at(1));
    // Step 3: e 5 after 10, s 25, y = 10 + 25 + (5 - 10) / 2.
    EXPECT_EQ(out.text(), QByteArray("=000000.000 PID DATA w=100.000000 x=95.000000 e[n-1]=10.000000 e[n]=5.000000 "
                                     "y[n]=32.500000 eSum=25.000000 eo[n-1]=10.000000 eo[n]=5.000000 yo[n]=32.500000 "
                                     "(Kd=1.000000 Ki=0.500000 Kp=2.000000 Ta=2.000000) 32%\n"
                                     "=000000.000 @@@ REGULATOR SWAP: taking over e[n-1]=0.000000 e[n]=0.000000 and "
                                     "converted eSum=0.000000\n"));
}

TEST_F(RegUtilityPidTest, PhaseTypeOfTheActiveRegulatorCanBeMarked)
{
    configure({ControlUnitFile::reg({})});
    // Marks only the active copy; the default regulator's record keeps -1.
    regulators.setActivePhaseType(EN_CU_PHASE_TYPE_HOLD);
    EXPECT_EQ(active().phaseType, EN_CU_PHASE_TYPE_HOLD);
    EXPECT_EQ(regulators.getDefaultRegulator().record.phaseType, -1);
}
