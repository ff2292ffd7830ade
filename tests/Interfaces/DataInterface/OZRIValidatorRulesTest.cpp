// The validator's plausibility rules, one table of cases per program kind.
// Each case breaks rules of a program that otherwise passes (the kind's
// presets, the code "P7") and lists every entry the rule set must report,
// in order; the result is true only for a case without entries. Together
// the cases make every rule fire at least once.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "tests/Interfaces/DataInterface/KindBench.h"
#include "tests/support/EventLogMatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using dataclasstest::Kind;
using dataclasstest::KindBench;
using testsupport::ExpectedEntry;

// The source that every expected entry must carry; the entry's key and hint are what tell one rule
// from another.
const QString kSource = QStringLiteral("Interfaces/DataInterface/OZRIValidator");
// Identification code given to each fresh program; the ordering rules (lift positions, pre-dry
// temperatures, cooling positions) key their entries by this code instead of by the class name.
const QString kCode = QStringLiteral("P7");

// One row of a rule table: the name labels failures through SCOPED_TRACE, breakRules changes a
// preset program, and expected lists the entries in the order the validator must log them; an
// empty list means the check must return true.
template <class Program> struct RuleCase
{
    const char* name;
    std::function<void(Program&)> breakRules;
    QList<ExpectedEntry> expected;
};

// An entry keyed by key.
ExpectedEntry entry(char level, int code, const QString& key, const char* hint)
{
    // Fills in the fixed source, so a case states only the level, the code, the key and the hint
    // text, which must match the logged text exactly.
    return {level, code, kSource, key, QString::fromLatin1(hint)};
}

// Runs each case on a fresh object of the kind and the check.
template <class Program>
void runCases(Kind kind, bool (OZRIValidator::*check)(Program&), const std::vector<RuleCase<Program>>& cases)
{
    // One bench serves every case of a kind, so its engine, its log and its references are shared
    // by all rows.
    KindBench<Program> bench(kind);
    // Without a loaded engine no case can run, so the test stops here rather than reporting every
    // row as failed.
    ASSERT_TRUE(bench.engine.loaded);
    for (const RuleCase<Program>& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by all rows; without clearing it, entries from the previous case would
        // stay and make the ordered match fail.
        bench.engine.log.clear();
        // A new program for each case, so the changes one case makes never reach the next; it is
        // built from the bench's tree, parser, log and reference lists.
        auto program = std::make_unique<Program>(&bench.tree, &bench.engine.parser, &bench.engine.log,
                                                 &bench.references.node, &bench.references.material,
                                                 &bench.references.program, &bench.references.curve, nullptr, false, 0);
        // Set before breakRules, so that every entry keyed by kCode in the tables can match.
        program->mIdentificationCode = kCode;
        c.breakRules(*program);
        // The check must return true exactly when no entry is expected. A warning-only case, such
        // as the Double one with level 'W', therefore still expects false.
        EXPECT_EQ((bench.engine.validator.*check)(*program), c.expected.isEmpty());
        // The log must hold the expected entries in the listed order, so a rule that fires extra
        // times, or fires in a different order, fails the row.
        EXPECT_TRUE(testsupport::entriesMatch(bench.engine.log, c.expected));
    }
}

// --------------------------------------------------------------- Single

ExpectedEntry single(int code, const char* hint)
{
    // Single rules with limit-style hints log at level 'E' and are keyed by the class name.
    return entry('E', code, QStringLiteral("AutoGenIf_Single"), hint);
}

