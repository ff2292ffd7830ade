/*
 * Drives CStandby runs on their own thread against a CycleThreadRig. The rig's cycle fake counts
 * the run's waits for the next cycle and lets the test release them, and its device fakes log each
 * lift, pressure and cycle call as text. A test starts a run and waits for its first cycle wait,
 * so set-up is done, then passes cycles to step it. It ends the run the way the STANDBY exit does:
 * next state set, active flag cleared, thread interrupted, waits released, thread joined. The
 * tests check set-up, the temperature fallback, fast cool-down, leaving and raised errors.
 */
#include "core_comp/CStandby.h"
#include "tests/support/board/CycleThreadRig.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using OZR_BRX2::CoreStates;
using OZR_BRX2::ICorePressure;

namespace {

// The standby temperature of the default configuration and its regulator.
const char* const kRegulator400 = "cycle.setRegulator 0 4000 4000 4000 400 400 -1";

// Rig and standby live on the heap so that renew can replace both between the cases of one test.
class CStandbyTest : public ::testing::Test
{
protected:
    void makeStandby(bool withPressure = true)
    {
        standby =
            std::make_unique<OZR_BRX2::CStandby>(rig->stateGetter(), rig->errorSetter(), rig->cycles, rig->fakes.lift,
                                                 withPressure ? &rig->fakes.pressure : nullptr, *rig->sysConfig);
    }

    // Starts a run and waits until it has set up and made its first step.
    void startAndStep(std::uint8_t fastCooldown = 0)
    {
        makeStandby();
        standby->setFastCooldownMode(fastCooldown);
        standby->start();
        // Returns once the run blocks in its first cycle wait, by which point all its set-up calls
        // are in the log.
        ASSERT_TRUE(rig->cycles.awaitWaits(1));
    }

    // What the STANDBY exit does, then the end of the run.
    void leave(CoreStates next)
    {
        // Set first, since LeavingForPreheatKeepsTheOutput shows that the run's way out depends on
        // the next state it reads through the state getter.
        rig->state = next;
        standby->clearActive();
        standby->interrupt();
        // Frees every pending cycle wait so the interrupted thread can get out of it and join
        // returns.
        rig->cycles.releaseAll();
        standby->join();
    }

    bool logged(const std::string& call) const { return rig->fakes.log.contains(call); }
    int position(const std::string& call) const { return rig->fakes.log.indexOf(call); }

    // A failed test may leave a run waiting for its next cycle.
    ~CStandbyTest() override
    {
        if (!standby)
            return;
        // Interrupt and release come first, so a run that a failed assertion left in its cycle
        // wait can end before it is destroyed.
        standby->interrupt();
        rig->cycles.releaseAll();
        standby.reset();
    }

    // A fresh rig and no standby object.
    void renew()
    {
        // The standby goes first because it was built on the old rig's cycles, lift, pressure and
        // configuration.
        standby.reset();
        rig.reset();
        rig = std::make_unique<coretest::CycleThreadRig>();
    }

