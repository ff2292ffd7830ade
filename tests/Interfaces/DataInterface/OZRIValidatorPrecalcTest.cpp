// The validator's precalculation on program-kind objects over the generated
// schema set: worked examples with their exact numbers, the thresholds
// by GUI type, the vacuum adjustments, the pre-drying splits and the Sinter
// program's fresh selection, stage warnings and limits.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "panel/DebugHelper.h"
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"
#include "tests/Interfaces/DataInterface/KindBench.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

namespace {

using dataclasstest::Kind;
using dataclasstest::KindBench;
using testsupport::ExpectedEntry;

// Source expected on every warning the validator logs in these tests.
const QString kSource = QStringLiteral("Interfaces/DataInterface/OZRIValidator");

// Switches the process-wide debug flag on for a scope and restores it.
class DebuggingOn
{
public:
    // Saves the flag before switching it on, so the destructor restores the earlier state rather
    // than just turning it off.
    DebuggingOn()
        : mbWas(DebugHelper::instance()->isDebuggingActivated())
    {
        DebugHelper::instance()->setDebuggingActivated(true);
    }
    ~DebuggingOn() { DebugHelper::instance()->setDebuggingActivated(mbWas); }

private:
    bool mbWas;
};

ExpectedEntry warning(const char* className, const char* hint)
{
    // Every expected warning has the same kind letter, code and source; only the class name and
    // hint differ.
    return {'W', 38, kSource, QString::fromLatin1(className), QString::fromLatin1(hint)};
}

// ------------------------------------------------------------------ Dry

TEST(OZRIValidatorPrecalcTest, DryDurationFollowsTheGradientThenAnEditedDurationGivesIt)
{
    KindBench<AutoGenIf_Dry> bench(Kind::Dry);
    ASSERT_TRUE(bench.engine.loaded);
    // GUI type 2 with no related values, so no threshold narrows any limit here.
    bench.useThresholds(2, QByteArray());
    AutoGenIf_Dry& dry = bench.program;
    dry.mProcessPreDryTemp = 50;
    dry.mProcessBurnTemp = 150;
    dry.mProcessHeatGradient = 33.0;
    // Duration equals its register and is not the preset, so it counts as unedited and follows the
    // gradient: 150 minus 50 is 100 degrees, which at 33 per minute takes 181.8 s and is expected
    // as 181.
    dry.mProcessHeatDuration = dry.mProcessHeatDurationReg = 200; // unedited, not the preset

    bench.engine.validator.precalculateDry(dry, false);
    EXPECT_EQ(dry.mProcessHeatDuration, 181);
    // The register is left at 200; on the next call below it is set to 181 by hand.
    EXPECT_EQ(dry.mProcessHeatDurationReg, 200);
    EXPECT_EQ(dry.mProcessHeatGradient, 33.0);
    EXPECT_EQ(dry.mProcessPreDryTempMax, 140);
    EXPECT_EQ(dry.mProcessBurnTempMin, 70);

    // Duration now differs from its register, so it is an edit and gives the gradient: 100 degrees
    // in 300 s is 20 per minute, and the register then takes 300.
    dry.mProcessHeatDuration = 300;
    dry.mProcessHeatDurationReg = 181;
    bench.engine.validator.precalculateDry(dry, false);
    EXPECT_EQ(dry.mProcessHeatGradient, 20.0);
    EXPECT_EQ(dry.mProcessHeatDuration, 300);
    EXPECT_EQ(dry.mProcessHeatDurationReg, 300);
    // Neither run notifies or logs anything.
    EXPECT_TRUE(bench.engine.notifications().isEmpty());
    EXPECT_TRUE(bench.engine.log.entries().isEmpty());
}

// At its preset the duration first gives the gradient (written), and then
// follows the gradient it had on entry.
TEST(OZRIValidatorPrecalcTest, DryDurationAtItsPresetWritesTheDerivedGradient)
{
    KindBench<AutoGenIf_Dry> bench(Kind::Dry);
    ASSERT_TRUE(bench.engine.loaded);
    bench.useThresholds(2, QByteArray());
    AutoGenIf_Dry& dry = bench.program;
    dry.mProcessPreDryTemp = 50;
    dry.mProcessBurnTemp = 150;
    dry.mProcessHeatGradient = 40.0;

    // With true the duration is at its preset, 180 s. It first gives 100 degrees over 180 s,
    // computed as 6000/180 in float. It then follows the entry gradient of 40, so 100 * 60 / 40 =
    // 150.
    bench.engine.validator.precalculateDry(dry, true);
    EXPECT_EQ(dry.mProcessHeatGradient, static_cast<double>(6000.0f / 180.0f));
    EXPECT_EQ(dry.mProcessHeatDuration, 150);
    // Two true notifications are expected, and the written duration is visible in the class tree.
    EXPECT_EQ(bench.engine.notifications(), QList<bool>({true, true}));
    EXPECT_EQ(dataclasstest::valueAt(bench.tree,
                                     QStringLiteral("_MaterialCollection/0/List/Program/1/Dry/Process/Heat/Duration")),
              QJsonValue(150));
}

// One GUI type with the burn-duration limits it should yield.
struct ThresholdCase
{
    int mode;
    int minimum;
    int maximum;
};

TEST(OZRIValidatorPrecalcTest, ThresholdsNarrowTheDryBurnDurationInGuiTypeOneOnly)
{
    // Type 1 takes the related value's 60 and 600, while type 2 ignores it and keeps 0 and 18000.
    for (const ThresholdCase& c : {ThresholdCase{1, 60, 600}, ThresholdCase{2, 0, 18000}}) {
        SCOPED_TRACE(testing::Message() << "GUI type " << c.mode);
        KindBench<AutoGenIf_Dry> bench(Kind::Dry);
        ASSERT_TRUE(bench.engine.loaded);
        bench.useThresholds(c.mode, R"(<RelatedValue Key="dry/burn/duration" Minimum="60" Maximum="600"/>)");
        bench.engine.validator.precalculateDry(bench.program, false);
        EXPECT_EQ(bench.program.mProcessBurnDurationMin, c.minimum);
        EXPECT_EQ(bench.program.mProcessBurnDurationMax, c.maximum);
    }
}

// Dry, Single and Double need the thresholds; without them nothing changes.
TEST(OZRIValidatorPrecalcTest, WithoutThresholdsThePrecalculationPrintsItsLineAndChangesNothing)
{
    // Each kind has its own bench, so the three precalculations share no program or log.
    KindBench<AutoGenIf_Dry> dry(Kind::Dry);
    KindBench<AutoGenIf_Single> single(Kind::Single);
    KindBench<AutoGenIf_Double> twice(Kind::Double);
    dry.program.mProcessHeatDuration = 200;
    single.program.mProcessHeatDuration = 200;
    twice.program.mProcessHeatDuration = 200;
    {
        // Debugging is switched on for this block only, and each of the three calls is expected to
        // print the same line once.
        DebuggingOn debugging;
        testsupport::QtMessageCapture capture;
        dry.engine.validator.precalculateDry(dry.program, true);
        single.engine.validator.precalculateSingle(single.program, true);
        twice.engine.validator.precalculateDouble(twice.program, true);
        EXPECT_EQ(capture.count(QStringLiteral("Fatal error! thresholdHandler hast to exist at this moment!")), 3);
    }
    // All values are the ones loaded, unchanged, and nothing was notified.
    EXPECT_EQ(dry.program.mProcessHeatGradient, 33.0);
    EXPECT_EQ(dry.program.mProcessBurnTempMin, 70);
    EXPECT_EQ(single.program.mProcessHeatGradient, 60.0);
    EXPECT_EQ(single.program.mProcessHeatDurationReg, 360);
    EXPECT_EQ(single.program.mProcessBurnTempMin, 70);
    EXPECT_EQ(twice.program.mProcessHeatGradient, 90.0);
    EXPECT_EQ(twice.program.mProcessHeatVacDurationMax, 10800);
    EXPECT_TRUE(dry.engine.notifications().isEmpty());
    EXPECT_TRUE(single.engine.notifications().isEmpty());
    EXPECT_TRUE(twice.engine.notifications().isEmpty());
}

// ---------------------------------------------------------------- Press

TEST(OZRIValidatorPrecalcTest, PressVacuumStartsAtTheStartTemperatureAndNeedsNoThresholds)
{
    KindBench<AutoGenIf_Press> bench(Kind::Press);
    ASSERT_TRUE(bench.engine.loaded);
    AutoGenIf_Press& press = bench.program;
    // Press gets no thresholds; its heat temperature of 800 is expected back as 700, with the burn
    // minimum and cool maximum around it.
    press.mProcessHeatTemp = 800;
    press.mProcessCoolEnabled = true;
    // A duration edited to 0 keeps its register at 0 and logs a zero-duration warning, while the
    // gradient stays 60.
    press.mProcessHeatDuration = 0; // edited to 0

    bench.engine.validator.precalculatePress(press, false);
    EXPECT_EQ(press.mProcessHeatTemp, 700);
    EXPECT_EQ(press.mProcessBurnTempMin, 710);
    EXPECT_EQ(press.mProcessCoolTempMax, 990);
    EXPECT_EQ(press.mProcessHeatGradient, 60.0);
    EXPECT_EQ(press.mProcessHeatDurationReg, 0);
    EXPECT_TRUE(testsupport::entriesMatch(bench.engine.log, {warning("AutoGenIf_Press", "Heat Duration is zero")}));

    // Cleared so the second check sees only the new warning.
    bench.engine.log.clear();
    // A zero gradient gives no duration: the duration stays 0 and a zero-gradient warning is
    // logged instead.
    press.mProcessHeatGradient = 0.0;
    bench.engine.validator.precalculatePress(press, false);
    EXPECT_EQ(press.mProcessHeatDuration, 0);
    EXPECT_TRUE(testsupport::entriesMatch(bench.engine.log, {warning("AutoGenIf_Press", "Heat Gradient is zero")}));
}

// --------------------------------------------------------------- Single

// At its preset an imported duration gives the gradient once; the duration
// then follows that gradient, and later runs only follow the gradient.
TEST(OZRIValidatorPrecalcTest, SingleImportedDurationGivesTheGradientOnce)
{
    KindBench<AutoGenIf_Single> bench(Kind::Single);
    ASSERT_TRUE(bench.engine.loaded);
    bench.useThresholds(2, QByteArray());
    AutoGenIf_Single& single = bench.program;
    single.mProcessHeatGradient = 50.0;
    // The import flag starts false; the first run handles the import and sets it.
    ASSERT_FALSE(single.mProcessedImport);

    // First call: 400 degrees over the 360 s preset gives 24000/360 per minute in float, and the
    // duration then follows that gradient back to 360.
    bench.engine.validator.precalculateSingle(single, false);
    EXPECT_TRUE(single.mProcessedImport);
    EXPECT_EQ(single.mProcessHeatGradient, static_cast<double>(24000.0f / 360.0f));
    EXPECT_EQ(single.mProcessHeatDuration, 360);

    // Later call: only the gradient leads, so 400 degrees at 48 per minute is 500 s, and the
    // register keeps 360.
    single.mProcessHeatGradient = 48.0;
    bench.engine.validator.precalculateSingle(single, false);
    EXPECT_EQ(single.mProcessHeatGradient, 48.0);
    EXPECT_EQ(single.mProcessHeatDuration, 500);
    EXPECT_EQ(single.mProcessHeatDurationReg, 360);
}

TEST(OZRIValidatorPrecalcTest, SingleLimitsAndVacuumBound)
{
    KindBench<AutoGenIf_Single> bench(Kind::Single);
    ASSERT_TRUE(bench.engine.loaded);
    // GUI type 1, so both related values narrow the limits; the burn maximum 1150 and the pre-dry
    // bounds 100 and 700 come straight from them.
    bench.useThresholds(1, R"(<RelatedValue Key="single/burn/temp" Minimum="400" Maximum="1150"/>
                              <RelatedValue Key="single/predry/temp" Minimum="100" Maximum="700"/>)");
    AutoGenIf_Single& single = bench.program;
    // Import already handled, so this run does not take the gradient from the duration.
    single.mProcessedImport = true;
    single.mProcessHeatVacDuration = 700;

    bench.engine.validator.precalculateSingle(single, false);
    EXPECT_EQ(single.mProcessBurnTempMin, 510);
    EXPECT_EQ(single.mProcessBurnTempMax, 1150);
    EXPECT_EQ(single.mProcessPreDryTempP2Min, 100);
    EXPECT_EQ(single.mProcessPreDryTempP3Max, 700);
    EXPECT_EQ(single.mProcessHeatStartTempMax, 800);
    EXPECT_EQ(single.mProcessHeatTempMin, 500);
    EXPECT_EQ(single.mProcessHeatTempMax, 900);
    EXPECT_EQ(single.mProcessCoolTempMax, 890);
    EXPECT_EQ(single.mProcessHeatDuration, 400);
    EXPECT_EQ(single.mProcessHeatVacDurationMax, 580);
    // A vacuum of 700 lies above its maximum and is cut to 580.
    EXPECT_EQ(single.mProcessHeatVacDuration, 580);
}

// Inputs of one vacuum case and the vacuum duration and temperature expected after
// adjustSingleVacuum.
struct VacuumCase
{
    const char* name;
    int heatReg;
    int vacuum;
    int vacuumReg;
    int vacuumTemp;
    int expectedVacuum;
    int expectedVacuumTemp;
};

// The heating time changes from heatReg to 400; the vacuum maximum is 580.
TEST(OZRIValidatorPrecalcTest, SingleVacuumFollowsAChangedHeatingTime)
{
    // RanIntoTheHoldPhase keeps its 140 s past the heating, 400 + 140 = 540, while
    // CappedAtItsMaximum would reach 400 + 300 = 700 and is cut to 580. EndedWithTheHeating ends
    // with the new heating at 400. StartedElsewhere and Off get temperature 500, and
    // StartedElsewhere also duration 400. HeatingUnchanged keeps both values and only syncs the
    // register.
    const VacuumCase cases[] = {
        {"RanIntoTheHoldPhase", 360, 500, 500, 500, 540, 500},
        {"CappedAtItsMaximum", 200, 500, 500, 500, 580, 500},
        {"EndedWithTheHeating", 360, 360, 360, 500, 400, 500},
        {"StartedElsewhere", 360, 200, 200, 600, 400, 500},
        {"Off", 360, 0, 0, 600, 0, 500},
        {"HeatingUnchanged", 400, 200, 300, 600, 200, 600},
    };
    // One bench serves every case; each case sets every field it reads, so no case leaks into the
    // next.
    KindBench<AutoGenIf_Single> bench(Kind::Single);
    AutoGenIf_Single& single = bench.program;
    for (const VacuumCase& c : cases) {
        SCOPED_TRACE(c.name);
        single.mProcessHeatDuration = 400;
        single.mProcessHeatDurationReg = c.heatReg;
        single.mProcessHeatVacDuration = c.vacuum;
        single.mProcessHeatVacDurationReg = c.vacuumReg;
        single.mProcessHeatVacDurationMax = 580;
        single.mProcessHeatTemp = c.vacuumTemp;
        EXPECT_TRUE(bench.engine.validator.adjustSingleVacuum(single));
        EXPECT_EQ(single.mProcessHeatVacDuration, c.expectedVacuum);
        EXPECT_EQ(single.mProcessHeatTemp, c.expectedVacuumTemp);
        // Both registers take the new values whichever case ran.
        EXPECT_EQ(single.mProcessHeatDurationReg, 400);
        EXPECT_EQ(single.mProcessHeatVacDurationReg, c.expectedVacuum);
    }
}

struct SplitCase
{
    const char* name;
    int totalReg;
    int total;
    int first;
    int second;
    int expectedFirst;
    int expectedSecond;
};

TEST(OZRIValidatorPrecalcTest, ShortenedPreDryingIsSharedAmongItsStages)
{
    // The total shrinks from 400 to 100, and two stages of 120 share it by thirds: the first gets
    // 34, rounded up, and the second 33. A lone stage takes half, so 101 gives 51. A raised total,
    // or 300 still above the 240 held, leaves the stages alone.
    const SplitCase cases[] = {
        {"BothStagesByThirds", 400, 100, 120, 120, 34, 33},
        {"OnlyTheSecondTakesHalf", 400, 100, 0, 120, 0, 50},
        {"OnlyTheFirstTakesHalfRoundedUp", 400, 101, 120, 0, 51, 0},
        {"RaisedTotalKeepsTheStages", 100, 400, 120, 120, 120, 120},
        {"ShortenedTotalStillHoldingThem", 400, 300, 120, 120, 120, 120},
    };
    KindBench<AutoGenIf_Single> single(Kind::Single);
    KindBench<AutoGenIf_Double> twice(Kind::Double);
    // Single and Double must split in exactly the same way.
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        single.program.mProcessPreDryDuration = twice.program.mProcessPreDryDuration = c.total;
        single.program.mProcessPreDryDurationReg = twice.program.mProcessPreDryDurationReg = c.totalReg;
        single.program.mProcessPreDryDurationP1 = twice.program.mProcessPreDryDurationP1 = c.first;
        single.program.mProcessPreDryDurationP2 = twice.program.mProcessPreDryDurationP2 = c.second;
        single.engine.validator.splitSinglePreDry(single.program);
        twice.engine.validator.splitDoublePreDry(twice.program);
        EXPECT_EQ(single.program.mProcessPreDryDurationP1, c.expectedFirst);
        EXPECT_EQ(single.program.mProcessPreDryDurationP2, c.expectedSecond);
        // Afterwards the register always holds the total.
        EXPECT_EQ(single.program.mProcessPreDryDurationReg, c.total);
        EXPECT_EQ(twice.program.mProcessPreDryDurationP1, c.expectedFirst);
        EXPECT_EQ(twice.program.mProcessPreDryDurationP2, c.expectedSecond);
        EXPECT_EQ(twice.program.mProcessPreDryDurationReg, c.total);
    }
}

