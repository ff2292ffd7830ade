// The oven connection's command senders against a fake board on loopback:
// the exact bytes of every sender, whether it holds the lock until the
// reply, the changes of the configuration copy and the stale mark.

#include "panel/CBrx2Core.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreProtocol.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CBrx2Core;
using OZR_BRX2::SysConfigRecord;
using testsupport::FakeOvenBoard;
using testsupport::StdStreamCapture;

namespace {

using Policy = FakeOvenBoard::ReplyPolicy;

// One row of the sender table: the call, the exact bytes the board must receive, and whether the
// connection still holds its lock when no reply comes.
struct SenderCase
{
    const char* name;
    std::function<void(CBrx2Core&)> send;
    // Byte 0 is the command code. The test uses it to pick this sender's frames out of the board's
    // log and to compare against lockedCode().
    ByteVector frame;
    // True when lockedCode() must still equal the row's code after sending, because the board was
    // told not to answer.
    bool locked;
};

// Builds the frame expected for a text sender. The header is the code, 0x0F, and the length 0 and
// 36, which is 4 header bytes plus 32 text bytes. The text is cut at 32 bytes or padded with
// zeros, so "Kiln A" gives six letters and then 26 zeros.
ByteVector textFrame(std::uint8_t code, const std::string& text)
{
    ByteVector frame{code, 0x0F, 0x00, 36};
    for (std::size_t i = 0; i < 32; ++i)
        frame.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    return frame;
}

// Every sender with its frame, transcribed from the command table.
std::vector<SenderCase> senderCases()
{
    // Multi-byte values go most significant byte first: Preheat(700) sends 0x02, 0xBC and
    // SetTime(0x01020304) sends 1, 2, 3, 4. Offsets travel as value plus 20: SetUserOffset(15)
    // sends 35 and SetFactoryOffset(-5) sends 15. Byte 3 counts the header too, so Execute("ls
    // -l") has length 4 + 5 = 9. The sound word for group 3 with start and error set is 3 | 0x08 |
    // 0x20 = 0x2B.
    return {
        {"LiftUp", [](CBrx2Core& c) { c.LiftUp(); }, {0, 0x0F, 0, 4}, false},
        {"LiftDown", [](CBrx2Core& c) { c.LiftDown(); }, {1, 0x0F, 0, 4}, false},
        {"LiftStop", [](CBrx2Core& c) { c.LiftStop(); }, {2, 0x0F, 0, 4}, false},
        {"LiftToPosition", [](CBrx2Core& c) { c.LiftToPosition(75); }, {3, 0x0F, 0, 5, 75}, false},
        {"ReadSysConfig", [](CBrx2Core& c) { c.ReadSysConfig(); }, {5, 0x0F, 0, 4}, true},
        {"StartProgram", [](CBrx2Core& c) { c.StartProgram(); }, {6, 0x0F, 0, 4}, false},
        {"ClearLastError", [](CBrx2Core& c) { c.ClearLastError(); }, {8, 0x0F, 0, 4}, true},
        {"StopProgram", [](CBrx2Core& c) { c.StopProgram(); }, {9, 0x0F, 0, 4}, false},
        {"SetTime", [](CBrx2Core& c) { c.SetTime(0x01020304); }, {10, 0x0F, 0, 8, 1, 2, 3, 4}, true},
        {"SetUserOffset", [](CBrx2Core& c) { c.SetUserOffset(15); }, {11, 0x0F, 0, 5, 35}, true},
        {"Standby", [](CBrx2Core& c) { c.Standby(1); }, {12, 0x0F, 0, 5, 1}, false},
        {"LeaveStandby", [](CBrx2Core& c) { c.LeaveStandby(); }, {13, 0x0F, 0, 4}, false},
        {"VacuumCalibrate", [](CBrx2Core& c) { c.VacuumCalibrate(); }, {14, 0x0F, 0, 4}, false},
        {"Shutdown", [](CBrx2Core& c) { c.Shutdown(); }, {15, 0x0F, 0, 4}, false},
        {"Execute", [](CBrx2Core& c) { c.Execute("ls -l"); }, {21, 0x0F, 0, 9, 'l', 's', ' ', '-', 'l'}, false},
        {"SetCompressionJoint", [](CBrx2Core& c) { c.SetCompressionJoint(2); }, {23, 0x0F, 0, 5, 2}, true},
        {"Preheat", [](CBrx2Core& c) { c.Preheat(700); }, {24, 0x0F, 0, 8, 0, 0, 0x02, 0xBC}, false},
        {"EndPreheat", [](CBrx2Core& c) { c.EndPreheat(); }, {25, 0x0F, 0, 4}, false},
        {"SetName", [](CBrx2Core& c) { c.SetName("Kiln A"); }, textFrame(26, "Kiln A"), true},
        {"SetLiftSpeed", [](CBrx2Core& c) { c.SetLiftSpeed(80); }, {27, 0x0F, 0, 5, 80}, true},
        {"SetFactoryOffset", [](CBrx2Core& c) { c.SetFactoryOffset(-5); }, {28, 0x0F, 0, 5, 15}, true},
        {"SetStandbyTemperature",
         [](CBrx2Core& c) { c.SetStandbyTemperature(400); },
         {29, 0x0F, 0, 8, 0, 0, 0x01, 0x90},
         true},
        {"SetSound", [](CBrx2Core& c) { c.SetSound(3, true, false, 1); }, {30, 0x0F, 0, 8, 0, 0, 0, 0x2B}, true},
        {"SetSerialNumber", [](CBrx2Core& c) { c.SetSerialNumber("SN-9"); }, textFrame(31, "SN-9"), true},
        {"SetPosition", [](CBrx2Core& c) { c.SetPosition(2); }, {32, 0x0F, 0, 5, 2}, false},
        {"ResetCleaning", [](CBrx2Core& c) { c.ResetCleaning(); }, {33, 0x0F, 0, 4}, true},
        {"ClearBurningHoursMuffel", [](CBrx2Core& c) { c.ClearBurningHoursMuffel(); }, {34, 0x0F, 0, 4}, true},
        {"SetCleaning", [](CBrx2Core& c) { c.SetCleaning(true); }, {35, 0x0F, 0, 5, 1}, true},
        {"ClearNumberPrograms", [](CBrx2Core& c) { c.ClearNumberPrograms(); }, {36, 0x0F, 0, 4}, true},
        {"SetIfBoxMode", [](CBrx2Core& c) { c.SetIfBoxMode(1); }, {37, 0x0F, 0, 5, 1}, true},
        {"StartFlooding", [](CBrx2Core& c) { c.StartFlooding(); }, {38, 0x0F, 0, 4}, false},
        {"SetWaitTime", [](CBrx2Core& c) { c.SetWaitTime(90); }, {39, 0x0F, 0, 8, 0, 0, 0, 90}, true},
        {"StartVacuum", [](CBrx2Core& c) { c.StartVacuum(); }, {40, 0x0F, 0, 4}, false},
        {"StartFastCoolDown", [](CBrx2Core& c) { c.StartFastCoolDown(); }, {41, 0x0F, 0, 4}, false},
        {"StopFastCoolDown", [](CBrx2Core& c) { c.StopFastCoolDown(); }, {42, 0x0F, 0, 4}, false},
        {"SetWarningOpLimit", [](CBrx2Core& c) { c.SetWarningOpLimit(1); }, {43, 0x0F, 0, 5, 1}, true},
        {"SetWarningBurnLimit", [](CBrx2Core& c) { c.SetWarningBurnLimit(5); }, {44, 0x0F, 0, 5, 5}, true},
        {"TestSignal", [](CBrx2Core& c) { c.TestSignal(); }, {45, 0x0F, 0, 4}, false},
        {"ChangeStandby", [](CBrx2Core& c) { c.ChangeStandby(); }, {46, 0x0F, 0, 4}, false},
        {"LeakageTest", [](CBrx2Core& c) { c.LeakageTest(1); }, {47, 0x0F, 0, 5, 1}, false},
        {"LiftReference", [](CBrx2Core& c) { c.LiftReference(); }, {48, 0x0F, 0, 4}, false},
        {"EsmOff", [](CBrx2Core& c) { c.EsmOff(); }, {49, 0x0F, 0, 4}, false},
        {"EsmOn", [](CBrx2Core& c) { c.EsmOn(); }, {50, 0x0F, 0, 4}, false},
        {"DisableUpperSwitch", [](CBrx2Core& c) { c.DisableUpperSwitch(); }, {53, 0x0F, 0, 4}, false},
        {"IncrementCounter", [](CBrx2Core& c) { c.IncrementCounter("press"); }, textFrame(54, "press"), true},
    };
}

// Each test gets a panel connection to a fake board that has finished its greeting. The board's
// configuration is set so the setter expectations below start from known numbers.
class CBrx2CoreSendersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These starting values feed the worked numbers below, e.g. 1000 operating minutes become
        // 1600 or 181000 after SetWarningOpLimit. The program count of 12 marks a freshly read
        // copy.
        mConfig = FakeOvenBoard::makeConfig("Alpha", 1, 0);
        mConfig.min_standby_temperature = 100;
        mConfig.max_standby_temperature = 600;
        mConfig.standby_temperature = 300;
        mConfig.warning_operating_minutes = 1000;
        mConfig.warning_burning_minutes = 2000;
        mConfig.burning_minutes_muffel = 6000;
        mConfig.burning_minutes_clean = 3000;
        mConfig.programs_cleanfiring = 4;
        mConfig.number_programs = 12;
        // The configuration is set before connecting, so the greeting's record reply already
        // carries these values.
        mBoard.setConfig(mConfig);
        mCore = mBench.connect(mBoard, 0);
        ASSERT_TRUE(mCore);
        // The clock frame comes after the record in the greeting. Waiting for it keeps greeting
        // traffic out of the frame counts and the lock state that the tests check.
        ASSERT_TRUE(mBoard.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, testsupport::hangBoundMs()));
    }

    // Sends and returns the last frame the board received with the code.
    ByteVector sendAndReceive(const std::function<void(CBrx2Core&)>& send, std::uint8_t code)
    {
        // The count taken before sending keeps an older frame with the same code from passing as
        // the answer to this send.
        const std::size_t before = mBoard.framesWithCode(code).size();
        send(*mCore);
        // On timeout an empty vector comes back, so the caller's comparison fails instead of
        // matching an old frame.
        if (!mBoard.waitForFrames(code, before + 1, testsupport::hangBoundMs()))
            return ByteVector();
        return mBoard.framesWithCode(code).back();
    }

    LinkBench mBench;
    FakeOvenBoard mBoard{"127.0.0.2"};
    SysConfigRecord mConfig{};
    CoreComManager::Connection mCore;
};

} // namespace

