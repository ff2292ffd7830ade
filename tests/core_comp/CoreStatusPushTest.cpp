/*
 * Tests the core application's periodic status push on a simulated board. Each test puts the
 * application in a state with changeState or start-up files, sets readings on the fakes and
 * pushes. It then checks the 49-byte status frame, the state or error left behind, the logged fake
 * calls or the printed text. The helpers read the record that follows the four header bytes, and
 * build the exact frame expected when only the state, temperatures and error are filled in.
 */
#include "core_comp/CoreApplication.h"
#include "core_comp/CoreSystemClock.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/CoreBoard.h"

#include <gtest/gtest.h>

namespace {

using coretest::CoreBoard;
using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreStates;

// Fields of the record in a status frame, little-endian, by record offset.
std::uint32_t field(const ByteVector& frame, std::size_t offset, std::size_t size)
{
    // Little-endian read of size bytes from record offset onward; the 4 skips the header. For
    // example the bytes 02 01 02 01 at offset 35 give 0x01020102. frame.at throws on a frame that
    // is too short instead of reading past it.
    std::uint32_t value = 0;
    for (std::size_t byte = 0; byte < size; ++byte)
        value |= static_cast<std::uint32_t>(frame.at(4 + offset + byte)) << (8 * byte);
    return value;
}

std::int32_t signedField(const ByteVector& frame, std::size_t offset)
{
    // Reinterprets the four bytes as two's complement, so a stored 0xFFFFFFDD reads back as -35.
    return static_cast<std::int32_t>(field(frame, offset, 4));
}

// The four bytes every status frame starts with; record offset 0 is frame byte 4.
const ByteVector kStatusHeader = {4, 0xFF, 0x00, 0x31};

void expectStatusFrame(const ByteVector& frame, CoreStates state)
{
    // A fatal failure here only returns from this helper, so the indexing below never runs on a
    // short frame, while the calling test goes on.
    ASSERT_EQ(frame.size(), 49u);
    EXPECT_EQ(ByteVector(frame.begin(), frame.begin() + 4), kStatusHeader);
    // Record offset 17 holds the state.
    EXPECT_EQ(frame[4 + 17], state);
}

// All 45 bytes 0 but the state, the temperature twice and the heater's
// "no value" 20000.
void expectReducedFrame(const ByteVector& frame, CoreStates state, int temperature, std::uint8_t error = 0)
{
    expectStatusFrame(frame, state);
    ByteVector expected(49, 0);
    std::copy(kStatusHeader.begin(), kStatusHeader.end(), expected.begin());
    // Record offset 0 is the error byte, 0 unless the caller passes one.
    expected[4] = error;
    expected[4 + 17] = state;
    // The temperature goes low byte first into the 4-byte fields at 18 and 22; 253 becomes FD 00
    // 00 00, and a negative value works through the unsigned cast.
    for (std::size_t byte = 0; byte < 4; ++byte) {
        expected[4 + 18 + byte] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(temperature) >> (8 * byte));
        expected[4 + 22 + byte] = expected[4 + 18 + byte];
    }
    // 20000 is 0x4E20, written low byte first; the upper two bytes of the field at 41 stay 0.
    expected[4 + 41] = 0x20;
    expected[4 + 42] = 0x4E;
    EXPECT_EQ(frame, expected);
}

// Fixture whose board is built from the options before SetUp runs, so derived fixtures pick the
// board's modules and configuration by passing options to this constructor.
class CoreStatusPushTest : public ::testing::Test
{
protected:
    explicit CoreStatusPushTest(const CoreBoard::Options& options = CoreBoard::Options())
        : board(options)
    {}

    // A failed connect in SetUp skips the test body, so no test runs against an unconnected board.
    void SetUp() override { ASSERT_TRUE(board.connect()); }

    void enter(CoreStates state)
    {
        // The log is cleared after the state change, so later log checks only see calls caused by
        // the pushes that follow.
        board.app->changeState(state);
        board.fakes.log.clear();
    }

    // One push that must send one status frame.
    ByteVector pushOne()
    {
        const auto frames = board.push();
        EXPECT_EQ(frames.size(), 1u);
        // Returns the first frame when there are several, and an empty vector when none was sent,
        // which then fails the size check in expectStatusFrame.
        return frames.empty() ? ByteVector() : frames[0];
    }

    CoreBoard board;
};

