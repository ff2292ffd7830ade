/*
 * Runs CCoreMonitor against a CycleThreadRig whose fake cycle source lets a test release the
 * monitor thread one pass at a time. The tests check the minute counters written into the record
 * and ovendata/rto.xml, the status push made on each pass, and which lift, control, power and
 * sensor errors reach the error setter in each core state. The fixture builds one monitor with all
 * four devices and a push callback that counts its calls. Cases that need fresh state build their
 * own rig and monitor inside the loop, and stop them the same way: interrupt, release every
 * waiting cycle, then join.
 */
#include "core_comp/CCoreMonitor.h"
#include "tests/support/board/CycleThreadRig.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using OZR_BRX2::CoreStates;

namespace {

class CCoreMonitorTest : public ::testing::Test
{
protected:
    CCoreMonitorTest()
    {
        rig.state = OZR_BRX2::ST_READY;
        monitor = std::make_unique<OZR_BRX2::CCoreMonitor>(rig.stateGetter(), rig.errorSetter(), push(), devices(),
                                                           *rig.sysConfig);
    }

    // Runs however a test ends, so the thread is joined even after a failed assertion.
    ~CCoreMonitorTest() override { stop(); }

    OZR_BRX2::CCoreMonitor::Devices devices()
    {
        return {rig.cycles, rig.fakes.lift, rig.fakes.liftModule, &rig.fakes.pressure};
    }

    OZR_BRX2::CoreThreadCallbacks::StatusPush push()
    {
        // Counts each push and reports it as delivered.
        return [this] {
            ++pushes;
            return true;
        };
    }

    // Runs the monitor until it has made the given number of passes.
    void runPasses(int passes)
    {
        monitor->start();
        // The thread makes its first pass before it first waits on the cycle source, so
        // awaitWaits(1) covers one pass and passCycles releases the other passes - 1.
        ASSERT_TRUE(rig.cycles.awaitWaits(1));
        ASSERT_TRUE(rig.cycles.passCycles(passes - 1));
    }

    void stop()
    {
        // Interrupting before releasing lets the thread see the request as soon as its cycle wait
        // returns; join then waits for it to end.
        monitor->interrupt();
        rig.cycles.releaseAll();
        monitor->join();
    }

