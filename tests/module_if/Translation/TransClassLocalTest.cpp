/*
 * Tests TransClassLocal, which regulates the chassis fans from their sensors, checks LM35
 * over-temperature limits and drives six LEDs from a per-state pattern table, all from its own
 * thread. BoardFixture supplies the simulated board files, the oven, the bus lock and the work
 * directory. StepClock holds that thread at each sleep, so the tests advance it a counted number
 * of sleeps at a time. FakeTranslation collects the core errors the module raises. Each test first
 * sets factory values in configuration, then calls start(), and only then steps the clock.
 */
#include "module_if/Translation/TransClassLocal.h"

#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/A5_GPIO_Control.h"
#include "module_if/Translation/ILocalTranslationLayer.h"
#include "module_if/Translation/TransClassTemperature.h"
#include "sim/SimLocalModule.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/BoardFixture.h"
#include "tests/support/board/StepClock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <mutex>
#include <unistd.h>
#include <vector>

using testsupport::StdStreamCapture;

namespace {

// Clock sleeps per control step as the tests count them, so runSteps(3) advances 12 sleeps.
const int mciSleepsPerStep = 4;
// Two LED updates fall in each control step of four sleeps.
const int mciSleepsPerLedUpdate = 2;
// Node address under which SimLocalModule is registered and openDevice is called.
const unsigned char mcucLocal = 0xF0;

// Stands in for the translation layer: core states are dropped and core errors are recorded for
// the assertions.
class FakeTranslation : public ILocalTranslationLayer
{
public:
    void setCoreAppState(OZR_BRX2::CoreStates) override {}
    // The mutex guards mErrors because errors can be raised from the module's thread while the
    // test reads them.
    void setCoreAppError(OZR_BRX2::CoreErrors error) override
    {
        std::lock_guard<std::mutex> locker(mMutex);
        mErrors.push_back(error);
    }
    // Stays null unless a test sets it; the oven type 5 test relies on that.
    TransClassTemperature* getFirstTemperatureModule() override { return mpTemperature; }
    void setTemperatureModule(TransClassTemperature* module) { mpTemperature = module; }

    std::vector<int> getErrors()
    {
        std::lock_guard<std::mutex> locker(mMutex);
        return mErrors;
    }

private:
    std::mutex mMutex;
    std::vector<int> mErrors;
    TransClassTemperature* mpTemperature = nullptr;
};

using Factory = AutoGenIf_Factory;

// Pointer-to-member pair so useFan can pick the used flag and sensor name of fan A, B or C by
// index.
struct FanSlots
{
    decltype(Factory::mFanControlAUsed) Factory::*used;
    decltype(Factory::mFanControlATempDevice) Factory::*device;
};

// Index order 0, 1, 2 must match fans A, B, C, the order the QChar('A' + fan) sensor names in
// useFan assume.
const FanSlots mcFanSlots[] = {
    {&Factory::mFanControlAUsed, &Factory::mFanControlATempDevice},
    {&Factory::mFanControlBUsed, &Factory::mFanControlBTempDevice},
    {&Factory::mFanControlCUsed, &Factory::mFanControlCTempDevice},
};

class TransClassLocalTest : public BoardFixture
{
protected:
    ~TransClassLocalTest() override
    {
        // Releases the clock first so a thread held in a sleep can run on and end when closeDevice
        // stops it.
        steps.release();
        module.closeDevice();
    }

    // Fan on the sensor of the same index, at the defaults 40..60 degrees
    // and 20..100.
    void useFan(int fan)
    {
        (configuration.mFactory.*mcFanSlots[fan].used).value = true;
        (configuration.mFactory.*mcFanSlots[fan].device).value = QStringLiteral("L") + QChar('A' + fan);
    }

    void start()
    {
        // Loading the factory settings starts the control thread; the assertion fails if it does
        // not reach its first sleep within the hang bound.
        module.loadFactorySettings(0);
        ASSERT_TRUE(steps.waitUntilSleeping(testsupport::hangBoundMs()));
    }

    // For example, runSteps(2) steps the clock by 8 sleeps.
    void runSteps(int count) { ASSERT_TRUE(steps.step(count * mciSleepsPerStep)); }
    void runLedUpdates(int count) { ASSERT_TRUE(steps.step(count * mciSleepsPerLedUpdate)); }

    sim::SimBoardFiles& board() { return oven.getBoardFiles(); }

