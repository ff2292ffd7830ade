/*
 * Tests TransClassLift, the lift module class, on a simulated oven with a SimLiftModule and
 * factory settings for one lift. The settings are a 2000 × 0.1 mm travel, a stored count of 1000
 * pulses, a distance per pulse of 10000 and a lowest speed of 20. Fakes supply the chamber
 * temperature for heat protection and the vacuum calibration state. Tests follow the lift's
 * required order: open with identity, init to load settings, and then a recovery or a reference
 * run before moves are accepted. Reference runs run on their own thread: a test waits for the run
 * to end and then joins it with finishReferenceRun. The request log of the simulated board shows
 * what reached the module.
 */
#include "module_if/Translation/TransClassLift.h"

#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/ILiftControlUnit.h"
#include "module_if/Translation/ILiftVacuumPartner.h"
#include "sim/SimLiftModule.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/BoardFixture.h"
#include "tests/support/board/BoardFolders.h"

#include <QDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <unistd.h>

using testsupport::StdStreamCapture;

namespace {

const unsigned char mcucLift = 0x40;
// Full travel in tenths of a millimetre; percent positions scale against it.
const int mciDistance = 2000;

class FakeControlUnit : public ILiftControlUnit
{
public:
    bool getTemperatureUnified(int& value) override
    {
        // Temperature in tenths of a degree, so the default 250 is 25.0 °C. readable decides
        // whether the read is reported as successful.
        value = temperature;
        return readable;
    }

    std::atomic<int> temperature{250};
    std::atomic<bool> readable{true};
};

class FakeVacuum : public ILiftVacuumPartner
{
public:
    // When true, the lift must refuse reference runs.
    bool isCalibrationRunning() override { return calibrating; }

    bool calibrating = false;
};

class TransClassLiftTest : public BoardFixture
{
protected:
    TransClassLiftTest()
    {
        auto module = std::make_unique<sim::SimLiftModule>(mcucLift);
        // The raw pointer is kept before the board takes ownership, so tests can read and drive
        // the simulated module.
        sim = module.get();
        oven.addModule("/dev/kx_oven_lift", std::move(module));
        AutoGenIf_Factory& factory = configuration.mFactory;
        factory.mLiftModuleCount.value = 1;
        factory.mLiftModuleLmm10ths.value[0] = mciDistance;
        factory.mLiftModuleLowestSpeed.value[0] = 20;
        factory.mLiftModuleLPulses.value[0] = 1000;
        // A stored count of 1000 pulses with this distance per pulse lets a recovery place the
        // lift at 1000 × 0.1 mm, which is 50%.
        factory.mLiftModuleLDistPP.value[0] = 10000;
    }

    void protect(int low, int upper, int position)
    {
        // Enables heat back-off: between the low and upper temperatures the lift is raised from
        // the position percentage toward 100%.
        configuration.mFactory.mProtectionLiftBackOffEnable.value = true;
        configuration.mFactory.mProtectionLiftBackOffTempLow.value = low;
        configuration.mFactory.mProtectionLiftBackOffTempUpper.value = upper;
        configuration.mFactory.mProtectionLiftPosLow.value = position;
    }

    void openIdentified()
    {
        ASSERT_TRUE(lift.openDevice(mcucLift));
        NodeIdentity identity;
        identity.address = mcucLift;
        ASSERT_EQ(lift.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
        // Clearing the log leaves only the test's own requests for sent() and requestsTo().
        oven.getRequestLog().clear();
    }

    // Opened, its settings loaded and its position recovered from the
    // stored pulse count (1000 pulses of one unit: 1000 x 0.1 mm).
    void openRecovered()
    {
        openIdentified();
        ASSERT_EQ(lift.ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0), 0);
        // Recovery instead of a reference run makes the position valid without a thread.
        ASSERT_EQ(lift.startReferenceRun(OZR_BRX2::ICoreLiftModule::kLiftRecovery), 0);
        oven.getRequestLog().clear();
    }

