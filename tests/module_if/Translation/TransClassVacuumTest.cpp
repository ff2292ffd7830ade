/*
 * Checks TransClassVacuum's answers and its switching of pump and valves on the vacuum fixture's
 * simulated oven. The pump sits on the power module and both valves on the vacuum module. Pressure
 * is read against the nominal vacuum and bias from the factory configuration and answered in
 * percent. Mode requests switch the pump and valves in a set order or start a regulation, and the
 * simulated clock moves the chamber's vacuum. During a lift reference run, requests other than the
 * pressure read are refused.
 */
#include "tests/support/board/VacuumBoardFixture.h"

#include "tests/support/StdStreamCapture.h"

#include <cerrno>
#include <thread>
#include <unistd.h>

using testsupport::StdStreamCapture;

namespace {

class TransClassVacuumTest : public VacuumBoardFixture
{
protected:
    // The valve and pump switches sent, as (pump, vacuum valve, out valve)
    // rows of the module arguments in the order they went out.
    std::vector<std::pair<unsigned long, std::intptr_t>> switches()
    {
        // Keeps only pump requests to the power module and valve requests to the vacuum module, in
        // log order, so other traffic does not shift the indices the tests check.
        std::vector<std::pair<unsigned long, std::intptr_t>> sent;
        for (const sim::SimRequestEntry& entry : oven.getRequestLog().entries()) {
            const bool pump = entry.address == mcucPower && entry.request == ENUM_NT_MOD_SET_VACUUM_PUMP;
            const bool valve = entry.address == mcucVacuum && (entry.request == ENUM_VAC_MOD_SET_VAC_VALVE ||
                                                               entry.request == ENUM_VAC_MOD_SET_OUT_VALVE);
            if (pump || valve)
                sent.emplace_back(entry.request, entry.argument);
        }
        return sent;
    }

    // Yields until the platform clock has passed the given span, then stops the vacuum work so the
    // switch log stops growing.
    void runRegulationFor(std::uint64_t ms)
    {
        const std::uint64_t end = platform::Clock::instance().nowMs() + ms;
        while (platform::Clock::instance().nowMs() < end)
            std::this_thread::yield();
        vacuum.stopVacuumWork();
    }
};

using Switches = std::vector<std::pair<unsigned long, std::intptr_t>>;

} // namespace

TEST_F(TransClassVacuumTest, InitSendsSamplesAndConversionTimeFirst)
{
    // 99 samples are limited to 63 before sending, while the conversion time of 300 goes out
    // unchanged, and both precede INIT.
    configuration.mFactory.mVacuumModuleSamples.value[0] = 99;
    configuration.mFactory.mVacuumModuleConversionTime.value[0] = 300;
    StdStreamCapture out(STDOUT_FILENO);
    openModules();
    EXPECT_EQ(request(ENUM_OVEN_COMMON_MOD_INIT), 0);
    EXPECT_TRUE(out.text().contains("VACUUM FACTORY: SAMPLES=63 CONVERSION TIME=300\n"));
    EXPECT_TRUE(out.text().contains("ENUM_OVEN_COMMON_MOD_INIT TransClassVacuum\n"));
    EXPECT_EQ(simVacuum.getSampleCount(), 63);
    EXPECT_EQ(simVacuum.getCyclePeriod(), 300);
    EXPECT_EQ(oven.getRequestLog().requestsTo(mcucVacuum),
              (std::vector<unsigned long>{ENUM_VAC_MOD_SET_SAMPLE_COUNT, ENUM_VAC_MOD_SET_CYCLE_PERIOD,
                                          ENUM_OVEN_COMMON_MOD_INIT}));
}

TEST_F(TransClassVacuumTest, AnImplausibleNominalFallsBackToAmbientPressure)
{
    // A nominal of 1200 hPa is rejected, and the ambient 1013 hPa is used with zero bias.
    configuration.mFactory.mVacuumModuleVacCal.value[0] = 1200;
    StdStreamCapture out(STDOUT_FILENO);
    openModules();
    int nominal = 0;
    EXPECT_EQ(readInt(ENUM_VAC_PRESIOGETMAX, nominal), 0);
    EXPECT_EQ(nominal, 1013);
    EXPECT_TRUE(out.text().contains("NVC_RELATIVE_VACUUM RESET NOM 1013 hPa 0 secs BIAS(OFFSET) 0 hPa\n"));
}

