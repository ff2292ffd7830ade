/*
 * Loads a control-unit file with four regulators and tests how CuRegulatorSelection chooses among
 * them for each phase type. It also covers how set points are kept or reported, how sensor offsets
 * are stripped before ranges are compared, and how smoothing is looked up. Each regulator has a
 * name, a temperature range and flags for the phase types it serves. The regulators' indices
 * follow their order in the file, as the Index enum lists them. In the log messages, the current
 * temperature is the raw set point divided by ten.
 */
#include "controlUnit/CuRegulatorSelection.h"

#include "controlUnit/CuPhaseType.h"
#include "controlUnit/MutexObject.h"
#include "controlUnit/RegUtility.h"
#include "module_if/Translation/TransClassTemperature.h"
#include "tests/controlUnit/ControlUnitFile.h"
#include "tests/support/ManualClock.h"
#include "tests/support/StdStreamCapture.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Attributes = ControlUnitFile::Attributes;
using testsupport::StdStreamCapture;

// Adds the name and the TempLow and TempHigh range to the given phase flags, replacing any values
// the flags already have.
Attributes only(const char* name, const char* low, const char* high, Attributes flags)
{
    flags.insert("Name", name);
    flags.insert("TempLow", low);
    flags.insert("TempHigh", high);
    return flags;
}

// Standby from 100 degrees, two gradient ranges, and a hold regulator that
// also serves gradients.
class CuRegulatorSelectionTest : public ::testing::Test
{
protected:
    enum Index
    {
        mciStandby,
        mciGradientLow,
        mciGradientHigh,
        mciHold,
    };

    CuRegulatorSelectionTest()
    {
        const Attributes standbyOnly{{"Gradient", "false"}, {"Hold", "false"}};
        const Attributes gradientOnly{{"Standby", "false"}, {"Hold", "false"}};
        // Only the hold regulator keeps Gradient at its default of true. It also sets
        // SmoothingSteps to 5 and its compensation sets TOffset to 3.
        Attributes hold{{"Standby", "false"}, {"SmoothingSteps", "5"}};
        EXPECT_TRUE(cu.load(ControlUnitFile::file({
            ControlUnitFile::reg(only("standby", "100", "1200", standbyOnly)),
            ControlUnitFile::reg(only("low", "0", "600", gradientOnly)),
            ControlUnitFile::reg(only("high", "400", "1000", gradientOnly)),
            ControlUnitFile::reg(only("hold", "0", "1050", hold), QByteArray(), {{"TOffset", "3"}}),
        })));
        // The captures take the parser's output and are released when the constructor ends.
        StdStreamCapture out(STDOUT_FILENO);
        StdStreamCapture err(STDERR_FILENO);
        regulators.parseConfiguration(cu.group());
    }

    int activeIndex() const { return regulators.getActiveRegulator().record.index; }

    testsupport::ManualClock clock{0};
    ControlUnitFile cu;
    MutexObject lock;
    RegUtility regulators{lock};
    CuRegulatorSelection selection{regulators, lock};
};

} // namespace

TEST_F(CuRegulatorSelectionTest, AGradientTakesTheFirstRegulatorCoveringBothEnds)
{
    StdStreamCapture out(STDOUT_FILENO);
    // "low" (0..600) does not reach 900, while "high" (400..1000) covers 500 and 900. "hold"
    // covers them too, but it comes later in the file.
    EXPECT_TRUE(selection.setRegulator(EN_CU_PHASE_TYPE_GRADIENT, 5000, 5000, 5000, 500, 900, 60));
    EXPECT_EQ(activeIndex(), mciGradientHigh);
    EXPECT_EQ(regulators.getActiveRegulator().record.phaseType, EN_CU_PHASE_TYPE_GRADIENT);
    EXPECT_NE(out.text().indexOf("@@@ REGULATOR (SWITCH) TEMPERATURE OFFSETS STRIP OFF: BEG [500 -> 500] CUR "
                                 "[500 -> 500] END [900 -> 900]\n"),
              -1);
    EXPECT_NE(out.text().indexOf("'high'] overall match 400 <= 500 <= 500 (500) <= 900 <= 1000\n"), -1);
}