    // Runs the module's motion until it stands still.
    void settle()
    {
        // The long jump in simulated time lets any move finish; the state request then reads the
        // result.
        clock.advance(60000);
        lift.ioctlDevice(ENUM_MOT_MOD_GET_STATE, 0);
    }

    // Waits (in real time) until the run has ended by itself, then joins
    // its thread as the core application does.
    void waitForRunEnd()
    {
        // Waiting is bounded in real time by the shared hang bound, so a stuck run fails the test
        // instead of hanging it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
        while (lift.isReferenceRunActive() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(lift.isReferenceRunActive());
        lift.finishReferenceRun();
    }

    std::vector<sim::SimRequestEntry> sent(unsigned long request)
    {
        return oven.getRequestLog().entriesOf(mcucLift, request);
    }

    OvenConfiguration configuration;
    FakeControlUnit controlUnit;
    sim::SimLiftModule* sim = nullptr;
    // Lift index 0, sharing the fixture's lock with the board.
    TransClassLift lift{0, lock, configuration, controlUnit};
};

} // namespace

TEST_F(TransClassLiftTest, ConvertsPercentPositionsAndSpeeds)
{
    openIdentified();
    // Positions are clamped to 0..100%: 150% gives 2000 and -3% gives 0. 1990 is 99.5%, which
    // rounds to 100.
    EXPECT_EQ(lift.percentToNative(50), 1000);
    EXPECT_EQ(lift.percentToNative(150), mciDistance);
    EXPECT_EQ(lift.percentToNative(-3), 0);
    EXPECT_EQ(lift.nativeToPercent(1990), 100);
    EXPECT_EQ(lift.nativeToPercent(1000), 50);
    // The expected speeds fit a linear scale from the lowest module speed 20 (0%) to 100 (100%),
    // clamped at both ends: 50% gives 60, and 60 gives 50.
    EXPECT_EQ(lift.speedToModule(50), 60);
    EXPECT_EQ(lift.speedToModule(120), 100);
    EXPECT_EQ(lift.speedFromModule(60), 50);
    EXPECT_EQ(lift.speedFromModule(10), 0);
    EXPECT_EQ(lift.speedFromModule(20), 0);
}

TEST_F(TransClassLiftTest, PrintsTheFactorySettingsWithTheErrorThreshold)
{
    StdStreamCapture out(STDOUT_FILENO);
    openIdentified();
    const QByteArray text = out.text();
    // Opening prints the factory settings. The closed and opened thresholds, 1980 and 20, and the
    // error threshold of 18 all derive from the 2000 travel.
    EXPECT_TRUE(text.contains("SWITCH!!!!  miSwitchInstance: 3 \n"));
    EXPECT_TRUE(text.contains("LIFT FACTORY: DIST=2000x0.1mm LEVEL CLOSED TRESHOLD=1980x0.1mm LEVEL OPENED "
                              "TRESHOLD=20x0.1mm ERROR TRESHOLD=18x0.1mm\n"));
}

TEST_F(TransClassLiftTest, TheUpperSwitchMarkerSelectsInstanceOneOnce)
{
    // The marker file is consumed when the lift opens, and the following init sets configuration
    // instance 1 instead of the usual 3.
    QDir().mkpath(dir.filePath("data"));
    ASSERT_TRUE(dir.write("data/disableUpperSwitch", ""));
    openIdentified();
    EXPECT_FALSE(dir.exists("data/disableUpperSwitch"));
    ASSERT_EQ(lift.ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0), 0);
    EXPECT_EQ(sim->getSetting(ENUM_MOT_MOD_SET_CONFIGURATION_INSTANCE), 1);
}

