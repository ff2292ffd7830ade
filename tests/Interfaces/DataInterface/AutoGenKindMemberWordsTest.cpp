// The member words of the program kinds that the data store's program rules
// read and write directly, named per kind as the rules use them. Each word is
// taken as a pointer to a member of its exact type, so this source compiles
// only while every word exists with that type; the tests then assign every
// writable word a value of its own and read all of them back (no two words
// share storage), and read the default block's entries.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The words of one kind by type; the default block's entries with the value
// the kind's table gives them.
template <typename Kind> struct KindWords
{
    // Words that get distinct assigned values; each pointer's member type must match its vector's,
    // or the test fails to compile.
    std::vector<int Kind::*> ints;
    std::vector<double Kind::*> reals;
    // Flags have only two values, so they are flipped and compared with a fresh object instead of
    // given numbers.
    std::vector<bool Kind::*> flags;
    std::vector<QString Kind::*> texts;
    // Localised names are only required to start with no keys; nothing is written to them.
    std::vector<LocalisationMap Kind::*> names;
    // Default entries are const members, so they pair a read-only member pointer with the value
    // the kind's table must give it.
    std::vector<std::pair<const int Kind::*, int>> intDefaults;
    std::vector<std::pair<const double Kind::*, double>> realDefaults;
};

// Addresses of these values go to every kind constructed in this file.
QString node = QStringLiteral("u1");
int material = 0;
int program = 0;
QString curve;

// Writes every listed word, then reads them all back and checks the default entries; Kind must
// take the ten constructor arguments used here.
template <typename Kind> void assignAndReadBack(const KindWords<Kind>& words)
{
    // No tree, parser or log; the object is only a holder for its members.
    Kind kind(nullptr, nullptr, nullptr, &node, &material, &program, &curve, nullptr, false, 0);
    // One counter gives every int, real and text word its own value: ints get 100000, 100001 and
    // so on, and reals and texts carry on from where the ints stopped. If two pointers shared
    // storage, the later write would replace the earlier one and the readback would fail.
    int next = 100000;
    for (int Kind::*word : words.ints)
        kind.*word = next++;
    for (double Kind::*word : words.reals)
        kind.*word = next++ + 0.5;
    for (bool Kind::*word : words.flags)
        kind.*word = !(kind.*word);
    // Texts continue the count as decimal strings, e.g. "100005".
    for (QString Kind::*word : words.texts)
        kind.*word = QString::number(next++);
    for (LocalisationMap Kind::*word : words.names)
        EXPECT_EQ((kind.*word).getLocKeys(), QStringList());

    // A second, untouched object supplies each flag's starting value to compare against.
    Kind fresh(nullptr, nullptr, nullptr, &node, &material, &program, &curve, nullptr, false, 0);
    // The counter restarts so the readback walks the same sequence in the same order as the
    // writes.
    next = 100000;
    for (int Kind::*word : words.ints)
        EXPECT_EQ(kind.*word, next++);
    for (double Kind::*word : words.reals)
        EXPECT_EQ(kind.*word, next++ + 0.5);
    // A flag passes only if it now differs from its starting value.
    for (bool Kind::*word : words.flags)
        EXPECT_NE(kind.*word, fresh.*word);
    for (QString Kind::*word : words.texts)
        EXPECT_EQ(kind.*word, QString::number(next++));
    // The defaults are read after all writes, so a default entry that a written word overlapped
    // would show a counter value here instead of its table value.
    for (const auto& entry : words.intDefaults)
        EXPECT_EQ(kind.*(entry.first), entry.second);
    for (const auto& entry : words.realDefaults)
        EXPECT_EQ(kind.*(entry.first), entry.second);
}

