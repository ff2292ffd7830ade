/*
 * Tests the static GPIO and sysfs helpers of the oven board against files in a temporary board
 * tree, where absolute sysfs paths are mapped below the test folder. The helpers read and write
 * small text files, parse the decimal numbers in them, and switch the relay, LEDs and module
 * reset. They also convert fan PWM and chassis temperature readings. Failures show as false or -1,
 * and the file helpers also print a line on standard error.
 */
#include "module_if/Translation/A5_GPIO_Control.h"

#include "platform/SystemPaths.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/BoardFixture.h"

#include <QFile>

#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

using testsupport::StdStreamCapture;

namespace {

class A5_GPIO_ControlTest : public BoardFixture
{
protected:
    // The LM35 calibration is static state shared by all tests, so each test restores (20, -5),
    // the values the first chassis expectation assumes.
    ~A5_GPIO_ControlTest() override { A5_GPIO_Control::setLM35Calibration(20, -5); }

    void writeFile(const char* path, const QByteArray& text) { ASSERT_TRUE(dir.write(relative(path), text)); }
    QByteArray readFile(const char* path) const { return dir.read(relative(path)); }
    // Drops the leading slash so an absolute board path names a file below the temporary folder.
    static QString relative(const char* path) { return QString::fromLatin1(path).mid(1); }
};

} // namespace

TEST_F(A5_GPIO_ControlTest, ReadSysIoFileReadsWhatTheFileHolds)
{
    writeFile("/tmp/any", "42\n");
    char buffer[64];
    int length = 0;
    EXPECT_TRUE(A5_GPIO_Control::readSysIoFile("/tmp/any", buffer, 63, &length));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::string(buffer, 3), "42\n");
    // A null buffer fails and sets the length to -1, while an empty file fails with a length of 0.
    EXPECT_FALSE(A5_GPIO_Control::readSysIoFile("/tmp/any", nullptr, 0, &length));
    EXPECT_EQ(length, -1);
    writeFile("/tmp/empty", "");
    EXPECT_FALSE(A5_GPIO_Control::readSysIoFile("/tmp/empty", buffer, 63, &length));
    EXPECT_EQ(length, 0);
}

TEST_F(A5_GPIO_ControlTest, ReadSysIoFileWarnsAboutBadPathsAndMissingFiles)
{
    char buffer[64];
    int length = 0;
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(A5_GPIO_Control::readSysIoFile(nullptr, buffer, 63, &length));
    EXPECT_FALSE(A5_GPIO_Control::readSysIoFile("/tmp/missing", buffer, 63, &length));
    EXPECT_EQ(length, -1);
    EXPECT_EQ(err.text(), "!001000.000 readSysIoFile( 'INVALID FUNCTION PARAMETER' ) failed\n"
                          "!001000.000 readSysIoFile( '/tmp/missing' ) failed\n");
}

TEST_F(A5_GPIO_ControlTest, WriteSysIoFileReplacesTheFile)
{
    writeFile("/tmp/flag", "old text");
    EXPECT_TRUE(A5_GPIO_Control::writeSysIoFile("/tmp/flag", "1", 1));
    EXPECT_EQ(readFile("/tmp/flag"), "1");
    // A zero length returns false but still leaves the file emptied.
    EXPECT_FALSE(A5_GPIO_Control::writeSysIoFile("/tmp/flag", "1", 0));
    EXPECT_EQ(readFile("/tmp/flag"), "");
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(A5_GPIO_Control::writeSysIoFile("", "1", 1));
    EXPECT_FALSE(A5_GPIO_Control::writeSysIoFile("/no/such/folder/flag", "1", 1));
    EXPECT_EQ(err.text(), "!001000.000 writeSysIoFile( 'INVALID FUNCTION PARAMETER' ) failed\n"
                          "!001000.000 writeSysIoFile( '/no/such/folder/flag' ) failed\n");
}

TEST_F(A5_GPIO_ControlTest, RelayAndLedsAreSwitchedThroughTheirFiles)
{
    EXPECT_TRUE(A5_GPIO_Control::switchSecurityRelay(true));
    EXPECT_TRUE(oven.getBoardFiles().isRelayOn());
    EXPECT_TRUE(A5_GPIO_Control::switchSecurityRelay(false));
    EXPECT_FALSE(oven.getBoardFiles().isRelayOn());

    // LED indexes start at 0 while the sysfs folders start at led_1, so index 5 writes led_6 and
    // index 6 is out of range.
    EXPECT_TRUE(A5_GPIO_Control::setOmbLed(5, true));
    EXPECT_TRUE(oven.getBoardFiles().isLedOn(5));
    EXPECT_EQ(readFile("/sys/class/leds/led_6/brightness"), "1");
    EXPECT_TRUE(A5_GPIO_Control::setOmbLed(0, false));
    EXPECT_EQ(readFile("/sys/class/leds/led_1/brightness"), "0");
    EXPECT_FALSE(A5_GPIO_Control::setOmbLed(6, true));
}

