#include "core_comp/CStandby.h"
#include "tests/support/board/CycleThreadRig.h"

#include <gtest/gtest.h>

namespace {

// One run of standby with the lift at 80 percent: the number of standby
// steps made and whether the lift was closed after each of them.
class LiftAt80Run
{
public:
    LiftAt80Run()
        : standby(rig.stateGetter(), rig.errorSetter(), rig.cycles, rig.fakes.lift, &rig.fakes.pressure, *rig.sysConfig)
    {
        standby.setLiftAt80(true);
        standby.start();
    }

    ~LiftAt80Run()
    {
        standby.clearActive();
        standby.interrupt();
        rig.cycles.releaseAll();
        standby.join();
    }

    // Lets the run make steps up to the given count.
    bool stepTo(int steps)
    {
        const int made = rig.cycles.waits();
        return made == 0 ? rig.cycles.awaitWaits(1) && rig.cycles.passCycles(steps - 1)
                         : rig.cycles.passCycles(steps - made);
    }

    std::size_t closes() const { return rig.fakes.log.count("lift.closeLift"); }

    coretest::CycleThreadRig rig;
    OZR_BRX2::CStandby standby;
};

// The first standby of the process closes a lift left at 80 percent after
// exactly 300 standby seconds, later ones do not. The state is
// process-wide, so this test has an executable of its own.
TEST(CStandbyFirstRunTest, FirstStandbyOfTheProcessClosesTheLiftAt80After300Seconds)
{
    {
        LiftAt80Run first;
        // The steps at 0 to 299 standby seconds.
        ASSERT_TRUE(first.stepTo(300));
        EXPECT_TRUE(first.rig.fakes.log.contains("lift.moveLift 80"));
        EXPECT_EQ(first.closes(), 0u);
        ASSERT_TRUE(first.stepTo(301));
        EXPECT_EQ(first.closes(), 1u);
        ASSERT_TRUE(first.stepTo(400));
        EXPECT_EQ(first.closes(), 1u);
    }
    LiftAt80Run later;
    ASSERT_TRUE(later.stepTo(400));
    EXPECT_EQ(later.closes(), 0u);
}

} // namespace