TEST_F(TransClassLiftTest, InitLoadsTheSettingsInOrderThenInitialisesTheModule)
{
    openIdentified();
    EXPECT_EQ(lift.ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0), 0);
    // Every setting is sent in this order, followed by a state read and the module's init, and
    // nothing else.
    const std::vector<unsigned long> expected = {
        ENUM_MOT_MOD_SET_MAX_CURRENT_CLOSE_REF,
        ENUM_MOT_MOD_SET_MAX_CURRENT_OPEN_REF,
        ENUM_MOT_MOD_SET_MAX_CURRENT_CLOSE_NORM,
        ENUM_MOT_MOD_SET_MAX_CURRENT_OPEN_NORM,
        ENUM_MOT_MOD_SET_INCREMENT_ACCEL_CLOSE,
        ENUM_MOT_MOD_SET_INCREMENT_ACCEL_OPEN,
        ENUM_MOT_MOD_SET_INCREMENT_DECEL_CLOSE,
        ENUM_MOT_MOD_SET_INCREMENT_DECEL_OPEN,
        ENUM_MOT_MOD_SET_CONFIGURATION_TYPE,
        ENUM_MOT_MOD_SET_CONFIGURATION_INSTANCE,
        ENUM_MOT_MOD_SET_REF_SPEED_CLOSE,
        ENUM_MOT_MOD_SET_REF_SPEED_OPEN,
        ENUM_MOT_MOD_SET_FULL_DISTANCE_MM_10TH,
        ENUM_MOT_MOD_SET_DISTANCE_AFTER_BLOCK,
        ENUM_MOT_MOD_SET_MAX_DISTANCE_FORCED_CLOSE,
        ENUM_MOT_MOD_SET_MAX_CURRENT_FORCED_CLOSE,
        ENUM_MOT_MOD_SET_DISTANCE_INC_PER_PULSE,
        ENUM_MOT_MOD_GET_STATE,
        ENUM_OVEN_COMMON_MOD_INIT,
    };
    EXPECT_EQ(oven.getRequestLog().requestsTo(mcucLift), expected);
    EXPECT_EQ(sim->getSetting(ENUM_MOT_MOD_SET_FULL_DISTANCE_MM_10TH), mciDistance);
    // A freshly initialised lift still needs a reference drive, and no error is pending.
    EXPECT_TRUE(lift.isRefDriveRequired());
    EXPECT_EQ(lift.takeLiftErrorForCore(), 0);
}

TEST_F(TransClassLiftTest, AFailedSettingEndsTheInitAndLeavesCode18)
{
    openIdentified();
    // One failed setting aborts the init. The module's INIT is never sent, and error 18 is
    // reported once, since taking it resets it.
    failModule(mcucLift, ETIME, ENUM_MOT_MOD_SET_INCREMENT_ACCEL_CLOSE, 1);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_EQ(lift.ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0), ETIME);
    EXPECT_TRUE(err.text().contains("FAULT @ ENUM_MOT_MOD_SET_INCREMENT_ACCEL_CLOSE!\n"));
    EXPECT_TRUE(sent(ENUM_OVEN_COMMON_MOD_INIT).empty());
    EXPECT_EQ(lift.takeLiftErrorForCore(), 18);
    EXPECT_EQ(lift.takeLiftErrorForCore(), 0);
}

TEST_F(TransClassLiftTest, RecoveryGivesTheModuleItsStoredPulseCount)
{
    openIdentified();
    ASSERT_EQ(lift.ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0), 0);
    StdStreamCapture out(STDOUT_FILENO);
    // Recovery hands the stored count of 1000 pulses to the module. The lift is then idle at 1000
    // of 2000, which is 50%.
    EXPECT_EQ(lift.startReferenceRun(OZR_BRX2::ICoreLiftModule::kLiftRecovery), 0);
    EXPECT_TRUE(out.text().contains("\n\t=====================\n\t=== LIFT RECOVERY ===\n\t=====================\n"));
    ASSERT_EQ(sent(ENUM_MOT_MOD_SET_ACTUAL_TOTAL_PULSES).size(), 1u);
    EXPECT_EQ(sent(ENUM_MOT_MOD_SET_ACTUAL_TOTAL_PULSES)[0].argument, 1000);
    EXPECT_TRUE(lift.isIdle());
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_GET_POS, 0), 50);
}