TEST_F(CBrx2CoreSendersTest, EverySenderSendsItsFrameWithOrWithoutTheLock)
{
    // Every row shares one connection, so each iteration must leave no lock behind.
    for (const SenderCase& row : senderCases()) {
        SCOPED_TRACE(row.name);
        const std::uint8_t code = row.frame[0];
        // With no reply, a locking sender cannot have been released by an answer when its lock is
        // checked.
        mBoard.setReply(code, Policy::None);
        EXPECT_EQ(sendAndReceive(row.send, code), row.frame);
        // -1 is what lockedCode() reports when no request holds the lock.
        EXPECT_EQ(mCore->lockedCode(), row.locked ? code : -1);
        // Releases the unanswered request by hand, so the next locking sender does not wait on
        // this one.
        mCore->unlock(code);
    }
}

TEST_F(CBrx2CoreSendersTest, PlainSendersReportTheSendAndFailOnAClosedConnection)
{
    // A sender reports whether its frame went out. After disconnect, both a plain sender and a
    // locking one (SetLiftSpeed) return false.
    EXPECT_TRUE(mCore->LiftUp());
    mCore->disconnect();
    EXPECT_FALSE(mCore->LiftUp());
    EXPECT_FALSE(mCore->SetLiftSpeed(10));
}