TEST(OZRIValidatorRulesTest, SingleProgram)
{
    using S = AutoGenIf_Single;
    // The rows cover ordering rules keyed by kCode, tempdelta rules, static limits, dynamic limits
    // and duration sums, and they include pairs of values one step apart that pin a boundary.
    const std::vector<RuleCase<S>> cases{
        {"Presets", [](S&) {}, {}},
        {"EqualLifts", [](S& p) { p.mProcessPreDryLiftP1 = p.mProcessPreDryLiftP2 = p.mProcessPreDryLiftP3 = 20; }, {}},
        {"SecondLiftLower",
         [](S& p) {
             // Lifts 30, 20 and 40: only P2 falls below P1. P3 at 40 lies above both, so exactly
             // one entry is logged.
             p.mProcessPreDryLiftP1 = 30;
             p.mProcessPreDryLiftP2 = 20;
             p.mProcessPreDryLiftP3 = 40;
         },
         {entry('E', 37, kCode, "Liftposition 2 is lower than Liftposition 1")}},
        {"ThirdLiftLower",
         [](S& p) {
             // Lifts 30, 40 and 20: P2 rises, so it is not reported, but P3 lies below both
             // earlier positions. That gives two entries, with the P2 comparison logged before the
             // P1 one.
             p.mProcessPreDryLiftP1 = 30;
             p.mProcessPreDryLiftP2 = 40;
             p.mProcessPreDryLiftP3 = 20;
         },
         {entry('E', 37, kCode, "Liftposition 3 is lower than Liftposition 2"),
          entry('E', 37, kCode, "Liftposition 3 is lower than Liftposition 1")}},
        {"PreDryTemperaturesFalling",
         [](S& p) {
             // Each value from P2 on is set lower than the one before it, so every link of the
             // chain from PredryTemp 1 to StartHeattemp logs one entry, in chain order.
             p.mProcessPreDryTempP2 = 450;
             p.mProcessPreDryTempP3 = 400;
             p.mProcessPreDryPreVacuumTemp = 350;
             p.mProcessHeatStartTemp = 300;
         },
         {entry('E', 44, kCode, "PredryTemp 2 is lower than PredryTemp 1"),
          entry('E', 44, kCode, "PredryTemp 3 is lower than PredryTemp 2"),
          entry('E', 44, kCode, "PredryPrevacTemp is lower than PredryTemp 3"),
          entry('E', 44, kCode, "StartHeattemp is lower than PredryPrevacTemp")}},
        {"BurnJustTempDeltaAboveStart",
         [](S& p) {
             // The start maximum is raised to 1200 so that the start limit, which fires at a
             // maximum of 400 in StartAboveItsMaximum, stays silent. A start of 890 passes, while
             // 891 in the next row is reported, which places the tempdelta boundary between the
             // two values.
             p.mProcessHeatStartTempMax = 1200;
             p.mProcessHeatStartTemp = 890;
         },
         {}},
        {"BurnCloserToStartThanTempDelta",
         [](S& p) {
             // One step above the accepted 890, so this is the first start value the
             // Predry-to-Burn tempdelta rule reports.
             p.mProcessHeatStartTempMax = 1200;
             p.mProcessHeatStartTemp = 891;
         },
         {single(39, "Predry and Burn Phase are not complied with Tempdelta")}},
        {"CoolingCloserThanTempDelta",
         [](S& p) { p.mProcessCoolTemp = 895; },
         {single(39, "Burn Phase and Cooling Temp are not complied with Tempdelta")}},
        {"CoolingOffCloserThanTempDelta",
         [](S& p) {
             // With cooling disabled, the same cooling temperature of 895 that is reported in the
             // previous row passes. The cooling minimum of 1000, which would otherwise be broken,
             // is not reported either.
             p.mProcessCoolEnabled = false;
             p.mProcessCoolTemp = 895;
             p.mProcessCoolTempMin = 1000;
         },
         {}},
        {"VacuumAboveBurn",
         [](S& p) {
             // The vacuum temperature is raised above the burn temperature, and the vacuum
             // duration is zeroed along with it; exactly one entry is expected.
             p.mProcessHeatTemp = 950;
             p.mProcessHeatVacDuration = 0;
         },
         {single(40, "Vacuumtemp is higher then Burntemp")}},
        {"PreDryTemperaturesBelowTheirMinimum",
         [](S& p) { p.mProcessPreDryTempP3Min = 600; },
         {single(44, "Minimum Predrytemp for P1 value is undershot"),
          single(44, "Minimum Predrytemp for P2 value is undershot"),
          single(44, "Minimum Predrytemp for P3 value is undershot")}},
        {"PreDryTemperaturesAboveTheirMaximum",
         [](S& p) { p.mProcessPreDryTempP3Max = 400; },
         {single(44, "Maximum Predrytemp for P1 value is overshot"),
          single(44, "Maximum Predrytemp for P2 value is overshot"),
          single(44, "Maximum Predrytemp for P3 value is overshot")}},
        {"PreDryDurationOutside",
         [](S& p) {
             // The minimum is placed above the maximum, so the single preset duration breaks both
             // limits, and the undershoot entry comes before the overshoot entry.
             p.mProcessPreDryDurationMin = 400;
             p.mProcessPreDryDurationMax = 300;
         },
         {single(46, "Minimum Predry duration value is undershot"),
          single(46, "Maximum Predry duration value is overshot")}},
        {"PreVacuumTempOutside",
         [](S& p) {
             // The same inverted-limits pattern applied to the pre-vacuum temperature.
             p.mProcessPreDryPreVacuumTempMin = 600;
             p.mProcessPreDryPreVacuumTempMax = 400;
         },
         {single(41, "Minimum Prevactemp value is undershot"), single(41, "Maximum Prevactemp value is overshot")}},
        {"PreVacuumDurationOutside",
         [](S& p) {
             // A duration of 100 lies below the minimum of 200 and above the maximum of 50, so
             // both entries are logged.
             p.mProcessPreDryPreVacuumDuration = 100;
             p.mProcessPreDryPreVacuumDurationMin = 200;
             p.mProcessPreDryPreVacuumDurationMax = 50;
         },
         {single(44, "Minimum PrevacDuration value is undershot"),
          single(44, "Maximum PrevacDuration value is overshot")}},
        {"StartAboveItsMaximum",
         [](S& p) { p.mProcessHeatStartTempMax = 400; },
         {single(41, "Maximum heattemp value is overshot")}},
        {"HeatDurationOutside",
         [](S& p) {
             // Inverted heat-duration limits: both the minimum and the maximum entry are logged,
             // minimum first.
             p.mProcessHeatDurationMin = 400;
             p.mProcessHeatDurationMax = 300;
         },
         {single(42, "Minimum heatduration value is undershot"), single(42, "Maximum heatduration value is overshot")}},
        {"BurnAboveItsMaximum",
         [](S& p) { p.mProcessBurnTempMax = 800; },
         {single(41, "Maximum burntemp value is overshot")}},
        {"BurnDurationOutside",
         [](S& p) {
             // Inverted burn-duration limits, reported under code 48, minimum first.
             p.mProcessBurnDurationMin = 200;
             p.mProcessBurnDurationMax = 100;
         },
         {single(48, "Minimum burnduration value is undershot"), single(48, "Maximum burnduration value is overshot")}},
        {"CoolingOutsideItsLimits",
         [](S& p) {
             // Five cooling limits are broken at once. The first hint reads "Maximum cooltemp
             // value is undershot" for a raised minimum, and the expectation must repeat the
             // validator's text exactly as it is logged.
             p.mProcessCoolTempMin = 600;
             p.mProcessCoolDuration = 100;
             p.mProcessCoolDurationMin = 200;
             p.mProcessCoolDurationMax = 50;
             p.mProcessCoolLiftMin = 80;
             p.mProcessCoolLiftMax = 50;
         },
         {single(41, "Maximum cooltemp value is undershot"), single(49, "Minimum coolduration value is undershot"),
          single(49, "Maximum coolduration value is overshot"),
          single(49, "Minimum cool lift position value is undershot"),
          single(49, "Maximum cool lift position value is overshot")}},
        {"CoolingOffOutsideItsLimits",
         [](S& p) {
             // With cooling disabled, none of the broken cooling limits is reported, including the
             // lowered temperature maximum; together with the previous row this shows that the
             // enable flag gates every cooling limit.
             p.mProcessCoolEnabled = false;
             p.mProcessCoolTempMin = 600;
             p.mProcessCoolTempMax = 100;
             p.mProcessCoolDurationMin = 200;
             p.mProcessCoolLiftMax = 50;
         },
         {}},
        {"BurnBelowItsDynamicMinimum",
         [](S& p) { p.mProcessBurnTempMin = 1000; },
         {single(41, "Dynamic Minimum Burntemp value is undershot")}},
        {"CoolingAboveItsDynamicMaximum",
         [](S& p) { p.mProcessCoolTempMax = 400; },
         {single(41, "Dynamic Maximum Cooltemp value is overshot")}},
        {"VacuumTempBelowItsDynamicMinimum",
         [](S& p) { p.mProcessHeatTempMin = 600; },
         {single(41, "Dynamic Minimum Heattemp value is undershot")}},
        {"VacuumEndsWithTheHoldPhase", [](S& p) { p.mProcessHeatVacDuration = 580; }, {}},
        {"VacuumOutlastsTheHoldPhase",
         [](S& p) { p.mProcessHeatVacDuration = 581; },
         {single(42, "Vacduration is greater than th sum of heat/burn-Durations")}},
        {"PreDryStagesLongerThanTheTotal",
         [](S& p) { p.mProcessPreDryDuration = 239; },
         {single(42, "sum of PredryDuration1 + PredryDuration2 is greater than predryDuration")}},
        {"FiveRulesBroken",
         [](S& p) {
             // Five rules from different groups break together. The expected order is the order
             // the validator runs its rules: the lift order keyed by kCode first, then the dynamic
             // limits, then the two duration sums. A vacuum of 600 exceeds the accepted 580, and a
             // total of 200 lies below the reported 239.
             p.mProcessPreDryLiftP2 = 20;
             p.mProcessBurnTempMin = 1000;
             p.mProcessHeatTempMin = 600;
             p.mProcessHeatVacDuration = 600;
             p.mProcessPreDryDuration = 200;
         },
         {entry('E', 37, kCode, "Liftposition 2 is lower than Liftposition 1"),
          single(41, "Dynamic Minimum Burntemp value is undershot"),
          single(41, "Dynamic Minimum Heattemp value is undershot"),
          single(42, "Vacduration is greater than th sum of heat/burn-Durations"),
          single(42, "sum of PredryDuration1 + PredryDuration2 is greater than predryDuration")}},
    };
    // The member pointer selects which check runs against each row's program.
    runCases(Kind::Single, &OZRIValidator::checkSingleProgram, cases);
}