    // Snapshot of the six board LEDs; index 0 is LED A of the pattern strings.
    std::vector<bool> leds()
    {
        std::vector<bool> on;
        for (int led = 0; led < TransClassLocal::mciLedCount; ++led)
            on.push_back(board().isLedOn(led));
        return on;
    }

    StepClock steps{mcuStartMs};
    OvenConfiguration configuration;
    FakeTranslation translation;
    // Declared last so the references it takes to translation, lock and configuration outlive it;
    // it is destroyed before them.
    TransClassLocal module{translation, lock, configuration};
};

} // namespace

struct FanPwmCase
{
    int tempLow;
    int tempHigh;
    int temperature;
    int pwm;
};

class FanPwmTest : public ::testing::TestWithParam<FanPwmCase>
{
};

// Only the fan record's limits are set, so the calculation is tested without a board or thread.
TEST_P(FanPwmTest, RegulatesBetweenTheLimits)
{
    TransClassLocal::FanRecord fan;
    fan.tempLow = GetParam().tempLow;
    fan.tempHigh = GetParam().tempHigh;
    fan.pwmMin = 20;
    fan.pwmMax = 100;
    EXPECT_EQ(TransClassLocal::computeFanPwm(fan, GetParam().temperature), GetParam().pwm);
}

// Inside the band the duty is pwmMin plus the share of the band: 50 in 40..60 gives 20 + 80 * 10 /
// 20 = 60, and 41 gives 24. At or below the low limit, -1 included, it is 0; at the high limit it
// is 100. An empty or inverted band (60..60, 70..60) gives pwmMin, 20.
INSTANTIATE_TEST_SUITE_P(Band, FanPwmTest,
                         ::testing::Values(FanPwmCase{40, 60, 50, 60}, FanPwmCase{40, 60, 40, 0},
                                           FanPwmCase{40, 60, 60, 100}, FanPwmCase{40, 60, 41, 24},
                                           FanPwmCase{40, 60, -1, 0}, FanPwmCase{60, 60, 59, 20},
                                           FanPwmCase{70, 60, 10, 20}));

// The log shows settings as the module took them: divisor 99 appears as DIV=20, sensor name LA as
// 'LM35 #1', and the unknown name XX leaves fan B unused with an invalid device.
TEST_F(TransClassLocalTest, FactorySettingsAreLoggedAsTaken)
{
    useFan(0);
    configuration.mFactory.mFanControlBUsed.value = true;
    configuration.mFactory.mFanControlBTempDevice.value = QStringLiteral("XX");
    configuration.mFactory.mFanControlLM35BUsed.value = true;
    configuration.mFactory.mFanControlLM35BTempThreshold.value = 45;
    configuration.mFactory.mFanControlLM35Divisor.value = 99;
    StdStreamCapture out(STDOUT_FILENO);
    start();
    const QByteArray text = out.text();
    EXPECT_TRUE(text.contains("LM35 FACTORY: DIV=20 REF OFF=-5\n"));
    EXPECT_TRUE(text.contains("FAN A FACTORY: USED=true DEV 'LM35 #1' TEMP [40..60] PWM [20..100]\n"));
    EXPECT_TRUE(text.contains("FAN B FACTORY: USED=false DEV '---invalid---' TEMP [40..60] PWM [20..100]\n"));
    EXPECT_TRUE(text.contains("LM35 B FACTORY: USED=true TEMP=45\n"));
    EXPECT_TRUE(text.contains("LED CONTROL: DISABLED\n"));
    EXPECT_TRUE(text.contains("CHASSIS TEMPERATURE CONTROL STARTED\n"));
    EXPECT_TRUE(text.contains("TransClassLocal::virtualLoop("));
}

TEST_F(TransClassLocalTest, LedTableIsLoggedWhenEnabled)
{
    configuration.mFactory.mLedControlEnabled.value = true;
    configuration.mFactory.mLedControlStReadyLedA.value = 2;
    configuration.mFactory.mLedControlStReadyLedB.value = 1;
    StdStreamCapture out(STDOUT_FILENO);
    start();
    const QByteArray text = out.text();
    EXPECT_TRUE(text.contains("LED CONTROL: ENABLED\n"));
    EXPECT_TRUE(text.contains("LED CONTROL: STATE 00\tPATTERN A2 B1 C0 D0 E0 F0 \n"));
    EXPECT_TRUE(text.contains("LED CONTROL: STATE 13\tPATTERN A0 B0 C0 D0 E0 F0 \n"));
    EXPECT_EQ(module.formatLedPattern(0), "A2 B1 C0 D0 E0 F0 ");
}

