/*
 * Tests that operating commands sent through a HandlerBoard reach the right fake device and get
 * the expected reply. Each test starts in READY (or calls enter for another state), sends a frame
 * built with CoreFrame, and compares what exchange returns with a standard reply holding the
 * command code and a result byte. It then checks the shared fake call log for device calls that
 * must or must not have happened. The log keeps entries across exchanges until cleared, so tests
 * that check several steps clear it in between. CoreCompressionJointTest builds the board with
 * compression enabled for the press joint command.
 */
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreLocalDate.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "tests/support/board/HandlerBoard.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using coretest::HandlerBoard;
using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrame;

// Builds the one-frame vector that exchange returns for a handled command, e.g. reply(3, 132) is a
// single standard reply for code 3 with result byte 132.
std::vector<ByteVector> reply(std::uint8_t code, std::uint8_t result)
{
    return {CoreFrame::standardReply(code, result)};
}

class CoreOperatingHandlersTest : public ::testing::Test
{
protected:
    // The options go straight to the HandlerBoard, so a derived fixture such as
    // CoreCompressionJointTest can build a different board; the default is the plain board.
    explicit CoreOperatingHandlersTest(coretest::CoreBoard::Options options = coretest::CoreBoard::Options())
        : handlers(options)
    {}

    // Every test begins in READY; tests that need another state call enter again after this.
    void SetUp() override { handlers.enter(OZR_BRX2::ST_READY); }

    // Searches the fake log for a call string that includes its arguments, e.g. "lift.moveLift
    // 100", so a call with a different argument does not count.
    bool called(const std::string& call) const { return handlers.board->fakes.log.contains(call); }

    HandlerBoard handlers;
};

