// The section text read into download records: phase types of both oven
// columns, the number readings with their saturation, and malformed texts.

#include "panel/BurnSectionParser.h"

#include "panel/BurnPhaseType.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using OZR_BRX2::BurnPhaseType;
using OZR_BRX2::BurnSectionParser;
using OZR_BRX2::CProgramPhase;
using testsupport::StdStreamCapture;

namespace {

// The exact standard-error text expected whenever a name gives type 14.
const char* const kUnknownLine = "Unknown phaseType of phase set\n";

// Both standard streams are captured while the parse runs, keeping its phase trace and warnings
// out of the test log.
std::vector<CProgramPhase> parseQuietly(const std::string& text, bool sintering)
{
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    return BurnSectionParser::parse(text, sintering);
}

// On no phase it returns a default record, so the caller's checks fail on values instead of
// reading an empty vector; with several phases the first is used.
CProgramPhase onlyPhase(const std::string& text, bool sintering = false)
{
    const std::vector<CProgramPhase> phases = parseQuietly(text, sintering);
    EXPECT_EQ(phases.size(), 1u) << text;
    return phases.empty() ? CProgramPhase() : phases.front();
}

} // namespace

TEST(BurnPhaseType, EveryNameOnBothColumnsAndTheUnknownLine)
{
    struct Case
    {
        const char* name;
        int oven;
        int sintering;
    };
    // Oven and sintering codes per name; names match case-sensitively, so "Heat" gives 14 on both
    // columns, and "cooldown_grad" has a sintering code but 14 on an ordinary oven.
    const Case cases[] = {
        {"predry_lift1", 0, 115}, {"predry_lift2", 1, 14},    {"predry_lift3", 2, 14},
        {"predry_vac", 3, 14},    {"heat_prevac", 4, 14},     {"heat_vac", 5, 14},
        {"heat", 6, 100},         {"brand", 7, 108},          {"brand_vac", 8, 14},
        {"cooldown", 9, 14},      {"compression", 10, 14},    {"plateau", 11, 102},
        {"compression2", 13, 14}, {"cooldown_grad", 14, 109}, {"cooldown_hold", 14, 110},
        {"Heat", 14, 14},         {"plateau_vac", 14, 14},    {"", 14, 14},
    };
    for (const Case& entry : cases) {
        for (const bool sintering : {false, true}) {
            SCOPED_TRACE(std::string(entry.name) + (sintering ? " sintering" : " oven"));
            // Captured per call, so each printed text belongs to one name and one column.
            StdStreamCapture err(STDERR_FILENO);
            const int type = BurnPhaseType::fromName(entry.name, sintering, false);
            const QByteArray printed = err.text();
            EXPECT_EQ(type, sintering ? entry.sintering : entry.oven);
            // The warning appears exactly when the result is 14, on either column, and nothing is
            // printed otherwise.
            EXPECT_EQ(printed, type == 14 ? QByteArray(kUnknownLine) : QByteArray());
        }
    }
}

// Turbo counts only when it comes before the phase name, and only on a
// sintering furnace; an ordinary oven ignores the item.
TEST(BurnSectionParser, TurboBeforeHeatOnASinteringFurnaceGivesTheFastHeating)
{
    EXPECT_EQ(onlyPhase("{turbo=1,phase=heat}", true).getPhaseType(), 101);
    // Turbo after the phase item no longer changes the type, so only the items already read count
    // when the phase name arrives.
    EXPECT_EQ(onlyPhase("{phase=heat,turbo=1}", true).getPhaseType(), 100);
    EXPECT_EQ(onlyPhase("{turbo=0,phase=heat}", true).getPhaseType(), 100);
    EXPECT_EQ(onlyPhase("{turbo=1,phase=heat}", true).getTurbo(), 1);
    // On an ordinary oven turbo is neither applied to the type nor stored: type 6 and turbo 0.
    EXPECT_EQ(onlyPhase("{turbo=1,phase=heat}", false).getPhaseType(), 6);
    EXPECT_EQ(onlyPhase("{turbo=1,phase=heat}", false).getTurbo(), 0);
}

TEST(BurnSectionParser, ItemsFillTheRecordWithItsConditions)
{
    const CProgramPhase phase = onlyPhase("{execute=1,start_temp=500,stop_temp=900,time=360,lift=100,vacuum=90,"
                                          "compression_joint=2,section=0,phase=heat_vac}");
    EXPECT_EQ(phase.getStartTemperature(), 500);
    // Only temperatures are given, yet the start carries no condition while the stop is marked
    // CONDITION_AT_END.
    EXPECT_EQ(phase.getStartCondition(), CProgramPhase::CONDITION_NONE);
    EXPECT_EQ(phase.getStopTemperature(), 900);
    EXPECT_EQ(phase.getStopCondition(), CProgramPhase::CONDITION_AT_END);
    EXPECT_EQ(phase.getDuration(), 360);
    EXPECT_EQ(phase.getLiftPosition(), 100);
    EXPECT_EQ(phase.getVacuum(), 90);
    EXPECT_EQ(phase.getJoint(), 2);
    EXPECT_EQ(phase.getExecute(), 1);
    EXPECT_EQ(phase.getPhaseType(), 5);

    // A section without items keeps the defaults, with the stop condition.
    const CProgramPhase empty = onlyPhase("{}");
    CProgramPhase expected;
    // The parser sets the stop condition even when no item is present, so a plain default record
    // would not compare equal.
    expected.setStopTemperature(0, CProgramPhase::CONDITION_AT_END);
    EXPECT_EQ(empty, expected);
    // With no phase item the type falls to the unknown value 14.
    EXPECT_EQ(empty.getPhaseType(), 14);
}

