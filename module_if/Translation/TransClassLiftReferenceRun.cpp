// The reference run of TransClassLift on the module's own thread, one step
// per second, and the recovery from the stored pulse count in its place.
#include "module_if/Translation/TransClassLift.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "SystemAccess/FSLib/PerformanceDumper.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "platform/Clock.h"

namespace {

// The loop checks this limit before each sleep, so at most 121 steps of mcuRunStepMs run, a little
// over two minutes.
const int mciMaxRunSteps = 120;
const int mciMaxStartSteps = 10;
const std::uint64_t mcuRunStepMs = 1000;

// Lift error code for the core application.
const int mciErrorRunFailed = 14;

} // namespace

// For kLiftRecovery it recovers from the stored pulse count instead of running. Otherwise any
// previous thread is stopped and joined first. Setting miCommandedPosition to -1 keeps
// checkHeatProtection from moving the lift until a run or recovery commands a position.
int TransClassLift::startReferenceRun(int requester)
{
    if (requester == kLiftRecovery)
        return recoverInsteadOfRun();
    requestStop();
    join();
    {
        ThreadMutexLocker locker(getDeviceLock());
        miCommandedPosition = -1;
        mForcedCommand = false;
    }
    int answer = 0;
    // A refused run returns 0, mciRecoveredInstead or the error from initialSettings.
    if (!heatProtectionAllowsRun(answer))
        return answer;
    ThreadMutexLocker locker(getDeviceLock());
    // The stage is set under the lock before the thread starts, so its first step finds
    // NLRR_START_WAIT.
    miStage = NLRR_START_WAIT;
    if (!start(nullptr, 0)) {
        miStage = NLRR_NONE;
        return mciThreadNotStarted;
    }
    ConsolePrintOut::printInfo("REFERENCE RUN STARTED (requested from %d)\n", requester);
    return 0;
}

// On success it records a forced command of 100 with mRecoveryPending, which checkHeatProtection
// consumes once without moving the lift. On failure it sets mciErrorSettings and returns the
// initialSettings result.
int TransClassLift::recoverInsteadOfRun()
{
    const int answer = initialSettings(true);
    ThreadMutexLocker locker(getDeviceLock());
    if (answer == 0) {
        mForcedCommand = true;
        miCommandedPosition = 100;
        mRecoveryPending = true;
        return 0;
    }
    ConsolePrintOut::printWarning("FATAL: Lift settings failed!\n");
    mnLiftError4Core = mciErrorSettings;
    miStage = NLRR_NONE;
    return answer;
}

// Runs one runStep per second until a step returns something other than Continue,
// isReferenceRunActive turns false, the thread is asked to stop or the step limit is passed.
// endReferenceRun is called on every exit after the argument check; leaving on Continue or on an
// inactive run counts as Ready.
int TransClassLift::virtualLoop(void* argument)
{
    if (!argument)
        return 0;
    ConsolePrintOut::printInfo("TransClassLift::virtualLoop(%p) is running...\n", static_cast<void*>(this));
    RunEnd end = RunEnd::Ready;
    for (int step = 0; isRunning(); ++step) {
        if (step > mciMaxRunSteps) {
            ConsolePrintOut::printInfo("Leaving reference run loop (timeout %d secs)...\n", mciMaxRunSteps);
            end = RunEnd::TimedOut;
            break;
        }
        platform::Clock::instance().sleepMs(mcuRunStepMs);
        if (!isReferenceRunActive()) {
            ConsolePrintOut::printInfo("Leaving reference run loop (state NONE)...\n");
            break;
        }
        end = runStep(step);
        if (end != RunEnd::Continue)
            break;
    }
    endReferenceRun(end == RunEnd::Continue ? RunEnd::Ready : end);
    return 1;
}