CoreBoard::Options withPress()
{
    CoreBoard::Options options;
    // Adds the compression fakes, whose readings fill record offsets 27 to 33.
    options.withCompression = true;
    return options;
}

class CoreStatusPushWithPressTest : public CoreStatusPushTest
{
protected:
    CoreStatusPushWithPressTest()
        : CoreStatusPushTest(withPress())
    {}
};

TEST_F(CoreStatusPushWithPressTest, FullRecordCarriesTheReadings)
{
    enter(OZR_BRX2::ST_READY);
    auto& fakes = board.fakes;
    // In READY the muffle reading fills both 18 and 22, as the checks below expect.
    fakes.translation.muffleTemperature = -35;
    fakes.translation.heaterTemperature = 9001;
    fakes.lift.position = 37;
    fakes.pressure.pressure = 12;
    // The four flags come out as 0x01020102 at offset 35, so the first flag lands in the lowest
    // byte.
    fakes.pressure.setRequestFlags({2, 1, 2, 1});
    fakes.pressure.leakageResult = 3;
    fakes.compression.compression = 123456;
    fakes.compression.joint = 2;
    fakes.compression.way = 7;
    int result = 0;

    // The pointer receives PushStatus's return value: 1 here with one frame sent, 0 in the ESM and
    // shutdown tests where nothing is sent.
    const auto frames = board.push(&result);

    EXPECT_EQ(result, 1);
    ASSERT_EQ(frames.size(), 1u);
    const ByteVector& frame = frames[0];
    expectStatusFrame(frame, OZR_BRX2::ST_READY);
    EXPECT_EQ(field(frame, 0, 1), 0u);
    // The program fields at offsets 1 to 11 stay 0 outside a running program.
    for (std::size_t offset : {1, 2, 4, 6, 8, 10})
        EXPECT_EQ(field(frame, offset, offset == 1 ? 1 : 2), 0u) << offset;
    EXPECT_EQ(field(frame, 12, 1), 12u);
    EXPECT_EQ(field(frame, 13, 4), 0u);
    EXPECT_EQ(signedField(frame, 18), -35);
    EXPECT_EQ(signedField(frame, 22), -35);
    EXPECT_EQ(field(frame, 26, 1), 37u);
    EXPECT_EQ(field(frame, 27, 4), 123456u);
    EXPECT_EQ(field(frame, 31, 1), 2u);
    EXPECT_EQ(field(frame, 32, 1), 0u);
    EXPECT_EQ(field(frame, 33, 1), 7u);
    EXPECT_EQ(field(frame, 34, 1), 0u);
    EXPECT_EQ(field(frame, 35, 4), 0x01020102u);
    EXPECT_EQ(field(frame, 39, 1), 0u);
    EXPECT_EQ(field(frame, 40, 1), 3u);
    // Outside the reduced record the field at 41 carries the heater reading in place of the 20000
    // of expectReducedFrame.
    EXPECT_EQ(signedField(frame, 41), 9001);
}

TEST_F(CoreStatusPushTest, RunningProgramFillsTheProgramFields)
{
    enter(OZR_BRX2::ST_RUN);
    OZR_BRX2::ICoreProgramRunner::Status status;
    status.phaseType = 5;
    // Each 16-bit field gets distinct high and low bytes, so a swapped byte order or a shifted
    // offset shows in the checks.
    status.phaseNumber = 0x0102;
    status.programTimeRemaining = 0x0304;
    status.programTimeElapsed = 0x0506;
    status.phaseTimeRemaining = 0x0708;
    status.phaseTimeElapsed = 0x090A;
    status.vacuumTimeRemaining = 0x0B0C;
    status.vacuumTimeElapsed = 0x0D0E;
    status.setTemperature = 9305;
    status.pellets = 2;
    status.startTemperatureReached = 1;
    status.pressureDesired = 80;
    board.fakes.programRunner.status = status;

    const ByteVector frame = pushOne();

    expectStatusFrame(frame, OZR_BRX2::ST_RUN);
    EXPECT_EQ(field(frame, 1, 1), 5u);
    EXPECT_EQ(field(frame, 2, 2), 0x0102u);
    EXPECT_EQ(field(frame, 4, 2), 0x0304u);
    EXPECT_EQ(field(frame, 6, 2), 0x0506u);
    EXPECT_EQ(field(frame, 8, 2), 0x0708u);
    EXPECT_EQ(field(frame, 10, 2), 0x090Au);
    EXPECT_EQ(field(frame, 13, 2), 0x0B0Cu);
    EXPECT_EQ(field(frame, 15, 2), 0x0D0Eu);
    // Offset 18 keeps the 253 that reduced frames also expect when no reading is set, while 22
    // takes the program's set temperature.
    EXPECT_EQ(signedField(frame, 18), 253);
    EXPECT_EQ(signedField(frame, 22), 9305);
    EXPECT_EQ(field(frame, 31, 1), 1u);
    EXPECT_EQ(field(frame, 32, 1), 2u);
    EXPECT_EQ(field(frame, 34, 1), 1u);
    EXPECT_EQ(field(frame, 39, 1), 80u);
}

