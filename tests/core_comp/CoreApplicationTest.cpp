/*
 * Drives the core application's state machine through a CoreBoard whose fake devices record each
 * call in a shared log, and checks the replies, pushed status frames, state and call order that
 * result. The fixture connects before each test; enter() puts the application in a state and then
 * clears the log, so later order checks see only what the request under test caused. Requests go
 * through exchange(), which returns the reply frames, while device, runner and monitor reports
 * come from separate threads to show how they are ordered against a change in progress.
 * ClearErrorTest maps the state before an error to the state after clearing it.
 * CoreApplicationStartTest builds its own boards and drives init() without the fixture.
 */
#include "core_comp/CoreApplication.h"
#include "core_comp/CoreSystemClock.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/CoreBoard.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

using coretest::CoreBoard;
using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreStates;

// Done reply to command 8: the command code followed by the same four bytes as the done replies to
// commands 9 and 6 below. The clear-error test expects it.
const ByteVector kDone8 = {8, 0xFF, 0x00, 0x05, 0};

class CoreApplicationTest : public ::testing::Test
{
protected:
    // ASSERT in SetUp is a fatal failure, so a board that does not connect stops the test before
    // its body runs.
    void SetUp() override { ASSERT_TRUE(board.connect()); }

    // The log is cleared after the change so that the entry actions of the starting state are not
    // counted. For example, entering COOLING logs "controlUnit.setRegulationEnabled 0" once. The
    // same-state test then counts exactly one such entry, the one from its own change.
    void enter(CoreStates state)
    {
        board.app->changeState(state);
        board.fakes.log.clear();
    }

    // Positions in the call log, in the order given, must rise.
    void expectInOrder(const std::vector<std::string>& calls) const
    {
        // Starting below zero means the first call only has to be found at position 0 or later.
        // Each following call must then come after the one before it.
        int last = -1;
        for (const std::string& call : calls) {
            const int at = board.fakes.log.indexOf(call);
            // The call name is streamed so that a failure says which call broke the order.
            EXPECT_GT(at, last) << call;
            last = at;
        }
    }

    CoreBoard board;
};

// Command 9 in RUN is answered as done and leads to COOLING. The exit actions of RUN (stop the
// runner, security switch off) come first, then the handler, then the entry actions of COOLING.
TEST_F(CoreApplicationTest, TransitionRunsExitThenHandlerThenEntry)
{
    enter(OZR_BRX2::ST_RUN);
    board.fakes.commandHandlers.replyDone = true;

    EXPECT_EQ(board.exchange(CoreBoard::request(9)), (std::vector<ByteVector>{{9, 0xFF, 0x00, 0x05, 0}}));

    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_COOLING);
    EXPECT_EQ(board.app->getPreviousState(), OZR_BRX2::ST_RUN);
    expectInOrder({"programRunner.stop", "controlUnit.requestSecuritySwitch 0", "handlers.handleCommand 9",
                   "translation.showCoreState 8", "controlUnit.setRegulationEnabled 0"});
}

// Before the runner is configured and started, the handler must have answered, then regulation and
// the security switch are turned on. The phases and night-burn flag set on the application's
// download reach the runner, here as 3 phases and true.
TEST_F(CoreApplicationTest, StartIsAnsweredBeforeTheProgramRunnerStarts)
{
    enter(OZR_BRX2::ST_READY);
    board.fakes.commandHandlers.replyDone = true;
    board.app->programDownload().phases.resize(3);
    board.app->programDownload().nightBurn = true;

    EXPECT_EQ(board.exchange(CoreBoard::request(6)), (std::vector<ByteVector>{{6, 0xFF, 0x00, 0x05, 0}}));

    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_RUN);
    expectInOrder({"handlers.handleCommand 6", "controlUnit.setRegulationEnabled 1",
                   "controlUnit.requestSecuritySwitch 1", "pressure.setCalibrationData 0",
                   "programRunner.configureProgram", "programRunner.start"});
    EXPECT_EQ(board.sysConfig->getRecord()->number_programs, 1);
    EXPECT_EQ(board.fakes.programRunner.finishedCommand, (ByteVector{52, 0x0F, 0x00, 0x04}));
    EXPECT_EQ(board.fakes.programRunner.download.phases.size(), 3u);
    EXPECT_TRUE(board.fakes.programRunner.download.nightBurn);
}