namespace {

// Records the module reset line whenever the board waits.
class ResetLineClock : public testsupport::ManualClock
{
public:
    ResetLineClock(const sim::SimBoardFiles& board)
        : mBoard(board)
    {}

    // Stores whether the module reset line is active at the moment of each wait, together with the
    // wait length, before letting the manual clock advance.
    void sleepMs(std::uint64_t ms) const override
    {
        mWaits.emplace_back(mBoard.isModuleResetActive(), ms);
        ManualClock::sleepMs(ms);
    }

    mutable std::vector<std::pair<bool, std::uint64_t>> mWaits;

private:
    const sim::SimBoardFiles& mBoard;
};

} // namespace

TEST_F(A5_GPIO_ControlTest, TheModuleResetPulsesFor50msAndWaitsASecond)
{
    ResetLineClock resetClock(oven.getBoardFiles());
    A5_GPIO_Control::pulseModuleReset();
    // The reset line is held active during a 50 ms wait, then released before a 1000 ms wait.
    const std::vector<std::pair<bool, std::uint64_t>> expected = {{true, 50}, {false, 1000}};
    EXPECT_EQ(resetClock.mWaits, expected);
    EXPECT_FALSE(oven.getBoardFiles().isModuleResetActive());
}

TEST_F(A5_GPIO_ControlTest, UartPowerIsOnlyReported)
{
    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_TRUE(A5_GPIO_Control::turnUARTPowerOnOff(false));
    EXPECT_EQ(out.text(), "=001000.000 turnUARTPowerOnOff( false ) [function disabled]\n");
}

struct NumberCase
{
    const char* text;
    bool skipMinus;
    bool valid;
    unsigned long number;
};

class SysNumberTest : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(SysNumberTest, ParsesDecimalTextsOfSysfsFiles)
{
    unsigned long number = 99;
    EXPECT_EQ(A5_GPIO_Control::parseSysNumber(GetParam().text, GetParam().skipMinus, &number), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_EQ(number, GetParam().number);
    }
}

// An empty text counts as 0 and parsing stops at the first line end, LF or CRLF. Spaces and hex
// are rejected, and one leading minus is skipped only when allowed.
INSTANTIATE_TEST_SUITE_P(Texts, SysNumberTest,
                         ::testing::Values(NumberCase{"", false, true, 0}, NumberCase{"1000\n", false, true, 1000},
                                           NumberCase{"12\r\n", false, true, 12}, NumberCase{"7\n8", false, true, 7},
                                           NumberCase{"1 2", false, false, 0}, NumberCase{"0x10", false, false, 0},
                                           NumberCase{"-3", true, true, 3}, NumberCase{"-3", false, false, 0},
                                           NumberCase{"--3", true, false, 0}, NumberCase{"a", true, false, 0}));

struct PowerCheckCase
{
    const char* text; // nullptr: no file
    bool answer;
    bool flag;
};

class PowerCheckTest : public A5_GPIO_ControlTest, public ::testing::WithParamInterface<PowerCheckCase>
{
};

TEST_P(PowerCheckTest, ReadsTheFlagFileAndLeavesTheFlagOnFailure)
{
    // A null text deletes the flag file instead of writing one.
    if (GetParam().text)
        writeFile(A5_GPIO_Control::mcszPowerCheck, GetParam().text);
    else
        QFile::remove(platform::SystemPaths::map(QString::fromLatin1(A5_GPIO_Control::mcszPowerCheck)));
    bool flag = true;
    EXPECT_EQ(A5_GPIO_Control::readPowerCheck(&flag), GetParam().answer);
    EXPECT_EQ(flag, GetParam().flag);
    // Calling again with the flag cleared shows that a failed read leaves the flag untouched,
    // while a successful read sets it.
    flag = false;
    A5_GPIO_Control::readPowerCheck(&flag);
    EXPECT_EQ(flag, GetParam().answer && GetParam().flag);
}

// Any nonzero number, -1 included, reads as set; non-numeric or empty text and a missing file make
// the read fail.
INSTANTIATE_TEST_SUITE_P(Files, PowerCheckTest,
                         ::testing::Values(PowerCheckCase{"0", true, false}, PowerCheckCase{"1\n", true, true},
                                           PowerCheckCase{"-1", true, true}, PowerCheckCase{"a", false, true},
                                           PowerCheckCase{"", false, true}, PowerCheckCase{nullptr, false, true}));

struct FanPwmCase
{
    unsigned fan;
    unsigned value;
    unsigned fullScale;
    const char* written; // nullptr: refused
};

class FanPwmTest : public A5_GPIO_ControlTest, public ::testing::WithParamInterface<FanPwmCase>
{
};