TEST_F(TransClassLiftTest, RecoveryWithoutADistancePerPulseAnswers33AndLeavesCode18)
{
    // Without a distance per pulse the recovery cannot set the module, so it answers 33 and leaves
    // error 18.
    configuration.mFactory.mLiftModuleLDistPP.value[0] = 0;
    openIdentified();
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_EQ(lift.startReferenceRun(OZR_BRX2::ICoreLiftModule::kLiftRecovery), 33);
    const QByteArray text = err.text();
    EXPECT_TRUE(text.contains("FATAL FAULT @ ENUM_MOT_MOD_SET_DISTANCE_INC_PER_PULSE: CANNOT SET FOR RECOVERY!\n"));
    EXPECT_TRUE(text.contains("FATAL: Lift settings failed!\n"));
    EXPECT_EQ(lift.takeLiftErrorForCore(), 18);
}

TEST_F(TransClassLiftTest, MovesToAPercentAndReportsItBack)
{
    openRecovered();
    // 75% of 2000 is sent as 1500; the module reports moving until it settles there.
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_POS, 75), 0);
    ASSERT_EQ(sent(ENUM_MOT_MOD_POS).size(), 1u);
    EXPECT_EQ(sent(ENUM_MOT_MOD_POS)[0].argument, 1500);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_GET_STATE, 0), LIFT_STATE_POS);
    settle();
    EXPECT_EQ(sim->getPosition(), 1500);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_GET_STATE, 0), LIFT_STATE_STOP);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_GET_POS, 0), 75);
}

TEST_F(TransClassLiftTest, OpensAndClosesAndSuppressesMovesWithinTheThreshold)
{
    openRecovered();
    // Opening drives to the full 2000. Another open, or a move to 100%, is then suppressed because
    // the difference 0 is within the error threshold 18. Closing still sends position 0.
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_LIFTIOUP, 0), 0);
    settle();
    EXPECT_EQ(sim->getPosition(), mciDistance);
    oven.getRequestLog().clear();
    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_GET_POS, 0), 100);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_LIFTIOUP, 0), 0);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_POS, 100), 0);
    EXPECT_TRUE(sent(ENUM_MOT_MOD_POS).empty());
    EXPECT_TRUE(out.text().contains("=== ENUM_MOT_LIFTIOUP === command suppressed, position (@2000) diff 0 <= 18 "
                                    "(x0.1mm) or position 100%\n"));
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_LIFTIODOWN, 0), 0);
    ASSERT_EQ(sent(ENUM_MOT_MOD_POS).size(), 1u);
    EXPECT_EQ(sent(ENUM_MOT_MOD_POS)[0].argument, 0);
    settle();
    EXPECT_EQ(sim->getPosition(), 0);
}

TEST_F(TransClassLiftTest, StopAndSpeedRequestsReachTheModule)
{
    openRecovered();
    // 50% speed reaches the module as 60, and reading the speed converts it back.
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_SET_SPEED, 50), 0);
    EXPECT_EQ(sent(ENUM_MOT_MOD_SET_SPEED)[0].argument, 60);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_GET_SPEED, 0), 50);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_POS, 0), 0);
    clock.advance(1000);
    // A stop one second into a move leaves the lift partway, between 0 and 1000, and it stays
    // there.
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_STOP, 0), 0);
    const int stoppedAt = sim->getPosition();
    EXPECT_GT(stoppedAt, 0);
    EXPECT_LT(stoppedAt, 1000);
    clock.advance(5000);
    EXPECT_EQ(sim->getPosition(), stoppedAt);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_GET_STATE, 0), LIFT_STATE_STOP);
}

TEST_F(TransClassLiftTest, ForcedMovesUseTheModulesForceRequests)
{
    openRecovered();
    // The vacuum-side opening uses FORCE_POS with argument 1. FORCE_OPEN_POS is sent with 1 even
    // though 0 was given.
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_LIFTIOUPVAC, 0), 0);
    ASSERT_EQ(sent(ENUM_MOT_MOD_FORCE_POS).size(), 1u);
    EXPECT_EQ(sent(ENUM_MOT_MOD_FORCE_POS)[0].argument, 1);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_FORCE_OPEN_POS, 0), 0);
    ASSERT_EQ(sent(ENUM_MOT_MOD_FORCE_OPEN_POS).size(), 1u);
    EXPECT_EQ(sent(ENUM_MOT_MOD_FORCE_OPEN_POS)[0].argument, 1);
}

