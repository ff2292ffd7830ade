/*
 * Runs the vacuum calibration of the vacuum fixture from start to end. Each test starts it by a
 * request or by startCoreCalibration and calls finishWork. It then reads the outcome from the
 * states and errors reported to core, the printed log, the factory configuration, and the lift and
 * valves. Each test starts from a nominal vacuum of 950 hPa and an offset of 3 hPa, so a finished
 * calibration visibly replaces both. The failing cases stop the lift, pump, bus, heating or a
 * valve and check which error codes reach core and that the stored nominal stays.
 */
#include "tests/support/board/VacuumBoardFixture.h"

#include "tests/support/StdStreamCapture.h"

#include <QRegExp>

#include <cerrno>
#include <unistd.h>

using testsupport::StdStreamCapture;

namespace {

// Cooling is the only state a successful calibration reports in these tests.
const int mciCooling = OZR_BRX2::ST_COOLING;

class TransClassVacuumCalibrationTest : public VacuumBoardFixture
{
protected:
    TransClassVacuumCalibrationTest()
    {
        configuration.mFactory.mVacuumModuleVacCal.value[0] = 950;
        configuration.mFactory.mVacuumModuleVacOff.value[0] = 3;
    }

    // Reads the nominal vacuum; the result code is ignored, so a failed read shows as 0.
    int nominal()
    {
        int value = 0;
        readInt(ENUM_VAC_PRESIOGETMAX, value);
        return value;
    }
};

} // namespace

TEST_F(TransClassVacuumCalibrationTest, TheRelativeVacuumBecomesTheNominalVacuum)
{
    openModules();
    StdStreamCapture out(STDOUT_FILENO);
    // The calibrate request is accepted at once with 0, and the calibration itself runs until
    // finishWork returns.
    EXPECT_EQ(request(ENUM_VAC_PRESIOCALIBRATE), 0);
    finishWork();
    EXPECT_EQ(core.getStates(), std::vector<int>{mciCooling});
    EXPECT_TRUE(core.getErrors().empty());
    const QString text = out.text();
    EXPECT_TRUE(text.contains("VACUUM CALIBRATION STARTED\n"));
    // The measured bias of 5 hPa replaces the configured 3 and is stored as the new offset.
    EXPECT_TRUE(text.contains("NVC_START_VACUUM: RETRIEVED BIAS (OFFSET) 5 hPa\n"));
    EXPECT_TRUE(text.contains("\n\t===============\n\tVACUUM [0] DONE\n\t===============\n"));
    EXPECT_TRUE(text.contains("Leaving calibration loop (READY)...\n"));
    EXPECT_FALSE(text.contains("NVC_VACUUM_TEMP"));
    // The nominal is measured, so only a band around 980 hPa is checked. It has to match both the
    // configuration and the value written to factory.xml.
    EXPECT_NEAR(nominal(), 980, 3);
    EXPECT_EQ(configuration.mFactory.mVacuumModuleVacCal.value[0], nominal());
    EXPECT_EQ(configuration.mFactory.mVacuumModuleVacOff.value[0], 5);
    EXPECT_GT(configuration.mFactory.mVacuumModuleVacTime.value[0], 0);
    EXPECT_TRUE(dir.read("factory.xml").contains("VacCal=\"" + QByteArray::number(nominal()) + "\""));
    // Afterwards the lift is back at 0, the chamber is vented through the out valve and the vacuum
    // valve is closed.
    EXPECT_EQ(lift.position, 0);
    EXPECT_FALSE(vacuum.isCalibrationRunning());
    EXPECT_TRUE(simVacuum.isOutValveOpen());
    EXPECT_FALSE(simVacuum.isVacuumValveOpen());
}

TEST_F(TransClassVacuumCalibrationTest, AHighBiasIsWarnedAboutAndNotTaken)
{
    // A bias of 25 hPa is reported as too high, and the stored offset becomes 0 rather than
    // keeping 3 or taking 25.
    simVacuum.setBias(25);
    openModules();
    StdStreamCapture err(STDERR_FILENO);
    ASSERT_EQ(request(ENUM_VAC_PRESIOCALIBRATE), 0);
    finishWork();
    EXPECT_TRUE(err.text().contains("NVC_START_VACUUM (ERROR): BIAS (OFFSET) 25 hPa seems to be pretty high!\n"));
    EXPECT_EQ(configuration.mFactory.mVacuumModuleVacOff.value[0], 0);
}