TEST_P(FanPwmTest, ScalesTheValueToThePwmPeriod)
{
    const bool written = GetParam().written != nullptr;
    EXPECT_EQ(A5_GPIO_Control::setFanPwm(GetParam().fan, GetParam().value, GetParam().fullScale), written);
    // A refused call must write nothing, so for the out-of-range fan 3 the test checks that fan
    // 0's duty cycle stays 0.
    const int fan = GetParam().fan < 3 ? static_cast<int>(GetParam().fan) : 0;
    EXPECT_EQ(oven.getBoardFiles().getFanDutyCycle(fan), written ? std::atoi(GetParam().written) : 0);
}

// The value is scaled to a period of 1000000: 50 of 100 gives 500000, 1 of 3 gives 333333, and
// values above the full scale give 1000000. Fan 3, a zero full scale and a full scale above
// 1000000 are refused.
INSTANTIATE_TEST_SUITE_P(Values, FanPwmTest,
                         ::testing::Values(FanPwmCase{0, 50, 100, "500000"}, FanPwmCase{1, 200, 100, "1000000"},
                                           FanPwmCase{2, 1, 3, "333333"}, FanPwmCase{2, 7, 3, "1000000"},
                                           FanPwmCase{0, 0, 1000000, "0"}, FanPwmCase{3, 50, 100, nullptr},
                                           FanPwmCase{0, 50, 0, nullptr}, FanPwmCase{0, 50, 1000001, nullptr}));

TEST_F(A5_GPIO_ControlTest, FanPwmReadsBackInTheCallersScale)
{
    writeFile(A5_GPIO_Control::mcszLedFanSpeed[1], "500000\n");
    // 500000 of 1000000 reads as 50 on a scale of 100 and as 1 on a scale of 3, with the fraction
    // dropped; a bad fan, a zero scale or a negative file value give -1.
    EXPECT_EQ(A5_GPIO_Control::getFanPwm(1, 100), 50);
    EXPECT_EQ(A5_GPIO_Control::getFanPwm(1, 3), 1);
    EXPECT_EQ(A5_GPIO_Control::getFanPwm(3, 100), -1);
    EXPECT_EQ(A5_GPIO_Control::getFanPwm(1, 0), -1);
    writeFile(A5_GPIO_Control::mcszLedFanSpeed[1], "-500000");
    EXPECT_EQ(A5_GPIO_Control::getFanPwm(1, 100), -1);
}

TEST_F(A5_GPIO_ControlTest, FanFaultsCountAsFaultsUnlessTheFlagReadsZero)
{
    EXPECT_FALSE(A5_GPIO_Control::getFanFault(0));
    oven.getBoardFiles().setFanFault(2, true);
    EXPECT_TRUE(A5_GPIO_Control::getFanFault(2));
    // Only a text that parses as zero, with the minus skipped, means no fault; unparseable text, a
    // missing file and fan index 3 all count as faults.
    writeFile(A5_GPIO_Control::mcszFanFault[1], "-0\n");
    EXPECT_FALSE(A5_GPIO_Control::getFanFault(1));
    writeFile(A5_GPIO_Control::mcszFanFault[1], "no");
    EXPECT_TRUE(A5_GPIO_Control::getFanFault(1));
    EXPECT_TRUE(A5_GPIO_Control::getFanFault(3));
    QFile::remove(platform::SystemPaths::map(QString::fromLatin1(A5_GPIO_Control::mcszFanFault[0])));
    EXPECT_TRUE(A5_GPIO_Control::getFanFault(0));
}

TEST_F(A5_GPIO_ControlTest, ChassisTemperaturesFollowTheLm35Calibration)
{
    writeFile(A5_GPIO_Control::mcszChassisTemperature[0], "1000\n");
    // Under the (20, -5) calibration a reading of 1000 gives 45, matching 1000 / 20 - 5.
    EXPECT_EQ(A5_GPIO_Control::getChassisTemperature(0), 45);
    oven.getBoardFiles().setChassisTemperature(1, 61);
    EXPECT_EQ(A5_GPIO_Control::getChassisTemperature(1), 61);
    writeFile(A5_GPIO_Control::mcszChassisTemperature[2], "-1000");
    // Negative and zero readings and channel 3 give -1.
    EXPECT_EQ(A5_GPIO_Control::getChassisTemperature(2), -1);
    writeFile(A5_GPIO_Control::mcszChassisTemperature[2], "0");
    EXPECT_EQ(A5_GPIO_Control::getChassisTemperature(2), -1);
    EXPECT_EQ(A5_GPIO_Control::getChassisTemperature(3), -1);

    A5_GPIO_Control::setLM35Calibration(10, 0);
    writeFile(A5_GPIO_Control::mcszChassisTemperature[0], "255");
    // Under (10, 0) a reading of 255 gives 26, so 25.5 is rounded up; a zero first calibration
    // value makes every reading -1.
    EXPECT_EQ(A5_GPIO_Control::getChassisTemperature(0), 26);
    A5_GPIO_Control::setLM35Calibration(0, 0);
    EXPECT_EQ(A5_GPIO_Control::getChassisTemperature(0), -1);
}