TEST_F(TransClassVacuumTest, PressureIsAnsweredInPercentOfTheNominalVacuum)
{
    configuration.mFactory.mVacuumModuleVacCal.value[0] = 1000;
    configuration.mFactory.mVacuumModuleVacOff.value[0] = 5;
    openModules();
    struct Case
    {
        double vacuum;
        int percent;
        int pressure;
    };
    // Percent is the biased reading over the nominal: 970 plus the bias of 5 is 975, which is 97%
    // of 1000. 975 already reads as the full 100%, and getLastPressure returns the unbiased hPa.
    const Case cases[] = {{975, 100, 975}, {970, 97, 970}, {500, 50, 500}, {0, 0, 0}};
    for (const Case& c : cases) {
        simVacuum.setVacuum(c.vacuum);
        int percent = -1;
        EXPECT_EQ(readInt(ENUM_VAC_PRESIOGET, percent), 0);
        EXPECT_EQ(percent, c.percent) << c.vacuum;
        EXPECT_EQ(readInt(ENUM_VAC_MOD_GET_A_PRESS_AV, percent), 0);
        EXPECT_EQ(percent, c.percent) << c.vacuum;
        int pressure = 0;
        vacuum.getLastPressure(pressure, percent);
        EXPECT_EQ(pressure, c.pressure);
        EXPECT_EQ(percent, c.percent);
    }
}

TEST_F(TransClassVacuumTest, APressureChangeIsLoggedOnce)
{
    configuration.mFactory.mVacuumModuleVacCal.value[0] = 1000;
    configuration.mFactory.mVacuumModuleVacOff.value[0] = 5;
    openModules();
    simVacuum.setVacuum(612);
    StdStreamCapture out(STDOUT_FILENO);
    int percent = 0;
    readInt(ENUM_VAC_PRESIOGET, percent);
    readInt(ENUM_VAC_PRESIOGET, percent);
    // 612 plus the bias of 5 gives 617, which is 61% of 1000; the second read with the same value
    // prints nothing.
    EXPECT_EQ(out.text().count("ENUM_VAC_PRESIOGET native 612 (biased 617) hPa => internal 61% (only on change)\n"), 1);
}

TEST_F(TransClassVacuumTest, ReadsWithoutOutputAreInvalid)
{
    openModules();
    StdStreamCapture err(STDERR_FILENO);
    // Without an output pointer both reads fail with EINVAL before anything reaches a module.
    EXPECT_EQ(request(ENUM_VAC_PRESIOGET), EINVAL);
    EXPECT_EQ(request(ENUM_VAC_PRESIOGETEVACTIME), EINVAL);
    EXPECT_TRUE(err.text().contains("ENUM_VAC_PRESIOGET failed\n"));
    EXPECT_TRUE(err.text().contains("ENUM_VAC_PRESIOGETEVACTIME failed\n"));
    EXPECT_TRUE(oven.getRequestLog().entries().empty());
}

TEST_F(TransClassVacuumTest, ABusTimeOutIsAnsweredAndLogged)
{
    openModules();
    failModule(mcucVacuum, ETIME, ENUM_VAC_MOD_GET_A_PRESS);
    StdStreamCapture err(STDERR_FILENO);
    int percent = -1;
    EXPECT_EQ(readInt(ENUM_VAC_PRESIOGET, percent), ETIME);
    // On a bus timeout the output keeps its old -1 and the timeout counter goes to 1.
    EXPECT_EQ(percent, -1);
    EXPECT_TRUE(err.text().contains("FAULT @ getCorrectedPressure (bad result)!\n"));
    EXPECT_EQ(vacuum.getTimeoutCount(), 1u);
}

TEST_F(TransClassVacuumTest, SwitchingOnStartsThePumpBeforeTheValves)
{
    openModules();
    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_EQ(request(ENUM_VAC_PRESUIOUMODE, PRESIOMODEON), 0);
    // The pump starts first, then the vacuum valve opens, and the out valve request carries 0.
    EXPECT_EQ(
        switches(),
        (Switches{{ENUM_NT_MOD_SET_VACUUM_PUMP, 1}, {ENUM_VAC_MOD_SET_VAC_VALVE, 1}, {ENUM_VAC_MOD_SET_OUT_VALVE, 0}}));
    EXPECT_TRUE(
        out.text().contains("TransClassVacuum::switchVacuum(bPump = true, bVacValve = true, bOutValve = true)\n"));
    // Ten simulated seconds of pumping take the chamber above 900 hPa.
    clock.advance(10000);
    EXPECT_GT(simVacuum.getVacuum(), 900);
}