// Changing to the current state still runs its entry actions, and the previous state becomes that
// same state.
TEST_F(CoreApplicationTest, ChangeStateRunsTheActionsAlsoForTheSameState)
{
    enter(OZR_BRX2::ST_COOLING);
    board.app->changeState(OZR_BRX2::ST_COOLING);
    EXPECT_EQ(board.fakes.log.count("controlUnit.setRegulationEnabled 0"), 1u);
    EXPECT_EQ(board.app->getPreviousState(), OZR_BRX2::ST_COOLING);
}

// ovenIsInStandbyMode follows the state: it is set on entering STANDBY and cleared on leaving it.
// A "standby" marker file exists only while the oven is in STANDBY.
TEST_F(CoreApplicationTest, StandbyFlagIsSetExactlyInStandby)
{
    enter(OZR_BRX2::ST_READY);
    EXPECT_FALSE(ovenIsInStandbyMode);
    board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_STANDBY));
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_STANDBY);
    EXPECT_TRUE(ovenIsInStandbyMode);
    EXPECT_TRUE(board.programFileExists("standby"));
    board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_LEAVE_STANDBY));
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_COOLING);
    EXPECT_FALSE(ovenIsInStandbyMode);
    // Leaving standby removes its marker.
    EXPECT_FALSE(board.programFileExists("standby"));
    expectInOrder({"standby.clearActive", "standby.interrupt", "controlUnit.requestSecuritySwitch 0",
                   "controlUnit.setRegulationEnabled 0"});
}

// Active standby is switched on in the configuration before STANDBY is entered. Leaving for
// PREHEAT must write 0 back to the record.
TEST_F(CoreApplicationTest, LeavingStandbySwitchesActiveStandbyOff)
{
    board.sysConfig->toggleActiveStandby();
    enter(OZR_BRX2::ST_STANDBY);
    board.app->changeState(OZR_BRX2::ST_PREHEAT);
    EXPECT_EQ(board.sysConfig->getRecord()->active_standby, 0);
}

// A second board with oven type 5 is built. The fixture's board stays connected but plays no part
// here.
TEST_F(CoreApplicationTest, OvenType5SwitchesTheRelayOffWithDelay)
{
    CoreBoard::Options options;
    options.configure = [](OvenConfiguration& store) { store.mFactory.mIdentType.value = 5; };
    CoreBoard sinter(options);
    sinter.app->changeState(OZR_BRX2::ST_RUN);
    sinter.app->changeState(OZR_BRX2::ST_COOLING);
    EXPECT_TRUE(sinter.fakes.log.contains("controlUnit.requestSecurityRelayDelayed 0"));
}

// The second error does not replace the first: the last error stays 25, and the previous state is
// RUN, not ERROR.
TEST_F(CoreApplicationTest, TheFirstErrorStays)
{
    enter(OZR_BRX2::ST_RUN);
    board.app->setError(static_cast<OZR_BRX2::CoreErrors>(25));
    board.app->setError(static_cast<OZR_BRX2::CoreErrors>(26));
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_ERROR);
    EXPECT_EQ(board.app->getPreviousState(), OZR_BRX2::ST_RUN);
    EXPECT_EQ(board.app->getLastError(), 25);
    expectInOrder({"programRunner.stop", "controlUnit.requestSecuritySwitch 0", "vacuumModule.switchVacuum 000"});
    // In the pushed status frame, byte 4 carries the error (25) and byte 4 + 17 = 21 carries the
    // state.
    const auto frames = board.push();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][4], 25);
    EXPECT_EQ(frames[0][4 + 17], OZR_BRX2::ST_ERROR);
}

// One case for clearing an error: the state before the error and the state expected after clearing
// it.
struct ClearCase
{
    CoreStates previous;
    CoreStates after;
};