TEST_F(TransClassVacuumCalibrationTest, TheCompleteCalibrationMeasuresEvacuationAndLeakage)
{
    // With the evacuation measurement on, this run also goes through heating, evacuation and the
    // leakage test.
    configuration.mFactory.mVacuumModuleEvacMeas.value[0] = true;
    controlUnit.measured = 4100;
    simVacuum.setLeakPerSecond(0.5);
    openModules();
    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_EQ(vacuum.startCoreCalibration(), 0);
    finishWork();
    EXPECT_EQ(core.getStates(), std::vector<int>{mciCooling});
    EXPECT_TRUE(core.getErrors().empty());
    // The control unit is left with set point 4500, security on and not held.
    EXPECT_EQ(controlUnit.regulatorSetPoint, 4500);
    EXPECT_TRUE(controlUnit.securityOn);
    EXPECT_FALSE(controlUnit.held);
    const QString text = out.text();
    EXPECT_TRUE(text.contains("\n\tEVACUATION [0] DONE\n"));
    EXPECT_TRUE(text.contains("NVC_LEAKAGE START @"));
    EXPECT_TRUE(text.contains("=> true\n"));
    EXPECT_TRUE(text.contains("\n\tLEAKAGE [0] DONE\n"));
    EXPECT_GT(configuration.mFactory.mVacuumModuleEvacTime.value[0], 0);
    EXPECT_TRUE(configuration.mFactory.mVacuumModuleLeakSuccess.value[0]);
    // The test time stamp is stored as text of 19 characters.
    EXPECT_EQ(configuration.mFactory.mVacuumModuleTestTimeStamp.value[0].size(), 19);
    int result = 0;
    EXPECT_EQ(readInt(ENUM_VAC_PRESIOGETLEAKRES, result), 0);
    // Leak result 1 answers the success recorded above.
    EXPECT_EQ(result, 1);
}

TEST_F(TransClassVacuumCalibrationTest, ALeakingChamberFailsTheLeakageTestEarly)
{
    // LeakDiff 10 sets the pass threshold to 90% of the 950 hPa nominal, which a leak of 5 hPa per
    // second drops below.
    configuration.mFactory.mVacuumModuleLeakDiff.value[0] = 10;
    configuration.mFactory.mVacuumModuleLeakSuccess.value[0] = true;
    simVacuum.setLeakPerSecond(5);
    openModules();
    StdStreamCapture out(STDOUT_FILENO);
    ASSERT_EQ(request(ENUM_VAC_PRESIOSTARTLEAK, 0), 0);
    finishWork();
    EXPECT_TRUE(out.text().contains("THRESHOLD 90%\n"));
    EXPECT_TRUE(out.text().contains(" of 950 hPa => false\n"));
    EXPECT_FALSE(out.text().contains("LEAKAGE TIME STAMP"));
    // A failed leakage test clears the success flag that was set beforehand and writes no time
    // stamp.
    EXPECT_FALSE(configuration.mFactory.mVacuumModuleLeakSuccess.value[0]);
    EXPECT_EQ(core.getStates(), std::vector<int>{mciCooling});
}