TEST_F(CoreStatusPushWithPressTest, StatusRequestLeavesThePressValuesOfTheLastPush)
{
    enter(OZR_BRX2::ST_READY);
    board.fakes.compression.compression = 111;
    pushOne();
    board.fakes.compression.compression = 222;
    board.fakes.lift.position = 44;

    const auto replies = board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_GET_STATUS));

    ASSERT_EQ(replies.size(), 1u);
    // The reply still carries 111, the compression of the last push, while the lift position 44 is
    // read anew.
    EXPECT_EQ(field(replies[0], 27, 4), 111u);
    EXPECT_EQ(field(replies[0], 26, 1), 44u);
    EXPECT_EQ(signedField(replies[0], 18), 253);
    EXPECT_EQ(signedField(replies[0], 41), 301);
}

TEST_F(CoreStatusPushTest, StatusRequestOfTheBoardItselfCarriesNoTemperatures)
{
    enter(OZR_BRX2::ST_READY);
    ByteVector request = CoreBoard::request(OZR_BRX2::D_COMU_CMD_GET_STATUS);
    // Byte 1 of the request is overwritten with 0xFF; the reply then has 0 in the fields at 18 and
    // 41.
    request[1] = 0xFF;
    const auto replies = board.exchange(request);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(signedField(replies[0], 18), 0);
    EXPECT_EQ(signedField(replies[0], 41), 0);
}

TEST_F(CoreStatusPushTest, ReducedRecordWhileWaitingForTemperatures)
{
    // With one temperature reading the start-up is still waiting, so the push sends the reduced
    // record and the state stays INIT.
    board.fakes.translation.temperatureReadings = 1;
    expectReducedFrame(pushOne(), OZR_BRX2::ST_INIT, 253);
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_INIT);
}

TEST_F(CoreStatusPushTest, ReducedRecordDuringModuleUpdatesHasNoTemperature)
{
    enter(OZR_BRX2::ST_MOD_UPDATE);
    board.fakes.translation.runningUpdates = 1;
    // While updates run, the reduced record has 0 in place of a temperature.
    expectReducedFrame(pushOne(), OZR_BRX2::ST_MOD_UPDATE, 0);

    board.fakes.translation.runningUpdates = 0;
    board.fakes.translation.reload = OZR_BRX2::ICoreTranslation::ModuleReload::Running;
    // While the module reload is still running the push sends nothing and the state is kept.
    EXPECT_TRUE(board.push().empty());
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_MOD_UPDATE);

    board.fakes.translation.reload = OZR_BRX2::ICoreTranslation::ModuleReload::Finished;
    // A finished reload moves the application back to INIT.
    board.push();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_INIT);
}

TEST_F(CoreStatusPushTest, FailedModuleReloadRaisesError80)
{
    enter(OZR_BRX2::ST_MOD_UPDATE);
    board.fakes.translation.reload = OZR_BRX2::ICoreTranslation::ModuleReload::Failed;
    board.push();
    EXPECT_EQ(board.app->getLastError(), 80);
}

// The reduced push keeps the error byte, so the panel sees the error that
// the start-up raised.
TEST_F(CoreStatusPushTest, FailedDeviceStartKeepsTheErrorInTheReducedRecord)
{
    // Makes the start-up fail; its fatal message goes to stderr, captured through descriptor 2.
    board.fakes.translation.ioSystemLoaded = false;
    testsupport::StdStreamCapture errors(2);

    // The error 92 is already in the error byte of the reduced record sent by that same push.
    expectReducedFrame(pushOne(), OZR_BRX2::ST_INIT, 253, 92);

    EXPECT_TRUE(errors.text().contains("FATAL ERROR # 4006 @ core_comp/CoreApplication"));
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_ERROR);
    const ByteVector next = pushOne();
    expectStatusFrame(next, OZR_BRX2::ST_ERROR);
    // The next push reports ERROR and still carries 92.
    EXPECT_EQ(next[4], 92);
}