// --------------------------------------------------------------- Double

struct DoubleCase
{
    const char* name;
    int startTemp;
    double gradient;
    int expectedDuration;
};

// Burn/Temp 900; the phase-1 duration is unedited.
TEST(OZRIValidatorPrecalcTest, DoublePhaseOneDurationFollowsItsGradientRounded)
{
    // Burn 900 from start 400 is 500 degrees: at 60 per minute that is 500 s, at 70 it is 428.6 s
    // rounded to 429. From 895 only 5 degrees remain, and the duration keeps 278.
    const DoubleCase cases[] = {
        {"Gradient60", 400, 60.0, 500},
        {"Gradient70", 400, 70.0, 429},
        {"CloserThanTempDeltaKeepsTheDuration", 895, 60.0, 278},
    };
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE(c.name);
        KindBench<AutoGenIf_Double> bench(Kind::Double);
        ASSERT_TRUE(bench.engine.loaded);
        bench.useThresholds(2, QByteArray());
        AutoGenIf_Double& twice = bench.program;
        // Phase 2 is off, so only phase 1's heating is computed.
        twice.mProcessPhase2Enabled = false;
        twice.mProcessBurnTemp = 900;
        twice.mProcessHeatStartTemp = c.startTemp;
        twice.mProcessHeatGradient = c.gradient;
        bench.engine.validator.precalculateDouble(twice, false);
        EXPECT_EQ(twice.mProcessHeatDuration, c.expectedDuration);
        EXPECT_EQ(twice.mProcessHeatGradient, c.gradient);
        // The register stays at the loaded 278 in every case.
        EXPECT_EQ(twice.mProcessHeatDurationReg, 278);
    }
}

