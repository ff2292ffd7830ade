/*
 * Tests RegUtility::parseConfiguration on control-unit XML built by ControlUnitFile. Each case
 * loads a document, captures stdout and stderr around the parse with the manual clock at 0, and
 * compares the logs verbatim. It then checks the regulator lists, the default and active
 * regulators, the power table, the gradient ratio, the global settings and the control-unit error,
 * which is 61 in each case here that logs a configuration error. Parameterised suites cover output
 * curves, gradient ratios and refused PID records. The remaining tests cover default selection,
 * missing sets, smoothing, name length and error precedence.
 */
#include "controlUnit/MutexObject.h"
#include "controlUnit/RegUtility.h"
#include "tests/controlUnit/ControlUnitFile.h"
#include "tests/support/ManualClock.h"
#include "tests/support/StdStreamCapture.h"

#include <QFile>

#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Attributes = ControlUnitFile::Attributes;

// The log of one parseConfiguration, stamped at 0.
struct ParseLog
{
    QByteArray out;
    QByteArray err;
};

class RegUtilityConfigurationTest : public ::testing::Test
{
protected:
    // Loads the content first and only then starts both captures, so the log holds only what
    // parseConfiguration prints; a failed load is marked as a test failure but does not stop the
    // parse.
    ParseLog parse(const QByteArray& content)
    {
        EXPECT_TRUE(cu.load(content));
        testsupport::StdStreamCapture err(STDERR_FILENO);
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        regulators.parseConfiguration(cu.group());
        return {out.text(), err.text()};
    }

    // Reduces a regulator list to its record indexes, which follow the order of the Reg entries in
    // the file.
    static std::vector<int> indexes(const std::vector<RegulatorEntry>& list)
    {
        std::vector<int> result;
        for (const RegulatorEntry& entry : list)
            result.push_back(entry.record.index);
        return result;
    }

    // Expected stderr line of a fatal report from RegUtility for the given number, stamped at 0.
    static QByteArray fatal(unsigned line)
    {
        return "!000000.000 FATAL ERROR # " + QByteArray::number(line) + " @ controlUnit/RegUtility\n";
    }

    testsupport::ManualClock clock{0};
    ControlUnitFile cu;
    MutexObject lock;
    RegUtility regulators{lock};
};

// Curve text of count values: a leading 0 followed by count-1 copies of value, so numbers(301,
// 100) is 0 and then 300 hundreds.
QByteArray numbers(int count, int value)
{
    QByteArray text = "0";
    for (int index = 1; index < count; ++index)
        text += " " + QByteArray::number(value);
    return text;
}

} // namespace