class ClearErrorTest : public CoreApplicationTest, public ::testing::WithParamInterface<ClearCase>
{
};

// The lift error of 12 is reset along with the core error, and a warning naming it is written to
// standard error (descriptor 2, captured here).
TEST_P(ClearErrorTest, LeadsOnByTheStateOfTheError)
{
    enter(GetParam().previous);
    board.app->setError(static_cast<OZR_BRX2::CoreErrors>(30));
    board.fakes.liftModule.liftError = 12;
    testsupport::StdStreamCapture errors(2);

    EXPECT_EQ(board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_CLEAR_LAST_ERROR)),
              std::vector<ByteVector>{kDone8});

    EXPECT_EQ(board.app->getCoreState(), GetParam().after);
    EXPECT_EQ(board.app->getLastError(), 0);
    EXPECT_EQ(board.fakes.liftModule.liftError, 0);
    EXPECT_TRUE(errors.text().contains("WARNING: Lift[0] had error 12 [Sig_ClearLastError()]"));
}

// Clearing an error leads on to a state chosen by the state the error came from. For example,
// VAC_CALIBRATE leads to READY, RUN to COOLING and MOD_UPDATE to INIT. READY, COOLING, SHUTDOWN
// and INIT lead back to themselves.
INSTANTIATE_TEST_SUITE_P(
    PreviousStates, ClearErrorTest,
    ::testing::Values(
        ClearCase{OZR_BRX2::ST_VAC_CALIBRATE, OZR_BRX2::ST_READY}, ClearCase{OZR_BRX2::ST_LIFT_RR, OZR_BRX2::ST_READY},
        ClearCase{OZR_BRX2::ST_ESM, OZR_BRX2::ST_READY}, ClearCase{OZR_BRX2::ST_STANDBY, OZR_BRX2::ST_COOLING},
        ClearCase{OZR_BRX2::ST_RECOVER, OZR_BRX2::ST_COOLING}, ClearCase{OZR_BRX2::ST_RUN, OZR_BRX2::ST_COOLING},
        ClearCase{OZR_BRX2::ST_PREHEAT, OZR_BRX2::ST_COOLING}, ClearCase{OZR_BRX2::ST_MOD_UPDATE, OZR_BRX2::ST_INIT},
        ClearCase{OZR_BRX2::ST_READY, OZR_BRX2::ST_READY}, ClearCase{OZR_BRX2::ST_COOLING, OZR_BRX2::ST_COOLING},
        ClearCase{OZR_BRX2::ST_SHUTDOWN, OZR_BRX2::ST_SHUTDOWN}, ClearCase{OZR_BRX2::ST_INIT, OZR_BRX2::ST_INIT}));

// Command 36 leaves ERROR for STANDBY without clearing the error; the panel
// must not be left with an error it cannot clear in STANDBY.
TEST_F(CoreApplicationTest, ErrorLeftByCommand36IsNotReportedAnyMore)
{
    // The reply to command 36 echoes the request unchanged. Byte 4 of the next pushed frame, the
    // error field, must read 0.
    enter(OZR_BRX2::ST_READY);
    board.app->setError(static_cast<OZR_BRX2::CoreErrors>(30));
    const ByteVector request = CoreBoard::request(OZR_BRX2::D_COMU_CMD_RESET_NUMBER_PROGRAMS);
    EXPECT_EQ(board.exchange(request), std::vector<ByteVector>{request});
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_STANDBY);
    const auto frames = board.push();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][4], 0);
    EXPECT_EQ(board.app->getLastError(), 0);
}

// The throwing handler gets no reply at all, and the failure is reported on standard error. A
// later status request still gets exactly one frame, and the state stays READY.
TEST_F(CoreApplicationTest, AFailingHandlerIsReportedAndTheLinkGoesOn)
{
    enter(OZR_BRX2::ST_READY);
    board.fakes.commandHandlers.throwOn = OZR_BRX2::D_COMU_CMD_SET_SOUND;
    testsupport::StdStreamCapture errors(2);

    EXPECT_TRUE(board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_SET_SOUND)).empty());

    EXPECT_TRUE(errors.text().contains("handler failed"));
    EXPECT_TRUE(errors.text().contains("FATAL ERROR # "));
    EXPECT_TRUE(errors.text().contains(" @ core_comp/CoreApplication"));
    EXPECT_EQ(board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_GET_STATUS)).size(), 1u);
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_READY);
}