// An edited phase-2 duration gives both gradients; the vacuum bounds follow.
TEST(OZRIValidatorPrecalcTest, DoubleEditedPhaseTwoDurationGivesTheGradients)
{
    KindBench<AutoGenIf_Double> bench(Kind::Double);
    ASSERT_TRUE(bench.engine.loaded);
    bench.useThresholds(2, QByteArray());
    AutoGenIf_Double& twice = bench.program;
    // Phase 2 heats 20 degrees in 60 s, which is 20 per minute; phase 1's expected gradient is 417
    // degrees over its 278 s, in float.
    twice.mProcessPhase2HeatDuration = 60; // 820 to 840

    bench.engine.validator.precalculateDouble(twice, false);
    EXPECT_EQ(twice.mProcessPhase2HeatGradient, 20.0);
    EXPECT_EQ(twice.mProcessHeatGradient, static_cast<double>(25020.0f / 278.0f));
    EXPECT_EQ(twice.mProcessHeatDuration, 278);
    EXPECT_EQ(twice.mProcessHeatVacDurationMax, 10 + 180);
    EXPECT_EQ(twice.mProcessPhase2HeatVacDurationMax, 420 + 60);
    EXPECT_EQ(twice.mProcessPhase2HeatDurationReg, 40);
    // The phase 1 burn maximum, phase 2 burn minimum and cooling maximum all meet at 830.
    EXPECT_EQ(twice.mProcessBurnTempMax, 830);
    EXPECT_EQ(twice.mProcessPhase2BurnTempMin, 830);
    EXPECT_EQ(twice.mProcessCoolTempMax, 830);
}