// Any failed read ends the run as TimedOut. The values are cached under the lock, where
// heatProtectionAllowsRun later reads miRawState, and the step is then handed to the handler of
// the current stage.
TransClassLift::RunEnd TransClassLift::runStep(int step)
{
    int position = 0;
    int rawState = 0;
    int bits = 0;
    if (readModule(ENUM_MOT_MOD_GET_POS, position) != 0 || readModule(ENUM_MOT_MOD_GET_STATE, rawState) != 0 ||
        readModule(ENUM_MOT_MOD_GET_LIFT_ERROR, bits) != 0) {
        ConsolePrintOut::printWarning("FAULT @ reference run loop (bad result)!\n");
        return RunEnd::TimedOut;
    }
    ConsolePrintOut::printInfo("# POS %d 0x%X STATE %d (internal %d)\n", position, static_cast<unsigned>(bits),
                               reportedState(rawState), rawState);
    // A module in the error state has its bits reported and its error reset on every step in which
    // it is seen.
    if (rawState == MotLiftStatusType_Error) {
        reportLiftError(static_cast<unsigned>(bits));
        resetRemoteError();
    }
    printVoltage();
    int stage = NLRR_NONE;
    {
        ThreadMutexLocker locker(getDeviceLock());
        miRawPosition = position;
        miRawState = rawState;
        muLiftError = static_cast<unsigned>(bits);
        stage = miStage;
    }
    switch (stage) {
    case NLRR_START_WAIT:
        return runStarting(step);
    case NLRR_IN_PROGRESS:
        return runDriving(rawState);
    case NLRR_DONE:
        return runConfirming(rawState);
    // An unexpected stage is reset to NLRR_NONE and Continue is returned, so the loop's own checks
    // end the run.
    default: {
        ConsolePrintOut::printWarning("FAULT @ reference run loop (wrong state)!\n");
        ThreadMutexLocker locker(getDeviceLock());
        miStage = NLRR_NONE;
        return RunEnd::Continue;
    }
    }
}

// Step 0 only reads and logs the pulse values, and step 1 sends the reference-run request. From
// step 2 on it waits for RefDriving and then moves to NLRR_IN_PROGRESS. If RefDriving has not
// appeared by step 11, about ten seconds after the request, the run fails.
TransClassLift::RunEnd TransClassLift::runStarting(int step)
{
    if (step == 0) {
        int pulses = 0;
        int distancePerPulse = 0;
        if (readModule(ENUM_MOT_MOD_GET_ACTUAL_TOTAL_PULSES, pulses) != 0 ||
            readModule(ENUM_MOT_MOD_GET_DISTANCE_INC_PER_PULSE, distancePerPulse) != 0)
            return RunEnd::Failed;
        ConsolePrintOut::printInfo("LIFT VALUES: CNT=%d 10000xDPP=%d\n", pulses, distancePerPulse);
        return RunEnd::Continue;
    }
    if (step == 1) {
        ConsolePrintOut::printInfo("\n\t==========================\n\t=== LIFT REFERENCE RUN "
                                   "===\n\t==========================\n");
        if (moduleRequest(ENUM_MOT_MOD_REFERENCE_RUN, 1) == 0)
            return RunEnd::Continue;
        ThreadMutexLocker locker(getDeviceLock());
        miStage = NLRR_NONE;
        return RunEnd::Failed;
    }
    if (testRawState(MotLiftStatusType_RefDriving)) {
        ConsolePrintOut::printInfo("NLRR_START_WAIT MotLiftStatusType_RefDriving...\n");
        ThreadMutexLocker locker(getDeviceLock());
        miStage = NLRR_IN_PROGRESS;
        return RunEnd::Continue;
    }
    if (step > mciMaxStartSteps) {
        ConsolePrintOut::printInfo("Leaving reference run loop (timeout %d secs, NLRR_STATE_STALLED)...\n",
                                   mciMaxStartSteps);
        return RunEnd::Failed;
    }
    return RunEnd::Continue;
}

// An idle lift in NLRR_IN_PROGRESS means the drive has finished. The stage moves to NLRR_DONE
// before the pulse values are read, and a failed read ends the run.
TransClassLift::RunEnd TransClassLift::runDriving(int rawState)
{
    if (rawState != MotLiftStatusType_Idle)
        return runFault(rawState);
    ConsolePrintOut::printInfo("NLRR_IN_PROGRESS MotLiftStatusType_Idle...\n");
    {
        ThreadMutexLocker locker(getDeviceLock());
        miStage = NLRR_DONE;
    }
    if (!readPulseValues())
        return RunEnd::Failed;
    ConsolePrintOut::printInfo("LIFT: D=%d CNT=%d 10000xDPP=%d (NLRR_IN_PROGRESS)\n", miDistance, miTotalPulses,
                               miDistancePerPulse);
    return RunEnd::Continue;
}