// --------------------------------------------------------------- Double

ExpectedEntry twice(char level, int code, const char* hint)
{
    // Double takes the level as a parameter, because one of its tempdelta rules logs a warning
    // instead of an error.
    return entry(level, code, QStringLiteral("AutoGenIf_Double"), hint);
}

TEST(OZRIValidatorRulesTest, DoubleProgram)
{
    using D = AutoGenIf_Double;
    // Many rows come in pairs, one with phase 2 enabled and one with it off, showing which phase-2
    // rules the enable flag gates and which still run.
    const std::vector<RuleCase<D>> cases{
        {"PresetsWhoseVacuaEndWithTheirHoldPhases", [](D&) {}, {}},
        {"SecondLiftLower",
         [](D& p) { p.mProcessPreDryLiftP2 = 20; },
         {entry('E', 37, kCode, "Liftposition 2 is lower than Liftposition 1")}},
        {"StartBelowPreVacuum",
         [](D& p) { p.mProcessHeatStartTemp = 400; },
         {entry('E', 44, kCode, "StartHeattemp is lower than PredryPrevacTemp")}},
        {"BurnCloserToStartThanTempDeltaIsAWarningThatFails",
         [](D& p) {
             // The start maximum is raised so that only the tempdelta rule fires. It logs at level
             // 'W', yet the check still returns false, because runCases expects false whenever any
             // entry is expected.
             p.mProcessHeatStartTempMax = 1200;
             p.mProcessHeatStartTemp = 815;
         },
         {twice('W', 39, "Predry and Burn Phase are not complied with Tempdelta")}},
        {"SecondBurnCloserThanTempDelta",
         [](D& p) {
             // The second burn temperature is moved close to the first, and the phase-2 vacuum
             // duration is set along with it.
             p.mProcessPhase2BurnTemp = 825;
             p.mProcessPhase2HeatVacDuration = 100;
         },
         {twice('E', 39, "Burn Phase2  and Burn Phase1 are not complied with Tempdelta")}},
        {"SecondBurnCloserThanTempDeltaWithPhaseTwoOff",
         [](D& p) {
             // The same values as the previous row with phase 2 off log nothing, so this tempdelta
             // rule depends on the phase-2 flag.
             p.mProcessPhase2Enabled = false;
             p.mProcessPhase2BurnTemp = 825;
             p.mProcessPhase2HeatVacDuration = 100;
         },
         {}},
        {"CoolingCloseToTheSecondBurn",
         [](D& p) { p.mProcessCoolTemp = 835; },
         {twice('E', 39, "Burn Phase2  and Cool Temp are not complied with Tempdelta")}},
        {"CoolingCloseToTheSecondBurnWithPhaseTwoOff",
         [](D& p) {
             // With phase 2 off, the second burn is not compared with the cooling temperature. The
             // first burn is raised to 860 so that a cooling of 835 also keeps clear of it, and no
             // entry results.
             p.mProcessPhase2Enabled = false;
             p.mProcessBurnTemp = 860;
             p.mProcessCoolTemp = 835;
         },
         {}},
        {"CoolingCloseToTheBurnWithPhaseTwoOff",
         [](D& p) {
             // With phase 2 off, cooling is checked against the first burn instead, and 815 lies
             // too close to it.
             p.mProcessPhase2Enabled = false;
             p.mProcessCoolTemp = 815;
         },
         {twice('E', 39, "Burn Phase and Cooling Temp are not complied with Tempdelta")}},
        {"VacuumAboveBurn",
         [](D& p) {
             // As in Single, the vacuum temperature goes above the burn temperature and the vacuum
             // duration is zeroed with it.
             p.mProcessHeatTemp = 830;
             p.mProcessHeatVacDuration = 0;
         },
         {twice('E', 40, "Vacuumtemp is higher then Burntemp")}},
        {"SecondVacuumBelowTheFirstBurn",
         [](D& p) { p.mProcessPhase2HeatTemp = 815; },
         {twice('E', 40, "Vacuumtemp Phase 2 is lower then Burntemp")}},
        {"SecondVacuumBelowTheFirstBurnWithPhaseTwoOff",
         [](D& p) {
             // With phase 2 off, the rule that the phase-2 vacuum lies below the first burn is
             // skipped.
             p.mProcessPhase2Enabled = false;
             p.mProcessPhase2HeatTemp = 815;
         },
         {}},
        {"SecondVacuumAboveTheSecondBurnWithPhaseTwoOff",
         [](D& p) {
             // The phase-2 vacuum rising above the phase-2 burn is still reported even though
             // phase 2 is off, so this comparison ignores the flag.
             p.mProcessPhase2Enabled = false;
             p.mProcessPhase2HeatTemp = 850;
         },
         {twice('E', 40, "Vacuumtemp Phase 2 is higher then Burntemp Phase 2")}},
        {"SharedLimitsAndThoseOfPhaseTwoInTheirOrder",
         [](D& p) {
             // The limits are broken in one order, but the entries are expected in the validator's
             // order: burn temperature (41), then phase-2 heat duration (42), then cooling lift
             // (49).
             p.mProcessCoolLiftMax = 50;
             p.mProcessPhase2HeatDurationMin = 100;
             p.mProcessBurnTempMax = 800;
         },
         {twice('E', 41, "Maximum burntemp value is overshot"),
          twice('E', 42, "Minimum heat phase2 duration value is undershot"),
          twice('E', 49, "Maximum cool lift position value is overshot")}},
        {"PhaseTwoLimitsWithPhaseTwoOff",
         [](D& p) {
             // The phase-2 static limits are reported even with phase 2 off. Their hints share the
             // text of the phase-1 burn hints, so only the order tells them apart.
             p.mProcessPhase2Enabled = false;
             p.mProcessPhase2HeatDurationMax = 10;
             p.mProcessPhase2BurnTempMax = 800;
             p.mProcessPhase2BurnDurationMin = 500;
         },
         {twice('E', 42, "Maximum heat phase2 duration value is overshot"),
          twice('E', 41, "Maximum burntemp value is overshot"),
          twice('E', 48, "Minimum burnduration value is undershot")}},
        {"SecondBurnDurationAboveItsMaximum",
         [](D& p) { p.mProcessPhase2BurnDurationMax = 100; },
         {twice('E', 48, "Maximum burnduration value is overshot")}},
        {"DynamicLimits",
         [](D& p) {
             // Four dynamic limits are broken together, and the entries come in the order burn,
             // cool, heat, phase-2 heat.
             p.mProcessBurnTempMin = 1000;
             p.mProcessCoolTempMax = 400;
             p.mProcessHeatTempMin = 600;
             p.mProcessPhase2HeatTempMin = 900;
         },
         {twice('E', 41, "Dynamic Minimum Burntemp value is undershot"),
          twice('E', 41, "Dynamic Maximum Cooltemp value is overshot"),
          twice('E', 41, "Dynamic Minimum heatTemp value is undershot"),
          twice('E', 41, "Dynamic Minimum phase2 heatTemp value is undershot")}},
        {"SecondHeatBelowItsDynamicMinimumWithPhaseTwoOff",
         [](D& p) {
             // With phase 2 off, the phase-2 heat dynamic minimum is skipped.
             p.mProcessPhase2Enabled = false;
             p.mProcessPhase2HeatTempMin = 900;
         },
         {}},
        {"SecondBurnBelowItsDynamicMinimumWithPhaseTwoOff",
         [](D& p) {
             // The phase-2 burn dynamic minimum still fires with phase 2 off, unlike the heat
             // minimum in the previous row.
             p.mProcessPhase2Enabled = false;
             p.mProcessPhase2BurnTempMin = 1000;
         },
         {twice('E', 41, "Dynamic Minimum Phase2 Burntemp value is undershot")}},
        {"VacuaOutlastTheirHoldPhases",
         [](D& p) {
             // Both vacuum durations are raised past their hold phases, and the entries are logged
             // phase 1 first.
             p.mProcessHeatVacDuration = 191;
             p.mProcessPhase2HeatVacDuration = 461;
         },
         {twice('E', 42, "Vacduration is greater than th sum of heat/burn-Durations"),
          twice('E', 42, "Vacduration of Phase 2 is greater than th sum of heat/burn-Durations")}},
        {"PreDryStagesLongerThanTheTotal",
         [](D& p) { p.mProcessPreDryDuration = 200; },
         {twice('E', 42, "sum of PredryDuration1 + PredryDuration2 is greater than predryDuration")}},
    };
    // Runs the Double table against checkDoubleProgram.
    runCases(Kind::Double, &OZRIValidator::checkDoubleProgram, cases);
}