TEST(OZRIValidatorPrecalcTest, DoubleWithPhaseTwoOffHasNoPhaseTwoVacuum)
{
    KindBench<AutoGenIf_Double> bench(Kind::Double);
    AutoGenIf_Double& twice = bench.program;
    twice.mProcessPhase2Enabled = false;
    // Two runs: with phase 2 off, its vacuum and register are zeroed on every call, not just the
    // first.
    for (int run = 0; run < 2; ++run) {
        twice.mProcessPhase2HeatVacDuration = 460;
        EXPECT_TRUE(bench.engine.validator.adjustDoubleVacuum(twice));
        EXPECT_EQ(twice.mProcessPhase2HeatVacDuration, 0);
        EXPECT_EQ(twice.mProcessPhase2HeatVacDurationReg, 0);
    }
}

// Phase 1's heating time goes from 278 to 300 while its vacuum (starting
// with the heating) ran 20 s into the hold phase.
TEST(OZRIValidatorPrecalcTest, DoubleVacuumGoingOnIntoPhaseTwoLastsThroughTheHoldPhase)
{
    KindBench<AutoGenIf_Double> bench(Kind::Double);
    AutoGenIf_Double& twice = bench.program;
    // Heat temperature equal to the start temperature means the vacuum starts with the heating.
    twice.mProcessHeatTemp = twice.mProcessHeatStartTemp;
    twice.mProcessHeatDuration = 300;
    // 298 s in a 278 s heating is 20 s into the hold phase, yet the expected end is the new
    // heating plus 10, not plus the earlier 20.
    twice.mProcessHeatVacDuration = twice.mProcessHeatVacDurationReg = 298;
    twice.mProcessHeatVacDurationMax = 1000;
    bench.engine.validator.adjustDoubleVacuum(twice);
    EXPECT_EQ(twice.mProcessHeatVacDuration, 300 + 10);

    // With phase 2's vacuum off the same holds, 320 + 10 = 330, and both registers take the new
    // values.
    twice.mProcessPhase2HeatVacDuration = 0;
    twice.mProcessHeatDuration = 320;
    bench.engine.validator.adjustDoubleVacuum(twice);
    EXPECT_EQ(twice.mProcessHeatVacDuration, 320 + 10);
    EXPECT_EQ(twice.mProcessHeatDurationReg, 320);
    EXPECT_EQ(twice.mProcessHeatVacDurationReg, 330);
}

