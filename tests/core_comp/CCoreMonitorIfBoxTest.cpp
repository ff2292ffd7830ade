/*
 * Drives CCoreMonitor::checkIfBox by hand through on and off settings of the fake pressure
 * device's interface-box flag, in ready and error states, and checks when error 120 is raised.
 */
#include "core_comp/CCoreMonitor.h"
#include "tests/support/board/CycleThreadRig.h"

#include <gtest/gtest.h>

namespace {

// Whether the interface-box mode has been on is remembered process-wide, so
// this test has an executable of its own.
TEST(CCoreMonitorIfBoxTest, InterfaceBoxThatWasOnAndIsOffRaisesError120)
{
    coretest::CycleThreadRig rig;
    rig.state = OZR_BRX2::ST_READY;
    OZR_BRX2::CCoreMonitor monitor(rig.stateGetter(), rig.errorSetter(), nullptr,
                                   {rig.cycles, rig.fakes.lift, rig.fakes.liftModule, &rig.fakes.pressure},
                                   *rig.sysConfig);
    monitor.checkIfBox();
    EXPECT_TRUE(rig.errors().empty());
    rig.fakes.pressure.ifBoxMode = true;
    monitor.checkIfBox();
    EXPECT_TRUE(rig.errors().empty());
    // Switching the mode off while in ST_ERROR stays quiet; back in ST_READY, each check raises
    // 120 again, not just the first.
    rig.fakes.pressure.ifBoxMode = false;
    rig.state = OZR_BRX2::ST_ERROR;
    monitor.checkIfBox();
    EXPECT_TRUE(rig.errors().empty());
    rig.state = OZR_BRX2::ST_READY;
    monitor.checkIfBox();
    monitor.checkIfBox();
    EXPECT_EQ(rig.errors(), (std::vector<int>{120, 120}));

    // A monitor without a pressure device raises nothing, even though the mode was on earlier in
    // this process.
    OZR_BRX2::CCoreMonitor withoutPump(rig.stateGetter(), rig.errorSetter(), nullptr,
                                       {rig.cycles, rig.fakes.lift, rig.fakes.liftModule, nullptr}, *rig.sysConfig);
    withoutPump.checkIfBox();
    EXPECT_EQ(rig.errors().size(), 2u);
}

} // namespace