// When configuring the runner throws, the state is ERROR with error 133 and the runner is never
// started.
TEST_F(CoreApplicationTest, AFailingProgramStartRaisesError133)
{
    enter(OZR_BRX2::ST_READY);
    board.fakes.programRunner.throwOnConfigure = true;
    testsupport::StdStreamCapture errors(2);

    board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_START_PROGRAM));

    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_ERROR);
    EXPECT_EQ(board.app->getLastError(), 133);
    EXPECT_TRUE(errors.text().contains("Empty burn program"));
    EXPECT_FALSE(board.fakes.log.contains("programRunner.start"));
}

// The running program is stamped with the current time, so recovery is otherwise possible.
// Corrupted phases must end in error 90, with both the program and progress files removed and the
// runner stopped.
TEST_F(CoreApplicationTest, CorruptRestoredProgramRefusesTheRecovery)
{
    board.fakes.programRunner.restoredPhasesCorrupted = true;
    board.writeRunningProgram(OZR_BRX2::CoreSystemClock::now());
    testsupport::StdStreamCapture errors(2);

    enter(OZR_BRX2::ST_RECOVER);

    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_ERROR);
    EXPECT_EQ(board.app->getLastError(), 90);
    EXPECT_FALSE(board.programFileExists("program"));
    EXPECT_FALSE(board.programFileExists("progress"));
    EXPECT_FALSE(board.fakes.programRunner.running);
    EXPECT_TRUE(errors.text().contains("USR_ERROR_RECOVER_FAILED @ CoreApplication::coreStRecoverEntry()"));
}

// A device thread that reports while a change is in progress does not wait
// for it: the change can even wait for that thread. The report follows the
// change.
TEST_F(CoreApplicationTest, DeviceReportDuringAChangeFollowsIt)
{
    // The handler joins the device thread. If the device report waited for the change to finish,
    // that join would never return. The handler still sees READY, and the error of 25 takes effect
    // only after the command.
    enter(OZR_BRX2::ST_READY);
    std::atomic<int> stateInHandler{-1};
    board.fakes.commandHandlers.action = [&](OZR_BRX2::ICoreCommandContext& core) {
        std::thread device([&] { board.app->setCoreAppError(static_cast<OZR_BRX2::CoreErrors>(25)); });
        device.join();
        stateInHandler = core.getCoreState();
    };

    board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_SET_SOUND));

    EXPECT_EQ(stateInHandler, OZR_BRX2::ST_READY);
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_ERROR);
    EXPECT_EQ(board.app->getLastError(), 25);
}

// With no change in progress, a state reported from another thread is carried out before the call
// returns.
TEST_F(CoreApplicationTest, DeviceReportOfAStateWhileIdleIsCarriedOutAtOnce)
{
    enter(OZR_BRX2::ST_VAC_CALIBRATE);
    std::thread vacuum([&] { board.app->setCoreAppState(OZR_BRX2::ST_COOLING); });
    vacuum.join();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_COOLING);
}

// The runner's finish comes from its own thread, as in operation. It leads to COOLING, which stops
// the runner.
TEST_F(CoreApplicationTest, ProgramEndFromTheRunnerLeadsToCooling)
{
    enter(OZR_BRX2::ST_READY);
    board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_START_PROGRAM));
    ASSERT_EQ(board.app->getCoreState(), OZR_BRX2::ST_RUN);

    std::thread runner([&] { board.fakes.programRunner.finish(); });
    runner.join();

    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_COOLING);
    EXPECT_TRUE(board.fakes.log.contains("programRunner.stop"));
}