// --------------------------------------------------------------- Sinter

struct FreshCase
{
    // Name of one fresh-selection case; the fields after it give the phase 3 and pre-drying
    // results and notification count it should produce.
    const char* name;
    bool fresh;
    int phase3Duration;
    double phase3Gradient;
    double preDryGradient;
    int notifications;
};

// The loaded durations of pre-drying (180) and phase 3 (345) disagree with
// the gradients 33 and 60; cooling stage 1 lasts 1200 s.
TEST(OZRIValidatorPrecalcTest, FreshSinterSelectionFirstTakesTheGradientsFromTheDurations)
{
    // Fresh takes gradients from durations: 230 degrees over 345 s is 40 per minute, and 50
    // degrees over 180 s is 3000/180. Known lets durations follow gradients, so 230 degrees at 60
    // per minute is 230 s.
    const FreshCase cases[] = {
        {"Fresh", true, 345, 40.0, static_cast<double>(3000.0f / 180.0f), 1},
        {"Known", false, 230, 60.0, 33.0, 0},
    };
    for (const FreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        KindBench<AutoGenIf_Sinter> bench(Kind::Sinter);
        ASSERT_TRUE(bench.engine.loaded);
        AutoGenIf_Sinter& sinter = bench.program;
        // The code equals the stored last code, so only the fresh flag decides whether gradients
        // come from durations.
        sinter.mIdentificationCode = identificationCodeOld = QStringLiteral("Classic");
        // Cooling 1 lasts 1200 s. Fresh turns that into -26.5 per minute, a 530-degree fall; known
        // keeps -30 and gives 530 * 60 / 30 = 1060 s.
        sinter.mProcessCoolingCoolP1Duration = sinter.mProcessCoolingCoolP1DurationReg = 1200;
        bench.engine.validator.setFreshSelection(c.fresh);

        bench.engine.validator.precalculateSinter(sinter, false);
        // One run always leaves the fresh flag false.
        EXPECT_FALSE(bench.engine.validator.mbFreshSelection);
        EXPECT_EQ(sinter.mProcessPhase3HeatDuration, c.phase3Duration);
        EXPECT_EQ(sinter.mProcessPhase3HeatGradient, c.phase3Gradient);
        EXPECT_EQ(sinter.mProcessPreDryGradient, c.preDryGradient);
        EXPECT_EQ(sinter.mProcessCoolingCoolP1Gradient, c.fresh ? -26.5 : -30.0);
        EXPECT_EQ(sinter.mProcessCoolingCoolP1Duration, c.fresh ? 1200 : 1060);
        EXPECT_EQ(sinter.mProcessPhase1HeatDuration, 500);
        EXPECT_EQ(sinter.mProcessPhase3HeatDurationReg, c.phase3Duration);
        // Only the fresh run notifies, and only once.
        EXPECT_EQ(bench.engine.notifications().size(), c.notifications);
        EXPECT_TRUE(bench.engine.log.entries().isEmpty());
    }
}