    std::unique_ptr<coretest::CycleThreadRig> rig = std::make_unique<coretest::CycleThreadRig>();
    std::unique_ptr<OZR_BRX2::CStandby> standby;
};

TEST_F(CStandbyTest, SetUpPlacesTheLiftAndRegulatesAtTheStandbyTemperature)
{
    struct Case
    {
        std::uint8_t fastCooldown;
        bool liftAt80;
        int liftState;
        int liftPosition;
        const char* move; // nullptr: the lift is not moved
    };
    // Read from the rows: without fast cool-down a lift at 0 goes to 100, or to 80 with
    // lift-at-80, while a lift already at 100 or in the blocked state is not moved. With fast
    // cool-down a lift at 100 goes to 0 whatever lift-at-80 says. Every row regulates at 400
    // degrees.
    const Case cases[] = {
        {0, false, 0, 0, "lift.moveLift 100"}, {0, true, 0, 0, "lift.moveLift 80"},
        {1, false, 0, 100, "lift.moveLift 0"}, {1, true, 0, 100, "lift.moveLift 0"},
        {0, false, 0, 100, nullptr},           {0, false, OZR_BRX2::ICoreLift::LIFT_STATE_BLOCK, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fast " << int(c.fastCooldown) << " at80 " << c.liftAt80 << " state "
                                        << c.liftState << " position " << c.liftPosition);
        // Each row gets its own rig and standby, so log lines and the lift-at-80 setting cannot
        // leak into the next row.
        coretest::CycleThreadRig caseRig;
        caseRig.fakes.lift.state = c.liftState;
        caseRig.fakes.lift.position = c.liftPosition;
        OZR_BRX2::CStandby caseStandby(caseRig.stateGetter(), caseRig.errorSetter(), caseRig.cycles, caseRig.fakes.lift,
                                       &caseRig.fakes.pressure, *caseRig.sysConfig);
        caseStandby.setLiftAt80(c.liftAt80);
        caseStandby.setFastCooldownMode(c.fastCooldown);
        caseStandby.start();
        ASSERT_TRUE(caseRig.cycles.awaitWaits(1));
        const auto& log = caseRig.fakes.log;
        // Summing all three possible moves checks that exactly one move, or none, happened, not
        // only that the expected one is present.
        EXPECT_EQ(log.count("lift.moveLift 0") + log.count("lift.moveLift 80") + log.count("lift.moveLift 100"),
                  c.move ? 1u : 0u);
        if (c.move) {
            EXPECT_TRUE(log.contains(c.move));
        }
        EXPECT_TRUE(log.contains(kRegulator400));
        EXPECT_TRUE(log.contains("cycle.setRegulationEnabled 1"));
        EXPECT_TRUE(caseStandby.isActive());
        caseStandby.clearActive();
        caseStandby.interrupt();
        caseRig.cycles.releaseAll();
        caseStandby.join();
    }
}

TEST_F(CStandbyTest, LiftAt80AppliesToOneRunOnly)
{
    makeStandby();
    standby->setLiftAt80(true);
    standby->start();
    ASSERT_TRUE(rig->cycles.awaitWaits(1));
    leave(OZR_BRX2::ST_READY);
    // The lift is put back at 0 so the second run must move it again; that it goes to 100 and not
    // to 80 shows the flag held for the first run only.
    rig->fakes.lift.position = 0;
    standby->start();
    ASSERT_TRUE(rig->cycles.awaitWaits(2));
    EXPECT_EQ(rig->fakes.log.count("lift.moveLift 80"), 1u);
    EXPECT_EQ(rig->fakes.log.count("lift.moveLift 100"), 1u);
    EXPECT_LT(position("lift.moveLift 80"), position("lift.moveLift 100"));
    leave(OZR_BRX2::ST_READY);
}

TEST_F(CStandbyTest, StandbyTemperatureOutOfRangeFallsBack)
{
    struct Case
    {
        int ovenType;
        int activeStandby;
        int standbyDegrees;
        int ecoDegrees;
        const char* regulator;
        bool warned;
    };
    // The record bounds are 100 and 600 degrees, and the rows with 100 and 600 show both are
    // accepted. For oven type 3 a value outside falls back to 500 with a warning; for types 2 and
    // 5 the rows expect 200 and no warning. With active_standby set, the eco temperature is used
    // and checked instead, e.g. standby 700 with eco 150 regulates at 150. The regulator line
    // holds the degrees times ten three times, then the degrees twice: 150 gives 1500 1500 1500
    // 150 150.
    const Case cases[] = {
        {3, 0, 700, 100, "cycle.setRegulator 0 5000 5000 5000 500 500 -1", true},
        {3, 0, 50, 100, "cycle.setRegulator 0 5000 5000 5000 500 500 -1", true},
        {2, 0, 700, 100, "cycle.setRegulator 0 2000 2000 2000 200 200 -1", false},
        {5, 0, 50, 100, "cycle.setRegulator 0 2000 2000 2000 200 200 -1", false},
        {3, 1, 700, 150, "cycle.setRegulator 0 1500 1500 1500 150 150 -1", false},
        {3, 1, 400, 600, "cycle.setRegulator 0 6000 6000 6000 600 600 -1", false},
        {3, 1, 400, 99, "cycle.setRegulator 0 5000 5000 5000 500 500 -1", true},
        {3, 0, 100, 100, "cycle.setRegulator 0 1000 1000 1000 100 100 -1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.ovenType << " active " << c.activeStandby << " standby "
                                        << c.standbyDegrees << " eco " << c.ecoDegrees);
        coretest::CycleThreadRig caseRig;
        caseRig.store->mFactory.mIdentType.value = c.ovenType;
        caseRig.record().active_standby = c.activeStandby;
        caseRig.record().standby_temperature = c.standbyDegrees;
        caseRig.record().eco_standby_temperature = c.ecoDegrees;
        caseRig.record().min_standby_temperature = 100;
        caseRig.record().max_standby_temperature = 600;
        OZR_BRX2::CStandby caseStandby(caseRig.stateGetter(), caseRig.errorSetter(), caseRig.cycles, caseRig.fakes.lift,
                                       nullptr, *caseRig.sysConfig);
        // Capture starts before start(), so warnings written during set-up on the run's thread are
        // caught.
        testsupport::StdStreamCapture warnings(2);
        caseStandby.start();
        ASSERT_TRUE(caseRig.cycles.awaitWaits(1));
        EXPECT_EQ(warnings.text().contains("StandBy temperature out of range. Set to 500 \xC2\xB0"
                                           "C\n"),
                  c.warned);
        EXPECT_TRUE(caseRig.fakes.log.contains(c.regulator));
        caseStandby.clearActive();
        caseStandby.interrupt();
        caseRig.cycles.releaseAll();
        caseStandby.join();
    }
}

TEST_F(CStandbyTest, RefusedRegulatorRaisesError91AndEndsTheRun)
{
    rig->cycles.regulatorAccepted = false;
    makeStandby();
    standby->start();
    // No interrupt is needed: after the refusal the run ends on its own before its first cycle
    // wait, which waits() == 0 confirms.
    standby->join();
    EXPECT_EQ(rig->errors(), std::vector<int>{91});
    EXPECT_EQ(rig->cycles.waits(), 0);
    EXPECT_FALSE(logged("cycle.setRegulationEnabled 1"));
    EXPECT_TRUE(logged("cycle.unregisterCycleFlag"));
    // The active flag stays set, since nothing called clearActive.
    EXPECT_TRUE(standby->isActive());
}

TEST_F(CStandbyTest, FastCooldownOfAColdOvenRegulatesAtOnceWithoutThePump)
{
    // Measured temperatures are in tenths of a degree, like the regulator's: 2000 and 4000 both
    // count as a cold oven, so the pump stays off and regulation starts during set-up.
    for (int measured : {2000, 4000}) {
        SCOPED_TRACE(measured);
        coretest::CycleThreadRig caseRig;
        caseRig.cycles.temperature = measured;
        OZR_BRX2::CStandby caseStandby(caseRig.stateGetter(), caseRig.errorSetter(), caseRig.cycles, caseRig.fakes.lift,
                                       &caseRig.fakes.pressure, *caseRig.sysConfig);
        caseStandby.setFastCooldownMode(1);
        caseStandby.start();
        ASSERT_TRUE(caseRig.cycles.awaitWaits(1));
        EXPECT_FALSE(caseRig.fakes.log.contains("pressure.vacuumOn"));
        EXPECT_TRUE(caseRig.fakes.log.contains(kRegulator400));
        EXPECT_TRUE(caseRig.fakes.log.contains("cycle.setRegulationEnabled 1"));
        caseStandby.clearActive();
        caseStandby.interrupt();
        caseRig.cycles.releaseAll();
        caseStandby.join();
    }
}

// Between the cool-down target and T the regulation holds the oven above the
// target, so waiting for it would leave the lift open for good.
TEST_F(CStandbyTest, FastCooldownOfAColdOvenClosesTheLiftAtTheFirstStep)
{
    // 3800 is under the 4000 tenths of the standby temperature, so there is no pumping. It is also
    // above the 3501 that the hot-oven cool-down must get below, so the close cannot wait for
    // that.
    rig->cycles.temperature = 3800;
    rig->fakes.lift.position = 100;
    startAndStep(1);
    EXPECT_LT(position("lift.moveLift 0"), position("lift.closeLift"));
    EXPECT_EQ(rig->fakes.log.count(kRegulator400), 1u);
    EXPECT_FALSE(logged("pressure.vacuumOn"));
    EXPECT_FALSE(logged("pressure.vacuumOff"));

    ASSERT_TRUE(rig->cycles.passCycles(2));
    EXPECT_EQ(rig->fakes.log.count("lift.closeLift"), 1u);
    leave(OZR_BRX2::ST_READY);
    // There is no vacuumOff on leaving either, as the pump never ran, and the output is suppressed
    // as on this exit to READY.
    EXPECT_FALSE(logged("pressure.vacuumOff"));
    EXPECT_TRUE(logged("cycle.suppressOutput"));
    EXPECT_TRUE(rig->errors().empty());
}

TEST_F(CStandbyTest, FastCooldownOfAHotOvenPumpsUntil50DegreesBelowThenClosesAndRegulates)
{
    rig->cycles.temperature = 8000;
    rig->fakes.lift.position = 100;
    startAndStep(1);
    EXPECT_TRUE(logged("pressure.vacuumOn"));
    EXPECT_TRUE(logged("lift.moveLift 0"));
    EXPECT_FALSE(logged(kRegulator400));

    // 400 degrees: the cool-down ends below 4000 - 499 tenths.
    for (int measured : {5000, 3600, 3501}) {
        // 3501 still counts as not cooled, since the run needs a value strictly below 4000 - 499 =
        // 3501; 3500 is the first value that ends the cool-down.
        rig->cycles.temperature = measured;
        ASSERT_TRUE(rig->cycles.passCycles(1));
        EXPECT_FALSE(logged("lift.closeLift")) << measured;
        EXPECT_FALSE(logged(kRegulator400)) << measured;
    }
    rig->cycles.temperature = 3500;
    ASSERT_TRUE(rig->cycles.passCycles(1));
    EXPECT_LT(position("lift.closeLift"), position("pressure.vacuumOff"));
    EXPECT_LT(position("pressure.vacuumOff"), position(kRegulator400));
    EXPECT_LT(position(kRegulator400), position("cycle.setRegulationEnabled 1"));

    // Done once: further cycles change nothing, and leaving does not pump.
    ASSERT_TRUE(rig->cycles.passCycles(3));
    EXPECT_EQ(rig->fakes.log.count("lift.closeLift"), 1u);
    EXPECT_EQ(rig->fakes.log.count(kRegulator400), 1u);
    leave(OZR_BRX2::ST_READY);
    EXPECT_EQ(rig->fakes.log.count("pressure.vacuumOff"), 1u);
    EXPECT_TRUE(logged("cycle.suppressOutput"));
    EXPECT_TRUE(rig->errors().empty());
}

TEST_F(CStandbyTest, RefusedRegulatorAfterTheFastCooldownRaisesError91)
{
    rig->cycles.temperature = 8000;
    startAndStep(1);
    // The refusal starts only now, so set-up succeeded and error 91 comes from the regulator set
    // when the cool-down ends; the lift is still closed and the enabling of regulation is still
    // logged.
    rig->cycles.regulatorAccepted = false;
    rig->cycles.temperature = 3000;
    ASSERT_TRUE(rig->cycles.passCycles(1));
    EXPECT_EQ(rig->errors(), std::vector<int>{91});
    EXPECT_TRUE(logged("cycle.setRegulationEnabled 1"));
    EXPECT_TRUE(logged("lift.closeLift"));
    leave(OZR_BRX2::ST_ERROR);
}

TEST_F(CStandbyTest, LeavingDuringFastCooldownSwitchesThePumpOffInsteadOfTheOutput)
{
    rig->cycles.temperature = 8000;
    startAndStep(1);
    leave(OZR_BRX2::ST_READY);
    EXPECT_TRUE(logged("pressure.vacuumOff"));
    EXPECT_FALSE(logged("cycle.suppressOutput"));
    EXPECT_FALSE(standby->isActive());
}

TEST_F(CStandbyTest, InterfaceBoxConfirmsTheFastCooldownRequests)
{
    // In interface-box mode the pump is not switched directly: the run writes request flags to the
    // pressure device and waits for a confirmation, which the fake gives when confirmRequests is
    // set.
    rig->fakes.pressure.ifBoxMode = true;
    rig->fakes.pressure.confirmRequests = true;
    rig->cycles.temperature = 8000;
    const std::uint64_t before = rig->clock.nowMs();
    startAndStep(1);
    EXPECT_EQ(rig->clock.nowMs() - before, 1000u);
    EXPECT_FALSE(logged("pressure.vacuumOn"));
    EXPECT_TRUE(logged("pressure.setOutValve 1"));

    rig->cycles.temperature = 3000;
    ASSERT_TRUE(rig->cycles.passCycles(1));
    EXPECT_FALSE(logged("pressure.vacuumOff"));
    EXPECT_TRUE(logged(kRegulator400));
    EXPECT_TRUE(rig->errors().empty());

    std::vector<ICorePressure::RequestFlags> writes;
    {
        std::lock_guard<std::mutex> guard(rig->fakes.pressure.flagsMutex);
        writes = rig->fakes.pressure.flagWrites;
    }
    // Four writes: the start flag raised then lowered, then the stop flag raised then lowered; the
    // vacuum and flooding requests stay 0 in each.
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0].fastCoolDownStart, 1);
    EXPECT_EQ(writes[1].fastCoolDownStart, 0);
    EXPECT_EQ(writes[2].fastCoolDownStop, 1);
    EXPECT_EQ(writes[3].fastCoolDownStop, 0);
    for (const ICorePressure::RequestFlags& flags : writes) {
        EXPECT_EQ(flags.vacuumStart, 0);
        EXPECT_EQ(flags.floodingStart, 0);
    }
    leave(OZR_BRX2::ST_READY);
}