// With no fan, LM35 or LED control enabled, no thread starts, so the clock never sees a sleep and
// the wait of 100 times out.
TEST_F(TransClassLocalTest, NothingEnabledStartsNoThread)
{
    StdStreamCapture out(STDOUT_FILENO);
    module.loadFactorySettings(0);
    EXPECT_FALSE(steps.waitUntilSleeping(100));
    EXPECT_FALSE(out.text().contains("CHASSIS TEMPERATURE CONTROL STARTED\n"));
}

// The duty cycle written is the PWM percentage times 10000: 60 gives 600000. Fan A is evaluated
// again only every third step, hence runSteps(3) after each change; 30 is below the band and turns
// it off.
TEST_F(TransClassLocalTest, FanFollowsItsSensor)
{
    useFan(0);
    board().setChassisTemperature(0, 50);
    start();
    runSteps(1);
    EXPECT_EQ(board().getFanDutyCycle(0), 600000);
    board().setChassisTemperature(0, 60);
    runSteps(3);
    EXPECT_EQ(board().getFanDutyCycle(0), 1000000);
    board().setChassisTemperature(0, 30);
    runSteps(3);
    EXPECT_EQ(board().getFanDutyCycle(0), 0);
    EXPECT_TRUE(translation.getErrors().empty());
}

TEST_F(TransClassLocalTest, ChamberDrivesTheFansOfOvenType5)
{
    // Ident type 5 makes the chamber temperature drive the fans; fan B is first evaluated in step
    // 2.
    configuration.mFactory.mIdentType.value = 5;
    useFan(1);
    start();
    runSteps(2);
    // No temperature module: the chamber counts as 299 degrees.
    EXPECT_EQ(board().getFanDutyCycle(1), 1000000);
}

TEST_F(TransClassLocalTest, ChamberReadingOfTheFirstTemperatureModuleDrivesTheFans)
{
    const unsigned char sensor = 0x20;
    // The sensor module must answer on the bus so the temperature module can read a chamber value
    // before the local module runs.
    oven.addTemperatureModule(sensor, 0);
    configuration.mFactory.mTemperatureModuleCount.value = 1;
    TransClassTemperature temperature(0, lock, configuration);
    ASSERT_TRUE(temperature.openDevice(sensor));
    NodeIdentity identity;
    identity.address = sensor;
    ASSERT_EQ(temperature.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)),
              0);
    oven.setMuffleCelsius(50.0);
    int reading = 0;
    ASSERT_EQ(temperature.ioctlDevice(ENUM_TMP_MOD_GET_TEMP_CURRENT, reinterpret_cast<std::intptr_t>(&reading)), 0);
    // The raw value is in tenths of a degree: 50.0 degrees reads as 500, which places the chamber
    // at 50 in the 40..60 band.
    ASSERT_EQ(temperature.getLastRawTemperature(), 500);
    translation.setTemperatureModule(&temperature);
    configuration.mFactory.mIdentType.value = 5;
    useFan(0);
    start();
    runSteps(1);
    EXPECT_EQ(board().getFanDutyCycle(0), 600000);
    // Ends the thread and clears the pointer here because the fixture destructor runs after the
    // local temperature module is destroyed.
    steps.release();
    module.closeDevice();
    translation.setTemperatureModule(nullptr);
}

class FanFaultTest : public TransClassLocalTest, public ::testing::WithParamInterface<int>
{
};

// Errors 70, 72 and 74 belong to fans A, B and C. Six faulted evaluations pass silently, the
// seventh raises the error, the twelfth still has one, and the thirteenth raises it again.
TEST_P(FanFaultTest, PersistentFaultRaisesTheFanErrorEverySixthTime)
{
    const int fan = GetParam();
    const int errors[] = {70, 72, 74};
    useFan(fan);
    board().setChassisTemperature(fan, 50);
    board().setFanFault(fan, true);
    start();
    // The fan is evaluated every third step, first in step fan + 1.
    runSteps(fan + 1 + 3 * 5);
    EXPECT_TRUE(translation.getErrors().empty());
    runSteps(3);
    EXPECT_EQ(translation.getErrors(), std::vector<int>{errors[fan]});
    runSteps(3 * 5);
    EXPECT_EQ(translation.getErrors().size(), 1u);
    runSteps(3);
    EXPECT_EQ(translation.getErrors(), (std::vector<int>{errors[fan], errors[fan]}));
}