// The store answers each write of a program-kind object with the kind's
// precalculation, written; the write inside it does not notify again.
TEST(OZRIValidatorPrecalcTest, SinterPrecalculationRunAgainByItsOwnWriteSettles)
{
    KindBench<AutoGenIf_Sinter> bench(Kind::Sinter);
    ASSERT_TRUE(bench.engine.loaded);
    AutoGenIf_Sinter& sinter = bench.program;
    OZRIValidator& validator = bench.engine.validator;
    sinter.mIdentificationCode = identificationCodeOld = QStringLiteral("Classic");
    // The notify hook runs precalculateSinter again with true, as a store write would; the single
    // expected notification shows the nested run did not notify again.
    bench.engine.parser.onNotify = [&validator, &sinter] { validator.precalculateSinter(sinter, true); };

    validator.precalculateSinter(sinter, false);
    EXPECT_EQ(bench.engine.notifications(), QList<bool>({true}));
    EXPECT_FALSE(validator.mbFreshSelection);
    EXPECT_EQ(sinter.mProcessPhase3HeatGradient, 40.0);
    EXPECT_EQ(sinter.mProcessPhase3HeatDuration, 345);
    EXPECT_EQ(
        dataclasstest::valueAt(
            bench.tree, QStringLiteral("_MaterialCollection/0/List/Program/1/Sinter/Process/Phase3/Heat/Gradient")),
        QJsonValue(40.0));
}