// The runner may end while a command handler waits for it.
TEST_F(CoreApplicationTest, ProgramEndDuringACommandFollowsTheCommand)
{
    // The runner ends while handler 39 waits for it. Its stop must be logged after the handler, so
    // the program end runs once the command is over.
    enter(OZR_BRX2::ST_READY);
    board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_START_PROGRAM));
    board.fakes.commandHandlers.action = [&](OZR_BRX2::ICoreCommandContext&) {
        std::thread runner([&] { board.fakes.programRunner.finish(); });
        runner.join();
    };

    board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_SET_WAIT_TIME));

    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_COOLING);
    expectInOrder({"handlers.handleCommand 39", "programRunner.stop"});
}

// Commands, pushes and device reports from three threads: no two state
// changes run their actions at the same time.
TEST_F(CoreApplicationTest, ConcurrentChangesNeverOverlap)
{
    // Monitor pushes, device state reports and queued commands all race here. The fake control
    // unit counts any overlap of two changes' actions.
    enter(OZR_BRX2::ST_READY);
    std::atomic<bool> stop{false};
    std::thread monitor([&] {
        while (!stop) {
            board.app->PushStatus();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread device([&] {
        while (!stop) {
            board.app->setCoreAppState(OZR_BRX2::ST_READY);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const std::vector<std::uint8_t> commands = {OZR_BRX2::D_COMU_CMD_STANDBY, OZR_BRX2::D_COMU_CMD_LEAVE_STANDBY,
                                                OZR_BRX2::D_COMU_CMD_ESM_ON, OZR_BRX2::D_COMU_CMD_LIFT_UP};
    // 50 rounds of 4 commands, with 2 ms between rounds, so the requests queue up while the other
    // two threads keep running.
    for (int round = 0; round < 50; ++round) {
        for (std::uint8_t code : commands)
            board.peer.send(CoreBoard::request(code));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Commands are handled in the order they arrive; setting the sound is
    // handled in every state the commands above lead to, so once it is, all
    // of them are.
    const std::string lastHandled = "handlers.handleCommand " + std::to_string(OZR_BRX2::D_COMU_CMD_SET_SOUND);
    board.peer.send(CoreBoard::request(OZR_BRX2::D_COMU_CMD_SET_SOUND));
    // The wait is bounded by the hang bound, so a stuck command queue fails here instead of
    // hanging the test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
    while (board.fakes.log.count(lastHandled) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(board.fakes.log.count(lastHandled), 1u);
    stop = true;
    monitor.join();
    device.join();

    EXPECT_EQ(board.fakes.controlUnit.overlaps, 0);
    // At least one security switch request of 1 shows that the commands did lead to state changes
    // with entry actions.
    EXPECT_GT(board.fakes.log.count("controlUnit.requestSecuritySwitch 1"), 0u);
    // The board still answers. Fences of the commands above may still be on
    // their way and end an exchange early, so ask until the answer comes.
    bool answered = false;
    // Up to 50 status requests. The loop stops at the first frame whose first byte is the status
    // command's code.
    for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
        for (const auto& frame : board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_GET_STATUS)))
            answered = answered || (!frame.empty() && frame[0] == OZR_BRX2::D_COMU_CMD_GET_STATUS);
    }
    EXPECT_TRUE(answered);
}

// State 13 is reported as a fatal error on standard error and gets a placeholder name. Named
// states are shown in square brackets.
TEST_F(CoreApplicationTest, UndefinedStateIsReported)
{
    testsupport::StdStreamCapture errors(2);
    EXPECT_STREQ(OZR_BRX2::CoreApplication::getStateName(13), "[UNDEFINED STATE]");
    EXPECT_TRUE(errors.text().contains("FATAL: UNDEFINED STATE 13"));
    EXPECT_TRUE(errors.text().contains("FATAL ERROR # 3704 @ core_comp/CoreApplication"));
    EXPECT_STREQ(OZR_BRX2::CoreApplication::getStateName(OZR_BRX2::ST_VAC_CALIBRATE), "[VAC_CALIBRATE]");
}

// The burn program folder is removed first, so init() must create it again. The umask of 022 makes
// the expected mode 0755.
TEST(CoreApplicationStartTest, StartUpPreparesTheBoardAndEntersInit)
{
    CoreBoard::Options options;
    options.configure = [](OvenConfiguration& store) { store.mFactory.mESMTime.value = 100; };
    CoreBoard board(options);
    board.sysConfig->setUserOffset(3);
    board.sysConfig->setTemperatureOffset(-2);
    QDir(board.dir.filePath("ovendata/burnprogram")).removeRecursively();
    const mode_t mask = ::umask(022);
    testsupport::StdStreamCapture out(1);

    board.app->init();
    ::umask(mask);

    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_INIT);
    // A factory ESM time of 100 is printed as 60 minutes (3600 seconds).
    EXPECT_TRUE(out.text().contains("FACTORY ESM: 60 minutes (3600 seconds)"));
    EXPECT_TRUE(out.text().contains("FACTORY RECOVERY: DISABLE false TEMPERATURE LOSS 50°C RTC false TIME LOSS "
                                    "120 secs"));
    EXPECT_TRUE(out.text().contains("//coreStInitEntry 9"));
    EXPECT_EQ(board.fakes.translation.callback.load(), board.app.get());
    // The user offset of 3 and temperature offset of -2 set above reach the regulator reset as
    // "-20 30".
    EXPECT_TRUE(board.fakes.log.contains("controlUnit.resetRegulator -20 30"));
    const QFileInfo folder(board.dir.filePath("ovendata/burnprogram"));
    EXPECT_TRUE(folder.isDir());
    // Qt permission flags use one hex digit per class: 0x0777 keeps the user, group and other
    // bits, and 0x0755 means rwx for the user and r-x for group and others.
    EXPECT_EQ(folder.permissions() & 0x0777, QFileDevice::Permissions(0x0755));
    // No clock request is made on this start.
    EXPECT_TRUE(board.clockRequests().empty());
}

// A pending module update takes init straight on to MOD_UPDATE, with INIT as the previous state.
TEST(CoreApplicationStartTest, PendingModuleUpdateLeadsToModUpdate)
{
    CoreBoard board;
    board.fakes.translation.updatePending = true;
    board.app->init();
    EXPECT_EQ(board.app->getCoreState(), OZR_BRX2::ST_MOD_UPDATE);
    EXPECT_EQ(board.app->getPreviousState(), OZR_BRX2::ST_INIT);
}

// The stored run time stamp, 1600000000, becomes the only clock request and the start time.
TEST(CoreApplicationStartTest, WithoutRtcTheClockComesFromTheRunTimeStamp)
{
    CoreBoard::Options options;
    options.configure = [](OvenConfiguration& store) { store.mOp.mTS.value = 1600000000; };
    CoreBoard board(options);
    board.app->init();
    EXPECT_EQ(board.clockRequests(), std::vector<long>{1600000000});
    EXPECT_EQ(board.app->getStartTime(), 1600000000u);
}

TEST(CoreApplicationStartTest, SysConfigReplyCarriesOvenTypeAndStartTime)
{
    CoreBoard::Options options;
    options.configure = [](OvenConfiguration& store) { store.mOp.mTS.value = 1600000000; };
    CoreBoard board(options);
    board.app->init();
    ASSERT_TRUE(board.connect());
    const auto frames = board.exchange(CoreBoard::request(OZR_BRX2::D_COMU_CMD_GET_SYSINFO));
    ASSERT_EQ(frames.size(), 1u);
    const ByteVector& reply = frames[0];
    // The system info reply is 357 bytes long. Fields start after the 4-byte header.
    ASSERT_EQ(reply.size(), 357u);
    // Reads a 32-bit little-endian value at 4 + offset. For example, offset 128 combines bytes 132
    // to 135, lowest byte first.
    const auto field = [&](std::size_t offset) {
        return reply[4 + offset] | reply[5 + offset] << 8 | reply[6 + offset] << 16 | reply[7 + offset] << 24;
    };
    EXPECT_EQ(field(128), 3);
    EXPECT_EQ(static_cast<std::uint32_t>(field(132)), 1600000000u);
    // The text at offset 40 is read up to its terminating zero and must be "Oven".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reply[4 + 40])), "Oven");
}

} // namespace