TEST_F(CoreStatusPushTest, SilentTemperatureModuleRaisesError92AfterThe32ndPush)
{
    board.fakes.translation.temperatureReadings = 0;
    testsupport::StdStreamCapture out(1);
    // Pushes 1 to 31 leave the state in INIT; the 32nd raises the error.
    for (int push = 1; push < 32; ++push)
        board.app->PushStatus();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_INIT);
    board.app->PushStatus();
    EXPECT_EQ(board.app->getLastError(), 92);
    // The expected text has to match the printed message character for character.
    EXPECT_TRUE(out.text().contains("Initialially skipping processing until temperature requested (32)..."));
}

TEST_F(CoreStatusPushTest, StartUpRunsTheLiftReferenceRun)
{
    // The board's clock only moves when the code under test advances it, so the difference is
    // exact.
    const std::uint64_t before = board.clock.nowMs();
    board.app->PushStatus();
    // Ten lift checks of 100 ms on the manual clock.
    EXPECT_EQ(board.clock.nowMs() - before, 1000u);
    board.fence();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_LIFT_RR);
    // A plain start-up starts the reference run and prepares the lift for standby.
    EXPECT_TRUE(board.fakes.log.contains("liftModule.startReferenceRun 1"));
    EXPECT_TRUE(board.fakes.log.contains("standby.setLiftAt80 1"));

    board.fakes.liftModule.referenceRunActive = true;
    // While the reference run is active every push sends the reduced record in LIFT_RR.
    expectReducedFrame(pushOne(), OZR_BRX2::ST_LIFT_RR, 253);

    board.fakes.liftModule.referenceRunActive = false;
    board.fakes.log.clear();
    // The push that sees the finished run sends nothing and moves to READY; after the log clear,
    // finishReferenceRun has to be the first call logged.
    EXPECT_TRUE(board.push().empty());
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_READY);
    EXPECT_EQ(board.fakes.log.indexOf("liftModule.finishReferenceRun"), 0);
    EXPECT_TRUE(board.fakes.log.contains("lift.setLiftSpeed 100"));
}

// A program that cannot be resumed is dropped at start-up.
TEST_F(CoreStatusPushTest, StartUpDropsAProgramThatIsNotResumed)
{
    board.writeIfboxMarker();
    // An empty program file next to the interface box marker; both are deleted and the start-up
    // goes on to the reference run.
    board.dir.write("ovendata/burnprogram/program", "");
    board.push();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_LIFT_RR);
    EXPECT_FALSE(board.programFileExists("program"));
    EXPECT_FALSE(board.programFileExists("ifbox"));
}

TEST_F(CoreStatusPushTest, StartUpWithStandbyMarkerKeepsTheProgramFilesWhenTheRunStarts)
{
    board.writeStandbyMarker();
    board.writeIfboxMarker();
    board.push();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_LIFT_RR);
    EXPECT_TRUE(board.programFileExists("ifbox"));
    // Unlike the plain start-up, the standby marker keeps the interface box file and skips
    // setLiftAt80.
    EXPECT_FALSE(board.fakes.log.contains("standby.setLiftAt80 1"));
}

TEST_F(CoreStatusPushTest, FailedReferenceRunEndsInTheLiftError)
{
    board.push();
    // The first push started the reference run; a lift error seen on the second push ends it in
    // ERROR with that code.
    board.fakes.liftModule.liftError = 14;
    board.push();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_ERROR);
    EXPECT_EQ(board.app->getLastError(), 14);
}

TEST_F(CoreStatusPushTest, RefusedReferenceRunRaisesTheLiftErrorOr14)
{
    // A start result of 10 refuses the reference run; the error raised is the lift module's own
    // error, 17 here.
    board.fakes.liftModule.startResult = 10;
    board.fakes.liftModule.liftError = 17;
    board.push();
    EXPECT_EQ(board.app->getLastError(), 17);
    EXPECT_TRUE(board.fakes.log.contains("standby.setLiftAt80 1"));

    // A second, unconnected board whose lift error is not set; there the refused run raises 14.
    CoreBoard other;
    other.fakes.liftModule.startResult = 10;
    other.app->PushStatus();
    EXPECT_EQ(other.app->getLastError(), 14);
}