// Numbers: white space and a sign before the digits, the first other
// character ends them, no digit reads as 0; durations and the byte fields
// saturate instead of wrapping.
TEST(BurnSectionParser, NumbersSaturateAtTheirFieldsLimits)
{
    struct Case
    {
        const char* item;
        int start;
        int duration;
        int lift;
    };
    // Traced examples: "  +12x5" skips the blanks, reads the sign and stops at x, giving 12; a
    // lone "-" gives 0; 99999999999 clamps to 2147483647; time=70000 stops at 65535 and time=-30
    // at 0; lift=300 stops at 255.
    const Case cases[] = {
        {"start_temp=-40", -40, 0, 0},
        {"start_temp=  +12x5", 12, 0, 0},
        {"start_temp=abc", 0, 0, 0},
        {"start_temp=-", 0, 0, 0},
        {"start_temp=99999999999", 2147483647, 0, 0},
        {"start_temp=-99999999999999999999", -2147483647 - 1, 0, 0},
        {"time=-30", 0, 0, 0},
        {"time=65535", 0, 65535, 0},
        {"time=70000", 0, 65535, 0},
        {"time=x12", 0, 0, 0},
        {"lift=300", 0, 0, 255},
        {"lift=-5", 0, 0, 0},
        {"lift=255", 0, 0, 255},
        {"lift= 77%", 0, 0, 77},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.item);
        // Each item is wrapped in its own brace pair so it forms exactly one phase.
        const CProgramPhase phase = onlyPhase(std::string("{") + entry.item + "}");
        EXPECT_EQ(phase.getStartTemperature(), entry.start);
        EXPECT_EQ(phase.getDuration(), entry.duration);
        EXPECT_EQ(phase.getLiftPosition(), entry.lift);
    }
    EXPECT_EQ(onlyPhase("{vacuum=256}").getVacuum(), 255);
    EXPECT_EQ(onlyPhase("{vacuum=-1}").getVacuum(), 0);
    EXPECT_EQ(onlyPhase("{compression_joint=1000}").getJoint(), 255);
    EXPECT_EQ(onlyPhase("{compression_joint=-2}").getJoint(), 0);
    // Any nonzero execute value reads as 1, and a text without digits reads as 0.
    EXPECT_EQ(onlyPhase("{execute=-3}").getExecute(), 1);
    EXPECT_EQ(onlyPhase("{execute=0}").getExecute(), 0);
    EXPECT_EQ(onlyPhase("{execute=yes}").getExecute(), 0);
}

// Braces decide the phases: text after the last complete pair is ignored,
// every pair counts (an empty one too), unknown keys and fields without "="
// change nothing.
TEST(BurnSectionParser, MalformedTextsGiveThePhasesOfTheirCompleteBracePairs)
{
    struct Case
    {
        const char* text;
        std::size_t phases;
    };
    // A stray "}" before the first "{" and text between pairs are skipped; a lone "{" gives no
    // phase.
    const Case cases[] = {
        {"{time=10,phase=heat}{time=20,phase=brand", 1},
        {"time=10,phase=heat", 0},
        {"", 0},
        {"{}", 1},
        {"{}{}", 2},
        {"}{time=1}", 1},
        {"junk{time=1}junk{time=2}junk", 2},
        {"{", 0},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.text);
        EXPECT_EQ(parseQuietly(entry.text, false).size(), entry.phases);
    }
    // colour is unknown, time lacks "=", and Time is a different key, so the duration stays 0; in
    // lift=20=30 the second "=" ends the digits, giving 20.
    const CProgramPhase odd = onlyPhase("{colour=red,time,lift=20=30,Time=9,section=4}");
    EXPECT_EQ(odd.getDuration(), 0);
    EXPECT_EQ(odd.getLiftPosition(), 20);
}

// The trace of each phase: vacuum only on an ordinary oven, turbo only on a
// sintering furnace; a negative temperature shows unsigned.
TEST(BurnSectionParser, EachPhaseIsTracedOnTheStandardOutput)
{
    // Both parses write into one capture, so the expected text holds the ordinary-oven phase
    // followed by the sintering one.
    StdStreamCapture out(STDOUT_FILENO);
    BurnSectionParser::parse("{execute=1,start_temp=500,stop_temp=900,time=360,lift=100,vacuum=90,phase=heat_vac}",
                             false);
    BurnSectionParser::parse("{start_temp=-1,stop_temp=1530,time=345,lift=100,turbo=1,phase=heat}", true);
    // The escaped bytes are split from "C" because a hex escape would otherwise swallow the
    // following C; start_temp=-1 prints as 4294967295, and the second phase, without an execute
    // item, shows flag 0.
    EXPECT_EQ(out.text().toStdString(), "New phase found:\n"
                                        "   start temp.   = 500 \xC2\xB0"
                                        "C\n"
                                        "   stop temp.    = 900 \xC2\xB0"
                                        "C\n"
                                        "   duration      = 360 seconds\n"
                                        "   vacuum        = 90 %\n"
                                        "   lift position = 100 %\n"
                                        "   phase type    = 5\n"
                                        "   Execute flag    = 1\n"
                                        "   Joint         = 0\n"
                                        "New phase found:\n"
                                        "   start temp.   = 4294967295 \xC2\xB0"
                                        "C\n"
                                        "   stop temp.    = 1530 \xC2\xB0"
                                        "C\n"
                                        "   duration      = 345 seconds\n"
                                        "   lift position = 100 %\n"
                                        "   phase type    = 101\n"
                                        "   Execute flag    = 0\n"
                                        "   Joint         = 0\n"
                                        "   Turbo         = 1\n");
}