TEST_F(CoreOperatingHandlersTest, LiftCommandsMoveAnUnblockedLift)
{
    // Each lift command code (0 to 3) paired with the device call it must cause; code 3 carries
    // the target position as its byte.
    const struct
    {
        ByteVector request;
        const char* call;
    } cases[] = {
        {CoreFrame::plain(0), "lift.closeLift"},          {CoreFrame::plain(1), "lift.openLift"},
        {CoreFrame::plain(2), "devices.stopLift"},        {CoreFrame::withByte(3, 100), "lift.moveLift 100"},
        {CoreFrame::withByte(3, 40), "lift.moveLift 40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Clearing per case stops a call logged by an earlier case from satisfying a later one.
        handlers.board->fakes.log.clear();
        // The reply's code is the request's first byte, and result 0 marks a command that ran.
        EXPECT_EQ(handlers.exchange(c.request), reply(c.request[0], 0));
        EXPECT_TRUE(called(c.call));
    }
}

TEST_F(CoreOperatingHandlersTest, BlockedLiftIsNotMoved)
{
    // With the fake lift blocked, every lift command must answer result 10 instead of moving.
    handlers.board->fakes.lift.state = OZR_BRX2::ICoreLift::LIFT_STATE_BLOCK;

    for (std::uint8_t code : {0, 1, 2}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(handlers.exchange(CoreFrame::plain(code)), reply(code, 10));
    }
    EXPECT_EQ(handlers.exchange(CoreFrame::withByte(3, 50)), reply(3, 10));
    // An empty log shows the handler refused before any lift or device call, move included.
    EXPECT_TRUE(handlers.board->fakes.log.calls().empty());
}

TEST_F(CoreOperatingHandlersTest, FailedLiftRequestAnswers10)
{
    // A nonzero result from the stop call (here -5) gives the same result 10 as a blocked lift.
    handlers.devices->stopResult = -5;

    EXPECT_EQ(handlers.exchange(CoreFrame::plain(2)), reply(2, 10));
}

TEST_F(CoreOperatingHandlersTest, LiftPositionAbove100IsRefused)
{
    // 101 is one above the largest position accepted in the first test (100); the reply is 132 and
    // no move is logged.
    EXPECT_EQ(handlers.exchange(CoreFrame::withByte(3, 101)), reply(3, 132));
    EXPECT_FALSE(called("lift.moveLift 101"));
}

TEST_F(CoreOperatingHandlersTest, StopProgramDropsTheDownload)
{
    // Held by reference so the test can fill it before the stop command and inspect it afterwards.
    OZR_BRX2::CoreProgramDownload& download = handlers.board->app->programDownload();
    download.phases.resize(2);
    download.nightBurn = true;

    EXPECT_EQ(handlers.exchange(CoreFrame::plain(9)), reply(9, 0));

    EXPECT_TRUE(download.phases.empty());
    EXPECT_FALSE(download.nightBurn);
}

TEST_F(CoreOperatingHandlersTest, StandbyModeIsCheckedAndTheStateStillChanges)
{
    // Mode 2 is answered with 132 but the state still changes to STANDBY, and no fast cool-down
    // call is made with that mode.
    EXPECT_EQ(handlers.exchange(CoreFrame::withByte(12, 2)), reply(12, 132));
    EXPECT_EQ(handlers.board->app->getCoreState(), OZR_BRX2::ST_STANDBY);
    EXPECT_FALSE(called("devices.setStandbyFastCoolDown 2"));

    // Back to READY, because the previous exchange left the board in STANDBY.
    handlers.enter(OZR_BRX2::ST_READY);
    EXPECT_EQ(handlers.exchange(CoreFrame::withByte(12, 1)), reply(12, 0));
    EXPECT_TRUE(called("devices.setStandbyFastCoolDown 1"));
}

TEST_F(CoreOperatingHandlersTest, ShutdownClosesTheLiftAndSwitchesSecurityOff)
{
    // Shutdown moves the lift to position 100 and asks for the security switch value 0.
    EXPECT_EQ(handlers.exchange(CoreFrame::plain(15)), reply(15, 0));

    EXPECT_TRUE(called("lift.moveLift 100"));
    EXPECT_TRUE(called("controlUnit.requestSecuritySwitch 0"));
}

TEST_F(CoreOperatingHandlersTest, ShutdownReportsABlockedLift)
{
    handlers.board->fakes.lift.state = OZR_BRX2::ICoreLift::LIFT_STATE_BLOCK;

    EXPECT_EQ(handlers.exchange(CoreFrame::plain(15)), reply(15, 10));
}

TEST_F(CoreOperatingHandlersTest, PreheatRegulatesAndClosesTheLift)
{
    // Preheat to word 600 selects regulator 0 with 6000 (ten times the word) and 600, turns
    // heating on and closes the lift.
    EXPECT_EQ(handlers.exchange(CoreFrame::withWord(24, 600)), reply(24, 0));

    EXPECT_TRUE(called("controlLoop.selectRegulator 0 6000 600"));
    EXPECT_TRUE(called("controlLoop.setHeating 1"));
    EXPECT_TRUE(called("lift.closeLift"));

    // Code 25 ends the preheat and turns heating off.
    EXPECT_EQ(handlers.exchange(CoreFrame::plain(25)), reply(25, 0));
    EXPECT_TRUE(called("controlLoop.setHeating 0"));
}

TEST_F(CoreOperatingHandlersTest, VacuumRequestsSetTheirFlag)
{
    auto& pressure = handlers.board->fakes.pressure;
    // Codes 38, 40, 41 and 42 each set one request flag on the pressure fake; after all four, each
    // flag reads 2.
    for (std::uint8_t code : {38, 40, 41, 42})
        EXPECT_EQ(handlers.exchange(CoreFrame::plain(code)), reply(code, 0));

    const OZR_BRX2::ICorePressure::RequestFlags flags = pressure.getRequestFlags();
    EXPECT_EQ(flags.floodingStart, 2);
    EXPECT_EQ(flags.vacuumStart, 2);
    EXPECT_EQ(flags.fastCoolDownStart, 2);
    EXPECT_EQ(flags.fastCoolDownStop, 2);
}

TEST_F(CoreOperatingHandlersTest, InterfaceBoxModeClosesTheValveWhenTaken)
{
    // Mode 1 turns interface box mode on and also closes the vacuum valve.
    EXPECT_EQ(handlers.exchange(CoreFrame::withByte(37, 1)), reply(37, 0));
    EXPECT_TRUE(called("pressure.setIfBoxMode 1"));
    EXPECT_TRUE(called("pressure.setVacValve 0"));

    handlers.board->fakes.log.clear();
    // Mode 7 turns the mode off (value 0) and leaves the valve alone; the reply is not checked
    // here.
    handlers.exchange(CoreFrame::withByte(37, 7));
    EXPECT_TRUE(called("pressure.setIfBoxMode 0"));
    EXPECT_FALSE(called("pressure.setVacValve 0"));
}

TEST_F(CoreOperatingHandlersTest, SimpleRequestsReachTheirDevice)
{
    // The word 300 is passed on as the program wait time.
    EXPECT_EQ(handlers.exchange(CoreFrame::withWord(39, 300)), reply(39, 0));
    EXPECT_EQ(handlers.exchange(CoreFrame::plain(45)), reply(45, 0));

    EXPECT_TRUE(called("devices.setProgramWaitTime 300"));
    EXPECT_TRUE(called("devices.testLedControl"));
}

TEST_F(CoreOperatingHandlersTest, ChangeStandbyRegulatesAtOnceInStandby)
{
    // active_standby 0 and an eco temperature of 300 are set before entering STANDBY, so command
    // 46 switches active_standby to 1 and regulates at once to 3000 and 300.
    handlers.record().active_standby = 0;
    handlers.record().eco_standby_temperature = 300;
    handlers.enter(OZR_BRX2::ST_STANDBY);

    EXPECT_EQ(handlers.exchange(CoreFrame::plain(46)), reply(46, 0));

    EXPECT_EQ(handlers.record().active_standby, 1);
    EXPECT_TRUE(called("controlLoop.selectRegulator 0 3000 300"));
    EXPECT_TRUE(called("controlLoop.setHeating 1"));
}

TEST_F(CoreOperatingHandlersTest, LeakageTestIsOnlyHandledDuringTheCalibration)
{
    // Outside VAC_CALIBRATE the request comes back unchanged as the only frame.
    const ByteVector request = CoreFrame::withByte(47, 0);
    EXPECT_EQ(handlers.exchange(request), std::vector<ByteVector>{request});

    handlers.enter(OZR_BRX2::ST_VAC_CALIBRATE);
    // In VAC_CALIBRATE nothing is sent back, the leakage test is enabled with the request byte,
    // and date_vacjustage is set to today's coreLocalDate.
    EXPECT_TRUE(handlers.exchange(request).empty());
    EXPECT_TRUE(called("devices.enableLeakageTest 0"));
    EXPECT_EQ(std::string(handlers.record().date_vacjustage), OZR_BRX2::coreLocalDate());
}

TEST_F(CoreOperatingHandlersTest, LiftReferenceResults)
{
    auto& liftModule = handlers.board->fakes.liftModule;
    // Lift module and device conditions for the reference run, with the result byte each must
    // produce.
    const struct
    {
        const char* name;
        bool active;
        bool calibrating;
        int startResult;
        int liftError;
        std::uint8_t result;
    } cases[] = {
        {"started", false, false, 0, 0, 0},
        {"already active", true, false, 0, 0, 8},
        {"calibration", false, true, 0, 0, 51},
        {"refused with error", false, false, 1, 77, 77},
        {"refused without error", false, false, 1, 0, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A started run moves the board out of READY, so each case re-enters READY first.
        handlers.enter(OZR_BRX2::ST_READY);
        liftModule.referenceRunActive = c.active;
        handlers.devices->calibrationRunning = c.calibrating;
        liftModule.startResult = c.startResult;
        liftModule.liftError = c.liftError;
        // Results traced: 0 when started, 8 when a run is already active, 51 during calibration,
        // the lift error itself (77) when the start fails with an error, and 14 when it fails with
        // error 0.
        EXPECT_EQ(handlers.exchange(CoreFrame::plain(48)), reply(48, c.result));
    }
}

TEST_F(CoreOperatingHandlersTest, EsmCommandsReplyDone)
{
    // Code 50 switches to ESM, and code 49 is then answered with result 0 from inside ESM.
    EXPECT_EQ(handlers.exchange(CoreFrame::plain(50)), reply(50, 0));
    EXPECT_EQ(handlers.board->app->getCoreState(), OZR_BRX2::ST_ESM);
    EXPECT_EQ(handlers.exchange(CoreFrame::plain(49)), reply(49, 0));
}

TEST_F(CoreOperatingHandlersTest, DisablingTheUpperSwitchWritesTheMarkerAndReboots)
{
    auto& dir = handlers.board->dir;
    // Puts a reboot script in the temp dir that writes a "rebooted" file next to itself; chmod
    // 0755 makes it executable so the handler can run it.
    dir.write("sbin/reboot", "#!/bin/sh\necho rebooted > \"$(dirname \"$0\")/rebooted\"\n");
    ::chmod(dir.filePath("sbin/reboot").toLocal8Bit().constData(), 0755);

    const std::vector<ByteVector> replies = handlers.exchange(CoreFrame::plain(53));

    EXPECT_EQ(replies, reply(53, 0));
    // The marker file holds a single space.
    EXPECT_EQ(dir.read("data/disableUpperSwitch"), " ");
    // The file the script writes shows the reboot command was really run.
    EXPECT_TRUE(dir.exists("sbin/rebooted"));
}

class CoreCompressionJointTest : public CoreOperatingHandlersTest
{
protected:
    // Board options with compression enabled, handed to the base fixture's constructor.
    static coretest::CoreBoard::Options withPress()
    {
        coretest::CoreBoard::Options options;
        options.withCompression = true;
        return options;
    }

    CoreCompressionJointTest()
        : CoreOperatingHandlersTest(withPress())
    {}
};

TEST_F(CoreCompressionJointTest, JointChangesOnlyWhenDifferent)
{
    // Lift at 30 and joint already 1: asking for joint 1 runs both press commands but not
    // setJoint.
    handlers.board->fakes.lift.position = 30;
    handlers.board->fakes.compression.joint = 1;

    EXPECT_EQ(handlers.exchange(CoreFrame::withByte(23, 1)), reply(23, 0));
    EXPECT_TRUE(called("devices.pressCommandA"));
    EXPECT_TRUE(called("compression.pressCommandB"));
    EXPECT_FALSE(called("devices.setJoint 1"));

    handlers.board->fakes.log.clear();
    // Lift at 80 and joint 3, which differs from the current joint: setJoint 3 runs and
    // pressCommandA does not.
    handlers.board->fakes.lift.position = 80;
    EXPECT_EQ(handlers.exchange(CoreFrame::withByte(23, 3)), reply(23, 0));
    EXPECT_FALSE(called("devices.pressCommandA"));
    EXPECT_TRUE(called("devices.setJoint 3"));
}

TEST_F(CoreOperatingHandlersTest, MissingPressDoesNothingButReply)
{
    // Without compression the joint command still replies 0 but changes nothing.
    EXPECT_EQ(handlers.exchange(CoreFrame::withByte(23, 3)), reply(23, 0));
    EXPECT_FALSE(called("devices.setJoint 3"));
}

} // namespace
