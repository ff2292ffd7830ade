/*
 * Tests the simulated lift module through the oven's device layer, with a manual clock driving
 * time. The fixture adds one lift at address 0x40, installs the oven, opens the lift device, sets
 * its identity and sets a full travel of 1000 tenths of a millimetre. A move is accepted only once
 * the position is known, either from a reference run or from a set pulse count, and the clock then
 * decides how far the lift has come. The last test checks that the lift scenario builds such a
 * module waiting for its reference run.
 */
#include "sim/SimLiftModule.h"

#include "module_if/Translation/DeviceRequests.h"
#include "platform/SystemPaths.h"
#include "sim/SimScenario.h"
#include "sim/SimulatedOven.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <fcntl.h>

#include <gtest/gtest.h>

namespace {

const unsigned char mcucLift = 0x40;

// A lift module reached through the oven's device layer.
class SimLiftModuleTest : public ::testing::Test
{
protected:
    SimLiftModuleTest()
        : oven(dir.path())
    {
        // The module is moved into the oven, and lift keeps a plain pointer to it for calls made
        // outside the device layer.
        auto module = std::make_unique<sim::SimLiftModule>(mcucLift);
        lift = module.get();
        oven.addModule("/dev/kx_oven_lift", std::move(module));
        oven.install();
        handle = DeviceIo::instance().open(platform::SystemPaths::mapLocal("/dev/kx_oven_lift").constData(), O_RDONLY);
        NodeIdentity identity;
        identity.address = mcucLift;
        EXPECT_EQ(request(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
        EXPECT_EQ(request(ENUM_MOT_MOD_SET_FULL_DISTANCE_MM_10TH, 1000), 0);
    }

    int request(unsigned long code, std::intptr_t argument = 0)
    {
        return DeviceIo::instance().ioctl(handle, code, argument);
    }

    int read(unsigned long code)
    {
        // The value starts at -1, so a request that fails to write it shows up as -1.
        int value = -1;
        EXPECT_EQ(request(code, reinterpret_cast<std::intptr_t>(&value)), 0);
        return value;
    }

    testsupport::TempDir dir;
    testsupport::ManualClock clock;
    sim::SimulatedOven oven;
    sim::SimLiftModule* lift = nullptr;
    int handle = -1;
};

} // namespace

TEST_F(SimLiftModuleTest, RefusesToMoveBeforeItsPositionIsKnown)
{
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_STATE), MotLiftStatusType_RefDriveRequired);
    // errno is cleared first so that a stale EPERM cannot make the check pass.
    errno = 0;
    EXPECT_EQ(request(ENUM_MOT_MOD_POS, 500), -1);
    EXPECT_EQ(errno, EPERM);
}

TEST_F(SimLiftModuleTest, AReferenceRunDrivesUpAndCountsThePulses)
{
    ASSERT_EQ(request(ENUM_MOT_MOD_SET_DISTANCE_INC_PER_PULSE, 5000), 0);
    ASSERT_EQ(request(ENUM_MOT_MOD_SET_REF_SPEED_CLOSE, 50), 0);
    ASSERT_EQ(request(ENUM_MOT_MOD_REFERENCE_RUN, 1), 0);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_STATE), MotLiftStatusType_RefDriving);
    clock.advance(5000); // 100 x 0.1 mm per second
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_POS), 500);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_STATE), MotLiftStatusType_RefDriving);
    clock.advance(5000);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_STATE), MotLiftStatusType_Idle);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_POS), 1000);
    // 2000 pulses over 1000 tenths gives two pulses per tenth with the increment set to 5000
    // above.
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_ACTUAL_TOTAL_PULSES), 2000);
}

TEST_F(SimLiftModuleTest, MovesAtTheCommandedSpeedAndStops)
{
    // Setting the pulse count makes the position known, so the move below is accepted. Without an
    // increment setting, 200 pulses read as position 200.
    ASSERT_EQ(request(ENUM_MOT_MOD_SET_ACTUAL_TOTAL_PULSES, 200), 0);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_POS), 200);
    ASSERT_EQ(request(ENUM_MOT_MOD_SET_SPEED, 25), 0);
    ASSERT_EQ(request(ENUM_MOT_MOD_POS, 900), 0);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_ASSIGNED_POS), 900);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_STATE), MotLiftStatusType_Driving);
    // At a set speed of 25, the lift covers 100 in 2 s, from 200 to 300.
    clock.advance(2000);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_POS), 300);
    ASSERT_EQ(request(ENUM_MOT_MOD_STOP), 0);
    clock.advance(10000);
    // After the stop, the position holds however long the clock runs.
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_POS), 300);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_STATE), MotLiftStatusType_Idle);
}