TEST_F(TransClassVacuumCalibrationTest, RequestsDuringTheCalibrationAreRefused)
{
    openModules();
    // Closing the gate holds the calibration at the lift, so the requests below meet a running
    // calibration.
    lift.closeGate();
    ASSERT_EQ(vacuum.startCoreCalibration(), 0);
    ASSERT_TRUE(lift.waitAtGate());
    StdStreamCapture out(STDOUT_FILENO);
    int value = 0;
    EXPECT_EQ(readInt(ENUM_VAC_PRESIOISCALI, value), 0);
    EXPECT_EQ(value, 1);
    // While the calibration runs, reads and mode changes are refused with 11 and a second start
    // fails the same way. The running flag and the old nominal of 950 can still be read.
    EXPECT_EQ(readInt(ENUM_VAC_PRESIOGET, value), 11);
    EXPECT_EQ(request(ENUM_VAC_PRESUIOUMODE, PRESIOMODEON), 11);
    EXPECT_EQ(request(ENUM_VAC_PRESIOCALIBRATE), 11);
    EXPECT_EQ(vacuum.startCoreCalibration(), 11);
    EXPECT_EQ(readInt(ENUM_VAC_PRESIOGETMAX, value), 0);
    EXPECT_EQ(value, 950);
    EXPECT_TRUE(out.text().contains("VACUUM CALIBRATION START HAS FAILED\n"));
    StdStreamCapture refusals(STDOUT_FILENO);
    // Across thirty further refusals the lock message appears exactly once in this capture, not
    // once per request.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(request(ENUM_VAC_PRESUIOUMODE, PRESIOMODEOFF), 11);
    EXPECT_EQ(refusals.text().count("TransClassVacuum::ioctlDevice(26121/0x6609) locked due to the running "
                                    "calibration\n"),
              1);
    EXPECT_TRUE(simVacuum.isOutValveOpen());
    // Opening the gate lets the held calibration finish, after which the running flag reads 0.
    lift.openGate();
    finishWork();
    EXPECT_EQ(readInt(ENUM_VAC_PRESIOISCALI, value), 0);
    EXPECT_EQ(value, 0);
}

TEST_F(TransClassVacuumCalibrationTest, ALiftThatDoesNotCloseEndsWithTimeOutAndNotClosed)
{
    // The lift never closes, so the calibration gives up after its 150-second wait. It reports
    // errors 94 then 93 and no state, and opens the lift once.
    lift.closes = false;
    openModules();
    StdStreamCapture err(STDERR_FILENO);
    ASSERT_EQ(vacuum.startCoreCalibration(), 0);
    finishWork();
    EXPECT_EQ(core.getErrors(), (std::vector<int>{94, 93}));
    EXPECT_TRUE(core.getStates().empty());
    EXPECT_TRUE(err.text().contains("Leaving calibration (lift) loop (timeout 150 secs)...\n"));
    EXPECT_EQ(lift.opened, 1);
}

TEST_F(TransClassVacuumCalibrationTest, ABlockedLiftEndsWithBlockedAndNotClosed)
{
    lift.closes = false;
    // A blocked lift ends the wait with error 10 before 93.
    lift.state = IVacuumLiftPartner::mciLiftStateBlock;
    openModules();
    StdStreamCapture err(STDERR_FILENO);
    ASSERT_EQ(vacuum.startCoreCalibration(), 0);
    finishWork();
    EXPECT_EQ(core.getErrors(), (std::vector<int>{10, 93}));
    EXPECT_TRUE(err.text().contains("FAULT @ calibration (lift) loop (lift blocked)!\n"));
}

TEST_F(TransClassVacuumCalibrationTest, AFailedLiftRequestEndsWithNotClosed)
{
    // A failing close request reports only 93.
    lift.closeError = EIO;
    openModules();
    StdStreamCapture err(STDERR_FILENO);
    ASSERT_EQ(vacuum.startCoreCalibration(), 0);
    finishWork();
    EXPECT_EQ(core.getErrors(), std::vector<int>{93});
    EXPECT_TRUE(err.text().contains("LEAVING after calibration (lift) loop (bad result, state 1)!\n"));
}

TEST_F(TransClassVacuumCalibrationTest, WithoutLiftTheCalibrationCannotRun)
{
    // Without a lift partner the start is still accepted, but the run fails with error 2.
    vacuum.setLiftPartner(nullptr);
    openModules();
    StdStreamCapture err(STDERR_FILENO);
    ASSERT_EQ(vacuum.startCoreCalibration(), 0);
    finishWork();
    EXPECT_EQ(core.getErrors(), std::vector<int>{2});
    EXPECT_TRUE(err.text().contains("FATAL ERROR # 617 @ module_if/Translation/TransClassVacuumCalibration\n"));
}

TEST_F(TransClassVacuumCalibrationTest, AWeakPumpTimesOutIntoAFailedCalibration)
{
    // With the reachable vacuum set to 500, the vacuum step times out and reports error 3. The old
    // nominal of 950 stays, and the lift returns to 0.
    simVacuum.setReachable(500);
    openModules();
    StdStreamCapture err(STDERR_FILENO);
    ASSERT_EQ(request(ENUM_VAC_PRESIOCALIBRATE), 0);
    finishWork();
    EXPECT_EQ(core.getErrors(), std::vector<int>{3});
    EXPECT_TRUE(core.getStates().empty());
    EXPECT_TRUE(err.text().contains("Gently leaving calibration loop (timeout 151 secs)...\n"));
    EXPECT_EQ(configuration.mFactory.mVacuumModuleVacCal.value[0], 950);
    EXPECT_EQ(lift.position, 0);
}