TEST_F(CoreStatusPushTest, PowerOutageResumesTheProgram)
{
    board.app->init();
    // A program written as running 500 s ago, with the interface box marker and all four request
    // flags at 2.
    board.writeRunningProgram(OZR_BRX2::CoreSystemClock::now() - 500);
    board.writeIfboxMarker();
    board.fakes.pressure.setRequestFlags({2, 2, 2, 2});
    testsupport::StdStreamCapture out(1);

    board.push();

    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_RECOVER);
    EXPECT_TRUE(out.text().contains("| !POWER OUTAGE DETECTED! |"));
    EXPECT_TRUE(out.text().contains("No RTC: We cannot detect how long the oven was off!"));
    const auto& log = board.fakes.log;
    EXPECT_TRUE(log.contains("pressure.setCalibrationData 0"));
    EXPECT_TRUE(log.contains("pressure.setIfBoxMode 0"));
    EXPECT_TRUE(log.contains("pressure.setVacValve 0"));
    EXPECT_TRUE(board.fakes.pressure.ifBoxMode);
    // The resume clears the vacuum start flag.
    EXPECT_EQ(board.fakes.pressure.getRequestFlags().vacuumStart, 0);
    EXPECT_TRUE(log.contains("liftModule.startReferenceRun 3"));
    EXPECT_TRUE(log.contains("lift.setLiftSpeed 100"));
    EXPECT_TRUE(log.contains("programRunner.configureProgramFromDisk 0 1 50"));
    EXPECT_TRUE(log.contains("programRunner.start"));
}

TEST_F(CoreStatusPushTest, DisabledRecoveryStartsWithAReferenceRun)
{
    // Set before init; with recovery disabled the running program does not lead to RECOVER.
    board.store->mFactory.mRecoveryDisable.value = true;
    board.app->init();
    board.writeRunningProgram(OZR_BRX2::CoreSystemClock::now());
    board.push();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_LIFT_RR);
}

TEST_F(CoreStatusPushTest, OutageLongerThanTheTimeGapIsNotResumed)
{
    board.store->mFactory.mRecoveryHasRTC.value = true;
    board.app->init();
    // Written 121 s before the application's start time; with the RTC flag the printed gap is
    // exactly that difference.
    board.writeRunningProgram(board.app->getStartTime() - 121);
    testsupport::StdStreamCapture out(1);

    board.push();

    EXPECT_TRUE(out.text().contains("Oven seems to have been off for 121 seconds"));
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_ERROR);
    EXPECT_EQ(board.app->getLastError(), 90);
    EXPECT_FALSE(board.programFileExists("program"));
    // Both program files are removed and the program is never started.
    EXPECT_FALSE(board.programFileExists("progress"));
    EXPECT_FALSE(board.fakes.log.contains("programRunner.start"));
}

class CoreEsmTest : public CoreStatusPushTest
{
protected:
    static CoreBoard::Options esmAfter(int minutes)
    {
        CoreBoard::Options options;
        // The lambda sets the ESM time in minutes on the configuration the board is built with.
        options.configure = [minutes](OvenConfiguration& store) { store.mFactory.mESMTime.value = minutes; };
        return options;
    }

    CoreEsmTest()
        : CoreStatusPushTest(esmAfter(10))
    {}

    void SetUp() override
    {
        // The base SetUp connects first; init and entering READY follow in that order.
        CoreStatusPushTest::SetUp();
        board.app->init();
        enter(OZR_BRX2::ST_READY);
    }

    // Pushes n cycles; all of them must report READY.
    void idle(int cycles)
    {
        for (int cycle = 0; cycle < cycles; ++cycle)
            ASSERT_EQ(board.app->PushStatus(), 1);
        // Every cycle has to have sent one frame, each reporting READY.
        const auto frames = board.fence();
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(cycles));
        for (const ByteVector& frame : frames)
            ASSERT_EQ(frame.at(4 + 17), OZR_BRX2::ST_READY);
    }
};