TEST_F(CuRegulatorSelectionTest, WithoutAnOverallMatchTheRangeOfTheSetPointDecides)
{
    StdStreamCapture out(STDOUT_FILENO);
    // No regulator covers both 300 and 1100, so the range holding the current 500 decides, and
    // "low" is the first such range.
    EXPECT_TRUE(selection.setRegulator(EN_CU_PHASE_TYPE_GRADIENT, 5000, 5000, 5000, 300, 1100, 60));
    EXPECT_EQ(activeIndex(), mciGradientLow);
    EXPECT_NE(out.text().indexOf("'low'] range match 0 <= 500 (500) <= 600\n"), -1);
}

TEST_F(CuRegulatorSelectionTest, AFittingRegulatorIsKeptAndOnlyTheSetPointsChange)
{
    ASSERT_TRUE(selection.setRegulator(EN_CU_PHASE_TYPE_HOLD, 5000, 5000, 5000, 500, 500, -1));
    EXPECT_EQ(activeIndex(), mciHold);

    StdStreamCapture out(STDOUT_FILENO);
    // The current temperature is 580, from the raw set point 5800. "hold" serves gradients and 580
    // is inside 0..1050, so it stays active with a new phase type.
    EXPECT_TRUE(selection.setRegulator(EN_CU_PHASE_TYPE_GRADIENT, 6000, 5900, 5800, 580, 700, 30));
    EXPECT_EQ(activeIndex(), mciHold);
    EXPECT_EQ(regulators.getActiveRegulator().record.phaseType, EN_CU_PHASE_TYPE_GRADIENT);
    EXPECT_NE(out.text().indexOf("@@@ REGULATOR KEPT, PHASE CHANGED 'CU PHASE HOLD' --> 'CU PHASE GRADIENT'\n"
                                 "\t[3, 'hold'] current match 0 <= 580 (580) <= 1050\n"),
              -1);
    const CuRegulatorSelection::SetPoints points = selection.getSetPoints();
    // The three set points are kept separately: 6000, 5900 and 5800.
    EXPECT_EQ(points.setPoint, 6000);
    EXPECT_EQ(points.smoothedSetPoint, 5900);
    EXPECT_EQ(points.rawSetPoint, 5800);
}

TEST_F(CuRegulatorSelectionTest, ARegulatorWithoutTheTypesFlagIsSwapped)
{
    ASSERT_TRUE(selection.setRegulator(EN_CU_PHASE_TYPE_STANDBY, 5000, 5000, 5000, 500, 500, -1));
    EXPECT_EQ(activeIndex(), mciStandby);
    // The standby regulator has Hold false, so a hold phase moves to the hold regulator, whose
    // range contains 500.
    EXPECT_TRUE(selection.setRegulator(EN_CU_PHASE_TYPE_HOLD, 5000, 5000, 5000, 500, 500, -1));
    EXPECT_EQ(activeIndex(), mciHold);
}

TEST_F(CuRegulatorSelectionTest, NoMatchingRegulatorKeepsTheActiveOneAndRaisesError91)
{
    ASSERT_TRUE(selection.setRegulator(EN_CU_PHASE_TYPE_HOLD, 5000, 5000, 5000, 500, 500, -1));
    StdStreamCapture err(STDERR_FILENO);
    // Standby at 0 fails: the standby regulator starts at 100, and every other regulator has
    // Standby false.
    EXPECT_FALSE(selection.setRegulator(EN_CU_PHASE_TYPE_STANDBY, 0, 0, 0, 0, 0, -1));
    EXPECT_EQ(activeIndex(), mciHold);
    EXPECT_EQ(regulators.takeControlUnitError(), 91);
    // Even on failure, the set points take the requested values.
    EXPECT_EQ(selection.getSetPoints().setPoint, 0);
    EXPECT_NE(err.text().indexOf("FATAL: findRegulator() failed\n"), -1);
    EXPECT_NE(err.text().indexOf("FATAL ERROR # 313 @ controlUnit/BaseAutomaticControl\n"), -1);
    EXPECT_NE(err.text().indexOf("setRegulator(EN_CU_PHASE_TYPE_STANDBY, 0/0, 0..0, @ -1) has failed!\n"), -1);
}