// A row pairing a setter with a getter and the value the local configuration copy must show right
// after the call.
struct LocalEffect
{
    const char* name;
    std::function<void(CBrx2Core&)> send;
    std::function<int(const CBrx2Core&)> read;
    int expected;
};

TEST_F(CBrx2CoreSendersTest, SettersChangeTheConfigurationCopyAsTheBoardDoes)
{
    // Standby temperatures 50 and -1, outside the limits 100 to 600, both read 500. Warning limits
    // start from 1000 and 2000 minutes: byte 1 adds 180000 (1000 + 180000 = 181000) and another
    // byte adds 600 (1000 + 600 = 1600). 256 keeps only its low byte 0, so 2000 + 600 = 2600. The
    // cleaning reset packs hours left and clean-firing programs as 100 * 100 + 5 = 10005.
    const std::vector<LocalEffect> rows = {
        {"user offset", [](CBrx2Core& c) { c.SetUserOffset(200); },
         [](const CBrx2Core& c) { return c.GetUserOffset(); }, 200},
        {"factory offset", [](CBrx2Core& c) { c.SetFactoryOffset(-40); },
         [](const CBrx2Core& c) { return c.GetFactoryOffset(); }, -40},
        {"lift speed", [](CBrx2Core& c) { c.SetLiftSpeed(77); },
         [](const CBrx2Core& c) { return int(c.GetLiftSpeed()); }, 77},
        {"standby inside the limits", [](CBrx2Core& c) { c.SetStandbyTemperature(450); },
         [](const CBrx2Core& c) { return c.GetStandbyTemperature(); }, 450},
        {"standby below the limits", [](CBrx2Core& c) { c.SetStandbyTemperature(50); },
         [](const CBrx2Core& c) { return c.GetStandbyTemperature(); }, 500},
        {"standby negative", [](CBrx2Core& c) { c.SetStandbyTemperature(-1); },
         [](const CBrx2Core& c) { return c.GetStandbyTemperature(); }, 500},
        {"sound group", [](CBrx2Core& c) { c.SetSound(9, true, true, 0x100); },
         [](const CBrx2Core& c) {
             // Packs three readings into one number as group * 100 + start * 10 + stop. 111 means
             // group 9 reads back as 1, i.e. 9 & 7, and both flags are set.
             return c.GetSoundGroup() * 100 + c.IsStartSoundEnabled() * 10 + c.IsStopSoundEnabled();
         },
         111},
        {"sound error flag from its lowest byte", [](CBrx2Core& c) { c.SetSound(0, false, false, 0x100); },
         [](const CBrx2Core& c) { return int(c.IsErrorSoundEnabled()); }, 0},
        {"position", [](CBrx2Core& c) { c.SetPosition(3); }, [](const CBrx2Core& c) { return c.GetPosition(); }, 3},
        {"cleaning off", [](CBrx2Core& c) { c.SetCleaning(false); },
         [](const CBrx2Core& c) { return int(c.IsCleaningEnabled()); }, 0},
        {"cleaning reset", [](CBrx2Core& c) { c.ResetCleaning(); },
         [](const CBrx2Core& c) { return c.GetCleaningHoursLeft() * 100 + c.GetNumberOfProgramsCleanFiring(); }, 10005},
        {"muffle reset", [](CBrx2Core& c) { c.ClearBurningHoursMuffel(); },
         [](const CBrx2Core& c) { return c.GetBurningHoursMuffle(); }, 0},
        {"muffle reset sets the burning warning", [](CBrx2Core& c) { c.ClearBurningHoursMuffel(); },
         [](const CBrx2Core& c) { return c.GetWarningBurnLimit(); }, 180000},
        {"program count reset", [](CBrx2Core& c) { c.ClearNumberPrograms(); },
         [](const CBrx2Core& c) { return c.GetNumberOfPrograms(); }, 0},
        {"operating warning byte 1", [](CBrx2Core& c) { c.SetWarningOpLimit(1); },
         [](const CBrx2Core& c) { return c.GetWarningOpLimit(); }, 181000},
        {"operating warning other byte", [](CBrx2Core& c) { c.SetWarningOpLimit(5); },
         [](const CBrx2Core& c) { return c.GetWarningOpLimit(); }, 1600},
        {"burning warning byte 1", [](CBrx2Core& c) { c.SetWarningBurnLimit(1); },
         [](const CBrx2Core& c) { return c.GetWarningBurnLimit(); }, 182000},
        {"burning warning byte 0 after 256", [](CBrx2Core& c) { c.SetWarningBurnLimit(256); },
         [](const CBrx2Core& c) { return c.GetWarningBurnLimit(); }, 2600},
    };
    // Every row starts from a fresh copy: re-read the record, wait until no lock is held, then
    // check the program count. Without this, the "program count reset" row would leave 0 behind
    // for the rows after it.
    for (const LocalEffect& row : rows) {
        SCOPED_TRACE(row.name);
        // A standard reply answers the read with the fixture's configuration, undoing any earlier
        // row's local change.
        mBoard.setReply(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, Policy::Standard);
        mCore->ReadSysConfig();
        ASSERT_TRUE(LinkBench::waitUntil([&] { return mCore->lockedCode() == -1; }, testsupport::hangBoundMs()));
        ASSERT_EQ(mCore->GetNumberOfPrograms(), 12);
        // The getter runs right after the setter, with no wait for the board, so the copy must
        // change when the sender runs.
        row.send(*mCore);
        EXPECT_EQ(row.read(*mCore), row.expected);
    }
}