TEST_F(TransClassLiftTest, ModuleFailuresAreAnsweredWithTheirError)
{
    openIdentified();
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_POS, 50), EPERM); // no reference yet
    // Timeouts of module requests are counted as on any device node. A REFERENCE_RUN request
    // through ioctlDevice answers 1 without being sent.
    failModule(mcucLift, ETIME, ENUM_MOT_MOD_GET_POS);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_GET_POS, 0), ETIME);
    EXPECT_EQ(lift.getTimeoutCount(), 1u);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_REFERENCE_RUN, 1), 1);
    // An unknown raw state of 9 answers EINVAL instead of a lift state.
    oven.overrideReading(mcucLift, ENUM_MOT_MOD_GET_STATE, 9);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_GET_STATE, 0), EINVAL);
}

TEST_F(TransClassLiftTest, ClosedNodeAnswersNotOpen)
{
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_STOP, 0), EBADF);
}

struct ErrorBitsCase
{
    unsigned bits;
    int code;
    const char* line;
};

TEST_F(TransClassLiftTest, ErrorBitsBecomeCoreCodes)
{
    // Each error bit pattern is printed as four hex digits with its names, and mapped to a core
    // code. 0x20 maps to no code.
    const ErrorBitsCase cases[] = {
        {0x06, 13, "###\tLowerRefSwitchNotDetected\n"},
        {0x01, 15, "###\tDrivingCurrentTooHigh\n"},
        {0x18, 17, "###\tNoPulsesDetected\n"},
        {0x20, 0, "###\tReserved_LiftErrorType_32\n"},
    };
    openRecovered();
    for (const ErrorBitsCase& c : cases) {
        SCOPED_TRACE(c.bits);
        sim->setLiftError(c.bits);
        StdStreamCapture err(STDERR_FILENO);
        EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_GET_STATE, 0), LIFT_STATE_BLOCK);
        const QByteArray text = err.text();
        EXPECT_TRUE(text.contains(QByteArray("### LIFT ERROR 0x") +
                                  QByteArray::number(c.bits, 16).rightJustified(4, '0') + "\n"));
        EXPECT_TRUE(text.contains(c.line));
        // Taking the error also resets it in the module, which then reports idle, seen here as
        // LIFT_STATE_STOP.
        EXPECT_EQ(lift.takeLiftErrorForCore(), c.code);
        // The error was reset in the module.
        EXPECT_TRUE(sim->getRawState() == MotLiftStatusType_Idle);
        EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_GET_STATE, 0), LIFT_STATE_STOP);
    }
}

TEST_F(TransClassLiftTest, AReferenceRunStoresThePulseCountInTheFactoryFile)
{
    // Real board folders let the run write system/factory.xml.
    testsupport::makeBoardFolders(dir);
    testsupport::useBoardFolders(configuration.mSettings);
    configuration.initFiles();
    configuration.mFactory.mLiftModuleCount.value = 1;
    configuration.mFactory.mLiftModuleLmm10ths.value[0] = mciDistance;
    // With 5000 per pulse, the run counts 4000 pulses over the 2000 travel, stores the count and
    // saves both values.
    configuration.mFactory.mLiftModuleLDistPP.value[0] = 5000;
    openIdentified();
    ASSERT_EQ(lift.ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0), 0);
    StdStreamCapture out(STDOUT_FILENO);
    ASSERT_EQ(lift.startReferenceRun(OZR_BRX2::ICoreLiftModule::kReferenceRun), 0);
    waitForRunEnd();
    const QByteArray text = out.text();
    EXPECT_TRUE(text.contains("Leaving reference run loop (READY)...\n"));
    EXPECT_TRUE(text.contains("SAVE XML: [0] CNT=4000 10000xDPP=5000\n"));
    EXPECT_EQ(lift.getReferenceRunStage(), TransClassLift::NLRR_NONE);
    EXPECT_TRUE(lift.isPositionValid());
    EXPECT_EQ(lift.takeLiftErrorForCore(), 0);
    const std::vector<sim::SimRequestEntry> runs = sent(ENUM_MOT_MOD_REFERENCE_RUN);
    // The run starts the module's reference run with 1 and stops it with 0 at the end.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].argument, 1);
    EXPECT_EQ(runs[1].argument, 0);
    EXPECT_EQ(configuration.mFactory.mLiftModuleLPulses.value[0], 4000);
    const QByteArray file = dir.read("system/factory.xml");
    EXPECT_TRUE(file.contains("LPulses=\"4000\"")) << file.constData();
    EXPECT_TRUE(file.contains("LDistPP=\"5000\"")) << file.constData();
}