TEST_F(TransClassVacuumTest, SwitchingOffVentsBeforeThePumpStops)
{
    openModules();
    ASSERT_EQ(request(ENUM_VAC_PRESUIOUMODE, PRESIOMODEON), 0);
    clock.advance(10000);
    oven.getRequestLog().clear();
    EXPECT_EQ(request(ENUM_VAC_PRESUIOUMODE, PRESIOMODEOFF), 0);
    // Switching off reverses the order: the vacuum valve closes, the out valve gets 1, then the
    // pump stops. This vents the chamber below 1 hPa within 20 simulated seconds.
    EXPECT_EQ(
        switches(),
        (Switches{{ENUM_VAC_MOD_SET_VAC_VALVE, 0}, {ENUM_VAC_MOD_SET_OUT_VALVE, 1}, {ENUM_NT_MOD_SET_VACUUM_PUMP, 0}}));
    clock.advance(20000);
    EXPECT_LT(simVacuum.getVacuum(), 1);
}

TEST_F(TransClassVacuumTest, ARefusedPumpStopsTheSwitching)
{
    openModules();
    failModule(mcucPower, EIO, ENUM_NT_MOD_SET_VACUUM_PUMP);
    // A refused pump request returns its EIO, and no valve is switched.
    EXPECT_EQ(request(ENUM_VAC_PRESUIOUMODE, PRESIOMODEON), EIO);
    EXPECT_TRUE(oven.getRequestLog().requestsTo(mcucVacuum).empty());
}

TEST_F(TransClassVacuumTest, AnUnknownModeChangesNothing)
{
    openModules();
    StdStreamCapture err(STDERR_FILENO);
    // Mode 3 is not one of the handled modes, so the request fails with EINVAL and nothing is
    // sent.
    EXPECT_EQ(request(ENUM_VAC_PRESUIOUMODE, 3), EINVAL);
    EXPECT_TRUE(err.text().contains("ENUM_VAC_PRESUIOUMODE (3) failed\n"));
    EXPECT_TRUE(oven.getRequestLog().entries().empty());
}

TEST_F(TransClassVacuumTest, IgnoredRequestsReachNoModule)
{
    openModules();
    int data = 7;
    // These requests are accepted with 0 but reach no module, and the data read leaves 7 in place.
    EXPECT_EQ(request(ENUM_VAC_PRESIOSETIFBOX, 1), 0);
    EXPECT_EQ(request(ENUM_VAC_PRESIOSETDATA, 1), 0);
    EXPECT_EQ(readInt(ENUM_VAC_PRESIOGETDATA, data), 0);
    EXPECT_EQ(data, 7);
    EXPECT_TRUE(oven.getRequestLog().entries().empty());
}

TEST_F(TransClassVacuumTest, TheLiftReferenceRunLocksAllButThePressure)
{
    configuration.mFactory.mVacuumModuleVacCal.value[0] = 1000;
    openModules();
    // With a nominal of 1000, the reading of 495 gives 50%, which is remembered.
    simVacuum.setVacuum(495);
    int percent = 0;
    ASSERT_EQ(readInt(ENUM_VAC_PRESIOGET, percent), 0);
    lift.referenceRun = true;
    simVacuum.setVacuum(0);
    oven.getRequestLog().clear();
    StdStreamCapture out(STDOUT_FILENO);
    percent = 0;
    // During the reference run the pressure read returns the remembered 50% without a bus request,
    // even though the chamber now reads 0. A mode change is refused with 11.
    EXPECT_EQ(readInt(ENUM_VAC_PRESIOGET, percent), 0);
    EXPECT_EQ(percent, 50);
    EXPECT_EQ(request(ENUM_VAC_PRESUIOUMODE, PRESIOMODEON), 11);
    EXPECT_TRUE(oven.getRequestLog().entries().empty());
    EXPECT_TRUE(out.text().contains(
        "TransClassVacuum::ioctlDevice(26121/0x6609) locked due to the current lift reference run\n"));
}