// Another program than the last one at phase 2 takes all its gradients from
// its durations and becomes the last one.
TEST(OZRIValidatorPrecalcTest, NewSinterProgramTakesItsPhaseTwoGradientFromItsDuration)
{
    KindBench<AutoGenIf_Sinter> bench(Kind::Sinter);
    AutoGenIf_Sinter& sinter = bench.program;
    bench.engine.validator.setFreshSelection(false);
    // The last code differs from this program's, so phase 2's gradient comes from its duration:
    // 600 degrees in 900 s is 40 per minute, and the last code becomes Classic.
    identificationCodeOld = QStringLiteral("Other");
    sinter.mIdentificationCode = QStringLiteral("Classic");
    sinter.mProcessPhase2HeatDuration = sinter.mProcessPhase2HeatDurationReg = 900; // 700 to 1300

    bench.engine.validator.precalculateSinter(sinter, false);
    EXPECT_EQ(sinter.mProcessPhase2HeatGradient, 40.0);
    EXPECT_EQ(sinter.mProcessPhase2HeatDuration, 900);
    EXPECT_EQ(identificationCodeOld, QStringLiteral("Classic"));
}

TEST(OZRIValidatorPrecalcTest, SinterCoolingGradientZeroIsWarnedNegativeIsAccepted)
{
    KindBench<AutoGenIf_Sinter> bench(Kind::Sinter);
    AutoGenIf_Sinter& sinter = bench.program;
    bench.engine.validator.setFreshSelection(false);
    sinter.mIdentificationCode = identificationCodeOld = QStringLiteral("Classic");
    // Cooling 1's zero gradient is warned and its duration stays 1060; cooling 2 at -25 over its
    // 300-degree fall lasts 720 s, so a negative gradient is a fall.
    sinter.mProcessCoolingCoolP1Gradient = 0.0;
    sinter.mProcessCoolingCoolP2Gradient = -25.0; // 1000 to 700

    bench.engine.validator.precalculateSinter(sinter, false);
    EXPECT_EQ(sinter.mProcessCoolingCoolP1Duration, 1060);
    EXPECT_EQ(sinter.mProcessCoolingCoolP2Duration, 720);
    EXPECT_TRUE(
        testsupport::entriesMatch(bench.engine.log, {warning("AutoGenIf_Sinter", "Cooling 1 Gradient is zero")}));
}