TEST(AutoGenKindMemberWordsTest, DoubleRuleWords)
{
    using K = AutoGenIf_Double;
    KindWords<K> words;
    // Order in the list does not matter to the checks; every entry must be an int member of this
    // kind.
    words.ints = {
        // current values read: temperatures, durations, pre-dry lifts, the delta
        &K::mProcessPreDryTempP1, &K::mProcessPreDryTempP2, &K::mProcessPreDryTempP3, &K::mProcessPreDryPreVacuumTemp,
        &K::mProcessHeatStartTemp, &K::mProcessHeatTemp, &K::mProcessBurnTemp, &K::mProcessPhase2HeatTemp,
        &K::mProcessPhase2BurnTemp, &K::mProcessCoolTemp, &K::mProcessPreDryDuration, &K::mProcessPreDryDurationP1,
        &K::mProcessPreDryDurationP2, &K::mProcessPreDryPreVacuumDuration, &K::mProcessHeatDuration,
        &K::mProcessHeatVacDuration, &K::mProcessBurnDuration, &K::mProcessPhase2HeatDuration,
        &K::mProcessPhase2HeatVacDuration, &K::mProcessPhase2BurnDuration, &K::mProcessCoolDuration,
        &K::mProcessPreDryLiftP1, &K::mProcessPreDryLiftP2, &K::mProcessPreDryLiftP3, &K::mProcessTempDelta1,
        // register words read
        &K::mProcessHeatDurationReg, &K::mProcessPhase2HeatDurationReg,
        // limit words written
        &K::mProcessPreDryDurationMin, &K::mProcessPreDryDurationMax, &K::mProcessPreDryTempP1Min,
        &K::mProcessPreDryTempP1Max, &K::mProcessPreDryTempP2Min, &K::mProcessPreDryTempP2Max,
        &K::mProcessPreDryTempP3Min, &K::mProcessPreDryTempP3Max, &K::mProcessPreDryPreVacuumDurationMin,
        &K::mProcessPreDryPreVacuumDurationMax, &K::mProcessPreDryPreVacuumTempMin, &K::mProcessPreDryPreVacuumTempMax,
        &K::mProcessHeatStartTempMin, &K::mProcessHeatStartTempMax, &K::mProcessHeatTempMin, &K::mProcessHeatTempMax,
        &K::mProcessHeatDurationMin, &K::mProcessHeatDurationMax, &K::mProcessBurnTempMin, &K::mProcessBurnTempMax,
        &K::mProcessBurnDurationMin, &K::mProcessBurnDurationMax, &K::mProcessPhase2HeatTempMin,
        &K::mProcessPhase2HeatTempMax, &K::mProcessPhase2HeatDurationMin, &K::mProcessPhase2HeatDurationMax,
        &K::mProcessPhase2BurnTempMin, &K::mProcessPhase2BurnTempMax, &K::mProcessPhase2BurnDurationMin,
        &K::mProcessPhase2BurnDurationMax, &K::mProcessCoolTempMin, &K::mProcessCoolTempMax,
        &K::mProcessCoolDurationMin, &K::mProcessCoolDurationMax, &K::mProcessCoolLiftMin, &K::mProcessCoolLiftMax,
        &K::mProcessHeatVacDurationMax, &K::mProcessPhase2HeatVacDurationMax};
    // The two gradients are this kind's only real words.
    words.reals = {&K::mProcessHeatGradient, &K::mProcessPhase2HeatGradient};
    // The two enable flags are inverted and must read back inverted.
    words.flags = {&K::mProcessPhase2Enabled, &K::mProcessCoolEnabled};
    // The identification code is this kind's only text word.
    words.texts = {&K::mIdentificationCode};
    // Limit entries for both ends of most words, plus the delta's _Fixed value of 10.
    words.intDefaults = {{&K::mcProcessPreDryDuration_Min, 0},
                         {&K::mcProcessPreDryDuration_Max, 3600},
                         {&K::mcProcessPreDryTempP1_Min, 60},
                         {&K::mcProcessPreDryTempP1_Max, 800},
                         {&K::mcProcessPreDryTempP2_Min, 60},
                         {&K::mcProcessPreDryTempP2_Max, 800},
                         {&K::mcProcessPreDryTempP3_Min, 60},
                         {&K::mcProcessPreDryTempP3_Max, 800},
                         {&K::mcProcessPreDryPreVacuumDuration_Min, 0},
                         {&K::mcProcessPreDryPreVacuumDuration_Max, 3600},
                         {&K::mcProcessPreDryPreVacuumTemp_Min, 60},
                         {&K::mcProcessPreDryPreVacuumTemp_Max, 800},
                         {&K::mcProcessHeatStartTemp_Min, 60},
                         {&K::mcProcessHeatStartTemp_Max, 800},
                         {&K::mcProcessHeatTemp_Min, 60},
                         {&K::mcProcessHeatTemp_Max, 1190},
                         {&K::mcProcessHeatDuration_Min, 5},
                         {&K::mcProcessHeatDuration_Max, 7200},
                         {&K::mcProcessBurnTemp_Min, 70},
                         {&K::mcProcessBurnTemp_Max, 1190},
                         {&K::mcProcessBurnDuration_Min, 0},
                         {&K::mcProcessBurnDuration_Max, 3600},
                         {&K::mcProcessPhase2HeatTemp_Min, 60},
                         {&K::mcProcessPhase2HeatTemp_Max, 1200},
                         {&K::mcProcessPhase2HeatDuration_Min, 5},
                         {&K::mcProcessPhase2HeatDuration_Max, 7200},
                         {&K::mcProcessPhase2BurnTemp_Min, 80},
                         {&K::mcProcessPhase2BurnTemp_Max, 1200},
                         {&K::mcProcessPhase2BurnDuration_Min, 0},
                         {&K::mcProcessPhase2BurnDuration_Max, 3600},
                         {&K::mcProcessCoolTemp_Min, 60},
                         {&K::mcProcessCoolTemp_Max, 900},
                         {&K::mcProcessCoolDuration_Min, 0},
                         {&K::mcProcessCoolDuration_Max, 3600},
                         {&K::mcProcessCoolLift_Min, 0},
                         {&K::mcProcessCoolLift_Max, 100},
                         {&K::mcProcessHeatVacDuration_Max, 10800},
                         {&K::mcProcessPhase2HeatVacDuration_Max, 10800},
                         {&K::mcProcessTempDelta1_Fixed, 10}};
    // Both heat gradients share the bounds 2.0 to 120.0.
    words.realDefaults = {{&K::mcProcessHeatGradient_Min, 2.0},
                          {&K::mcProcessHeatGradient_Max, 120.0},
                          {&K::mcProcessPhase2HeatGradient_Min, 2.0},
                          {&K::mcProcessPhase2HeatGradient_Max, 120.0}};
    assignAndReadBack(words);
}