TEST_F(CStandbyTest, InterfaceBoxWithoutConfirmationRaisesError4AfterTenSeconds)
{
    rig->fakes.pressure.ifBoxMode = true;
    rig->cycles.temperature = 8000;
    makeStandby();
    standby->setFastCooldownMode(1);
    const std::uint64_t before = rig->clock.nowMs();
    testsupport::StdStreamCapture warnings(2);
    standby->start();
    standby->join();
    EXPECT_TRUE(warnings.text().contains("ERROR_USR_VACUUM_NOT_REACHED @ CStandby::switchOnVacuum()\n"));
    // Without confirmation the wait gives up after 10000 ms of the rig's clock. It lowers the
    // start flag again, raises error 4 and ends the run before its first cycle wait.
    EXPECT_EQ(rig->clock.nowMs() - before, 10000u);
    EXPECT_EQ(rig->errors(), std::vector<int>{4});
    EXPECT_EQ(rig->cycles.waits(), 0);
    EXPECT_FALSE(logged("pressure.setOutValve 1"));
    EXPECT_EQ(rig->fakes.pressure.getRequestFlags().fastCoolDownStart, 0);
}

TEST_F(CStandbyTest, InterfaceBoxWithoutConfirmationOfTheStopRaisesError4)
{
    rig->fakes.pressure.ifBoxMode = true;
    rig->fakes.pressure.confirmRequests = true;
    rig->cycles.temperature = 8000;
    startAndStep(1);
    // Confirmations stop only now, so it is the stop request written on leaving that goes
    // unanswered.
    rig->fakes.pressure.confirmRequests = false;
    const std::uint64_t before = rig->clock.nowMs();
    testsupport::StdStreamCapture warnings(2);
    leave(OZR_BRX2::ST_READY);
    EXPECT_TRUE(warnings.text().contains("ERROR_USR_VACUUM_NOT_REACHED @ CStandby::switchOffVacuum()\n"));
    EXPECT_EQ(rig->clock.nowMs() - before, 10000u);
    EXPECT_EQ(rig->errors(), std::vector<int>{4});
    EXPECT_EQ(rig->fakes.pressure.getRequestFlags().fastCoolDownStop, 0);
}