// Stage warnings of the gradient derivation: each stage whose duration is 0
// keeps its gradient.
TEST(OZRIValidatorPrecalcTest, SinterStagesWithoutDurationKeepTheirGradients)
{
    KindBench<AutoGenIf_Sinter> bench(Kind::Sinter);
    AutoGenIf_Sinter& sinter = bench.program;
    // Three stages get zero durations. Each of those keeps its loaded gradient and logs one
    // warning, in the order listed, while phase 3 still derives 40 from its duration.
    sinter.mProcessPreDryHeatingDuration = 0;
    sinter.mProcessPhase2HeatDuration = 0;
    sinter.mProcessCoolingCoolP3Duration = 0;

    EXPECT_TRUE(bench.engine.validator.deriveSinterGradients(sinter, false, true, true, true, true, true));
    EXPECT_EQ(sinter.mProcessPreDryGradient, 33.0);
    EXPECT_EQ(sinter.mProcessPhase2HeatGradient, 60.0);
    EXPECT_EQ(sinter.mProcessCoolingCoolP3Gradient, -10.0);
    EXPECT_EQ(sinter.mProcessPhase3HeatGradient, 40.0);
    EXPECT_TRUE(
        testsupport::entriesMatch(bench.engine.log, {warning("AutoGenIf_Sinter", "Predry Duration is zero"),
                                                     warning("AutoGenIf_Sinter", "Phase 2 Duration is zero"),
                                                     warning("AutoGenIf_Sinter", "Cooling 3 Duration is zero")}));
}

// Phase 3 reaches 40.7 degrees in its minimum time of 60 s, cooling stage 1
// falls 90 degrees in its 180 s.
TEST(OZRIValidatorPrecalcTest, SinterLimitsTruncateTheChangesOverTheMinimumTimes)
{
    KindBench<AutoGenIf_Sinter> bench(Kind::Sinter);
    AutoGenIf_Sinter& sinter = bench.program;
    bench.engine.validator.setFreshSelection(false);
    sinter.mIdentificationCode = identificationCodeOld = QStringLiteral("Classic");
    sinter.mProcessPhase3HeatGradient = 40.7;
    // Pre-drying is enabled; its temperature limits and phase 1's start limits both come out as
    // 110 to 200.
    sinter.mProcessPreDryEnabled = true;

    bench.engine.validator.precalculateSinter(sinter, false);
    EXPECT_EQ(sinter.mProcessPhase2BurnTempMax, 1489);
    EXPECT_EQ(sinter.mProcessPhase3BurnTempMin, 1340);
    EXPECT_EQ(sinter.mProcessCoolingCoolP1TempMax, 1440);
    EXPECT_EQ(sinter.mProcessCoolingCoolP1TempMin, 760);
    EXPECT_EQ(sinter.mProcessCoolingCoolP2TempMax, 940);
    EXPECT_EQ(sinter.mProcessCoolingCoolP2TempMin, 430);
    EXPECT_EQ(sinter.mProcessCoolingCoolP3TempMax, 670);
    EXPECT_EQ(sinter.mProcessCoolingCoolP3TempMin, 60);
    EXPECT_EQ(sinter.mProcessCoolingCoolP2LiftMax, 80);
    EXPECT_EQ(sinter.mProcessCoolingCoolP3LiftMax, 60);
    EXPECT_EQ(sinter.mProcessPreDryDryTempMax, 200);
    EXPECT_EQ(sinter.mProcessPreDryDryTempMin, 110);
    EXPECT_EQ(sinter.mProcessPhase1HeatStartTempMin, 110);
    EXPECT_EQ(sinter.mProcessPhase1HeatStartTempMax, 200);
    EXPECT_EQ(sinter.mProcessPhase1BurnTempMin, 400);
    EXPECT_EQ(sinter.mProcessPhase1BurnTempMax, 1290);
    EXPECT_EQ(sinter.mProcessPhase2BurnTempMin, 710);
}

} // namespace