TEST(AutoGenKindMemberWordsTest, DryRuleWords)
{
    using K = AutoGenIf_Dry;
    KindWords<K> words;
    // For Dry, PreDryTemp has only a Max word and BurnTemp both limit words; HeatDurationReg is
    // the only register word.
    words.ints = {&K::mProcessPreDryTemp,      &K::mProcessBurnTemp,       &K::mProcessTempDelta,
                  &K::mProcessBurnDuration,    &K::mProcessHeatDuration,   &K::mProcessHeatDurationReg,
                  &K::mProcessPreDryTempMax,   &K::mProcessBurnTempMin,    &K::mProcessBurnTempMax,
                  &K::mProcessBurnDurationMin, &K::mProcessBurnDurationMax};
    words.reals = {&K::mProcessHeatGradient};
    // These entries match what the limit-words test reads back: BurnTemp _Min stays 70 after the
    // words change.
    words.intDefaults = {{&K::mcProcessPreDryTemp_Max, 200},
                         {&K::mcProcessBurnTemp_Min, 70},
                         {&K::mcProcessBurnDuration_Min, 0},
                         {&K::mcProcessBurnDuration_Max, 18000},
                         {&K::mcProcessTempDelta_Fixed, 10}};
    assignAndReadBack(words);
}

TEST(AutoGenKindMemberWordsTest, PressRuleWords)
{
    using K = AutoGenIf_Press;
    KindWords<K> words;
    // Press exposes only BurnTemp's Min, CoolTemp's Max and HeatDuration's register word among its
    // limit and register words.
    words.ints = {&K::mProcessHeatStartTemp, &K::mProcessHeatDuration, &K::mProcessHeatTemp,
                  &K::mProcessBurnTemp,      &K::mProcessCoolTemp,     &K::mProcessTempDelta,
                  &K::mProcessBurnTempMin,   &K::mProcessCoolTempMax,  &K::mProcessHeatDurationReg};
    words.reals = {&K::mProcessHeatGradient};
    words.flags = {&K::mProcessCoolEnabled};
    // HeatDuration _Preset 360 is the value the limit-words test expects to survive a register
    // write of 600.
    words.intDefaults = {{&K::mcProcessBurnTemp_Min, 110},
                         {&K::mcProcessCoolTemp_Max, 1100},
                         {&K::mcProcessHeatDuration_Preset, 360},
                         {&K::mcProcessTempDelta_Fixed, 10}};
    assignAndReadBack(words);
}

