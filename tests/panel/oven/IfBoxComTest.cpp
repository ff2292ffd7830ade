/*
 * Drives the interface-box driver against a fake box on a pseudo-terminal and checks the frames it
 * writes and how it treats each reply. Frames read "GO;<length>;<type>;<fields>;<checksum>": the
 * length is the hex count of characters after its own field, and the checksum is CRC-16 over
 * everything before it. Tests cover the checksum, frames for requests and program curves, reply
 * checking and logging, the hex dump, the status loop's frames per oven, and the loop's error
 * count and hold on the channel. Each test builds its own IfBoxBench; start() must succeed before
 * any exchange.
 */
#include "panel/oven/IfBoxCom.h"
#include "panel/KxDataModel.h"
#include "tests/panel/oven/IfBoxBench.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Kind = testsupport::FakeIfBox::Kind;
using Reply = testsupport::FakeIfBox::Reply;
using Values = FakeIfBoxOvens::Values;
using SteadyClock = std::chrono::steady_clock;

// Success when the box's last frame is the text, with a valid length field
// and checksum.
::testing::AssertionResult lastFrameIs(IfBoxBench& bench, const char* text)
{
    // Only the newest frame counts, so in a loop over cases each check sees the frame its own
    // request wrote.
    const auto frames = bench.box.frames();
    if (frames.empty())
        return ::testing::AssertionFailure() << "no frame";
    const auto& frame = frames.back();
    // Returns an AssertionResult rather than a bool, so a failing EXPECT_TRUE reports which part
    // of the frame was wrong.
    if (frame.text != text || !frame.lengthValid || !frame.checksumValid)
        return ::testing::AssertionFailure() << "last frame " << frame.text << (frame.lengthValid ? "" : ", bad length")
                                             << (frame.checksumValid ? "" : ", bad checksum");
    return ::testing::AssertionSuccess();
}

// Used as the first of an oven's Values; the status frames below show kReady and kRun reported as
// the digits 0 and 4.
constexpr int kReady = 0;
constexpr int kStandby = 1;
constexpr int kRun = 4;