TEST_F(CStandbyTest, FastCooldownWithoutAPumpWaitsForTheOvenToCool)
{
    rig->cycles.temperature = 8000;
    // Without a pressure device a hot fast cool-down neither pumps nor regulates until a cycle
    // measures a low enough temperature; then it closes the lift and regulates.
    makeStandby(false);
    standby->setFastCooldownMode(1);
    standby->start();
    ASSERT_TRUE(rig->cycles.awaitWaits(1));
    EXPECT_FALSE(logged(kRegulator400));
    rig->cycles.temperature = 3000;
    ASSERT_TRUE(rig->cycles.passCycles(1));
    EXPECT_TRUE(logged("lift.closeLift"));
    EXPECT_TRUE(logged(kRegulator400));
    EXPECT_TRUE(rig->errors().empty());
    leave(OZR_BRX2::ST_READY);
}

TEST_F(CStandbyTest, LeavingForPreheatKeepsTheOutput)
{
    struct Case
    {
        CoreStates next;
        bool suppressed;
    };
    // Only PREHEAT keeps the output; each other next state here suppresses it. The pump is never
    // switched off, as no fast cool-down ran, and the cycle flag is unregistered every time.
    for (const Case& c :
         {Case{OZR_BRX2::ST_PREHEAT, false}, Case{OZR_BRX2::ST_READY, true}, Case{OZR_BRX2::ST_COOLING, true},
          Case{OZR_BRX2::ST_ERROR, true}, Case{OZR_BRX2::ST_RUN, true}}) {
        SCOPED_TRACE(int(c.next));
        renew();
        startAndStep();
        leave(c.next);
        EXPECT_EQ(logged("cycle.suppressOutput"), c.suppressed);
        EXPECT_FALSE(logged("pressure.vacuumOff"));
        EXPECT_TRUE(logged("cycle.unregisterCycleFlag"));
    }
}