TEST_F(TransClassVacuumCalibrationTest, ABusTimeOutFailsTheCalibration)
{
    openModules();
    // A timed-out averaged pressure read fails the calibration with the same error 3.
    failModule(mcucVacuum, ETIME, ENUM_VAC_MOD_GET_A_PRESS_AV);
    ASSERT_EQ(request(ENUM_VAC_PRESIOCALIBRATE), 0);
    finishWork();
    EXPECT_EQ(core.getErrors(), std::vector<int>{3});
    EXPECT_TRUE(core.getStates().empty());
}

TEST_F(TransClassVacuumCalibrationTest, RefusedHeatingFailsTheEvacuationMeasurement)
{
    // A refused heating request fails the evacuation time measurement, again with error 3, and the
    // lift still returns to 0.
    controlUnit.accepts = false;
    openModules();
    StdStreamCapture err(STDERR_FILENO);
    ASSERT_EQ(request(ENUM_VAC_PRESIOCALCEVACTIME, 0), 0);
    finishWork();
    EXPECT_EQ(core.getErrors(), std::vector<int>{3});
    EXPECT_TRUE(core.getStates().empty());
    EXPECT_TRUE(err.text().contains("Leaving calibration (control) heating failed...\n"));
    EXPECT_EQ(lift.position, 0);
}

TEST_F(TransClassVacuumCalibrationTest, WithBothFurtherStepsDisabledTheRelativeVacuumCompletesIt)
{
    // The evacuation measurement stays unset and the leakage test is turned off, so the run ends
    // after the relative vacuum.
    vacuum.enableLeakageTest(false);
    openModules();
    StdStreamCapture out(STDOUT_FILENO);
    ASSERT_EQ(vacuum.startCoreCalibration(), 0);
    finishWork();
    EXPECT_EQ(core.getStates(), std::vector<int>{mciCooling});
    EXPECT_TRUE(out.text().contains("\n\tVACUUM [0] DONE\n"));
    EXPECT_FALSE(out.text().contains("NVC_VACUUM_TEMP"));
    EXPECT_FALSE(out.text().contains("NVC_LEAKAGE"));
}

TEST_F(TransClassVacuumCalibrationTest, ARefusedValveFailsTheCalibration)
{
    openModules();
    // A refused vacuum valve fails with error 3 and leaves the nominal at 950.
    failModule(mcucVacuum, EIO, ENUM_VAC_MOD_SET_VAC_VALVE);
    ASSERT_EQ(request(ENUM_VAC_PRESIOCALIBRATE), 0);
    finishWork();
    EXPECT_EQ(core.getErrors(), std::vector<int>{3});
    EXPECT_TRUE(core.getStates().empty());
    EXPECT_EQ(configuration.mFactory.mVacuumModuleVacCal.value[0], 950);
}

TEST_F(TransClassVacuumCalibrationTest, TheRelativeVacuumIsTakenAfterTheStableSamples)
{
    // Nine stable samples are required, so the scripted readings print nine STABLE lines numbered
    // up to 009 before the nominal of 899 is taken and stored.
    configuration.mFactory.mVacuumModuleStableSamples.value[0] = 9;
    simVacuum.setBias(0);
    simVacuum.scriptReadings({0, 900});
    openModules();
    StdStreamCapture out(STDOUT_FILENO);
    ASSERT_EQ(request(ENUM_VAC_PRESIOCALIBRATE), 0);
    finishWork();
    const QString text = out.text();
    EXPECT_EQ(text.count(QRegExp("NVC_RELATIVE_VACUUM: @\\d{3} STABLE @\\d{3}\n")), 9);
    EXPECT_TRUE(text.contains("STABLE @009\n"));
    EXPECT_TRUE(text.contains("NVC_RELATIVE_VACUUM NOM 899 hPa "));
    EXPECT_EQ(configuration.mFactory.mVacuumModuleVacCal.value[0], 899);
}