    coretest::CycleThreadRig rig;
    std::atomic<int> pushes{0};
    std::unique_ptr<OZR_BRX2::CCoreMonitor> monitor;
};

TEST_F(CCoreMonitorTest, SixtyCyclesMakeAMinuteOfTheirKind)
{
    struct Case
    {
        bool enabled;
        bool known;
        int passes;
        int burning;
        int operating;
    };
    // The expected numbers fit two 60-pass counters. A pass whose output is both enabled and known
    // feeds the burning counter; any other pass feeds the other counter. A full burning counter
    // adds a burning minute and an operating minute, while a full other counter adds only an
    // operating minute. For example, 60 passes that are enabled but unknown give 0 burning and 1
    // operating.
    const Case cases[] = {
        {true, true, 60, 1, 1},  {true, true, 59, 0, 0},  {true, true, 120, 2, 2},   {false, true, 60, 0, 1},
        {false, true, 59, 0, 0}, {true, false, 60, 0, 1}, {false, false, 119, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " known " << c.known << " passes " << c.passes);
        // A fresh rig for each case, because counters and the record carry over from pass to pass.
        coretest::CycleThreadRig caseRig;
        caseRig.cycles.outputEnabled = c.enabled;
        caseRig.cycles.outputKnown = c.known;
        OZR_BRX2::CCoreMonitor caseMonitor(
            caseRig.stateGetter(), caseRig.errorSetter(), [] { return true; },
            {caseRig.cycles, caseRig.fakes.lift, caseRig.fakes.liftModule, nullptr}, *caseRig.sysConfig);
        caseMonitor.start();
        ASSERT_TRUE(caseRig.cycles.awaitWaits(1));
        ASSERT_TRUE(caseRig.cycles.passCycles(c.passes - 1));
        EXPECT_EQ(caseRig.record().burning_minutes_device, c.burning);
        EXPECT_EQ(caseRig.record().burning_minutes_muffel, c.burning);
        EXPECT_EQ(caseRig.record().operating_minutes, c.operating);
        // The run-time file must hold the same burning and operating counts as the record.
        const QByteArray runTime = caseRig.dir.read("ovendata/rto.xml");
        EXPECT_TRUE(runTime.contains("Dev=\"" + QByteArray::number(c.burning) + "\"")) << runTime.constData();
        EXPECT_TRUE(runTime.contains("Time=\"" + QByteArray::number(c.operating) + "\"")) << runTime.constData();
        caseMonitor.interrupt();
        caseRig.cycles.releaseAll();
        caseMonitor.join();
    }
}

TEST_F(CCoreMonitorTest, MinuteCountersRunIndependently)
{
    // 59 passes with the output off, then 59 with it on: at 118 passes neither counter is full, so
    // no minute yet.
    runPasses(59);
    rig.cycles.outputEnabled = true;
    ASSERT_TRUE(rig.cycles.passCycles(59));
    EXPECT_EQ(rig.record().operating_minutes, 0);
    rig.cycles.outputEnabled = false;
    // The 119th pass fills the off counter, giving one operating minute and no burning minute.
    ASSERT_TRUE(rig.cycles.passCycles(1));
    EXPECT_EQ(rig.record().operating_minutes, 1);
    EXPECT_EQ(rig.record().burning_minutes_device, 0);
    rig.cycles.outputEnabled = true;
    // The 120th pass fills the burning counter, which also adds an operating minute, making 2.
    ASSERT_TRUE(rig.cycles.passCycles(1));
    EXPECT_EQ(rig.record().burning_minutes_device, 1);
    EXPECT_EQ(rig.record().operating_minutes, 2);
}

TEST_F(CCoreMonitorTest, EveryPassPushesTheStatusOnceAndTheFlagIsRemovedAtTheEnd)
{
    testsupport::StdStreamCapture out(1);
    runPasses(5);
    EXPECT_EQ(pushes, 5);
    // Stopping adds no push, and the cycle flag was registered and unregistered exactly once over
    // the thread's life.
    stop();
    EXPECT_EQ(pushes, 5);
    EXPECT_EQ(rig.fakes.log.count("cycle.registerCycleFlag"), 1u);
    EXPECT_EQ(rig.fakes.log.count("cycle.unregisterCycleFlag"), 1u);
    const QByteArray text = out.text();
    EXPECT_TRUE(text.contains("Start core monitoring thread "));
    EXPECT_TRUE(text.contains(" has been interrupted\n"));
}

TEST_F(CCoreMonitorTest, BlockedLiftRaisesError10OnlyOutsideTheQuietStates)
{
    struct Case
    {
        CoreStates state;
        bool raised;
    };
    // Only ready, standby and run treat a blocked lift as an error.
    const Case cases[] = {{OZR_BRX2::ST_READY, true},      {OZR_BRX2::ST_STANDBY, true}, {OZR_BRX2::ST_RUN, true},
                          {OZR_BRX2::ST_ERROR, false},     {OZR_BRX2::ST_INIT, false},   {OZR_BRX2::ST_LIFT_RR, false},
                          {OZR_BRX2::ST_MOD_UPDATE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        coretest::CycleThreadRig caseRig;
        caseRig.state = c.state;
        caseRig.fakes.lift.state = OZR_BRX2::ICoreLift::LIFT_STATE_BLOCK;
        caseRig.fakes.liftModule.liftError = 37;
        OZR_BRX2::CCoreMonitor caseMonitor(caseRig.stateGetter(), caseRig.errorSetter(), nullptr,
                                           {caseRig.cycles, caseRig.fakes.lift, caseRig.fakes.liftModule, nullptr},
                                           *caseRig.sysConfig);
        testsupport::StdStreamCapture warnings(2);
        // Two checks raise 10 twice, so a blocked lift is reported on every check, not once.
        caseMonitor.checkLiftStatus();
        caseMonitor.checkLiftStatus();
        const QByteArray text = warnings.text();
        // The pending lift error is taken and logged, not raised.
        EXPECT_EQ(caseRig.errors(), (c.raised ? std::vector<int>{10, 10} : std::vector<int>{}));
        // In a quiet state nothing is logged and the pending lift error stays for a later check;
        // the heat protection check is skipped in every case.
        EXPECT_EQ(caseRig.fakes.liftModule.liftError, c.raised ? 0 : 37);
        EXPECT_EQ(text.contains("WARNING: Lift is LIFT_STATE_BLOCK [checkLiftStatus()]\n"), c.raised);
        EXPECT_EQ(text.contains("WARNING: Lift has failed 37 [checkLiftStatus()]\n"), c.raised);
        EXPECT_FALSE(caseRig.fakes.log.contains("liftModule.checkHeatProtection"));
    }
}

TEST_F(CCoreMonitorTest, PendingLiftErrorIsForwardedElseTheHeatProtectionIsChecked)
{
    rig.fakes.liftModule.liftError = 37;
    // The fixture's lift is not blocked, so only the pending error counts: it is forwarded and
    // cleared, and this call skips the heat protection check.
    monitor->checkLiftStatus();
    EXPECT_EQ(rig.errors(), std::vector<int>{37});
    EXPECT_EQ(rig.fakes.liftModule.liftError, 0);
    EXPECT_FALSE(rig.fakes.log.contains("liftModule.checkHeatProtection"));
    // With nothing pending, the second call checks the heat protection instead.
    monitor->checkLiftStatus();
    EXPECT_EQ(rig.errors(), std::vector<int>{37});
    EXPECT_EQ(rig.fakes.log.count("liftModule.checkHeatProtection"), 1u);
}

TEST_F(CCoreMonitorTest, ControlErrorIsForwardedUnlessInError)
{
    struct Case
    {
        CoreStates state;
        int pending;
        std::vector<int> raised;
    };
    // A pending value of 0 raises nothing, and in ST_ERROR a pending error is dropped.
    const Case cases[] = {{OZR_BRX2::ST_RUN, 31, {31}},
                          {OZR_BRX2::ST_READY, 0, {}},
                          {OZR_BRX2::ST_INIT, 200, {200}},
                          {OZR_BRX2::ST_ERROR, 31, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        coretest::CycleThreadRig caseRig;
        caseRig.state = c.state;
        caseRig.cycles.controlUnitError = c.pending;
        OZR_BRX2::CCoreMonitor caseMonitor(caseRig.stateGetter(), caseRig.errorSetter(), nullptr,
                                           {caseRig.cycles, caseRig.fakes.lift, caseRig.fakes.liftModule, nullptr},
                                           *caseRig.sysConfig);
        caseMonitor.forwardControlError();
        EXPECT_EQ(caseRig.errors(), c.raised);
        // The pending control error is cleared in every state, ST_ERROR included.
        EXPECT_EQ(caseRig.cycles.controlUnitError, 0);
    }
}

TEST_F(CCoreMonitorTest, MonitorPassForwardsTheErrorsOfTheCycle)
{
    rig.fakes.liftModule.liftError = 12;
    rig.cycles.controlUnitError = 31;
    runPasses(1);
    // One pass forwards the lift error before the control error.
    EXPECT_EQ(rig.errors(), (std::vector<int>{12, 31}));
}

TEST_F(CCoreMonitorTest, PowerSupplyAndSensorChecksRaiseTheirErrorsOutsideError)
{
    rig.cycles.powerCurrentStatus = 3;
    rig.cycles.sensorError = -2;
    testsupport::StdStreamCapture warnings(2);
    testsupport::StdStreamCapture info(1);
    monitor->checkPowerSupply();
    monitor->checkTemperatureSensor();
    rig.state = OZR_BRX2::ST_ERROR;
    monitor->checkPowerSupply();
    monitor->checkTemperatureSensor();
    rig.state = OZR_BRX2::ST_READY;
    rig.cycles.powerCurrentStatus = 0;
    rig.cycles.sensorError = 0;
    monitor->checkPowerSupply();
    monitor->checkTemperatureSensor();
    // Nonzero power and sensor statuses raise 24 and 5 in ST_READY, nothing in ST_ERROR and
    // nothing once cleared, so there are exactly two errors in all.
    EXPECT_EQ(rig.errors(), (std::vector<int>{24, 5}));
    EXPECT_TRUE(warnings.text().contains("Invalid Current! Power Supply switched off?!\n"));
    // The sensor message goes to stdout and the power supply warning to stderr.
    EXPECT_TRUE(info.text().contains("//Invalid temperatur! Temperatur sensor damaged?!\n"));
}

TEST_F(CCoreMonitorTest, UnboundCallbacksAreReportedAndSkipped)
{
    rig.fakes.liftModule.liftError = 37;
    // State getter, error setter and push callback are all null.
    OZR_BRX2::CCoreMonitor unbound(nullptr, nullptr, nullptr, devices(), *rig.sysConfig);
    testsupport::StdStreamCapture warnings(2);
    unbound.start();
    ASSERT_TRUE(rig.cycles.awaitWaits(1));
    unbound.interrupt();
    rig.cycles.releaseAll();
    unbound.join();
    const QByteArray text = warnings.text();
    // Each missing callback is reported on stderr, yet the thread still reaches its cycle wait and
    // unregisters its flag on the way out.
    EXPECT_TRUE(text.contains("FATAL ERROR # 41 @ core_comp/CCoreMonitor\n"));
    EXPECT_TRUE(text.contains("FATAL ERROR # 43 @ core_comp/CCoreMonitor\n"));
    // Without the core state the monitor stays silent, as in ERROR.
    EXPECT_EQ(rig.fakes.liftModule.liftError, 37);
    EXPECT_EQ(rig.fakes.log.count("cycle.unregisterCycleFlag"), 1u);
}

} // namespace