TEST_F(CStandbyTest, EndWithoutTheExitLeavesTheDevicesAlone)
{
    startAndStep();
    testsupport::StdStreamCapture out(1);
    // Interrupted without clearActive, the run treats its end as an abort: it says so on stdout,
    // leaves the output alone and stays active.
    standby->interrupt();
    rig->cycles.releaseAll();
    standby->join();
    EXPECT_TRUE(out.text().contains("//STANDBY has been aborted!\n"));
    EXPECT_FALSE(logged("cycle.suppressOutput"));
    EXPECT_TRUE(standby->isActive());
}

TEST_F(CStandbyTest, StartRightAfterTheExitWaitsForTheEndingRun)
{
    startAndStep();
    standby->clearActive();
    standby->interrupt();
    // Only the first pending wait is freed, so the old run may still be ending when start is
    // called again. The new run must still set up in full, giving a second registerCycleFlag and a
    // second regulator call.
    rig->cycles.release(1);
    standby->start();
    ASSERT_TRUE(rig->cycles.awaitWaits(2));
    EXPECT_TRUE(standby->isActive());
    EXPECT_EQ(rig->fakes.log.count("cycle.registerCycleFlag"), 2u);
    EXPECT_EQ(rig->fakes.log.count(kRegulator400), 2u);
    leave(OZR_BRX2::ST_READY);
}