// The shipped cu.xml has to parse with no error and give one regulator per list: standby 0,
// gradient 1 and hold 2.
TEST_F(RegUtilityConfigurationTest, ShippedFileGivesOneRegulatorPerPhase)
{
    QFile shipped(QStringLiteral(KILN_OVENBOARD_DATA "/etc/cu.xml"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const ParseLog log = parse(shipped.readAll());

    EXPECT_EQ(regulators.takeControlUnitError(), 0);
    EXPECT_EQ(log.err, QByteArray());
    // The log prints the main curve, the gradient ratio and the globals, then each list with its
    // regulators; the hold regulator's own 8-entry curve and compensation follow it, indented.
    EXPECT_EQ(log.out,
              QByteArray("=000000.000 OUTPUT CONTROL ARRAY: INDEX=0..50 ==> FIRST=0 LAST=100\n"
                         "=000000.000 GRADIENT RATIO ARRAY: INDEX=0..2 ==> FIRST=1.000000 LAST=1.000000\n"
                         "=000000.000 @@@ REGULATOR: ORIGINAL GRADIENT 'false' FACTORY OFFSET MODIFICATION 0°C/K\n"
                         "=000000.000 @@@ REGULATOR: OUTPUT LIMITER (ON) time 30 sec.\n"
                         "=000000.000 === STANDBY LIST  ===\n"
                         "=000000.000 @@@ REGULATOR   0. '        standby' P=300.000000 I=6.000000 D=0.000000 t=1.00 "
                         "T [0 .. 1200] Smooth=0\n"
                         "=000000.000 === GRADIENT LIST ===\n"
                         "=000000.000 @@@ REGULATOR   1. '       gradient' P=360.000000 I=8.000000 D=2.000000 t=1.00 "
                         "T [0 .. 1200] Smooth=0\n"
                         "=000000.000 === HOLD LIST     ===\n"
                         "=000000.000 @@@ REGULATOR   2. '           hold' P=420.000000 I=10.000000 D=1.000000 t=1.00 "
                         "T [0 .. 1200] Smooth=0\n"
                         "=000000.000 \tOUTPUT CONTROL ARRAY: INDEX=0..7 ==> FIRST=0 LAST=100\n"
                         "=000000.000 \tCOMPENSATION F(t) : 0.000000 + 0.500000*(t-(60)) + 0.000000*pow(t-(60),2), "
                         "t=[60..600], y=[-200.000000..200.000000], offset -2.000000\n"));

    EXPECT_EQ(indexes(regulators.getStandbyList()), std::vector<int>{0});
    EXPECT_EQ(indexes(regulators.getGradientList()), std::vector<int>{1});
    EXPECT_EQ(indexes(regulators.getHoldList()), std::vector<int>{2});
    EXPECT_EQ(regulators.getDefaultRegulator().record.index, 0);
    EXPECT_EQ(regulators.getActiveRegulator().record.index, 0);
    // A last index of 50 means the main curve has 51 entries.
    EXPECT_EQ(regulators.getPowerTable().getLastIndex(), 50u);
    EXPECT_EQ(regulators.getGradientRatio(), (std::vector<double>{1.0, 1.0, 1.0}));
    EXPECT_EQ(regulators.getGradientRatioLastIndex(), 2u);
    EXPECT_EQ(regulators.getLimiterTime(), 30);

    const RegulatorRecord& hold = regulators.getHoldList().front().record;
    EXPECT_STREQ(hold.name, "hold");
    EXPECT_DOUBLE_EQ(hold.Kp, 420.0);
    EXPECT_DOUBLE_EQ(hold.eSumLow, -100.0);
    EXPECT_DOUBLE_EQ(hold.eSumHigh, 100.0);
    EXPECT_EQ(hold.smoothing.timeBeg, 60);
    EXPECT_EQ(hold.smoothing.timeEnd, 600);
    EXPECT_DOUBLE_EQ(hold.smoothing.a1, 0.5);
    EXPECT_DOUBLE_EQ(hold.smoothing.tOffset, -2.0);
    EXPECT_EQ(regulators.getHoldList().front().table.getValues(),
              (std::vector<std::int32_t>{0, 5, 10, 20, 40, 60, 80, 100}));
}

// The Compensation and Global attributes override the defaults; LimiterTime 0 shows the limiter as
// off in the log.
TEST_F(RegUtilityConfigurationTest, GlobalSettingsAreTakenOver)
{
    const ParseLog log = parse("<CU><Controller><Compensation FactoryOffsetMod=\"3\" UseOriginal=\"true\"/>"
                               "<Global LimiterTime=\"0\"/>" +
                               ControlUnitFile::reg({}) + "</Controller></CU>");
    EXPECT_TRUE(regulators.isOriginalGradientUsed());
    EXPECT_EQ(regulators.getFactoryOffsetMod(), 3);
    EXPECT_EQ(regulators.getLimiterTime(), 0);
    // Keys missing in the file keep their defaults.
    EXPECT_EQ(regulators.getPowerTable().getLastIndex(), 50u);
    // The default gradient ratio is a single 1.0.
    EXPECT_EQ(regulators.getGradientRatio(), std::vector<double>{1.0});
    EXPECT_TRUE(log.out.contains("=000000.000 @@@ REGULATOR: ORIGINAL GRADIENT 'true' FACTORY OFFSET MODIFICATION "
                                 "3°C/K\n=000000.000 @@@ REGULATOR: OUTPUT LIMITER (off) time 0 sec.\n"));
    EXPECT_EQ(regulators.takeControlUnitError(), 0);
}

namespace {

struct CurveCase
{
    const char* name;
    QByteArray curve;
    std::vector<std::int32_t> values;
    QByteArray warnings;
};

// Minus signs and other non-digit characters act as separators, so '-5;x 10,,20 ' yields 5, 10,
// 20. The size message prints the last index, so two values give 1 against the bounds 2 and 300. A
// number too large for int32 is reported with the index of its token, @ 2 for the third value, and
// stored as 0.
const CurveCase kOutputCurves[] = {
    {"ThreeValues", "0 10 20", {0, 10, 20}, ""},
    {"AnySeparatorAndNoSign", "-5;x 10,,20 ", {5, 10, 20}, ""},
    {"TwoValuesAreTooFew",
     "0 10",
     {0, 10},
     "!000000.000 FATAL CONFIGURATION ERROR!!! Conversion array too large or too small 1 (2,300)\n"
     "!000000.000 FATAL ERROR # 455 @ controlUnit/RegUtility\n"},
    {"EmptyCurve",
     "",
     {},
     "!000000.000 FATAL CONFIGURATION ERROR!!! Conversion array too large or too small 0 (2,300)\n"
     "!000000.000 FATAL ERROR # 455 @ controlUnit/RegUtility\n"},
    {"LastAboveHundred",
     "0 50 101",
     {0, 50, 101},
     "!000000.000 FATAL CONFIGURATION ERROR!!! Conversion array has an invalid terminating value 101 > 100\n"
     "!000000.000 FATAL ERROR # 467 @ controlUnit/RegUtility\n"},
    {"TooLargeForAnInteger",
     "0;5, 99999999999 100",
     {0, 5, 0, 100},
     "!000000.000 ERROR READING CU CONFIGURATION @ 2: '0;5, 99999999999 100'\n"
     "!000000.000 FATAL ERROR # 429 @ controlUnit/RegUtility\n"},
};

class OutputCurveTest : public RegUtilityConfigurationTest, public ::testing::WithParamInterface<CurveCase>
{
};

} // namespace

TEST_P(OutputCurveTest, CurveIsReadAndChecked)
{
    const CurveCase& c = GetParam();
    const ParseLog log = parse(ControlUnitFile::file({ControlUnitFile::reg({})}, c.curve));
    const PowerTable& table = regulators.getPowerTable();
    // Even a refused main curve stays in the power table as read; only the log and the error mark
    // it as refused.
    EXPECT_EQ(table.getValues(), c.values);
    // The last index is size-1, and 0 for an empty curve.
    EXPECT_EQ(table.getLastIndex(), c.values.empty() ? 0u : c.values.size() - 1);
    EXPECT_EQ(log.err, c.warnings);
    // Error 61 is expected exactly when the parse wrote anything to stderr.
    EXPECT_EQ(regulators.takeControlUnitError(), c.warnings.isEmpty() ? 0 : 61);
    // The curve summary line also appears for refused curves.
    EXPECT_TRUE(log.out.startsWith("=000000.000 OUTPUT CONTROL ARRAY: INDEX=0..")) << log.out.constData();
}

INSTANTIATE_TEST_SUITE_P(Curves, OutputCurveTest, ::testing::ValuesIn(kOutputCurves),
                         [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

// 301 values give last index 300 and are accepted. With 302 values the message reports 301 and
// error 61 is posted.
TEST_F(RegUtilityConfigurationTest, CurveSizeLimitsAreThreeAndThreeHundredOneEntries)
{
    parse(ControlUnitFile::file({ControlUnitFile::reg({})}, numbers(301, 100)));
    EXPECT_EQ(regulators.getPowerTable().getLastIndex(), 300u);
    EXPECT_EQ(regulators.takeControlUnitError(), 0);

    // A separate RegUtility and lock take the second parse, so the first parse's state on the
    // fixture instance does not carry over.
    MutexObject otherLock;
    RegUtility other(otherLock);
    ASSERT_TRUE(cu.load(ControlUnitFile::file({ControlUnitFile::reg({})}, numbers(302, 100))));
    testsupport::StdStreamCapture err(STDERR_FILENO);
    other.parseConfiguration(cu.group());
    EXPECT_TRUE(err.text().contains("Conversion array too large or too small 301 (2,300)\n"));
    EXPECT_EQ(other.takeControlUnitError(), 61);
}

// A regulator's own curve is checked like the main one, including a first entry of 5 being
// accepted. A failed check only leaves that regulator's table empty, with nothing logged and no
// error posted.
TEST_F(RegUtilityConfigurationTest, InvalidOwnCurveIsDroppedSilently)
{
    struct
    {
        QByteArray curve;
        std::vector<std::int32_t> values;
    } const cases[] = {
        {"0 50 100", {0, 50, 100}}, {"5 50 100", {5, 50, 100}}, {"0 10", {}}, {"0 50 101", {}}, {"x", {}}};
    QList<QByteArray> regs;
    for (const auto& c : cases)
        regs.append(ControlUnitFile::reg({}, c.curve));
    const ParseLog log = parse(ControlUnitFile::file(regs));
    EXPECT_EQ(log.err, QByteArray());
    EXPECT_EQ(regulators.takeControlUnitError(), 0);
    const std::vector<RegulatorEntry>& list = regulators.getStandbyList();
    ASSERT_EQ(list.size(), 5u);
    for (std::size_t index = 0; index < list.size(); ++index) {
        EXPECT_EQ(list[index].table.getValues(), cases[index].values) << cases[index].curve.constData();
        // Kept curves have three entries (last index 2); dropped ones report 0.
        EXPECT_EQ(list[index].table.getLastIndex(), cases[index].values.empty() ? 0u : 2u);
    }
}

// An oversized number is the one own-curve failure that is reported: the token at index 1 becomes
// 0, the curve {0, 0, 100} is kept and error 61 is posted.
TEST_F(RegUtilityConfigurationTest, OwnCurveWithAnOversizedNumberIsReported)
{
    const ParseLog log = parse(ControlUnitFile::file({ControlUnitFile::reg({}, "0 99999999999 100")}));
    EXPECT_EQ(log.err, "!000000.000 ERROR READING CU CONFIGURATION @ 1: '0 99999999999 100'\n" + fatal(429));
    EXPECT_EQ(regulators.takeControlUnitError(), 61);
    EXPECT_EQ(regulators.getStandbyList().at(0).table.getValues(), (std::vector<std::int32_t>{0, 0, 100}));
}

namespace {

struct RatioCase
{
    const char* name;
    QByteArray text;
    std::vector<double> values;
    QByteArray out;
    QByteArray err;
};

// Digits, '-' and '.' form numbers and anything else separates them. Text with no digits gives an
// empty ratio and no log line. A lone minus or a second decimal point drops the whole array and
// reports the index of the bad token: @ 1 for '-', @ 2 for '1.2.3'.
const RatioCase kGradientRatios[] = {
    {"Numbers",
     "1.0 0.5;-0.25",
     {1.0, 0.5, -0.25},
     "=000000.000 GRADIENT RATIO ARRAY: INDEX=0..2 ==> FIRST=1.000000 LAST=-0.250000\n",
     ""},
    {"Empty", "", {}, "", ""},
    {"NoNumberCharacters", "abc", {}, "", ""},
    {"LoneMinus",
     "1.0 - 2",
     {},
     "",
     "!000000.000 ERROR READING CU CONFIGURATION @ 1: '1.0 - 2'\n"
     "!000000.000 FATAL ERROR # 390 @ controlUnit/RegUtility\n"},
    {"TwoPoints",
     "1.5 2.5 1.2.3",
     {},
     "",
     "!000000.000 ERROR READING CU CONFIGURATION @ 2: '1.5 2.5 1.2.3'\n"
     "!000000.000 FATAL ERROR # 390 @ controlUnit/RegUtility\n"},
};

class GradientRatioTest : public RegUtilityConfigurationTest, public ::testing::WithParamInterface<RatioCase>
{
};

} // namespace

TEST_P(GradientRatioTest, RatioIsReadOrDropped)
{
    const RatioCase& c = GetParam();
    const ParseLog log =
        parse(ControlUnitFile::file({ControlUnitFile::reg({})}, ControlUnitFile::identityCurve(), c.text));
    EXPECT_EQ(regulators.getGradientRatio(), c.values);
    EXPECT_EQ(regulators.getGradientRatioLastIndex(), c.values.empty() ? 0u : c.values.size() - 1);
    EXPECT_EQ(log.err, c.err);
    EXPECT_EQ(regulators.takeControlUnitError(), c.err.isEmpty() ? 0 : 61);
    // The summary line is printed only when at least one ratio was read.
    EXPECT_EQ(log.out.contains("GRADIENT RATIO ARRAY"), !c.out.isEmpty());
    EXPECT_TRUE(log.out.contains(c.out));
}

INSTANTIATE_TEST_SUITE_P(Ratios, GradientRatioTest, ::testing::ValuesIn(kGradientRatios),
                         [](const ::testing::TestParamInfo<RatioCase>& info) { return std::string(info.param.name); });

namespace {

struct RefusedCase
{
    const char* name;
    Attributes pid;
    QByteArray warning;
};

// Refused records: equal temperature bounds, equal output limits, a time base of 0.05 or NaN, and
// infinite coefficients. A NaN YLimHi fails the output-range check, while an infinite YLimHi is
// reported by the finite-coefficient check instead.
const RefusedCase kRefusedRegulators[] = {
    {"EqualTemperatures",
     {{"TempLow", "500"}, {"TempHigh", "500"}},
     "!000000.000 FATAL CONFIGURATION ERROR!!! Temperature range invalid [500..500]!\n"
     "!000000.000 FATAL ERROR # 217 @ controlUnit/RegUtility\n"},
    {"EqualOutputLimits",
     {{"YLimLo", "100"}},
     "!000000.000 FATAL CONFIGURATION ERROR!!! Output range invalid [100.000000..100.000000]!\n"
     "!000000.000 FATAL ERROR # 227 @ controlUnit/RegUtility\n"},
    {"OutputLimitNotANumber",
     {{"YLimHi", "nan"}},
     "!000000.000 FATAL CONFIGURATION ERROR!!! Output range invalid [0.000000..nan]!\n"
     "!000000.000 FATAL ERROR # 227 @ controlUnit/RegUtility\n"},
    {"ShortTimeBase",
     {{"TimeBase", "0.05"}},
     "!000000.000 FATAL CONFIGURATION ERROR!!! Time base invalid 0.050000!\n"
     "!000000.000 FATAL ERROR # 237 @ controlUnit/RegUtility\n"},
    {"TimeBaseNotANumber",
     {{"TimeBase", "nan"}},
     "!000000.000 FATAL CONFIGURATION ERROR!!! Time base invalid nan!\n"
     "!000000.000 FATAL ERROR # 237 @ controlUnit/RegUtility\n"},
    {"InfiniteFactor",
     {{"P", "inf"}},
     "!000000.000 FATAL CONFIGURATION ERROR!!! Coefficient is not a finite number!\n"
     "!000000.000 FATAL ERROR # 247 @ controlUnit/RegUtility\n"},
    {"InfiniteOutputLimit",
     {{"YLimHi", "inf"}},
     "!000000.000 FATAL CONFIGURATION ERROR!!! Coefficient is not a finite number!\n"
     "!000000.000 FATAL ERROR # 247 @ controlUnit/RegUtility\n"},
};

class RefusedRegulatorTest : public RegUtilityConfigurationTest, public ::testing::WithParamInterface<RefusedCase>
{
};

} // namespace

// Record 1 is logged in full and then left out of every list, so only record 0 remains in all
// three.
TEST_P(RefusedRegulatorTest, RegulatorIsReportedAndInNoList)
{
    const RefusedCase& c = GetParam();
    const ParseLog log = parse(ControlUnitFile::file({ControlUnitFile::reg({}), ControlUnitFile::reg(c.pid)}));
    EXPECT_EQ(log.err, c.warning);
    EXPECT_EQ(regulators.takeControlUnitError(), 61);
    EXPECT_TRUE(log.out.contains("=000000.000 @@@ REGULATOR CONTROL SET\n\tPID[1] Standby=true Hold=true "
                                 "Gradient=true 'reg'\n"));
    for (const std::vector<RegulatorEntry>* list :
         {&regulators.getStandbyList(), &regulators.getGradientList(), &regulators.getHoldList()})
        EXPECT_EQ(indexes(*list), std::vector<int>{0});
}

INSTANTIATE_TEST_SUITE_P(Checks, RefusedRegulatorTest, ::testing::ValuesIn(kRefusedRegulators),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RegUtilityConfigurationTest, RefusedRegulatorIsLoggedWithItsWholeRecord)
{
    const ParseLog log =
        parse(ControlUnitFile::file({ControlUnitFile::reg({{"Standby", "false"},
                                                           {"TempLow", "900"},
                                                           {"TempHigh", "800"},
                                                           {"Name", "late"},
                                                           {"SmoothingSteps", "4"},
                                                           {"ESumInit", "7"}},
                                                          "", {{"A0", "1"}, {"TimeBeg", "5"}, {"TimeEnd", "9"}}),
                                     ControlUnitFile::reg({})}));
    EXPECT_TRUE(log.out.contains(
        "=000000.000 @@@ REGULATOR CONTROL SET\n\tPID[0] Standby=false Hold=true Gradient=true 'late'\n"
        "\tPcoef=1.000000 Icoef=1.000000 Dcoef=0.000000 Tbase=1.00\n"
        "\tESum Min=-100.000000 Max=100.000000 Init=7.000000\n\tThresholds Lo=0.000000 Hi=100.000000\n"
        "\tTemperature min=900 max=800 Smooth=4\n"
        "=000000.000 \tCOMPENSATION F(t) : 1.000000 + 0.000000*(t-(5)) + 0.000000*pow(t-(5),2), t=[5..9], "
        "y=[-200.000000..200.000000], offset 0.000000\n"
        "=000000.000 === STANDBY LIST  ===\n"))
        << log.out.constData();
}

TEST_F(RegUtilityConfigurationTest, RefusedFirstRegulatorNeverHeats)
{
    // Entry 0 stays the default regulator even though its time base is
    // refused; its derivative term would divide by zero.
    const ParseLog log = parse(ControlUnitFile::file(
        {ControlUnitFile::reg({{"TimeBase", "0"}, {"D", "1"}}), ControlUnitFile::reg({{"Standby", "false"}})}));
    // Record 0 is refused and reported with error 61, yet it stays the default and the active
    // regulator while marked unusable.
    EXPECT_EQ(regulators.takeControlUnitError(), 61);
    EXPECT_EQ(regulators.getDefaultRegulator().record.index, 0);
    EXPECT_FALSE(regulators.getDefaultRegulator().usable);
    EXPECT_EQ(regulators.getActiveRegulator().record.index, 0);
    // With the unusable record active, computePid returns 0 whatever the inputs.
    EXPECT_EQ(regulators.computePid(1000, 0), 0);
    EXPECT_EQ(regulators.computePid(1000, 500), 0);
    // Only after installRegulator is given the usable second record does computePid produce
    // output.
    regulators.installRegulator(1, regulators.getGradientList().at(0));
    EXPECT_EQ(regulators.computePid(1000, 900), 20); // Kp 1, Ki 1: 10 + 10
}

// The curve text 'none' holds no numbers, so the main table is empty, error 61 is posted and
// computePid returns 0 even with P at 10.
TEST_F(RegUtilityConfigurationTest, EmptyOutputCurveGivesNoPower)
{
    parse(ControlUnitFile::file({ControlUnitFile::reg({{"P", "10"}})}, "none"));
    EXPECT_EQ(regulators.takeControlUnitError(), 61);
    EXPECT_TRUE(regulators.getPowerTable().isEmpty());
    EXPECT_EQ(regulators.computePid(1000, 0), 0);
}

// Record 0 is not a standby regulator, so the default and active regulator become record 1, the
// first entry of the standby list.
TEST_F(RegUtilityConfigurationTest, FirstStandbyRegulatorBecomesTheDefault)
{
    parse(ControlUnitFile::file({ControlUnitFile::reg({{"Standby", "false"}}), ControlUnitFile::reg({}),
                                 ControlUnitFile::reg({{"Gradient", "false"}, {"Hold", "false"}})}));
    EXPECT_EQ(regulators.takeControlUnitError(), 0);
    EXPECT_EQ(regulators.getDefaultRegulator().record.index, 1);
    EXPECT_EQ(regulators.getActiveRegulator().record.index, 1);
    EXPECT_EQ(indexes(regulators.getStandbyList()), (std::vector<int>{1, 2}));
    EXPECT_EQ(indexes(regulators.getGradientList()), (std::vector<int>{0, 1}));
    EXPECT_EQ(indexes(regulators.getHoldList()), (std::vector<int>{0, 1}));
}

// Each missing set gets its own configuration and fatal lines; even without any standby record,
// the default index reads 0.
TEST_F(RegUtilityConfigurationTest, MissingRegulatorSetsAreReported)
{
    struct
    {
        QList<QByteArray> regs;
        QByteArray err;
    } const cases[] = {
        {{ControlUnitFile::reg({{"Standby", "false"}}), ControlUnitFile::reg({{"Standby", "false"}})},
         "!000000.000 FATAL CONFIGURATION ERROR!!! Regulator set for STANDBY is missing!\n" + fatal(273)},
        {{ControlUnitFile::reg({{"Gradient", "false"}, {"Hold", "false"}})},
         "!000000.000 FATAL CONFIGURATION ERROR!!! Regulator set for GRADIENT is missing!\n" + fatal(279) +
             "!000000.000 FATAL CONFIGURATION ERROR!!! Regulator set for HOLD is missing!\n" + fatal(285)},
    };
    for (const auto& c : cases) {
        MutexObject caseLock;
        RegUtility caseRegulators(caseLock);
        ASSERT_TRUE(cu.load(ControlUnitFile::file(c.regs)));
        testsupport::StdStreamCapture err(STDERR_FILENO);
        caseRegulators.parseConfiguration(cu.group());
        EXPECT_EQ(err.text(), c.err);
        EXPECT_EQ(caseRegulators.takeControlUnitError(), 61);
        EXPECT_EQ(caseRegulators.getDefaultRegulator().record.index, 0);
    }
}

// With no records at all, every set is reported missing, the default regulator is unusable and
// computePid returns 0.
TEST_F(RegUtilityConfigurationTest, FileWithoutRegulatorsMissesEverySet)
{
    const ParseLog log = parse(ControlUnitFile::file({}));
    EXPECT_TRUE(log.err.contains("STANDBY is missing"));
    EXPECT_TRUE(log.err.contains("GRADIENT is missing"));
    EXPECT_TRUE(log.err.contains("HOLD is missing"));
    EXPECT_FALSE(regulators.getDefaultRegulator().usable);
    EXPECT_EQ(regulators.computePid(1000, 0), 0);
}

// Record 0 is not in the hold list, so its 7 smoothing steps and its compensation are cleared.
// Record 1 in the hold list keeps all of them. Record 2, given -3 steps, ends with 0.
TEST_F(RegUtilityConfigurationTest, SmoothingIsKeptForHoldRegulatorsOnly)
{
    const Attributes compensation{{"A0", "1"},       {"A1", "2"},           {"A2", "3"},       {"TimeBeg", "10"},
                                  {"TimeEnd", "20"}, {"BottomLimit", "-5"}, {"TopLimit", "5"}, {"TOffset", "1.5"}};
    parse(ControlUnitFile::file({ControlUnitFile::reg({{"Hold", "false"}, {"SmoothingSteps", "7"}}, "", compensation),
                                 ControlUnitFile::reg({{"SmoothingSteps", "7"}}, "", compensation),
                                 ControlUnitFile::reg({{"SmoothingSteps", "-3"}})}));
    const RegulatorRecord::Smoothing& none = regulators.getStandbyList().at(0).record.smoothing;
    EXPECT_EQ(none.smoothingSteps, 0u);
    EXPECT_DOUBLE_EQ(none.a0, 0.0);
    EXPECT_DOUBLE_EQ(none.tOffset, 0.0);
    EXPECT_FALSE(none.hasCompensation());

    const RegulatorRecord::Smoothing& hold = regulators.getHoldList().at(0).record.smoothing;
    EXPECT_EQ(hold.smoothingSteps, 7u);
    EXPECT_EQ(hold.timeBeg, 10);
    EXPECT_EQ(hold.timeEnd, 20);
    EXPECT_DOUBLE_EQ(hold.a0, 1.0);
    EXPECT_DOUBLE_EQ(hold.a1, 2.0);
    EXPECT_DOUBLE_EQ(hold.a2, 3.0);
    EXPECT_DOUBLE_EQ(hold.bottomLimit, -5.0);
    EXPECT_DOUBLE_EQ(hold.topLimit, 5.0);
    EXPECT_DOUBLE_EQ(hold.tOffset, 1.5);
    EXPECT_TRUE(hold.hasCompensation());

    EXPECT_EQ(regulators.getHoldList().at(1).record.smoothing.smoothingSteps, 0u);
}

// Per these cases, a non-zero tOffset is enough on its own, while a non-zero a0 or a2 counts only
// when timeBeg is below timeEnd; equal or reversed windows give no compensation.
TEST(RegulatorSmoothingTest, CompensationNeedsAnOffsetOrAPolynomialOverATimeWindow)
{
    struct
    {
        double a0;
        double a2;
        int timeBeg;
        int timeEnd;
        double tOffset;
        bool compensation;
    } const cases[] = {{0, 0, 0, 0, 0, false}, {0, 0, 0, 0, 0.5, true}, {1, 0, 5, 9, 0, true},
                       {1, 0, 9, 9, 0, false}, {0, 2, 5, 9, 0, true},   {0, 2, 9, 5, 0, false}};
    for (const auto& c : cases) {
        RegulatorRecord::Smoothing smoothing;
        smoothing.a0 = c.a0;
        smoothing.a2 = c.a2;
        smoothing.timeBeg = c.timeBeg;
        smoothing.timeEnd = c.timeEnd;
        smoothing.tOffset = c.tOffset;
        EXPECT_EQ(smoothing.hasCompensation(), c.compensation) << c.a0 << " " << c.a2 << " " << c.timeBeg;
    }
}

// A 20-character name keeps its first 15 characters: ABCDEFGHIJKLMNOPQRST becomes ABCDEFGHIJKLMNO.
TEST_F(RegUtilityConfigurationTest, NameKeepsFifteenCharacters)
{
    parse(ControlUnitFile::file({ControlUnitFile::reg({{"Name", "ABCDEFGHIJKLMNOPQRST"}})}));
    EXPECT_STREQ(regulators.getActiveRegulator().record.name, "ABCDEFGHIJKLMNO");
}

// setControlUnitError keeps the first pending code and ignores later ones until it is taken;
// takeControlUnitError hands it out once and then returns 0.
TEST_F(RegUtilityConfigurationTest, FirstPendingErrorWins)
{
    regulators.setControlUnitError(5);
    regulators.setControlUnitError(61);
    EXPECT_EQ(regulators.takeControlUnitError(), 5);
    EXPECT_EQ(regulators.takeControlUnitError(), 0);
}