TEST(AutoGenKindMemberWordsTest, SingleRuleWords)
{
    using K = AutoGenIf_Single;
    KindWords<K> words;
    // Presentation colour and order are int words here, next to the process values.
    words.ints = {// current values
                  &K::mProcessBurnDuration, &K::mProcessBurnTemp, &K::mProcessCoolDuration, &K::mProcessCoolLift,
                  &K::mProcessCoolTemp, &K::mProcessHeatDuration, &K::mProcessHeatStartTemp, &K::mProcessHeatTemp,
                  &K::mProcessHeatVacDuration, &K::mProcessPreDryDuration, &K::mProcessPreDryDurationP1,
                  &K::mProcessPreDryDurationP2, &K::mProcessPreDryPreVacuumDuration, &K::mProcessPreDryPreVacuumTemp,
                  &K::mProcessPreDryTempP1, &K::mProcessPreDryTempP2, &K::mProcessPreDryTempP3, &K::mProcessTempDelta,
                  &K::mPresentationColour, &K::mPresentationOrder,
                  // limit words written
                  &K::mProcessBurnDurationMin, &K::mProcessBurnDurationMax, &K::mProcessBurnTempMin,
                  &K::mProcessBurnTempMax, &K::mProcessCoolDurationMin, &K::mProcessCoolDurationMax,
                  &K::mProcessCoolLiftMin, &K::mProcessCoolLiftMax, &K::mProcessCoolTempMin, &K::mProcessCoolTempMax,
                  &K::mProcessHeatDurationMin, &K::mProcessHeatDurationMax, &K::mProcessHeatStartTempMin,
                  &K::mProcessHeatStartTempMax, &K::mProcessHeatTempMin, &K::mProcessHeatTempMax,
                  &K::mProcessPreDryDurationMin, &K::mProcessPreDryDurationMax, &K::mProcessPreDryPreVacuumDurationMin,
                  &K::mProcessPreDryPreVacuumDurationMax, &K::mProcessPreDryPreVacuumTempMin,
                  &K::mProcessPreDryPreVacuumTempMax, &K::mProcessPreDryTempP1Min, &K::mProcessPreDryTempP1Max,
                  &K::mProcessPreDryTempP2Min, &K::mProcessPreDryTempP2Max, &K::mProcessPreDryTempP3Min,
                  &K::mProcessPreDryTempP3Max, &K::mProcessHeatVacDurationMax,
                  // register words written
                  &K::mProcessHeatDurationReg, &K::mProcessHeatVacDurationReg, &K::mProcessPreDryDurationReg};
    words.reals = {&K::mProcessHeatGradient};
    // mProcessedImport is this kind's only flag and is inverted like the others.
    words.flags = {&K::mProcessedImport};
    words.texts = {&K::mIdentificationCode, &K::mPresentationBackground, &K::mPresentationIcon};
    // The one localised name word, checked only for starting empty.
    words.names = {&K::mIdentificationLoc};
    words.intDefaults = {{&K::mcProcessHeatDuration_Preset, 360}, {&K::mcProcessHeatStartTemp_Min, 60},
                         {&K::mcProcessHeatStartTemp_Max, 800},   {&K::mcProcessBurnTemp_Min, 70},
                         {&K::mcProcessBurnTemp_Max, 1200},       {&K::mcProcessHeatVacDuration_Max, 10800},
                         {&K::mcProcessPreDryDuration_Max, 3600}, {&K::mcProcessTempDelta_Fixed, 10}};
    // The gradient preset is the only real default listed for Single.
    words.realDefaults = {{&K::mcProcessHeatGradient_Preset, 60.0}};
    assignAndReadBack(words);
}