TEST_F(CBrx2CoreSendersTest, OffsetsOutOfRangeAreSentAsZeroWithAMessage)
{
    // One offset case: the value passed, the byte expected in the frame, the value the copy keeps,
    // and whether a line goes to standard error.
    struct Row
    {
        int offset;
        std::uint8_t byte;
        int stored;
        bool message;
    };
    // The accepted range is -40 to 200. -40 + 20 = -20 travels as byte 236, and 200 + 20 = 220.
    // Outside the range, offset 0 is sent as 20, the copy keeps 0, and the message is printed.
    const Row rows[] = {{-41, 20, 0, true}, {-40, 236, -40, false}, {200, 220, 200, false}, {201, 20, 0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        // The capture is opened per row, so each row's text holds only its own message.
        StdStreamCapture errors(STDERR_FILENO);
        const ByteVector frame =
            sendAndReceive([&](CBrx2Core& c) { c.SetUserOffset(row.offset); }, OZR_BRX2::D_COMU_CMD_SET_USER_OFFSET);
        const std::string text = errors.text().toStdString();
        ASSERT_EQ(frame.size(), 5u);
        EXPECT_EQ(frame[4], row.byte);
        EXPECT_EQ(mCore->GetUserOffset(), row.stored);
        // The text is compared exactly, so in-range rows must print nothing at all.
        EXPECT_EQ(text == "Temperature offset out of range. Set to 0.\n", row.message) << text;
    }
}

TEST_F(CBrx2CoreSendersTest, WarningLimitAbove255SendsZeroWithoutAMessage)
{
    // 256 keeps only its low byte, so the frame carries 0. The copy then reads 1000 + 600 = 1600,
    // as for any byte other than 1, and nothing is printed.
    StdStreamCapture errors(STDERR_FILENO);
    const ByteVector frame =
        sendAndReceive([](CBrx2Core& c) { c.SetWarningOpLimit(256); }, OZR_BRX2::D_COMU_CMD_SET_WARNING_OP_LIMIT);
    EXPECT_EQ(frame, (ByteVector{43, 0x0F, 0, 5, 0}));
    EXPECT_EQ(mCore->GetWarningOpLimit(), 1600);
    EXPECT_EQ(errors.text().toStdString(), "");
}

TEST_F(CBrx2CoreSendersTest, SoundWordOfGroupNineWithAllFlags)
{
    const ByteVector frame =
        sendAndReceive([](CBrx2Core& c) { c.SetSound(9, true, true, 1); }, OZR_BRX2::D_COMU_CMD_SET_SOUND);
    // Group 9 with start, stop and error set gives 9 | 0x08 | 0x10 | 0x20 = 0x39.
    EXPECT_EQ(frame, (ByteVector{30, 0x0F, 0, 8, 0, 0, 0, 0x39}));
}

TEST_F(CBrx2CoreSendersTest, TextFieldsTravelWholeAndAreStoredAsTheBoardStoresThem)
{
    // A 40-character name travels as its first 32 bytes, but the copy keeps only 31 characters of
    // the 32-byte field.
    const std::string forty(40, 'N');
    ByteVector frame = sendAndReceive([&](CBrx2Core& c) { c.SetName(forty); }, OZR_BRX2::D_COMU_CMD_SET_NAME);
    EXPECT_EQ(frame, textFrame(26, std::string(32, 'N')));
    EXPECT_EQ(mCore->GetName(), std::string(31, 'N'));

    // 30 ASCII bytes and a two-byte character: the character would be cut.
    const std::string umlaut = std::string(30, 'S') + "\xC3\xA4" + "xyz";
    // The frame carries 32 bytes, ending with both bytes of the two-byte character. The copy stops
    // before that character and keeps the 30 plain bytes.
    frame = sendAndReceive([&](CBrx2Core& c) { c.SetSerialNumber(umlaut); }, OZR_BRX2::D_COMU_CMD_SET_SERIAL);
    EXPECT_EQ(frame, textFrame(31, umlaut.substr(0, 32)));
    EXPECT_EQ(mCore->GetSerialNumber(), std::string(30, 'S'));

    // A counter name travels as a text frame too, but leaves the serial number in the copy
    // untouched.
    sendAndReceive([](CBrx2Core& c) { c.IncrementCounter("sinter"); }, OZR_BRX2::D_COMU_CMD_INCREMENT_COUNTER);
    EXPECT_EQ(mCore->GetSerialNumber(), std::string(30, 'S'));
}

TEST_F(CBrx2CoreSendersTest, ExecuteWithAnEmptyTextSendsTheHeaderOnly)
{
    // An empty command sends only the 4 header bytes, with length 4.
    EXPECT_EQ(sendAndReceive([](CBrx2Core& c) { c.Execute(""); }, OZR_BRX2::D_COMU_CMD_EXECUTE),
              (ByteVector{21, 0x0F, 0, 4}));
}

TEST_F(CBrx2CoreSendersTest, ChangeStandbyTogglesAndLeaveStandbyClears)
{
    // Starting from 0, each call flips the active standby between 0 and 1.
    mCore->ChangeStandby();
    EXPECT_EQ(mCore->GetActiveStandby(), 1);
    mCore->ChangeStandby();
    EXPECT_EQ(mCore->GetActiveStandby(), 0);

    // A re-read record brings in 7. The wait checks for that value, so the read has landed before
    // the toggle is tested.
    mConfig.active_standby = 7;
    mBoard.setConfig(mConfig);
    mCore->ReadSysConfig();
    ASSERT_TRUE(LinkBench::waitUntil([&] { return mCore->GetActiveStandby() == 7; }, testsupport::hangBoundMs()));
    // Any nonzero value toggles to 0, and then back to 1.
    mCore->ChangeStandby();
    EXPECT_EQ(mCore->GetActiveStandby(), 0);
    mCore->ChangeStandby();
    EXPECT_EQ(mCore->GetActiveStandby(), 1);
    // LeaveStandby sets 0 whatever the value was before.
    mCore->LeaveStandby();
    EXPECT_EQ(mCore->GetActiveStandby(), 0);
}

TEST_F(CBrx2CoreSendersTest, TracesGoToTheStandardOutput)
{
    // Each sender's exact output on standard output. ClearLastError ends without a newline, two
    // senders end with two newlines, and DisableUpperSwitch ends with two spaces.
    const struct
    {
        std::function<void(CBrx2Core&)> send;
        const char* line;
    } rows[] = {
        {[](CBrx2Core& c) { c.ClearLastError(); }, "============= CBrx2Core::ClearLastError()"},
        {[](CBrx2Core& c) { c.ClearBurningHoursMuffel(); }, "CBrx2Core::ClearBurningHoursMuffel\n\n"},
        {[](CBrx2Core& c) { c.ClearNumberPrograms(); }, "CBrx2Core::ClearNumberPrograms\n\n"},
        {[](CBrx2Core& c) { c.DisableUpperSwitch(); }, "DisableUpperSwitch  "},
    };
    for (const auto& row : rows) {
        // A request of the connection still outstanding would add the
        // sender's wait line to the trace.
        ASSERT_TRUE(LinkBench::waitUntil([&] { return mCore->lockedCode() == -1; }, testsupport::hangBoundMs()));
        // The capture opens only after no lock is held, so it holds this sender's line alone.
        StdStreamCapture output(STDOUT_FILENO);
        row.send(*mCore);
        EXPECT_EQ(output.text().toStdString(), row.line);
        // Locking senders are answered before the next row opens its capture.
        ASSERT_TRUE(LinkBench::waitUntil([&] { return mCore->lockedCode() == -1; }, testsupport::hangBoundMs()));
    }
}

TEST_F(CBrx2CoreSendersTest, StaleMarkAfterStandbyChangesCleaningResetAndEchoedSetters)
{
    // Senders that must set the stale mark as soon as they run.
    const std::function<void(CBrx2Core&)> marking[] = {
        [](CBrx2Core& c) { c.LeaveStandby(); },
        [](CBrx2Core& c) { c.ChangeStandby(); },
        [](CBrx2Core& c) { c.ResetCleaning(); },
    };
    // Each round starts unmarked. A refresh of a stale copy returns true and clears the mark, and
    // a second refresh then returns false.
    for (const auto& send : marking) {
        EXPECT_FALSE(mCore->IsConfigStale());
        send(*mCore);
        EXPECT_TRUE(mCore->IsConfigStale());
        EXPECT_TRUE(mCore->RefreshStaleConfig());
        EXPECT_FALSE(mCore->IsConfigStale());
        EXPECT_FALSE(mCore->RefreshStaleConfig());
        // Waits until no request holds the lock before the next sender is tried.
        ASSERT_TRUE(LinkBench::waitUntil([&] { return mCore->lockedCode() == -1; }, testsupport::hangBoundMs()));
    }

    // A setter answered normally leaves the copy as it is; an echoed one
    // marks it, and so does no other echoed request.
    mCore->SetStandbyTemperature(450);
    // Once the normal answer to the setter has arrived, the copy must still be unmarked.
    ASSERT_TRUE(LinkBench::waitUntil([&] { return mCore->lockedCode() == -1; }, testsupport::hangBoundMs()));
    EXPECT_FALSE(mCore->IsConfigStale());
    // An echoed LiftUp, a normally answered SetWaitTime, and then an echoed SetWaitTime must all
    // leave the mark unset.
    mBoard.setReply(OZR_BRX2::D_COMU_CMD_LIFT_UP, Policy::Echo);
    mCore->LiftUp();
    mCore->SetWaitTime(5);
    mBoard.setReply(OZR_BRX2::D_COMU_CMD_SET_WAIT_TIME, Policy::Echo);
    mCore->SetWaitTime(5);
    ASSERT_TRUE(LinkBench::waitUntil([&] { return mCore->lockedCode() == -1; }, testsupport::hangBoundMs()));
    EXPECT_FALSE(mCore->IsConfigStale());
    // An echoed standby temperature setter sets the mark. The echo arrives on the reader's side,
    // hence the wait.
    mBoard.setReply(OZR_BRX2::D_COMU_CMD_SET_STANDBY_TEMP, Policy::Echo);
    mCore->SetStandbyTemperature(450);
    EXPECT_TRUE(LinkBench::waitUntil([&] { return mCore->IsConfigStale(); }, testsupport::hangBoundMs()));
}