INSTANTIATE_TEST_SUITE_P(Fans, FanFaultTest, ::testing::Values(0, 1, 2));

// At 30 degrees the fan is off, so ten faulted evaluations count for nothing.
TEST_F(TransClassLocalTest, FaultOfAFanThatIsOffRaisesNothing)
{
    useFan(0);
    board().setChassisTemperature(0, 30);
    board().setFanFault(0, true);
    start();
    runSteps(3 * 10);
    EXPECT_TRUE(translation.getErrors().empty());
    EXPECT_EQ(board().getFanDutyCycle(0), 0);
}

// Six faulted evaluations, one clean, then six faulted again raise nothing; the seventh after the
// clean one raises 70, so the clean evaluation reset the count.
TEST_F(TransClassLocalTest, FaultThatClearsRestartsTheCount)
{
    useFan(0);
    board().setChassisTemperature(0, 50);
    board().setFanFault(0, true);
    start();
    runSteps(1 + 3 * 5);
    board().setFanFault(0, false);
    runSteps(3);
    board().setFanFault(0, true);
    runSteps(3 * 6);
    EXPECT_TRUE(translation.getErrors().empty());
    runSteps(3);
    EXPECT_EQ(translation.getErrors(), std::vector<int>{70});
}

TEST_F(TransClassLocalTest, OverTemperatureRaisesTheSensorError)
{
    // LM35 B is evaluated in step 2; its reading of 45 above the threshold of 40 logs the fault on
    // stderr and raises 111.
    configuration.mFactory.mFanControlLM35AUsed.value = true;
    configuration.mFactory.mFanControlLM35BUsed.value = true;
    configuration.mFactory.mFanControlLM35BTempThreshold.value = 40;
    board().setChassisTemperature(1, 45);
    start();
    StdStreamCapture err(STDERR_FILENO);
    runSteps(2);
    EXPECT_TRUE(err.text().contains("TEMP #1 CONTROL: DEV 'LM35 #2' TEMP 45 CRITICAL 40 ### FAULT ###\n"));
    EXPECT_EQ(translation.getErrors(), std::vector<int>{111});
}

// Removing sensor A's file makes its reading -1: fan A goes off and, despite LM35 A's threshold of
// 0, no error is raised, while fan B still runs at 60.
TEST_F(TransClassLocalTest, UnreadableSensorTurnsTheFanOffAndRaisesNothing)
{
    for (int fan = 0; fan < 3; ++fan) {
        useFan(fan);
        board().setChassisTemperature(fan, 50);
    }
    configuration.mFactory.mFanControlLM35AUsed.value = true;
    configuration.mFactory.mFanControlLM35ATempThreshold.value = 0;
    ASSERT_TRUE(QFile::remove(dir.path() + A5_GPIO_Control::mcszChassisTemperature[0]));
    start();
    StdStreamCapture out(STDOUT_FILENO);
    // The tenth fan evaluation is logged: fan A's in step 10.
    runSteps(10);
    EXPECT_TRUE(
        out.text().contains("FAN #0 CONTROL: DEV 'LM35 #1' TEMP -1 PWM 0/100 (ErrFan:false ErrTemp:true Set:true)\n"));
    EXPECT_EQ(board().getFanDutyCycle(0), 0);
    EXPECT_EQ(board().getFanDutyCycle(1), 600000);
    EXPECT_TRUE(translation.getErrors().empty());
}

// Without the pwm0 directory the write for fan A fails; the log still shows the computed 60 but
// with Set:false, and fan B is unaffected.
TEST_F(TransClassLocalTest, FailedPwmWriteShowsInTheLog)
{
    for (int fan = 0; fan < 3; ++fan) {
        useFan(fan);
        board().setChassisTemperature(fan, 50);
    }
    ASSERT_TRUE(QDir(dir.path() + "/sys/class/pwm/pwmchip0/pwm0").removeRecursively());
    start();
    StdStreamCapture out(STDOUT_FILENO);
    runSteps(10);
    EXPECT_TRUE(out.text().contains(
        "FAN #0 CONTROL: DEV 'LM35 #1' TEMP 50 PWM 60/100 (ErrFan:false ErrTemp:false Set:false)\n"));
    EXPECT_EQ(board().getFanDutyCycle(1), 600000);
}