// One step later, with the lift still idle, the pulses are read again. Only then is position 0
// commanded, the position marked valid and the values written to the factory configuration.
TransClassLift::RunEnd TransClassLift::runConfirming(int rawState)
{
    if (rawState != MotLiftStatusType_Idle)
        return runFault(rawState);
    if (!readPulseValues())
        return RunEnd::Failed;
    {
        ThreadMutexLocker locker(getDeviceLock());
        miCommandedPosition = 0;
        mForcedCommand = false;
        mPositionValid = true;
    }
    ConsolePrintOut::printInfo("\n\t=== ### ===\n\tLIFT: D=%d CNT=%d 10000xDPP=%d (NLRR_DONE)\n\t=== ### ===\n",
                               miDistance, miTotalPulses, miDistancePerPulse);
    saveRefSettings();
    ConsolePrintOut::printInfo("Leaving reference run loop (READY)...\n");
    return RunEnd::Ready;
}

// While the module reports RefDriveRequired or RefDriving, the run continues; every other state
// ends it as Failed.
TransClassLift::RunEnd TransClassLift::runFault(int rawState)
{
    switch (rawState) {
    case MotLiftStatusType_RefDriveRequired:
    case MotLiftStatusType_RefDriving:
        return RunEnd::Continue;
    case MotLiftStatusType_Error:
        ConsolePrintOut::printInfo("ERROR: NLRR_IN_PROGRESS MotLiftStatusType_Error...\n");
        return RunEnd::Failed;
    case MotLiftStatusType_Driving:
        ConsolePrintOut::printInfo("ERROR: NLRR_IN_PROGRESS MotLiftStatusType_Driving...\n");
        return RunEnd::Failed;
    case MotLiftStatusType_TestMode:
        ConsolePrintOut::printInfo("ERROR: NLRR_IN_PROGRESS MotLiftStatusType_TestMode...\n");
        return RunEnd::Failed;
    default:
        return RunEnd::Failed;
    }
}

// Both values are read before the lock is taken and are stored only if both reads succeed, so a
// failure keeps the previous pair.
bool TransClassLift::readPulseValues()
{
    int pulses = 0;
    int distancePerPulse = 0;
    if (readModule(ENUM_MOT_MOD_GET_ACTUAL_TOTAL_PULSES, pulses) != 0 ||
        readModule(ENUM_MOT_MOD_GET_DISTANCE_INC_PER_PULSE, distancePerPulse) != 0)
        return false;
    ThreadMutexLocker locker(getDeviceLock());
    miTotalPulses = pulses;
    miDistancePerPulse = distancePerPulse;
    return true;
}

// Always switches the module's reference-run request off and returns the stage to NLRR_NONE. A run
// that did not end Ready sets mciErrorRunFailed only when no lift error is set yet, so an earlier
// code is kept.
void TransClassLift::endReferenceRun(RunEnd end)
{
    if (end == RunEnd::Failed)
        ConsolePrintOut::printWarning("FAULT @ reference run loop (bad result)!\n");
    if (moduleRequest(ENUM_MOT_MOD_REFERENCE_RUN, 0) != 0)
        ConsolePrintOut::printWarning("FAULT @ reference run loop (bad result modrefrun)!\n");
    if (end == RunEnd::TimedOut)
        ConsolePrintOut::printWarning("FAULT @ reference run loop (timeout)!\n");
    ThreadMutexLocker locker(getDeviceLock());
    miStage = NLRR_NONE;
    if (end != RunEnd::Ready && mnLiftError4Core == 0)
        mnLiftError4Core = mciErrorRunFailed;
}

// Holds the device lock and the guard returned by lockChanges while writing. The values go into
// this instance's slot only when the index lies within both the module count and the list
// capacity. The configuration is saved, and its result returned, either way.
bool TransClassLift::saveRefSettings()
{
    PerformanceDumper timer("@@@ saveRefSettings");
    ThreadMutexLocker locker(getDeviceLock());
    const auto changes = mConfiguration.lockChanges();
    AutoGenIf_Factory& factory = mConfiguration.mFactory;
    const int index = getInstanceIndex();
    if (index >= 0 && index < factory.mLiftModuleCount.value && index < AutoGenIf_Factory::kListCapacity) {
        factory.mLiftModuleLPulses.value[index] = miTotalPulses;
        factory.mLiftModuleLDistPP.value[index] = miDistancePerPulse;
    }
    ConsolePrintOut::printInfo("SAVE XML: [%d] CNT=%d 10000xDPP=%d\n", index, miTotalPulses, miDistancePerPulse);
    return mConfiguration.saveFactoryConfig();
}