TEST_F(TransClassLiftTest, AReferenceRunThatNeverStartsTimesOutWithCode14)
{
    openIdentified();
    // Stuck before the reference drive starts, the run loop stalls and gives up after 12000 ms of
    // simulated time with code 14. It still sends the final stop.
    oven.overrideReading(mcucLift, ENUM_MOT_MOD_GET_STATE, MotLiftStatusType_RefDriveRequired);
    const std::uint64_t start = clock.nowMs();
    StdStreamCapture out(STDOUT_FILENO);
    ASSERT_EQ(lift.startReferenceRun(OZR_BRX2::ICoreLiftModule::kReferenceRun), 0);
    waitForRunEnd();
    EXPECT_TRUE(out.text().contains("Leaving reference run loop (timeout 10 secs, NLRR_STATE_STALLED)...\n"));
    EXPECT_EQ(clock.nowMs() - start, 12000u);
    EXPECT_EQ(lift.getReferenceRunStage(), TransClassLift::NLRR_NONE);
    EXPECT_EQ(lift.takeLiftErrorForCore(), 14);
    EXPECT_EQ(sent(ENUM_MOT_MOD_REFERENCE_RUN).back().argument, 0);
}

TEST_F(TransClassLiftTest, AReferenceRunThatNeverEndsStopsAfter120Steps)
{
    openIdentified();
    // Stuck in the reference drive, the loop ends by its step limit and reports code 14.
    oven.overrideReading(mcucLift, ENUM_MOT_MOD_GET_STATE, MotLiftStatusType_RefDriving);
    StdStreamCapture err(STDERR_FILENO);
    ASSERT_EQ(lift.startReferenceRun(OZR_BRX2::ICoreLiftModule::kReferenceRun), 0);
    waitForRunEnd();
    EXPECT_TRUE(err.text().contains("FAULT @ reference run loop (timeout)!\n"));
    EXPECT_EQ(lift.takeLiftErrorForCore(), 14);
}

TEST_F(TransClassLiftTest, RequestsDuringAReferenceRunAreRefused)
{
    openIdentified();
    {
        // The run's thread waits for the device lock we hold.
        ThreadMutexLocker locker(lock);
        // Holding the lock keeps the run's thread waiting, so the run stays active. Moves and
        // stops answer 11 without being sent, the state reads LIFT_STATE_REF2 and the position
        // reads 0.
        ASSERT_EQ(lift.startReferenceRun(OZR_BRX2::ICoreLiftModule::kReferenceRun), 0);
        StdStreamCapture out(STDOUT_FILENO);
        EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_POS, 50), 11);
        EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_STOP, 0), 11);
        EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_GET_STATE, 0), LIFT_STATE_REF2);
        EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_GET_POS, 0), 0);
        EXPECT_TRUE(out.text().contains("TransClassLift::ioctlDevice(26122/0x660A) locked due to the current lift "
                                        "reference run\n"));
        EXPECT_TRUE(sent(ENUM_MOT_MOD_POS).empty());
    }
    // Once the lock is released, the thread can finish and be joined.
    lift.finishReferenceRun();
    EXPECT_FALSE(lift.isReferenceRunActive());
}