// A missing fault flag file is read as a fault: after seven evaluations, steps 1 through 19, error
// 70 is raised.
TEST_F(TransClassLocalTest, MissingFaultFlagCountsAsAFault)
{
    useFan(0);
    board().setChassisTemperature(0, 50);
    ASSERT_TRUE(QFile::remove(dir.path() + A5_GPIO_Control::mcszFanFault[0]));
    start();
    runSteps(1 + 3 * 6);
    EXPECT_EQ(translation.getErrors(), std::vector<int>{70});
}

// LED A at 2 is lit steadily and B and D at 1 toggle on each update. assignLedState logs the new
// pattern at once but the LEDs change only at the next update.
TEST_F(TransClassLocalTest, LedPatternFollowsTheState)
{
    Factory& factory = configuration.mFactory;
    factory.mLedControlEnabled.value = true;
    factory.mLedControlStInitLedA.value = 2;
    factory.mLedControlStInitLedB.value = 1;
    factory.mLedControlStInitLedD.value = 1;
    factory.mLedControlStReadyLedF.value = 7;
    start();
    // Blinking LEDs of a row start together, off at the first update.
    EXPECT_EQ(leds(), (std::vector<bool>{true, false, false, false, false, false}));
    runLedUpdates(1);
    EXPECT_EQ(leds(), (std::vector<bool>{true, true, false, true, false, false}));
    runLedUpdates(1);
    EXPECT_EQ(leds(), (std::vector<bool>{true, false, false, false, false, false}));
    StdStreamCapture out(STDOUT_FILENO);
    module.assignLedState(OZR_BRX2::ST_READY);
    EXPECT_TRUE(out.text().contains("LED CONTROL STATE 0 ==> LED PATTERN A0 B0 C0 D0 E0 F7 \n"));
    runLedUpdates(1);
    EXPECT_EQ(leds(), (std::vector<bool>{false, false, false, false, false, true}));
}

// State 14 is refused and the old pattern stays; state 13 is accepted and its all-zero pattern
// turns every LED off.
TEST_F(TransClassLocalTest, InvalidLedStateIsRefused)
{
    configuration.mFactory.mLedControlEnabled.value = true;
    configuration.mFactory.mLedControlStInitLedA.value = 2;
    start();
    StdStreamCapture err(STDERR_FILENO);
    module.assignLedState(14);
    EXPECT_TRUE(err.text().contains("FATAL: LED CONTROL - INVALID CORE STATE assignLedState(14)\n"));
    runLedUpdates(1);
    EXPECT_TRUE(board().isLedOn(0));
    module.assignLedState(13);
    runLedUpdates(1);
    EXPECT_EQ(leds(), std::vector<bool>(6, false));
    StdStreamCapture err2(STDERR_FILENO);
    EXPECT_EQ(module.formatLedPattern(14), "");
    EXPECT_TRUE(err2.text().contains("FATAL: LED PATTERN - INVALID CORE STATE 14\n"));
}

// The test clears all LEDs, blinks C and D together for four updates starting off, and at the
// fifth update restores the INIT pattern with A and D lit.
TEST_F(TransClassLocalTest, LedTestBlinksCAndDThenRestoresThePattern)
{
    configuration.mFactory.mLedControlEnabled.value = true;
    configuration.mFactory.mLedControlStInitLedA.value = 2;
    configuration.mFactory.mLedControlStInitLedD.value = 2;
    start();
    EXPECT_EQ(leds(), (std::vector<bool>{true, false, false, true, false, false}));
    StdStreamCapture out(STDOUT_FILENO);
    module.testLedControl();
    const QByteArray text = out.text();
    EXPECT_TRUE(text.contains("LED CONTROL TEST\n"));
    EXPECT_TRUE(text.contains("RESET ALL LED's\n"));
    EXPECT_EQ(leds(), std::vector<bool>(6, false));
    for (const bool on : {false, true, false, true}) {
        runLedUpdates(1);
        EXPECT_EQ(leds(), (std::vector<bool>{false, false, on, on, false, false}));
    }
    runLedUpdates(1);
    EXPECT_EQ(leds(), (std::vector<bool>{true, false, false, true, false, false}));
}