// Polls the condition every 2 ms for up to timeoutMs, a hang bound unless
// given.
template <typename Condition> bool eventually(Condition condition, int timeoutMs = testsupport::hangBoundMs())
{
    // The condition is checked before the deadline, so one already true returns at once; false
    // comes back only after a check that falls past the deadline.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (SteadyClock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(IfBoxComChecksumTest, IsCrc16CcittFalse)
{
    const struct
    {
        const char* text;
        unsigned short crc;
    } cases[] = {
        {"123456789", 0x29B1},
        {"", 0xFFFF},
        {"GO;09;05;3;", 0xCB2E},
        {"GO;18;11;1,0,100,000,0000;", 0x34C5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IfBoxCom::Crc16(c.text, static_cast<unsigned>(std::strlen(c.text))), c.crc) << c.text;
}

TEST(IfBoxComRequestTest, SendsEachTypeAsItsExactFrame)
{
    IfBoxBench bench;
    // The fake box's pseudo-terminal must be open before the driver can reach it through the
    // linked device.
    ASSERT_TRUE(bench.box.isOpen());
    ASSERT_TRUE(bench.start());
    const struct
    {
        int type;
        int oven;
        Values values;
        const char* frame;
    } cases[] = {
        {N_COMMAND_CALIBRATION_END, 2, Values(), "GO;09;05;3;CB2E"},
        {N_COMMAND_FLOODING_ANNOUNCE, 0, Values(), "GO;09;03;1;8AD5"},
        {N_COMMAND_FLOODING_DONE, 0, Values(), "GO;09;06;1;3690"},
        // An oven that is not connected has the evacuation time -1.
        {N_COMMAND_EVACTIME_SET, 1, Values(), "GO;0E;10;2,-001;DBAC"},
        {N_COMMAND_EVACTIME_SET, 0, Values{kReady, 1, 0, 0, 0, 45}, "GO;0E;10;1,0045;360A"},
        // Outside a program the box is asked for full pressure and no time.
        {N_COMMAND_VACUUM_REQUEST, 0, Values{kReady, 1, 20, 80, 0, 0}, "GO;12;02;1,100,0000;53C0"},
        // In a program it is asked for the desired pressure.
        {N_COMMAND_VACUUM_REQUEST, 0, Values{kRun, 1, 20, 80, 0, 0}, "GO;12;02;1,080,0000;A639"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // The oven's values are set per case and cleared after it, so no case sees an earlier
        // case's values.
        bench.ovens.set(c.oven, c.values);
        int answer = -1;
        EXPECT_TRUE(bench.driver().RunCommand(c.type, c.oven, answer));
        // The box's default reply carries no number, so the answer is 0.
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(lastFrameIs(bench, c.frame));
        bench.ovens.set(c.oven, Values());
    }
}

TEST(IfBoxComRequestTest, CurveOfTheRunningProgramGoesIntoTheCurveAndVacuumFrames)
{
    IfBoxBench bench;
    ASSERT_TRUE(bench.start());
    QVariantMap preDry{
        {"Duration", 300}, {"TempP3", 400}, {"PreVacuum", QVariantMap{{"Duration", 120}, {"Pressure", 50}}}};
    QVariantMap heat{{"Temp", 700}, {"Gradient", 50.0}, {"Pressure", 80}, {"VacDuration", 240}};
    const QVariantMap single{{"Single", QVariantMap{{"Process", QVariantMap{{"PreDry", preDry}, {"Heat", heat}}}}}};
    const struct
    {
        const char* step;
        int type;
        int oven;
        QVariantMap program;
        Values values;
        const char* frame;
    } steps[] = {
        {"single", N_COMMAND_CURVE_SET, 0, single, Values(), "GO;25;01;1,050,0300,0120,080,0780,0240;08F3"},
        // In a program without a desired pressure the first point's.
        {"vacuum from the curve", N_COMMAND_VACUUM_REQUEST, 0, single, Values{kRun, 1, 0, 0, 0, 0},
         "GO;12;02;1,050,0360;D921"},
        {"vacuum desired", N_COMMAND_VACUUM_REQUEST, 0, single, Values{kRun, 1, 0, 70, 0, 0},
         "GO;12;02;1,070,0360;5687"},
        // A dry program has no points and leaves the single program's.
        {"dry after single", N_COMMAND_CURVE_SET, 0, QVariantMap{{"Dry", QVariantMap()}}, Values(),
         "GO;25;01;1,050,0300,0120,080,0780,0240;08F3"},
        {"press", N_COMMAND_CURVE_SET, 1, QVariantMap{{"Press", QVariantMap()}}, Values(),
         "GO;17;01;2,100,0000,0540;C779"},
    };
    // Steps run in order on one started driver; the "dry after single" step depends on the curve
    // the "single" step left behind.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        bench.ovens.set(s.oven, s.values);
        // Each step replaces the oven's program; only the values are cleared after a step.
        bench.ovens.setProgram(s.oven, s.program);
        int answer = -1;
        EXPECT_TRUE(bench.driver().RunCommand(s.type, s.oven, answer));
        EXPECT_TRUE(lastFrameIs(bench, s.frame));
        bench.ovens.set(s.oven, Values());
    }
}

TEST(IfBoxComRequestTest, RequestWithoutAFrameFailsAndSendsNothing)
{
    IfBoxBench bench;
    ASSERT_TRUE(bench.start());
    const struct
    {
        int type;
        int oven;
    } cases[] = {
        {N_COMMAND_CURVE_SET, 0}, // no running program, no curve point
        {4, 0},                   // no such message type
        {N_COMMAND_STATUS, 0},    // the status is the loop's
        {N_COMMAND_CALIBRATION_END, 4},
        {N_COMMAND_CALIBRATION_END, -1},
    };
    // Each failing request still sets the answer to 0, and no frame reaches the box.
    for (const auto& c : cases) {
        int answer = -1;
        EXPECT_FALSE(bench.driver().RunCommand(c.type, c.oven, answer)) << c.type << " " << c.oven;
        EXPECT_EQ(answer, 0);
    }
    EXPECT_TRUE(bench.box.frames().empty());
}

TEST(IfBoxComRequestTest, FailsAtOnceWhileThePortIsClosed)
{
    IfBoxBench bench;
    int answer = -1;
    // The bench is never started, so the port is closed and the request fails without writing.
    EXPECT_FALSE(bench.driver().RunCommand(N_COMMAND_CALIBRATION_END, 0, answer));
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(bench.box.frames().empty());
}

TEST(IfBoxComReplyTest, ChecksEveryReply)
{
    IfBoxBench bench;
    ASSERT_TRUE(bench.start());
    const struct
    {
        Reply reply;
        bool passes;
        int answer;
        const char* out;
        const char* err;
    } cases[] = {
        {{Kind::Raw, "GO;09;A;05;84F4"}, true, 0, "Received GO;09;A;05;84F4\r\n", ""},
        {{Kind::Raw, "GO;0E;A;01;0042;70CD"}, true, 42, "Received GO;0E;A;01;0042;70CD\r\n", ""},
        {{Kind::Raw, "GO;09;N;05;E10D"}, false, 0, "GET NACK: N\r\n", ""},
        {{Kind::WrongChecksum, ""}, false, 0, "WRONG CHECKSUM ", ""},
        {{Kind::LowerCaseLength, "0042"}, false, 0, "", ""},
        {{Kind::Silence, ""}, false, 0, "", "ERROR: qLum is missing a response!\n"},
        {{Kind::OverlongLength, ""}, false, 0, "", "ERROR: qLum is missing a response!\n"},
        {{Kind::Acknowledge, "00a2"}, false, 0, "", "ERROR: qLum is missing data in response!\n"},
        {{Kind::Acknowledge, "1234567890"}, false, 0, "", "ERROR: qLum is missing data in response!\n"},
        {{Kind::Acknowledge, "123456789"}, true, 123456789, "", ""},
        {{Kind::Acknowledge, ""}, true, 0, "", ""},
    };
    for (const auto& c : cases) {
        // The reply text is built with "05", the type of the calibration-end request sent in every
        // case.
        SCOPED_TRACE(testsupport::FakeIfBox::replyText(c.reply, "05"));
        // Each case scripts exactly one reply for its single exchange.
        bench.box.script(c.reply);
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        testsupport::StdStreamCapture err(STDERR_FILENO);
        int answer = -1;
        // Every case sends the calibration-end frame for oven index 0, which is why output always
        // holds "Send GO;09;05;1;".
        EXPECT_EQ(bench.driver().RunCommand(N_COMMAND_CALIBRATION_END, 0, answer), c.passes);
        // A passing reply yields its number: "0042" gives 42 and nine digits are taken whole,
        // while ten digits or a non-digit such as "00a2" count as missing data.
        EXPECT_EQ(answer, c.answer);
        const QByteArray outText = out.text();
        const QByteArray errText = err.text();
        EXPECT_TRUE(outText.contains("Send GO;09;05;1;")) << outText.constData();
        EXPECT_TRUE(outText.contains(c.out)) << outText.constData();
        EXPECT_TRUE(errText.contains(c.err)) << errText.constData();
        // A failure with no expected error text, such as a lower-case length or a wrong checksum,
        // must not print any driver error at all.
        if (!c.passes && !*c.err) {
            EXPECT_FALSE(errText.contains("ERROR: qLum")) << errText.constData();
        }
    }
}

TEST(IfBoxComReplyTest, LogLinesAreStampedWithTheTimeSinceTheClockBase)
{
    IfBoxBench bench;
    ASSERT_TRUE(bench.start());
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    int answer = 0;
    ASSERT_TRUE(bench.driver().RunCommand(N_COMMAND_CALIBRATION_END, 2, answer));
    const QString text = QString::fromLatin1(out.text());
    // Each logged line carries eight digits, a dot and three digits before its message and ends
    // with the carriage return of the frame; the multiline option anchors ^ and $ at each line.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^OZRI_IFBOX: \\d{8}\\.\\d{3} Send GO;09;05;3;CB2E\r$"),
                                                 QRegularExpression::MultilineOption)))
        << text.toStdString();
}