TEST_F(CoreEsmTest, ReadyEntersEsmAfterTheIdleTime)
{
    testsupport::StdStreamCapture out(1);
    // 600 one-second pushes make the 10 minutes; the next push enters ESM.
    idle(600);
    int result = 1;
    // The entering push sends no frame and returns 0.
    EXPECT_TRUE(board.push(&result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_ESM);
    const QByteArray printed = out.text();
    EXPECT_EQ(printed.count("@@@ READY @@@ idle"), 11);
    EXPECT_TRUE(printed.contains("@@@ READY @@@ entering @@@ ESM @@@\n\tafter 600 seconds i.e. approx. 10 minute(s)"));
    EXPECT_TRUE(board.fakes.log.contains("lift.closeLift"));
    EXPECT_TRUE(board.fakes.log.contains("vacuumModule.switchVacuum 000"));

    board.fakes.lift.position = 100;
    // With the lift at 100, ESM pushes send the reduced record.
    expectReducedFrame(pushOne(), OZR_BRX2::ST_ESM, 253);
}

TEST_F(CoreEsmTest, ACommandRestartsTheIdleTime)
{
    idle(590);
    // A command between two 590-push stretches restarts the count, so 1180 pushes in all stay
    // READY.
    board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_SET_SOUND));
    idle(590);
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_READY);
}

TEST_F(CoreEsmTest, StatusRequestsAndEchoesDoNotRestartTheIdleTime)
{
    idle(300);
    board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_GET_STATUS));
    board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_GET_SYSINFO));
    // These three requests leave the count running, so 300 plus 300 pushes and one more enter ESM.
    board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_ESM_OFF));
    idle(300);
    board.push();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_ESM);
}

TEST_F(CoreStatusPushTest, NoEsmWithoutAnEsmTime)
{
    board.app->init();
    enter(OZR_BRX2::ST_READY);
    // The default options set no ESM time, and 4000 pushes stay READY.
    for (int cycle = 0; cycle < 4000; ++cycle)
        board.app->PushStatus();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_READY);
    board.fence();
}

class CoreSinteringCoolingTest : public CoreStatusPushTest
{
protected:
    static CoreBoard::Options sinteringFurnace()
    {
        CoreBoard::Options options;
        options.withPressure = false;
        // A configuration without pressure fakes and with ident type 5.
        options.configure = [](OvenConfiguration& store) { store.mFactory.mIdentType.value = 5; };
        return options;
    }

    CoreSinteringCoolingTest()
        : CoreStatusPushTest(sinteringFurnace())
    {}
};

TEST_F(CoreSinteringCoolingTest, OpensTheLiftInStepsAndIsReadyBelow650Degrees)
{
    board.app->init();
    enter(OZR_BRX2::ST_COOLING);
    // Temperatures are in tenths of a degree; 6499 is just below the 650 degrees of the test name.
    for (int temperature : {13000, 12600, 12400, 9600, 9400, 6600})
        board.fakes.translation.muffleTemperature = temperature, board.app->PushStatus();
    // The log holds exactly these three lift moves, in this order, and no other call.
    EXPECT_EQ(board.fakes.log.calls(),
              (std::vector<std::string>{"lift.moveLift 80", "lift.moveLift 60", "lift.moveLift 40"}));
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_COOLING);

    board.fakes.translation.muffleTemperature = 6499;
    board.app->PushStatus();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_READY);
    board.fence();
}

TEST_F(CoreStatusPushTest, CoolingWaitsForTheVacuumToGo)
{
    enter(OZR_BRX2::ST_COOLING);
    // Pressure 5 with the interface box in use keeps the cooling going.
    board.fakes.pressure.pressure = 5;
    board.fakes.lift.position = 96;
    board.fakes.pressure.ifBoxMode = true;
    for (int cycle = 0; cycle < 3; ++cycle)
        board.app->PushStatus();
    board.fakes.pressure.pressure = 1;
    for (int cycle = 0; cycle < 3; ++cycle)
        board.app->PushStatus();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_COOLING);
    board.app->PushStatus();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_READY);
    EXPECT_TRUE(board.fakes.log.contains("pressure.setOutValve 1"));
    board.fence();
}

TEST_F(CoreStatusPushTest, CoolingWithoutVacuumIsReadyAtOnce)
{
    enter(OZR_BRX2::ST_COOLING);
    // Without the interface box in use, pressure 9 does not hold the cooling and one push makes it
    // READY.
    board.fakes.pressure.pressure = 9;
    board.fakes.lift.position = 50;
    board.push();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_READY);
}

TEST_F(CoreStatusPushTest, ShutdownWithTheLiftClosedSendsNothing)
{
    enter(OZR_BRX2::ST_SHUTDOWN);
    board.fakes.lift.position = 100;
    int result = 1;
    // A closed lift at 100 sends nothing and returns 0; at 99 a SHUTDOWN frame is sent again.
    EXPECT_TRUE(board.push(&result).empty());
    EXPECT_EQ(result, 0);
    board.fakes.lift.position = 99;
    expectStatusFrame(pushOne(), OZR_BRX2::ST_SHUTDOWN);
}