// ------------------------------------------------------------------ Dry

ExpectedEntry dry(int code, const char* hint)
{
    // Dry entries are all errors keyed by the class name.
    return entry('E', code, QStringLiteral("AutoGenIf_Dry"), hint);
}

TEST(OZRIValidatorRulesTest, DryProgram)
{
    using Y = AutoGenIf_Dry;
    const std::vector<RuleCase<Y>> cases{
        {"Presets", [](Y&) {}, {}},
        {"PreDryJustTempDeltaBelowBurn", [](Y& p) { p.mProcessPreDryTemp = 140; }, {}},
        {"PreDryCloserThanTempDelta",
         [](Y& p) { p.mProcessPreDryTemp = 141; },
         {dry(39, "Predry Temp and Burn Phase are not complied with Tempdelta")}},
        {"BurnBelowItsDynamicMinimum",
         [](Y& p) { p.mProcessBurnTempMin = 200; },
         {dry(41, "Dynamic Minimum Burntemp value is undershot")}},
        {"BurnDurationOutside",
         [](Y& p) {
             // The burn-duration limits are inverted. Unlike in Single, both entries use code 41
             // and carry the "Dynamic" wording.
             p.mProcessBurnDurationMin = 2000;
             p.mProcessBurnDurationMax = 1000;
         },
         {dry(41, "Dynamic Minimum Burnduration value is undershot"),
          dry(41, "Dynamic Maximum Burnduration value is overshot")}},
    };
    // Runs the Dry table against checkDryProgram.
    runCases(Kind::Dry, &OZRIValidator::checkDryProgram, cases);
}