TEST(IfBoxComReplyTest, UnpluggedBoxCountsAsAMissingReply)
{
    IfBoxBench bench;
    ASSERT_TRUE(bench.start());
    // Hanging up the fake's side leaves the driver no reply, which it reports like a silent box.
    bench.box.hangUp();
    testsupport::StdStreamCapture err(STDERR_FILENO);
    int answer = -1;
    EXPECT_FALSE(bench.driver().RunCommand(N_COMMAND_CALIBRATION_END, 0, answer));
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(err.text().contains("ERROR: qLum is missing a response!\n"));
}

TEST(IfBoxComLogTest, HexDumpShowsSixteenBytesALineUpTo512)
{
    // The frame's carriage return and the 0x7F byte are not printable and show as "." in the text
    // column.
    const QByteArray data = QByteArray("GO;09;A;05;84F4\r\x7f") + QByteArray(600, 'x');
    const struct
    {
        unsigned length;
        QByteArray text;
    } cases[] = {
        {0, ""},
        {5, "00000000 47 4F 3B 30 39\tGO;09\n"},
        {17, "00000000 47 4F 3B 30 39 3B 41 3B 30 35 3B 38 34 46 34 0D\tGO;09;A;05;84F4.\n"
             "00000010 7F\t.\n"},
    };
    for (const auto& c : cases) {
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        IfBoxCom::HexDump(data.constData(), c.length);
        EXPECT_EQ(out.text(), c.text) << c.length;
    }
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    IfBoxCom::HexDump(data.constData(), static_cast<unsigned>(data.size()));
    const QByteArray text = out.text();
    // 617 bytes are capped at 512, which is 32 lines of 16; the last line starts at offset 0x1F0,
    // which is 496.
    EXPECT_EQ(text.count('\n'), 32);
    EXPECT_TRUE(text.endsWith("000001F0" + QByteArray(" 78").repeated(16) + "\t" + QByteArray(16, 'x') + "\n"));
}