TEST_F(TransClassLiftTest, AReferenceRunRequestDuringTheVacuumCalibrationIsRefused)
{
    FakeVacuum vacuum;
    vacuum.calibrating = true;
    // While the vacuum is calibrating a reference run request answers 11; afterwards it answers 1
    // and is never sent.
    lift.setVacuumPartner(&vacuum);
    openIdentified();
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_REFERENCE_RUN, 1), 11);
    vacuum.calibrating = false;
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_REFERENCE_RUN, 1), 1);
    EXPECT_TRUE(err.text().contains("ENUM_MOT_MOD_REFERENCE_RUN is not permitted here\n"));
    EXPECT_TRUE(sent(ENUM_MOT_MOD_REFERENCE_RUN).empty());
    // The partner is detached because the local FakeVacuum goes out of scope while the lift lives
    // on in the fixture.
    lift.setVacuumPartner(nullptr);
}

struct ProtectionCase
{
    int low;
    int upper;
    int temperature; // tenths of a degree
    int requested;
    int expected;
};

TEST_F(TransClassLiftTest, HeatProtectionRaisesTheLift)
{
    // With limits 300 and 500 and a lowest position of 40%, 400 °C raises a request of 0 to 70%,
    // halfway from 40 to 100. Below the low limit nothing changes, a higher request is kept, and
    // above the upper limit the lift goes to 100%.
    const ProtectionCase cases[] = {
        {300, 500, 4000, 0, 70},  {300, 500, 2990, 0, 0},   {300, 500, 4000, 80, 80},
        {300, 300, 9000, 10, 40}, {300, 500, 6000, 0, 100}, {300, 500, 4000, 100, 100},
    };
    for (const ProtectionCase& c : cases) {
        SCOPED_TRACE(c.temperature);
        protect(c.low, c.upper, 40);
        // Reloading the factory settings is needed for the changed protection values to take
        // effect.
        lift.loadFactorySettings(0);
        controlUnit.temperature = c.temperature;
        EXPECT_EQ(lift.getProtectedPosition(c.requested), c.expected);
    }
}

TEST_F(TransClassLiftTest, AnUnreadableTemperatureCountsAsTheUpperLimit)
{
    protect(300, 500, 40);
    lift.loadFactorySettings(0);
    controlUnit.readable = false;
    StdStreamCapture err(STDERR_FILENO);
    // When the temperature cannot be read, the upper limit is assumed, giving 100%, and a fatal
    // error is printed.
    EXPECT_EQ(lift.getProtectedPosition(0), 100);
    const QByteArray text = err.text();
    EXPECT_TRUE(text.contains("getTemperatureUnified() failed\n"));
    EXPECT_TRUE(text.contains("FATAL ERROR # 1455 @ "));
}

TEST_F(TransClassLiftTest, TheMonitorRaisesAndLowersAnOpenedLift)
{
    protect(300, 500, 40);
    openRecovered();
    // An ordinary command ends the recovery's forced state.
    ASSERT_EQ(lift.ioctlDevice(ENUM_MOT_LIFTIODOWN, 0), 0);
    settle();
    oven.getRequestLog().clear();
    controlUnit.temperature = 4000;
    StdStreamCapture out(STDOUT_FILENO);
    // At 400 °C the closed lift is raised to 70%, sent as 1400. A second check sends nothing more,
    // and cooling to 25 °C returns it to the requested 0.
    lift.checkHeatProtection();
    EXPECT_TRUE(out.text().contains("*** HEAT PROTECTION ADJUSTED ***\n\t400 °C LP 0% auto corrected to 70% (0%) "
                                    "native 1400x0.1mm\n"));
    ASSERT_EQ(sent(ENUM_MOT_MOD_POS).size(), 1u);
    EXPECT_EQ(sent(ENUM_MOT_MOD_POS)[0].argument, 1400);
    lift.checkHeatProtection();
    EXPECT_EQ(sent(ENUM_MOT_MOD_POS).size(), 1u);
    controlUnit.temperature = 2500;
    lift.checkHeatProtection();
    ASSERT_EQ(sent(ENUM_MOT_MOD_POS).size(), 2u);
    EXPECT_EQ(sent(ENUM_MOT_MOD_POS)[1].argument, 0);
}