TEST(CoreStatusPushOfflineTest, WithoutThePanelNothingIsSent)
{
    CoreBoard board;
    board.app->changeState(OZR_BRX2::ST_READY);
    // Without connect() PushStatus returns 0 both with and without a transport, and the state is
    // kept.
    EXPECT_EQ(board.app->PushStatus(), 0);
    board.app->setTransport(board.transport.get());
    EXPECT_EQ(board.app->PushStatus(), 0);
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_READY);
}

TEST(CoreStatusPushOfflineTest, InterfaceBoxInUseWithoutThePanelRaisesError120)
{
    CoreBoard board;
    board.app->changeState(OZR_BRX2::ST_RUN);
    board.app->setTransport(board.transport.get());
    board.writeIfboxMarker();
    board.fakes.pressure.ifBoxMode = true;
    // In RUN with the interface box in use and no panel, the push returns 0 and raises error 120.
    EXPECT_EQ(board.app->PushStatus(), 0);
    EXPECT_EQ(board.app->getLastError(), 120);
}

TEST(CoreStatusPushOfflineTest, RecoverWaitsForThePanel)
{
    CoreBoard board;
    board.app->changeState(OZR_BRX2::ST_RECOVER);
    board.app->setTransport(board.transport.get());
    board.writeIfboxMarker();
    board.fakes.pressure.ifBoxMode = true;
    // In RECOVER the same situation keeps the state and waits.
    board.app->PushStatus();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_RECOVER);
}

TEST_F(CoreStatusPushTest, HeatingOutsideAFiringIsSwitchedOff)
{
    enter(OZR_BRX2::ST_PREHEAT);
    board.fakes.controlUnit.regulating = true;
    pushOne();
    // In PREHEAT the regulation is left on.
    EXPECT_FALSE(board.fakes.log.contains("controlUnit.setSupervisedRegulation 0"));

    enter(OZR_BRX2::ST_SHUTDOWN);
    board.fakes.controlUnit.regulating = true;
    testsupport::StdStreamCapture out(1);
    pushOne();
    // In SHUTDOWN regulation is switched off and the message is printed.
    EXPECT_TRUE(board.fakes.log.contains("controlUnit.setSupervisedRegulation 0"));
    EXPECT_TRUE(out.text().contains("Turning all heating/burning off"));
}

TEST_F(CoreStatusPushTest, VacuumWorkStopsEveryCycleAfterTheCalibration)
{
    enter(OZR_BRX2::ST_VAC_CALIBRATE);
    pushOne();
    // Calibration leaves the vacuum work running; every READY push stops it, twice for two pushes.
    EXPECT_FALSE(board.fakes.log.contains("vacuumModule.stopVacuumWork"));
    enter(OZR_BRX2::ST_READY);
    pushOne();
    pushOne();
    EXPECT_EQ(board.fakes.log.count("vacuumModule.stopVacuumWork"), 2u);
}

TEST_F(CoreStatusPushTest, StandbyMarkerReturnsToStandbyOnceAfterStartUp)
{
    enter(OZR_BRX2::ST_READY);
    board.writeStandbyMarker();
    // The first marker in READY sends the push as STANDBY and switches the state.
    expectStatusFrame(pushOne(), OZR_BRX2::ST_STANDBY);
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_STANDBY);

    enter(OZR_BRX2::ST_READY);
    board.writeStandbyMarker();
    // A second marker after returning to READY is not honoured, so the marker acts once.
    expectStatusFrame(pushOne(), OZR_BRX2::ST_READY);
}

TEST_F(CoreStatusPushTest, StandbyMarkerOutsideReadyOnlyPreparesTheLift)
{
    // Active standby is switched on first, so the check below sees it turned off again.
    board.sysConfig->toggleActiveStandby();
    enter(OZR_BRX2::ST_COOLING);
    board.writeStandbyMarker();
    board.fakes.pressure.pressure = 50;
    pushOne();
    EXPECT_TRUE(board.fakes.log.contains("standby.setLiftAt80 1"));
    // Outside READY the marker prepares the lift and resets active standby but keeps the state.
    EXPECT_EQ(board.sysConfig->getRecord()->active_standby, 0);
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_COOLING);
}

} // namespace