// One status scenario: the four ovens' values, their fast cool-down flags and the first status
// frame the loop must send.
struct StatusCase
{
    const char* name;
    Values ovens[4];
    bool fastCoolDown[4];
    const char* frame;
};

class IfBoxComStatusTest : public testing::TestWithParam<StatusCase>
{
};

TEST_P(IfBoxComStatusTest, ReportsTheEligibleOvens)
{
    const StatusCase& c = GetParam();
    IfBoxBench bench;
    for (int oven = 0; oven < 4; ++oven) {
        bench.ovens.set(oven, c.ovens[oven]);
        // Values and flags are set before start() so the loop's first status already sees them.
        bench.driver().SetFastCoolDown(oven, c.fastCoolDown[oven] ? 1 : 0);
    }
    ASSERT_TRUE(bench.start());
    // The loop sends the status by itself; the test only waits for its first frame.
    ASSERT_TRUE(bench.box.waitForFrames(1, testsupport::hangBoundMs()));
    const auto frame = bench.box.frames().front();
    EXPECT_EQ(frame.text, c.frame);
    EXPECT_TRUE(frame.lengthValid);
    EXPECT_TRUE(frame.checksumValid);
}

// Default values mean an oven that is not connected, which the status leaves out.
const Values kMissing;

// Each instance is named after its case, so a failing frame shows up under the case's name.
INSTANTIATE_TEST_SUITE_P(
    Frames, IfBoxComStatusTest,
    testing::Values(StatusCase{"OneReadyOven",
                               {Values{kReady, 1, 100, 0, 0, 0}, kMissing, kMissing, kMissing},
                               {false, false, false, false},
                               "GO;18;11;1,0,100,000,0000;34C5"},
                    StatusCase{"SecondAndFourthOven",
                               {kMissing, Values{kReady, 1, 50, 40, 120, 0}, kMissing, Values{kRun, 2, 30, 30, 300, 0}},
                               {false, false, false, false},
                               "GO;29;11;2,0,050,040,0120,4,4,030,030,0300;1E38"},
                    StatusCase{"FastCoolDownOnlyInStandby",
                               {Values{kStandby, 1, 0, 0, 0, 0}, Values{kReady, 1, 100, 0, 0, 0}, kMissing, kMissing},
                               {true, true, false, false},
                               "GO;29;11;1,8,000,000,0000,2,0,100,000,0000;11D3"},
                    StatusCase{"PlorinaxOvensLeftOut",
                               {Values{kReady, 3, 100, 0, 0, 0}, Values{kReady, 6, 100, 0, 0, 0},
                                Values{kReady, 1, 100, 0, 0, 0}, kMissing},
                               {false, false, false, false},
                               "GO;18;11;3,0,100,000,0000;1501"}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// With no oven set, several loop passes fit in 150 ms at the short waits, yet none writes a frame
// or counts an error.
TEST(IfBoxComLoopTest, NoEligibleOvenSendsNoStatus)
{
    IfBoxBench bench;
    ASSERT_TRUE(bench.start());
    EXPECT_FALSE(bench.box.waitForFrames(1, 150));
    EXPECT_EQ(bench.driver().GetErrorCount(), 0);
}

TEST(IfBoxComLoopTest, CountsConsecutiveFailuresUntilAnExchangeSucceeds)
{
    IfBoxBench bench;
    bench.ovens.set(0, Values{kReady, 1, 100, 0, 0, 0});
    // Every exchange goes unanswered until the reply changes, so each loop pass adds one error.
    bench.box.setDefaultReply({Kind::Silence, ""});
    ASSERT_TRUE(bench.start());
    // Three silent exchanges, each waiting for its reply in vain.
    EXPECT_TRUE(eventually([&] { return bench.driver().GetErrorCount() >= 3; }));
    // One answered status is enough to bring the count back to 0.
    bench.box.setDefaultReply({Kind::Acknowledge, ""});
    EXPECT_TRUE(eventually([&] { return bench.driver().GetErrorCount() == 0; }));
}

TEST(IfBoxComLoopTest, RequestGivesUpWhileTheLoopHoldsTheChannel)
{
    // The loop waits a second and more for each silent status reply; a
    // request tries for the channel 50 times 2 ms apart.
    IfBoxBench bench;
    // A single eligible oven makes the loop send a status it then waits on in vain, holding the
    // channel meanwhile.
    bench.ovens.set(0, Values{kReady, 1, 100, 0, 0, 0});
    bench.box.setDefaultReply({Kind::Silence, ""});
    ASSERT_TRUE(bench.start());
    // Waiting for the loop's first frame ensures it is inside an exchange when the request starts.
    ASSERT_TRUE(bench.box.waitForFrames(1, testsupport::hangBoundMs()));

    // The loop's exchange ends with a new error count: an unchanged one
    // shows that the request gave up while the loop still held the channel.
    const int errorsBefore = bench.driver().GetErrorCount();
    const auto started = SteadyClock::now();
    int answer = -1;
    EXPECT_FALSE(bench.driver().RunCommand(N_COMMAND_CALIBRATION_END, 0, answer));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started);
    EXPECT_EQ(bench.driver().GetErrorCount(), errorsBefore) << "the request waited " << waited.count() << " ms";
    EXPECT_EQ(answer, 0);
    // 50 attempts 2 ms apart leave 49 pauses, so the request waits at least 98 ms before giving
    // up.
    EXPECT_GE(waited.count(), 49 * 2);
    // Characters 6 and 7 are the type field; only status frames ("11") may appear, so the request
    // never got a frame out.
    for (const auto& frame : bench.box.frames())
        EXPECT_EQ(frame.text.substr(6, 2), "11") << frame.text;
}

// Gives the data model the standard panel type back once the driver has
// ended (declared before the bench, it outlives it).
struct StandardPanelAtEnd
{
    // Runs after the bench's destructor has ended the driver, so the loop never sees the panel
    // type change back.
    ~StandardPanelAtEnd() { KxDataModel::instance()->setPanelType(PanelType::Standard); }
};

TEST(IfBoxComLoopTest, MediraPanelRemovesTheMarkerAndFailsEveryStatus)
{
    const StandardPanelAtEnd standardPanel;
    IfBoxBench bench;
    bench.ovens.set(0, Values{kReady, 1, 100, 0, 0, 0});
    // The panel type is set before start() so the loop meets it on its first pass.
    KxDataModel::instance()->setPanelType(PanelType::Medira2);
    testsupport::StdStreamCapture err(STDERR_FILENO);
    ASSERT_TRUE(bench.start());
    // At least two errors shows the loop failed more than one status in a row.
    EXPECT_TRUE(eventually([&] { return bench.driver().GetErrorCount() >= 2; }));
    EXPECT_FALSE(bench.markerExists());
    // No frame is written: the status fails before anything is sent.
    EXPECT_TRUE(bench.box.frames().empty());
    EXPECT_TRUE(err.text().contains("ERROR: qLum Medira is not supported !! \n"));
}

} // namespace