TEST_F(TransClassLiftTest, TheMonitorLeavesAForcedRecoveryAlone)
{
    protect(300, 500, 40);
    openRecovered();
    controlUnit.temperature = 4000;
    StdStreamCapture out(STDOUT_FILENO);
    // Straight after a recovery the lift is in its forced state, so the monitor only prints and
    // sends no move.
    lift.checkHeatProtection();
    EXPECT_TRUE(out.text().contains("A VERY SPECIAL RECOVERY CASE!\n"));
    EXPECT_TRUE(sent(ENUM_MOT_MOD_POS).empty());
}

TEST_F(TransClassLiftTest, AHotChamberReplacesTheReferenceRunByARecovery)
{
    protect(300, 500, 40);
    openIdentified();
    ASSERT_EQ(lift.ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0), 0);
    controlUnit.temperature = 4000;
    StdStreamCapture err(STDERR_FILENO);
    // A hot chamber refuses the reference run with 13 and error 19 without starting it. The next
    // request answers 0 without sending any module request.
    EXPECT_EQ(lift.startReferenceRun(OZR_BRX2::ICoreLiftModule::kReferenceRun), 13);
    EXPECT_TRUE(err.text().contains("LIFT RR REQUEST has been aborted! The error will be reported.\n"));
    EXPECT_FALSE(lift.isReferenceRunActive());
    EXPECT_TRUE(sent(ENUM_MOT_MOD_REFERENCE_RUN).empty());
    EXPECT_EQ(lift.takeLiftErrorForCore(), 19);
    oven.getRequestLog().clear();
    EXPECT_EQ(lift.startReferenceRun(OZR_BRX2::ICoreLiftModule::kReferenceRun), 0);
    EXPECT_TRUE(oven.getRequestLog().requestsTo(mcucLift).empty());
    EXPECT_EQ(lift.takeLiftErrorForCore(), 0);
}

TEST_F(TransClassLiftTest, AFailedRecoveryInsteadOfTheRunLeavesCode11)
{
    protect(300, 500, 40);
    // With no stored pulses, the recovery that replaces the run fails with 33, leaves the position
    // invalid and reports code 11.
    configuration.mFactory.mLiftModuleLPulses.value[0] = 0;
    openIdentified();
    controlUnit.temperature = 4000;
    EXPECT_EQ(lift.startReferenceRun(OZR_BRX2::ICoreLiftModule::kReferenceRun), 33);
    EXPECT_FALSE(lift.isPositionValid());
    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_EQ(lift.takeLiftErrorForCore(), 11);
    EXPECT_TRUE(out.text().contains("Reporting & resetting mnLiftError4Core 11 muLiftError 0x0\n"));
}

TEST_F(TransClassLiftTest, TheMonitorNeverMovesALiftThatWasNotCommanded)
{
    protect(300, 500, 40);
    openIdentified();
    ASSERT_EQ(lift.ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0), 0);
    // Setting the pulse count is not a position command, so the monitor does not move the lift.
    // The first position command of 10% is raised to 70%, sent as 1400.
    ASSERT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_SET_ACTUAL_TOTAL_PULSES, 500), 0);
    controlUnit.temperature = 4000;
    lift.checkHeatProtection();
    EXPECT_TRUE(sent(ENUM_MOT_MOD_POS).empty());
    // Once commanded, the lift is protected.
    ASSERT_EQ(lift.ioctlDevice(ENUM_MOT_MOD_POS, 10), 0);
    EXPECT_EQ(sent(ENUM_MOT_MOD_POS).back().argument, 1400);
}

TEST_F(TransClassLiftTest, ALiftBeyondTheFactoryListHasNoDistance)
{
    // Index 1 lies beyond the single factory entry, so the lift has a travel of 0 and both
    // conversions answer 0.
    TransClassLift second{1, lock, configuration, controlUnit};
    second.loadFactorySettings(0);
    EXPECT_EQ(second.percentToNative(50), 0);
    EXPECT_EQ(second.nativeToPercent(500), 0);
}