TEST_F(SimLiftModuleTest, AnInjectedErrorHoldsTheLiftUntilItIsReset)
{
    ASSERT_EQ(request(ENUM_MOT_MOD_SET_ACTUAL_TOTAL_PULSES, 200), 0);
    ASSERT_EQ(request(ENUM_MOT_MOD_POS, 900), 0);
    // The error is set right after the move is commanded, so even a full minute later the lift is
    // still at 200.
    lift->setLiftError(0x10);
    clock.advance(60000);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_STATE), MotLiftStatusType_Error);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_LIFT_ERROR), 0x10);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_POS), 200);
    // Resetting the error returns the lift to Idle and clears the error code.
    ASSERT_EQ(request(ENUM_MOT_MOD_RESET_ANY_ERROR), 0);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_STATE), MotLiftStatusType_Idle);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_LIFT_ERROR), 0);
}

// A lift that lost its power in the middle seeks the lower end first and
// counts the pulses of the whole way up, so the run takes its time.
TEST_F(SimLiftModuleTest, ARestoredPositionAwaitsItsReferenceRunFromThere)
{
    ASSERT_EQ(request(ENUM_MOT_MOD_SET_DISTANCE_INC_PER_PULSE, 5000), 0);
    lift->restorePosition(600);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_POS), 600);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_STATE), MotLiftStatusType_RefDriveRequired);
    // A restored position alone does not allow a move.
    EXPECT_EQ(request(ENUM_MOT_MOD_POS, 100), -1);
    ASSERT_EQ(request(ENUM_MOT_MOD_REFERENCE_RUN, 1), 0);
    // 600 tenths of a millimetre down, then 1000 up, at 200 per second.
    clock.advance(2900);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_STATE), MotLiftStatusType_RefDriving);
    // Going down takes 3 s at 200 per second, so after 2.9 s the lift has covered 580 of its 600
    // and reads 20.
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_POS), 20);
    clock.advance(1000);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_STATE), MotLiftStatusType_RefDriving);
    // 0.9 s into the way up, at 200 per second, gives 180.
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_POS), 180);
    clock.advance(4000);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_STATE), MotLiftStatusType_RefDriving);
    // 4.9 s up gives 980, and the last 0.1 s brings the lift to the full 1000 and ends the run.
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_POS), 980);
    clock.advance(100);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_STATE), MotLiftStatusType_Idle);
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_POS), 1000);
    // Only the way up is counted: 1000 tenths at two pulses each.
    EXPECT_EQ(read(ENUM_MOT_MOD_GET_ACTUAL_TOTAL_PULSES), 2000);
}

TEST(SimLiftScenarioTest, TheLiftScenarioHasALiftModuleAwaitingItsReferenceRun)
{
    testsupport::TempDir dir;
    testsupport::ManualClock clock;
    sim::SimulatedOven oven(dir.path());
    ASSERT_TRUE(sim::SimScenario::apply("lift", oven));
    oven.install();
    const int handle =
        DeviceIo::instance().open(platform::SystemPaths::mapLocal("/dev/kx_oven_lift").constData(), O_RDONLY);
    ASSERT_GE(handle, 0);
    NodeIdentity identity;
    identity.address = mcucLift;
    ASSERT_EQ(DeviceIo::instance().ioctl(handle, ENUM_OVEN_COMMON_MOD_SET_IDENTITY,
                                         reinterpret_cast<std::intptr_t>(&identity)),
              0);
    int state = -1;
    ASSERT_EQ(DeviceIo::instance().ioctl(handle, ENUM_MOT_MOD_GET_STATE, reinterpret_cast<std::intptr_t>(&state)), 0);
    EXPECT_EQ(state, MotLiftStatusType_RefDriveRequired);
    oven.uninstall();
}