TEST_F(CuRegulatorSelectionTest, AnUnknownPhaseTypeRaisesError2)
{
    StdStreamCapture err(STDERR_FILENO);
    // Phase 3 and the invalid phase are both refused, and the error taken afterwards is 2.
    EXPECT_FALSE(selection.setRegulator(3, 4000, 4000, 4000, 400, 400, -1));
    EXPECT_FALSE(selection.setRegulator(EN_CU_PHASE_TYPE_INVALID, 4000, 4000, 4000, 400, 400, -1));
    EXPECT_EQ(regulators.takeControlUnitError(), 2);
    EXPECT_NE(err.text().indexOf("FATAL ARGUMENT ERROR!!! Unknown phase 'CU PHASE UNKNOWN'!\n"), -1);
    EXPECT_NE(err.text().indexOf("FATAL ARGUMENT ERROR!!! Unknown phase 'CU PHASE INVALID'!\n"), -1);
    EXPECT_NE(err.text().indexOf("FATAL ERROR # 385 @ controlUnit/BaseAutomaticControl\n"), -1);
    // The refused call still records its set point of 4000.
    EXPECT_EQ(selection.getSetPoints().setPoint, 4000);
}

TEST_F(CuRegulatorSelectionTest, TemperaturesAreComparedWithoutTheSensorOffsets)
{
    TransClassTemperature module(0, lock, cu.store);
    StdStreamCapture out(STDOUT_FILENO);
    // A user offset of 500 corresponds to the difference of 50 between the shown and the module
    // temperature.
    module.setUserOffset(500);
    selection.setTemperatureModule(&module);
    // 1080 degrees as shown are 1030 in the module's scale: inside the hold range.
    EXPECT_TRUE(selection.setRegulator(EN_CU_PHASE_TYPE_HOLD, 10800, 10800, 10800, 1080, 1080, -1));
    EXPECT_EQ(activeIndex(), mciHold);
    // findSmoothing strips the same offset, so 1080 falls within the hold range and gives its 5
    // steps.
    EXPECT_EQ(selection.findSmoothing(1080).smoothingSteps, 5u);
    EXPECT_NE(out.text().indexOf("@@@ REGULATOR (SMOOTHING) TEMPERATURE OFFSETS STRIP OFF [1080 -> 1030]\n"), -1);
}

TEST_F(CuRegulatorSelectionTest, SmoothingComesFromTheFirstHoldRegulatorInRange)
{
    StdStreamCapture out(STDOUT_FILENO);
    // Only the hold regulator has Hold true, and 700 lies inside its 0..1050 range.
    const RegulatorRecord::Smoothing found = selection.findSmoothing(700);
    EXPECT_EQ(found.smoothingSteps, 5u);
    EXPECT_EQ(found.tOffset, 3.0);
    EXPECT_NE(out.text().indexOf("@@@ REGULATOR SMOOTHING 5 retrieved from [3, 'hold'] match 0 <= 700 <= 1050\n"), -1);
    EXPECT_NE(out.text().indexOf("@@@ REGULATOR COMPENSATION F(t) : "), -1);

    // 1100 is above every hold range, so smoothing comes back with zero steps and zero offset.
    const RegulatorRecord::Smoothing none = selection.findSmoothing(1100);
    EXPECT_EQ(none.smoothingSteps, 0u);
    EXPECT_EQ(none.tOffset, 0.0);
}