TEST(AutoGenKindMemberWordsTest, SinterRuleWords)
{
    using K = AutoGenIf_Sinter;
    KindWords<K> words;
    // Sinter has no plain heat temperatures; its current values are per phase and per cooling
    // step.
    words.ints = {// current values read
                  &K::mProcessTempDelta, &K::mProcessPreDryStartTemp, &K::mProcessPreDryDryTemp,
                  &K::mProcessPreDryHeatingDuration, &K::mProcessPhase1HeatStartTemp, &K::mProcessPhase1HeatDuration,
                  &K::mProcessPhase2HeatDuration, &K::mProcessPhase3HeatDuration, &K::mProcessPhase1BurnTemp,
                  &K::mProcessPhase2BurnTemp, &K::mProcessPhase3BurnTemp, &K::mProcessCoolingCoolP1Temp,
                  &K::mProcessCoolingCoolP2Temp, &K::mProcessCoolingCoolP3Temp, &K::mProcessCoolingCoolP1Lift,
                  &K::mProcessCoolingCoolP2Lift, &K::mProcessCoolingCoolP3Lift, &K::mProcessCoolingCoolP1Duration,
                  &K::mProcessCoolingCoolP2Duration, &K::mProcessCoolingCoolP3Duration,
                  // register words of the seven ramp durations
                  &K::mProcessPreDryHeatingDurationReg, &K::mProcessPhase1HeatDurationReg,
                  &K::mProcessPhase2HeatDurationReg, &K::mProcessPhase3HeatDurationReg,
                  &K::mProcessCoolingCoolP1DurationReg, &K::mProcessCoolingCoolP2DurationReg,
                  &K::mProcessCoolingCoolP3DurationReg,
                  // limit words written
                  &K::mProcessCoolingCoolP1TempMin, &K::mProcessCoolingCoolP1TempMax, &K::mProcessCoolingCoolP2TempMin,
                  &K::mProcessCoolingCoolP2TempMax, &K::mProcessPhase1BurnTempMin, &K::mProcessPhase1BurnTempMax,
                  &K::mProcessPhase2BurnTempMin, &K::mProcessPhase2BurnTempMax, &K::mProcessPhase1HeatStartTempMin,
                  &K::mProcessPhase1HeatStartTempMax, &K::mProcessPreDryDryTempMin, &K::mProcessPreDryDryTempMax,
                  &K::mProcessCoolingCoolP2LiftMax, &K::mProcessCoolingCoolP3LiftMax, &K::mProcessCoolingCoolP3TempMax,
                  &K::mProcessPhase3BurnTempMin};
    // Seven gradients, one for each of the ramp durations that carry a register word.
    words.reals = {&K::mProcessPreDryGradient,        &K::mProcessPhase1HeatGradient,
                   &K::mProcessPhase2HeatGradient,    &K::mProcessPhase3HeatGradient,
                   &K::mProcessCoolingCoolP1Gradient, &K::mProcessCoolingCoolP2Gradient,
                   &K::mProcessCoolingCoolP3Gradient};
    words.flags = {&K::mProcessPreDryEnabled, &K::mProcessPhase1Enabled};
    words.texts = {&K::mIdentificationCode};
    // The three cooling-step durations share a minimum of 180.
    words.intDefaults = {{&K::mcProcessCoolingCoolP1Duration_Min, 180},
                         {&K::mcProcessCoolingCoolP2Duration_Min, 180},
                         {&K::mcProcessCoolingCoolP3Duration_Min, 180},
                         {&K::mcProcessPhase3HeatDuration_Min, 60},
                         {&K::mcProcessCoolingCoolP1Temp_Min, 400},
                         {&K::mcProcessCoolingCoolP1Temp_Max, 1590},
                         {&K::mcProcessCoolingCoolP2Temp_Min, 200},
                         {&K::mcProcessCoolingCoolP2Temp_Max, 1580},
                         {&K::mcProcessPhase1BurnTemp_Min, 400},
                         {&K::mcProcessPhase1BurnTemp_Max, 1580},
                         {&K::mcProcessPhase2BurnTemp_Min, 410},
                         {&K::mcProcessPhase2BurnTemp_Max, 1590},
                         {&K::mcProcessPhase1HeatStartTemp_Min, 0},
                         {&K::mcProcessPhase1HeatStartTemp_Max, 200},
                         {&K::mcProcessPreDryDryTemp_Min, 70},
                         {&K::mcProcessPreDryDryTemp_Max, 200},
                         {&K::mcProcessCoolingCoolP3Temp_Max, 1570},
                         {&K::mcProcessPhase3BurnTemp_Min, 420},
                         {&K::mcProcessTempDelta_Fixed, 10}};
    assignAndReadBack(words);
}

} // namespace