// ---------------------------------------------------------------- Press

ExpectedEntry press(int code, const char* hint)
{
    // Press entries are all errors keyed by the class name.
    return entry('E', code, QStringLiteral("AutoGenIf_Press"), hint);
}

TEST(OZRIValidatorRulesTest, PressProgram)
{
    using R = AutoGenIf_Press;
    const std::vector<RuleCase<R>> cases{
        {"Presets", [](R&) {}, {}},
        {"StartCloserToBurnThanTempDelta",
         [](R& p) {
             // The vacuum temperature is raised together with the start temperature; otherwise the
             // vacuum-below-start rule, shown firing in VacuumBelowStart, would add a second
             // entry.
             p.mProcessHeatStartTemp = 995;
             p.mProcessHeatTemp = 995;
         },
         {press(39, "Heat Start Temp and Burn Phase are not complied with Tempdelta")}},
        {"CoolingOffCloserToBurnThanTempDelta",
         [](R& p) { p.mProcessCoolTemp = 995; },
         {press(39, "Burn Phase and Cooling Temp are not complied with Tempdelta")}},
        {"VacuumBelowStart",
         [](R& p) { p.mProcessHeatTemp = 650; },
         {press(40, "Vacuumtemp is lower then HeatStartTemp")}},
        {"VacuumAboveBurn", [](R& p) { p.mProcessHeatTemp = 1050; }, {press(40, "Vacuumtemp is higher then Burntemp")}},
        {"DynamicLimits",
         [](R& p) {
             // Both dynamic limits are broken, and the burn entry comes before the cooling entry.
             p.mProcessBurnTempMin = 1100;
             p.mProcessCoolTempMax = 100;
         },
         {press(41, "Dynamic Minimum Burntemp value is undershot"),
          press(41, "Dynamic Maximum Cooltemp value is overshot")}},
    };
    // Runs the Press table against checkPressProgram.
    runCases(Kind::Press, &OZRIValidator::checkPressProgram, cases);
}