TEST_F(CStandbyTest, MarkerLiesInTheProgramFolder)
{
    makeStandby();
    EXPECT_FALSE(standby->standbyActiveFileExists());
    standby->writeStandbyMarker();
    EXPECT_EQ(rig->dir.read("ovendata/burnprogram/standby"), "0");
    EXPECT_TRUE(standby->standbyActiveFileExists());
    standby->removeStandbyMarker();
    EXPECT_FALSE(rig->dir.exists("ovendata/burnprogram/standby"));
}

TEST_F(CStandbyTest, UnboundCallbacksAreReportedAndSkipped)
{
    // There is no state getter and no error setter. The first run needs the error setter for the
    // refused regulator, and the second needs the state getter at its exit; each missing callback
    // is reported on stderr instead of being called.
    OZR_BRX2::CStandby unbound(nullptr, nullptr, rig->cycles, rig->fakes.lift, &rig->fakes.pressure, *rig->sysConfig);
    testsupport::StdStreamCapture warnings(2);
    rig->cycles.regulatorAccepted = false;
    unbound.start();
    unbound.join();
    rig->cycles.regulatorAccepted = true;
    unbound.start();
    ASSERT_TRUE(rig->cycles.awaitWaits(1));
    unbound.clearActive();
    unbound.interrupt();
    rig->cycles.releaseAll();
    unbound.join();
    const QByteArray text = warnings.text();
    EXPECT_TRUE(text.contains("FATAL ERROR # 42 @ core_comp/CStandby\n"));
    // Without the core state the output is switched off, the safe way.
    EXPECT_TRUE(text.contains("FATAL ERROR # 41 @ core_comp/CStandby\n"));
    EXPECT_TRUE(logged("cycle.suppressOutput"));
}

} // namespace