// With only fan control enabled, the LED test changes nothing and the LEDs stay off.
TEST_F(TransClassLocalTest, LedTestNeedsLedControl)
{
    useFan(0);
    start();
    module.testLedControl();
    runLedUpdates(2);
    EXPECT_EQ(leds(), std::vector<bool>(6, false));
}

// The clock is released so the running thread can end when the reload finds nothing enabled; the
// reload also sets fan A's duty to 0.
TEST_F(TransClassLocalTest, DisablingEveryControlStopsTheThreadAndTheFans)
{
    useFan(0);
    board().setChassisTemperature(0, 50);
    start();
    runSteps(1);
    ASSERT_EQ(board().getFanDutyCycle(0), 600000);
    configuration.mFactory.mFanControlAUsed.value = false;
    steps.release();
    StdStreamCapture out(STDOUT_FILENO);
    module.loadFactorySettings(0);
    EXPECT_EQ(board().getFanDutyCycle(0), 0);
    EXPECT_FALSE(out.text().contains("CHASSIS TEMPERATURE CONTROL STARTED\n"));
}

// Closing ends the thread and turns the fan and the LEDs off.
TEST_F(TransClassLocalTest, CloseEndsTheThreadAndResetsTheOutputs)
{
    useFan(0);
    board().setChassisTemperature(0, 50);
    configuration.mFactory.mLedControlEnabled.value = true;
    configuration.mFactory.mLedControlStInitLedA.value = 2;
    start();
    runSteps(1);
    ASSERT_TRUE(board().isLedOn(0));
    steps.release();
    module.closeDevice();
    EXPECT_EQ(board().getFanDutyCycle(0), 0);
    EXPECT_FALSE(board().isLedOn(0));
}

// openDevice starts the thread as loadFactorySettings does. hold() arms the clock again after
// release, so the new thread stops at its first sleep with LED A lit again.
TEST_F(TransClassLocalTest, ReopenShowsThePatternAgain)
{
    configuration.mFactory.mLedControlEnabled.value = true;
    configuration.mFactory.mLedControlStInitLedA.value = 2;
    sim::SimLocalModule::addTo(oven, mcucLocal);
    ASSERT_TRUE(module.openDevice(mcucLocal));
    ASSERT_TRUE(steps.waitUntilSleeping(testsupport::hangBoundMs()));
    steps.release();
    module.closeDevice();
    ASSERT_FALSE(board().isLedOn(0));
    steps.hold();
    ASSERT_TRUE(module.openDevice(mcucLocal));
    ASSERT_TRUE(steps.waitUntilSleeping(testsupport::hangBoundMs()));
    EXPECT_TRUE(board().isLedOn(0));
}

TEST_F(TransClassLocalTest, RequestsAreRefused)
{
    StdStreamCapture err(STDERR_FILENO);
    // Every request is refused with EINVAL and logged on stderr.
    EXPECT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_GET_STATE, 0), EINVAL);
    EXPECT_TRUE(err.text().contains(
        "INTENTIONALLY BLOCKED! DO NOT USE IT!\n# 719 @ module_if/Translation/TransClassLocal.cpp"));
    EXPECT_STREQ(module.getDevicePath(), "/dev/kx_oven_local");
}

// The module is set to fail with ETIME, yet openDevice succeeds and nothing reaches the bus: no
// request is logged, no timeout is counted and no bus fault is reported.
TEST_F(TransClassLocalTest, NodeSendsNothingOnTheBus)
{
    sim::SimLocalModule::addTo(oven, mcucLocal);
    failModule(mcucLocal, ETIME);
    ASSERT_TRUE(module.openDevice(mcucLocal));
    int state = 0;
    EXPECT_FALSE(module.getAvailable(state));
    EXPECT_EQ(state, MODULE_STATE_UNKNOWN);
    EXPECT_FALSE(module.doCommonStart());
    EXPECT_TRUE(oven.getRequestLog().entries().empty());
    EXPECT_EQ(module.getTimeoutCount(), 0u);
    EXPECT_FALSE(module.checkBusFault());
}

// Without SimLocalModule added to the oven, openDevice fails and logs the device path.
TEST_F(TransClassLocalTest, OpenFailsWithoutTheDevice)
{
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(module.openDevice(mcucLocal));
    EXPECT_TRUE(err.text().contains("CRITICAL: openDevice(/dev/kx_oven_local) has failed!\n"));
}