// --------------------------------------------------------------- Sinter

ExpectedEntry sinter(int code, const char* hint)
{
    // Sinter entries are errors keyed by the class name, except for the phase-1 and phase-2 burn
    // dynamic limits.
    return entry('E', code, QStringLiteral("AutoGenIf_Sinter"), hint);
}

ExpectedEntry sinterAt(int code, const char* path, const char* hint)
{
    // For those limits the key is a tree path instead of a class name, and the codes are 17 for
    // undershot and 18 for overshot.
    return entry('E', code, QString::fromLatin1(path), hint);
}

// Paths that key the dynamic burn-temperature entries of phases 1 and 2; phase 3 uses the class
// name and code 41.
const char* const kPhase1Burn = "Material/List/Program/Sinter/Process/Phase1/Burn/Temp";
const char* const kPhase2Burn = "Material/List/Program/Sinter/Process/Phase2/Burn/Temp";

TEST(OZRIValidatorRulesTest, SinterProgram)
{
    using N = AutoGenIf_Sinter;
    const std::vector<RuleCase<N>> cases{
        {"Presets", [](N&) {}, {}},
        {"PreDryCloserThanTempDelta",
         [](N& p) { p.mProcessPreDryStartTemp = 145; },
         {sinter(39, "Starttemp and Predry are not complied with Tempdelta")}},
        {"PreDryOffAboveItsMaximumStillHeldToTempDelta",
         [](N& p) {
             // The lowered pre-dry maximum alone logs nothing here, but the tempdelta rule still
             // fires. Compare PreDryingAboveAndStartBelowTheirDynamicLimits, which enables
             // pre-drying before the same maximum is reported.
             p.mProcessPreDryDryTempMax = 100;
             p.mProcessPreDryStartTemp = 145;
         },
         {sinter(39, "Starttemp and Predry are not complied with Tempdelta")}},
        {"FirstBurnCloseToItsStart",
         [](N& p) { p.mProcessPhase1HeatStartTemp = 695; },
         {sinter(39, "Predry and Burn Phase 1 are not complied with Tempdelta")}},
        {"SecondBurnCloseToTheFirst",
         [](N& p) { p.mProcessPhase2BurnTemp = 705; },
         {sinter(39, "Burn Phase 2 and Burn Phase 1 are not complied with Tempdelta")}},
        {"ThirdBurnCloseToTheSecond",
         [](N& p) { p.mProcessPhase3BurnTemp = 1305; },
         {sinter(39, "Burn Phase 3 and Burn Phase 2 are not complied with Tempdelta")}},
        {"FirstCoolingCloseToTheThirdBurn",
         [](N& p) { p.mProcessCoolingCoolP1Temp = 1525; },
         {sinter(39, "Burn Phase 3 and Cooling Phase 1 are not complied with Tempdelta")}},
        {"SecondCoolingCloseToTheFirst",
         [](N& p) { p.mProcessCoolingCoolP2Temp = 995; },
         {sinter(39, "Cooling Phase 1 and Cooling Phase 2 are not complied with Tempdelta")}},
        {"ThirdCoolingCloseToTheSecond",
         [](N& p) { p.mProcessCoolingCoolP3Temp = 695; },
         {sinter(39, "Cooling Phase 2 and Cooling Phase 3 are not complied with Tempdelta")}},
        {"PreDryingAboveAndStartBelowTheirDynamicLimits",
         [](N& p) {
             // Pre-drying is enabled, which makes the lowered maximum report; the raised
             // heat-start minimum is reported after it.
             p.mProcessPreDryEnabled = true;
             p.mProcessPreDryDryTempMax = 100;
             p.mProcessPhase1HeatStartTempMin = 300;
         },
         {sinter(41, "Dynamic Maximum Predrytemp value is overshot"),
          sinter(41, "Dynamic Minimum Heat Starttemp value is undershot")}},
        {"FirstBurnAboveItsDynamicMaximum",
         [](N& p) { p.mProcessPhase1BurnTempMax = 600; },
         {sinterAt(18, kPhase1Burn, "Dynamic Phase 1 Burntemp value is overshot")}},
        {"FirstBurnBelowItsDynamicMinimum",
         [](N& p) { p.mProcessPhase1BurnTempMin = 800; },
         {sinterAt(17, kPhase1Burn, "Dynamic Phase 1 Burntemp value is undershot")}},
        {"SecondBurnAboveItsDynamicMaximum",
         [](N& p) { p.mProcessPhase2BurnTempMax = 1200; },
         {sinterAt(18, kPhase2Burn, "Dynamic Phase 2 Burntemp value is overshot")}},
        {"SecondBurnBelowItsDynamicMinimum",
         [](N& p) { p.mProcessPhase2BurnTempMin = 1400; },
         {sinterAt(17, kPhase2Burn, "Dynamic Phase 2 Burntemp value is undershot")}},
        {"ThirdBurnBelowItsDynamicMinimum",
         [](N& p) { p.mProcessPhase3BurnTempMin = 1600; },
         {sinter(41, "Dynamic Phase 3 Burntemp value is undershot")}},
        {"CoolingAboveTheirDynamicMaximums",
         [](N& p) {
             // All three cooling maximums are lowered together, and the entries come in phase
             // order.
             p.mProcessCoolingCoolP1TempMax = 900;
             p.mProcessCoolingCoolP2TempMax = 600;
             p.mProcessCoolingCoolP3TempMax = 300;
         },
         {sinter(41, "Dynamic Maximum Phase 1 Cooltemp value is overshot"),
          sinter(41, "Dynamic Maximum Phase 2 Cooltemp value is overshot"),
          sinter(41, "Dynamic Maximum Phase 3 Cooltemp value is overshot")}},
        {"CoolingBelowTheirDynamicMinimums",
         [](N& p) {
             // The raised minimums log hints that still read "Dynamic Maximum ... undershot", and
             // the expectations repeat that text as the validator logs it.
             p.mProcessCoolingCoolP1TempMin = 1100;
             p.mProcessCoolingCoolP2TempMin = 800;
             p.mProcessCoolingCoolP3TempMin = 500;
         },
         {sinter(41, "Dynamic Maximum Phase 1 Cooltemp value is undershot"),
          sinter(41, "Dynamic Maximum Phase 2 Cooltemp value is undershot"),
          sinter(41, "Dynamic Maximum Phase 3 Cooltemp value is undershot")}},
        {"CoolingPositionsFalling",
         [](N& p) {
             // Lift positions that fall from P1 to P3 are accepted.
             p.mProcessCoolingCoolP1Lift = 100;
             p.mProcessCoolingCoolP2Lift = 50;
             p.mProcessCoolingCoolP3Lift = 0;
         },
         {}},
        {"CoolingPositionsRising",
         [](N& p) {
             // Rising positions break all three pairwise comparisons. The entries come in the
             // order 1 vs 2, 2 vs 3, 1 vs 3, keyed by kCode.
             p.mProcessCoolingCoolP1Lift = 0;
             p.mProcessCoolingCoolP2Lift = 50;
             p.mProcessCoolingCoolP3Lift = 100;
         },
         {entry('E', 37, kCode, "Coolingpos 1 is lower than Coolingpos 2"),
          entry('E', 37, kCode, "Coolingpos 2 is lower than Coolingpos 3"),
          entry('E', 37, kCode, "Coolingpos 1 is lower than Coolingpos 3")}},
    };
    // Runs the Sinter table against checkSinterProgram.
    runCases(Kind::Sinter, &OZRIValidator::checkSinterProgram, cases);
}

} // namespace