TEST_F(TransClassVacuumTest, RegulationHoldsTheSetValue)
{
    configuration.mFactory.mVacuumModuleVacCal.value[0] = 950;
    simVacuum.setLeakPerSecond(2);
    openModules();
    StdStreamCapture out(STDOUT_FILENO);
    // Set value 800 against a nominal of 950; the leak of 2 hPa per second makes the valve cycle.
    EXPECT_EQ(request(ENUM_VAC_PRESIOREGVAL, 800), 0);
    EXPECT_EQ(request(ENUM_VAC_PRESUIOUMODE, PRESIOMODEREG), 0);
    runRegulationFor(120000);
    EXPECT_TRUE(out.text().contains("VACUUM REGULATION STARTED\n"));
    EXPECT_TRUE(out.text().contains("REGULATE START: NOM=950 OFF=0 (hPa)\n"));
    EXPECT_TRUE(out.text().contains("DELTA=9 NOM=950 (hPa) OVER=false [-1]\n"));
    const Switches sent = switches();
    // Switches come in groups of three, so index 1 is the first vacuum valve request (open) and
    // index 4 the second (closed).
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(sent[1], (std::pair<unsigned long, std::intptr_t>{ENUM_VAC_MOD_SET_VAC_VALVE, 1}));
    EXPECT_EQ(sent[4], (std::pair<unsigned long, std::intptr_t>{ENUM_VAC_MOD_SET_VAC_VALVE, 0}));
    const double held = simVacuum.getVacuum();
    // After two simulated minutes the chamber stays within a band around the set value of 800.
    EXPECT_GT(held, 780);
    EXPECT_LT(held, 860);
}

TEST_F(TransClassVacuumTest, RestartingTheRegulationKeepsTheSetValue)
{
    openModules();
    ASSERT_EQ(request(ENUM_VAC_PRESIOREGVAL, 700), 0);
    ASSERT_EQ(request(ENUM_VAC_PRESUIOUMODE, PRESIOMODEREG), 0);
    // A second regulation request keeps the set value of 700 given before.
    ASSERT_EQ(request(ENUM_VAC_PRESUIOUMODE, PRESIOMODEREG), 0);
    runRegulationFor(60000);
    EXPECT_NEAR(simVacuum.getVacuum(), 700, 25);
}

TEST_F(TransClassVacuumTest, SwitchingOnEndsTheRegulation)
{
    openModules();
    ASSERT_EQ(request(ENUM_VAC_PRESIOREGVAL, 500), 0);
    ASSERT_EQ(request(ENUM_VAC_PRESUIOUMODE, PRESIOMODEREG), 0);
    // Switching on during regulation ends it, so the chamber pumps past 900 hPa instead of
    // stopping near 500.
    ASSERT_EQ(request(ENUM_VAC_PRESUIOUMODE, PRESIOMODEON), 0);
    clock.advance(30000);
    EXPECT_GT(simVacuum.getVacuum(), 900);
}

TEST_F(TransClassVacuumTest, RegulationClosesTheValveOnlyAfterTheFirstOvershoot)
{
    configuration.mFactory.mVacuumModuleVacCal.value[0] = 950;
    simVacuum.setBias(0);
    openModules();
    simVacuum.scriptReadings({700, 805, 810, 805, 800});
    ASSERT_EQ(request(ENUM_VAC_PRESIOREGVAL, 800), 0);
    ASSERT_EQ(request(ENUM_VAC_PRESUIOUMODE, PRESIOMODEREG), 0);
    runRegulationFor(10000);
    // Each reading that acts sends the pump, vacuum valve and out valve requests as one group, so
    // the five scripted readings give four groups.
    const std::pair<unsigned long, std::intptr_t> pumpOn{ENUM_NT_MOD_SET_VACUUM_PUMP, 1};
    const std::pair<unsigned long, std::intptr_t> outClosed{ENUM_VAC_MOD_SET_OUT_VALVE, 0};
    const std::pair<unsigned long, std::intptr_t> valveOpen{ENUM_VAC_MOD_SET_VAC_VALVE, 1};
    const std::pair<unsigned long, std::intptr_t> valveClosed{ENUM_VAC_MOD_SET_VAC_VALVE, 0};
    // 700 evacuates, 805 changes nothing, 810 closes, 805 closes once more,
    // 800 evacuates again.
    EXPECT_EQ(switches(), (Switches{pumpOn, valveOpen, outClosed, pumpOn, valveClosed, outClosed, pumpOn, valveClosed,
                                    outClosed, pumpOn, valveOpen, outClosed}));
}