namespace {

// ------------------------------------------------- values beyond all limits

const int kHigh = std::numeric_limits<int>::max();
// The two ends of the int range. Subtracting one from the other, or adding kHigh to any positive
// value, would leave int, so the values push every difference and sum in the rules to the edge.
const int kLow = std::numeric_limits<int>::min();

// Values that QML can set far beyond every limit go through the
// precalculation and are reported by the rules; no difference or sum
// overflows (the test build stops at the first one).
TEST(OZRIValidatorRulesTest, ValuesBeyondAllLimitsAreReportedWithoutOverflow)
{
    // Unlike the table tests, this test works on the bench's own program and calls the
    // precalculation and adjustment steps directly.
    KindBench<AutoGenIf_Single> single(Kind::Single);
    ASSERT_TRUE(single.engine.loaded);
    // The same thresholds call is made for Single, Double and Dry; Sinter and Press keep the
    // bench's defaults.
    single.useThresholds(2, QByteArray());
    AutoGenIf_Single& s = single.program;
    // High and low values are mixed on purpose: burn at kHigh against start at kLow is a
    // difference out of int range, and the pre-dry stages add a high and a low value.
    s.mProcessBurnTemp = s.mProcessPreDryDurationP1 = s.mProcessHeatVacDuration = kHigh;
    s.mProcessHeatStartTemp = s.mProcessCoolTemp = s.mProcessPreDryDurationP2 = s.mProcessHeatDuration = kLow;
    s.mProcessBurnDuration = kHigh;
    // Precalculation runs first, then the vacuum adjustment, then the check. Each step must cope
    // with the extremes, and the check must still report entries, so it returns false.
    single.engine.validator.precalculateSingle(s, false);
    single.engine.validator.adjustSingleVacuum(s);
    EXPECT_FALSE(single.engine.validator.checkSingleProgram(s));

    // Double sets both burns, the vacuum durations and the heat durations to opposite extremes, so
    // both the phase-1 and the phase-2 sums and differences are exercised.
    KindBench<AutoGenIf_Double> twice(Kind::Double);
    twice.useThresholds(2, QByteArray());
    AutoGenIf_Double& d = twice.program;
    d.mProcessBurnTemp = d.mProcessPhase2HeatVacDuration = d.mProcessHeatVacDurationReg = kHigh;
    d.mProcessPhase2BurnTemp = d.mProcessHeatStartTemp = d.mProcessHeatDuration = d.mProcessPhase2HeatDuration = kLow;
    d.mProcessBurnDuration = d.mProcessPhase2BurnDuration = kHigh;
    twice.engine.validator.precalculateDouble(d, false);
    twice.engine.validator.adjustDoubleVacuum(d);
    EXPECT_FALSE(twice.engine.validator.checkDoubleProgram(d));

    // The Sinter chain alternates high and low temperatures between neighbouring phases, and a
    // phase-3 gradient of 1e300 is set on top, so precalculation also meets a huge floating value.
    KindBench<AutoGenIf_Sinter> sinter(Kind::Sinter);
    AutoGenIf_Sinter& n = sinter.program;
    n.mProcessPhase3BurnTemp = n.mProcessPreDryDryTemp = n.mProcessCoolingCoolP2Temp = kHigh;
    n.mProcessPhase2BurnTemp = n.mProcessPreDryStartTemp = n.mProcessCoolingCoolP1Temp = n.mProcessPhase1BurnTemp =
        kLow;
    // A double far beyond any int, so any conversion of a value derived from the gradient must not
    // overflow either.
    n.mProcessPhase3HeatGradient = 1e300;
    sinter.engine.validator.precalculateSinter(n, false);
    EXPECT_FALSE(sinter.engine.validator.checkSinterProgram(n));

    // Dry has only the pre-dry and burn temperatures to compare; they are set to opposite
    // extremes.
    KindBench<AutoGenIf_Dry> dry(Kind::Dry);
    dry.useThresholds(2, QByteArray());
    dry.program.mProcessBurnTemp = kLow;
    dry.program.mProcessPreDryTemp = kHigh;
    dry.engine.validator.precalculateDry(dry.program, false);
    EXPECT_FALSE(dry.engine.validator.checkDryProgram(dry.program));

    // Press sets burn low while start and cooling are high, so both tempdelta differences span the
    // whole int range.
    KindBench<AutoGenIf_Press> press(Kind::Press);
    press.program.mProcessBurnTemp = kLow;
    press.program.mProcessHeatStartTemp = press.program.mProcessCoolTemp = kHigh;
    press.engine.validator.precalculatePress(press.program, false);
    EXPECT_FALSE(press.engine.validator.checkPressProgram(press.program));
}

} // namespace
