// The vacuum calibration of TransClassVacuum, run on the module's thread:
// sensor bias, nominal relative vacuum, evacuation time at temperature and
// leakage test, one step per second.
#include "module_if/Translation/TransClassVacuum.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "SystemAccess/FSLib/PerformanceDumper.h"
#include "controlUnit/CuPhaseType.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "core_comp/CppCallbackWithoutBoost.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/IVacuumControlUnit.h"
#include "module_if/Translation/IVacuumLiftPartner.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {
const char* const mcszSourcePath = "module_if/Translation/TransClassVacuumCalibration";
// Only passed to ConsolePrintOut::printFatal, together with mcszSourcePath, when runCalibration
// finds no lift partner.
const unsigned mcuNoLiftPartnerFault = 617;
const std::uint64_t mcuStepMs = 1000;
// The lift gets up to 31 checks, one per second, to report itself closed before the calibration
// gives up with a timeout.
const int mciLiftChecks = 31;
// A position counts as closed only above 99 percent, so in practice only at 100.
const int mciLiftClosedPercent = 99;
// A reading above 20 hPa at ambient pressure is not accepted as sensor bias; startVacuum then uses
// a bias of 0.
const int mciHighestBias = 20;
const int mciHeatingSeconds = 360;
// The latest second of the leakage state at which pumping stops and the hold begins; holdLeakage
// may start it earlier.
const int mciLeakStart = 120;
const int mciLeakGraceSeconds = 5;
// Temperatures here are in tenths of a degree, so 4500 is 450.0; heatForEvacuation prints values
// the same way.
const int mciHoldTenths = 4500;
const int mciHoldDegrees = 450;
const int mciEvacuationTenths = 4000;
// In the gentle finish the chamber counts as vented once the averaged reading is at most 9 hPa
// above the bias.
const int mciVentedMargin = 9;
const int mciOpenLiftSeconds = 20;
const int mciFinishSeconds = 40;
const int mciReadySteps = 5;

const OZR_BRX2::CoreErrors mcNoLiftPartner = static_cast<OZR_BRX2::CoreErrors>(2);
const OZR_BRX2::CoreErrors mcCalibrationFailed = static_cast<OZR_BRX2::CoreErrors>(3);
const OZR_BRX2::CoreErrors mcLiftBlocked = static_cast<OZR_BRX2::CoreErrors>(10);
const OZR_BRX2::CoreErrors mcLiftNotClosed = static_cast<OZR_BRX2::CoreErrors>(93);
const OZR_BRX2::CoreErrors mcLiftTimedOut = static_cast<OZR_BRX2::CoreErrors>(94);
// Stored in CalibrationRun::error on a state timeout and when NVC_READY waits too long; any
// nonzero error makes runCalibration report mcCalibrationFailed.
const int mciTimedOut = 4;

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}

// Integer low-pass filter weighting the previous value 3 to 1 and rounding: previous 800 and
// current 900 give (2400 + 900 + 2) / 4 = 825.
int smoothed(int previous, int current)
{
    return (3 * previous + current + 2) / 4;
}

// Blocks the module's thread for one calibration step of 1000 ms; every state handler runs once
// per such step.
void sleepOneStep()
{
    platform::Clock::instance().sleepMs(mcuStepMs);
}
} // namespace

// State of one calibration run, local to runCalibration and passed by reference to every step
// handler; only mCalibrationState and the calibration results are shared with other threads, under
// the device lock.
struct TransClassVacuum::CalibrationRun
{
    // Seconds since the current state was entered; reset to 0 on the step after goTo sets restart.
    int t = 0;
    int state = NVC_NONE;
    int bias = 0;
    int current = 0;
    int averaged = 0;
    int smoothed = 0;
    int stableCount = 0;
    int lastSmoothed = 0;
    // Starts as the latest allowed hold start and is replaced by the second the hold really began,
    // which also shortens the leakage timeout in stateLimit.
    int leakStart = mciLeakStart;
    // Pressure the evacuation and leakage checks compare against: the nominal vacuum, or 1013 hPa
    // while no nominal above 0 is known.
    int reference = mciAmbientHpa;
    int error = 0;
    // finish marks a regular end that NVC_READY leaves at once; restart asks the loop to reset t;
    // leave ends the loop after the current step.
    bool finish = false;
    bool restart = false;
    bool leave = false;
};

void TransClassVacuum::runCalibration()
{
    ConsolePrintOut::printInfo("\n\t==========================\n\t=== VACUUM CALIBRATION ===\n\t"
                               "==========================\n");
    IVacuumLiftPartner* lift = nullptr;
    CalibrationRun run;
    {
        ThreadMutexLocker locker(getDeviceLock());
        ConsolePrintOut::printInfo("VALUES: VAC TIME=%d secs EVAC=%d secs ENABLED=%s OFFSET=%d hPa NOMINAL=%d hPa "
                                   "LEAKAGE RESULT=%s TEST ENABLED=%s\n",
                                   miVacuumTime, miEvacuationTime, yesNo(mEvacuationMeasurement), miOffset, miNominal,
                                   yesNo(mLeakageResult), yesNo(mLeakageTest));
        lift = mpLift;
        // A nominal below 1 means none was calibrated yet, so ambient pressure is the reference.
        run.reference = miNominal < 1 ? mciAmbientHpa : miNominal;
    }
    // Without a lift partner the chamber cannot be closed, so the thread stops before anything is
    // switched.
    if (!lift) {
        ConsolePrintOut::printWarning("FATAL FAULT @ vacuum thread (lift reference is a null pointer)!\n");
        ConsolePrintOut::printFatal(mcuNoLiftPartnerFault, mcszSourcePath);
        requestStop();
        mTranslation.setCoreAppError(mcNoLiftPartner);
        return;
    }
    if (!closeLift(*lift))
        return;
    // Steps run until calibrationStep returns false or the thread is asked to stop; a stop between
    // steps leaves run.error at 0.
    while (isRunning() && calibrationStep(run)) {
        // t counts seconds within a state; after goTo it restarts at 0 so each handler sees its
        // own first step as t == 0.
        run.t = run.restart ? 0 : run.t + 1;
        run.restart = false;
    }
    // An error of 0 also covers a loop left because the state became NVC_NONE, which still reports
    // ST_COOLING.
    if (run.error == 0)
        mTranslation.setCoreAppState(OZR_BRX2::ST_COOLING);
    else
        mTranslation.setCoreAppError(mcCalibrationFailed);
}

// The chamber is closed with force before the calibration starts.
bool TransClassVacuum::closeLift(IVacuumLiftPartner& lift)
{
    // waitForClosedLift already reports blocked or timed-out lifts itself; any nonzero result here
    // also stops the thread and resets the calibration state under the lock.
    const int error = waitForClosedLift(lift);
    if (error == 0)
        return true;
    CalibrationState state = NVC_NONE;
    {
        ThreadMutexLocker locker(getDeviceLock());
        state = mCalibrationState;
    }
    // A positive value is the answer of a failed lift request; -1 means the lift did not close or
    // the calibration was cancelled.
    if (error > 0)
        ConsolePrintOut::printWarning("LEAVING after calibration (lift) loop (bad result, state %d)!\n", state);
    else
        ConsolePrintOut::printWarning("FAULT @ calibration (lift) loop (state %d)...\n", state);
    requestStop();
    mTranslation.setCoreAppError(mcLiftNotClosed);
    ThreadMutexLocker locker(getDeviceLock());
    mCalibrationState = NVC_NONE;
    mFullCalibration = false;
    return false;
}

// 0 once the lift is closed, the error of a failed lift request, or -1
// when the lift did not close.
int TransClassVacuum::waitForClosedLift(IVacuumLiftPartner& lift)
{
    // Pump and valves are switched off before the lift is asked to move.
    switchVacuum(false, false, false);
    int answer = lift.closeForVacuum();
    // A failed closeForVacuum answer skips the loop and is returned as it is.
    for (int check = 0; answer == 0 && check < mciLiftChecks; ++check) {
        sleepOneStep();
        // Cancelling the calibration or stopping the thread while waiting ends the wait without
        // error report here.
        if (!isRunning() || !isCalibrationRunning()) {
            ConsolePrintOut::printInfo("Leaving calibration (lift) loop (state NONE)...\n");
            return -1;
        }
        int state = 0;
        answer = lift.getLiftState(state);
        if (answer == 0 && state == IVacuumLiftPartner::mciLiftStateBlock) {
            switchVacuum(false, false, false);
            ConsolePrintOut::printWarning("FAULT @ calibration (lift) loop (lift blocked)!\n");
            mTranslation.setCoreAppError(mcLiftBlocked);
            return -1;
        }
        int position = 0;
        if (answer == 0)
            answer = lift.getPositionPercent(position);
        // A failed state or position request ends the loop; that answer is returned below without
        // opening the lift.
        if (answer != 0)
            break;
        const bool closed = position > mciLiftClosedPercent;
        ConsolePrintOut::printInfo("VACUUM CALIBRATION PRE-REQUISITES: @%03d LIFT[%d] %d - %d CLOSED %s\n", check,
                                   getInstanceIndex(), state, position, yesNo(closed));
        if (closed)
            return 0;
    }
    if (answer != 0) {
        ConsolePrintOut::printWarning("FAULT @ calibration (lift) loop (bad result)!\n");
        return answer;
    }
    // All 31 checks passed without a closed lift: vacuum off and the lift is sent fully open
    // before the timeout error is reported.
    switchVacuum(false, false, false);
    lift.openFully();
    int wait = 0;
    {
        ThreadMutexLocker locker(getDeviceLock());
        wait = miVacuumWait;
    }
    ConsolePrintOut::printWarning("Leaving calibration (lift) loop (timeout %d secs)...\n", wait);
    mTranslation.setCoreAppError(mcLiftTimedOut);
    return -1;
}

// One second of the calibration; false when the loop is to end.
bool TransClassVacuum::calibrationStep(CalibrationRun& run)
{
    {
        ThreadMutexLocker locker(getDeviceLock());
        run.state = mCalibrationState;
        // While the bias itself is being measured the raw reading is needed, so no bias is
        // subtracted in NVC_START_VACUUM.
        run.bias = run.state == NVC_START_VACUUM ? 0 : miOffset;
    }
    // A state that outlasts its limit is cut short: hold released, vacuum off and the run
    // redirected to NVC_GENTLY_FINISH with error 4, which NVC_READY then leaves on.
    if (run.t > stateLimit(run, static_cast<CalibrationState>(run.state))) {
        releaseHold();
        switchVacuum(false, false, false);
        ConsolePrintOut::printWarning("Gently leaving calibration loop (timeout %d secs)...\n", run.t);
        {
            ThreadMutexLocker locker(getDeviceLock());
            mCalibrationState = NVC_GENTLY_FINISH;
        }
        run.state = NVC_GENTLY_FINISH;
        sleepOneStep();
        run.error = mciTimedOut;
        // restart is not set, so the loop makes the gentle finish's first step t 1; pump and
        // valves were already switched off above.
        run.t = 0;
    } else {
        sleepOneStep();
        // NVC_NONE is only noticed after the sleep, so a state cleared by runState's default
        // branch or from another thread ends the loop within a second.
        if (run.state == NVC_NONE) {
            ConsolePrintOut::printInfo("Leaving calibration loop (state NONE)...\n");
            return false;
        }
    }
    if (!readCalibrationPressures(run))
        return false;
    runState(run);
    return !run.leave;
}

int TransClassVacuum::stateLimit(const CalibrationRun& run, CalibrationState state)
{
    ThreadMutexLocker locker(getDeviceLock());
    // Heating to the hold temperature may take up to 360 s; the leakage limit is the hold start
    // plus the leak wait plus 5 s grace, for example 120 + 300 + 5 = 425 s.
    if (state == NVC_VACUUM_TEMP)
        return mciHeatingSeconds;
    if (state == NVC_LEAKAGE)
        return miLeakWait + run.leakStart + mciLeakGraceSeconds;
    return miVacuumWait;
}

// A failed reading ends the calibration as failed.
bool TransClassVacuum::readCalibrationPressures(CalibrationRun& run)
{
    // The averaged reading is only requested when the current one succeeded.
    int answer = getCorrectedPressure(ENUM_VAC_MOD_GET_A_PRESS, run.current, run.bias);
    if (answer == 0)
        answer = getCorrectedPressure(ENUM_VAC_MOD_GET_A_PRESS_AV, run.averaged, run.bias);
    if (answer != 0) {
        ConsolePrintOut::printWarning("FAULT @ calibration loop (bad result)!\n");
        run.error = answer;
        return false;
    }
    ThreadMutexLocker locker(getDeviceLock());
    // miMaximum keeps the highest corrected current reading; it is not reset here.
    miMaximum = std::max(miMaximum, run.current);
    return true;
}

void TransClassVacuum::runState(CalibrationRun& run)
{
    switch (run.state) {
    case NVC_START_VACUUM:
        return startVacuum(run);
    case NVC_RELATIVE_VACUUM:
        return measureRelativeVacuum(run);
    case NVC_VACUUM_TEMP:
        // Entering the state sets up the heating at t 0; later steps only watch the temperature.
        return run.t == 0 ? enterVacuumTemperature(run) : heatForEvacuation(run);
    case NVC_EVAC_TIME:
        return measureEvacuationTime(run);
    case NVC_LEAKAGE:
        return testLeakage(run);
    case NVC_GENTLY_FINISH:
        return finishGently(run);
    case NVC_READY:
        return finishReady(run);
    // Any unknown state clears the calibration, so the next step leaves the loop through the
    // NVC_NONE check.
    default:
        ConsolePrintOut::printWarning("FAULT @ calibration loop (wrong state)!\n");
        ThreadMutexLocker locker(getDeviceLock());
        mCalibrationState = NVC_NONE;
        mFullCalibration = false;
    }
}

void TransClassVacuum::printStep(const char* name, const CalibrationRun& run)
{
    ThreadMutexLocker locker(getDeviceLock());
    ConsolePrintOut::printInfo("%s: @%03d CUR=%d AV=%d LOC AV=%d MAX=%d NOM=%d (hPa)\n", name, run.t, run.current,
                               run.averaged, run.smoothed, miMaximum, miNominal);
}

void TransClassVacuum::goTo(CalibrationRun& run, CalibrationState state, bool finish)
{
    {
        ThreadMutexLocker locker(getDeviceLock());
        mCalibrationState = state;
    }
    run.state = state;
    // finish stays set once any state asked for it, so a later goTo without it cannot clear it.
    run.finish = run.finish || finish;
    run.restart = true;
}

void TransClassVacuum::keepSwitchResult(CalibrationRun& run, int result)
{
    // A failed switch overwrites the run's error; a successful one leaves an earlier error in
    // place.
    if (result != 0)
        run.error = result;
}

void TransClassVacuum::releaseHold()
{
    mControlUnit.setHold(false);
}

// The bias is the reading at ambient pressure, unless it is implausibly
// high; then the pump starts.
void TransClassVacuum::startVacuum(CalibrationRun& run)
{
    if (run.current > mciHighestBias)
        ConsolePrintOut::printWarning("NVC_START_VACUUM (ERROR): BIAS (OFFSET) %d hPa seems to be pretty high!\n",
                                      run.current);
    int bias = 0;
    {
        ThreadMutexLocker locker(getDeviceLock());
        miNominal = mciAmbientHpa;
        // For example a reading of 7 hPa becomes the bias and the first corrected values become 0;
        // a reading of 25 hPa gives bias 0.
        miOffset = run.current <= mciHighestBias ? run.current : 0;
        miVacuumTime = 0;
        bias = miOffset;
    }
    ConsolePrintOut::printInfo("NVC_START_VACUUM: RETRIEVED BIAS (OFFSET) %d hPa\n", bias);
    run.current = std::max(0, run.current - bias);
    run.averaged = std::max(0, run.averaged - bias);
    run.smoothed = 0;
    printStep("NVC_START_VACUUM", run);
    // All three of pump and valves go on after the state change, so pumping starts with the
    // relative vacuum measurement on the next step.
    goTo(run, NVC_RELATIVE_VACUUM, false);
    keepSwitchResult(run, switchVacuum(true, true, true));
}

void TransClassVacuum::measureRelativeVacuum(CalibrationRun& run)
{
    printStep("NVC_RELATIVE_VACUUM", run);
    int stableLow = 0;
    int difference = 0;
    int samples = 0;
    int wait = 0;
    {
        ThreadMutexLocker locker(getDeviceLock());
        stableLow = miStableLow;
        difference = miStableDifference;
        samples = miStableSamples;
        wait = miVacuumWait;
    }
    run.smoothed = smoothed(run.smoothed, run.current);
    // A step is stable when the smoothed value reached the lower limit, the current reading is at
    // most the allowed difference above it, and the smoothed value neither fell nor rose by more
    // than that difference since the last step.
    const bool stable = run.smoothed >= stableLow && run.current <= run.smoothed + difference &&
                        run.smoothed >= run.lastSmoothed && run.smoothed <= run.lastSmoothed + difference;
    if (stable) {
        ++run.stableCount;
        ConsolePrintOut::printInfo("NVC_RELATIVE_VACUUM: @%03d STABLE @%03d\n", run.t, run.stableCount);
    } else {
        run.stableCount = 0;
    }
    run.lastSmoothed = run.smoothed;
    // Enough stable steps in a row finish the measurement; near the time limit two thirds suffice:
    // with 10 samples and a wait of 60 s, 6 stable steps from t 56 on.
    if (run.stableCount >= samples || (run.stableCount >= samples * 2 / 3 && run.t >= wait - 4))
        finishRelativeVacuum(run);
}

void TransClassVacuum::finishRelativeVacuum(CalibrationRun& run)
{
    {
        ThreadMutexLocker locker(getDeviceLock());
        // The nominal vacuum is never below the configured stable lower limit; miVacuumTime
        // records how many seconds it took.
        miNominal = std::max(miStableLow, run.smoothed);
        miVacuumTime = run.t;
        ConsolePrintOut::printInfo("NVC_RELATIVE_VACUUM NOM %d hPa %d secs BIAS (OFFSET) %d hPa\n", miNominal,
                                   miVacuumTime, miOffset);
    }
    checkNominal();
    // The return value of saving is not checked; the calibration goes on either way.
    saveCalSettings(NVC_RELATIVE_VACUUM);
    {
        ThreadMutexLocker locker(getDeviceLock());
        run.reference = miNominal;
    }
    const CalibrationState next = nextAfterRelativeVacuum();
    goTo(run, next, next == NVC_GENTLY_FINISH);
    // The heating is started in this same step instead of waiting one second.
    if (next == NVC_VACUUM_TEMP)
        enterVacuumTemperature(run);
}

TransClassVacuum::CalibrationState TransClassVacuum::nextAfterRelativeVacuum()
{
    ThreadMutexLocker locker(getDeviceLock());
    // A calibration that is not full stops after the nominal vacuum; a full one measures the
    // evacuation time first when enabled, else the leakage when enabled.
    if (!mFullCalibration)
        return NVC_GENTLY_FINISH;
    if (mEvacuationMeasurement)
        return NVC_VACUUM_TEMP;
    return mLeakageTest ? NVC_LEAKAGE : NVC_GENTLY_FINISH;
}

// The muffle is held at 450 degrees while it heats for the evacuation
// measurement.
void TransClassVacuum::enterVacuumTemperature(CalibrationRun& run)
{
    printStep("NVC_VACUUM_TEMP", run);
    keepSwitchResult(run, switchVacuum(false, false, false));
    // If the regulator does not accept the hold temperature, the vacuum is switched off, the lift
    // opened and the run ends as failed.
    const bool heating = mControlUnit.setRegulator(EN_CU_PHASE_TYPE_STANDBY, mciHoldTenths, mciHoldTenths,
                                                   mciHoldTenths, mciHoldDegrees, mciHoldDegrees, -1);
    if (!heating) {
        releaseHold();
        switchVacuum(false, false, false);
        IVacuumLiftPartner* lift = liftPartner();
        if (lift)
            lift->openFully();
        ConsolePrintOut::printWarning("Leaving calibration (control) heating failed...\n");
        run.error = mcCalibrationFailed;
        run.leave = true;
        requestStop();
        return;
    }
    mControlUnit.requestSecuritySwitch(true);
    // The hold keeps the muffle at temperature until measureEvacuationTime releases it.
    mControlUnit.setHold(true);
    checkNominal();
    {
        ThreadMutexLocker locker(getDeviceLock());
        miEvacuationTime = 0;
    }
}

void TransClassVacuum::heatForEvacuation(CalibrationRun& run)
{
    printStep("NVC_VACUUM_TEMP", run);
    int setPoint = 0;
    int smoothedSetPoint = 0;
    int model = 0;
    int measured = 0;
    mControlUnit.getTemperatures(setPoint, smoothedSetPoint, model, measured);
    // The remainder is printed as its absolute value so that -15 tenths reads as -1.5.
    ConsolePrintOut::printInfo("NVC_VACUUM_TEMP @%03d SET %d.%d SMOOTH %d.%d MOD %d.%d MEAS %d.%d °C\n", run.t,
                               setPoint / 10, std::abs(setPoint % 10), smoothedSetPoint / 10,
                               std::abs(smoothedSetPoint % 10), model / 10, std::abs(model % 10), measured / 10,
                               std::abs(measured % 10));
    // Steps before the measured temperature reaches 400.0 degrees only wait; the 360 s limit of
    // this state still applies.
    if (measured < mciEvacuationTenths)
        return;
    goTo(run, NVC_EVAC_TIME, false);
    keepSwitchResult(run, switchVacuum(true, true, true));
    // Resetting t now, with restart cleared, makes this very step the evacuation's second 0 and
    // the next one second 1.
    run.t = 0;
    run.restart = false;
    measureEvacuationTime(run);
}

void TransClassVacuum::measureEvacuationTime(CalibrationRun& run)
{
    if (run.t == 0) {
        ThreadMutexLocker locker(getDeviceLock());
        run.reference = miNominal;
    }
    printStep("NVC_EVAC_TIME", run);
    releaseHold();
    run.smoothed = smoothed(run.smoothed, run.current);
    // The evacuation is complete once the smoothed reading reaches 98 percent of the reference,
    // rounded: for 900 hPa that is (88200 + 50) / 100 = 882 hPa.
    if (run.smoothed < (98 * run.reference + 50) / 100)
        return;
    bool next = false;
    {
        ThreadMutexLocker locker(getDeviceLock());
        miEvacuationTime = run.t;
        ConsolePrintOut::printInfo("NVC_EVAC_TIME %d hPa %d secs\n", run.reference, miEvacuationTime);
        // Only a full calibration with the leakage test enabled continues to NVC_LEAKAGE;
        // otherwise the finish flag is set.
        next = mFullCalibration && mLeakageTest;
    }
    saveCalSettings(NVC_EVAC_TIME);
    goTo(run, next ? NVC_LEAKAGE : NVC_GENTLY_FINISH, !next);
}

void TransClassVacuum::testLeakage(CalibrationRun& run)
{
    if (run.t > 0)
        return holdLeakage(run);
    bool enabled = false;
    {
        ThreadMutexLocker locker(getDeviceLock());
        run.reference = miNominal;
        enabled = mLeakageTest;
    }
    // With the test disabled the run ends regularly without touching the stored leakage result.
    if (!enabled)
        return goTo(run, NVC_GENTLY_FINISH, true);
    releaseHold();
    run.smoothed = smoothed(run.smoothed, run.current);
    {
        ThreadMutexLocker locker(getDeviceLock());
        ConsolePrintOut::printInfo("NVC_LEAKAGE: @%03d CUR=%d AV=%d LOC AV=%d %d%% NOM=%d MAX=%d (hPa)\n", run.t,
                                   run.current, run.averaged, run.smoothed, 100 * run.current / run.reference,
                                   miNominal, miMaximum);
        // The result is cleared before the test so an interrupted test leaves false behind.
        mLeakageResult = false;
    }
    keepSwitchResult(run, switchVacuum(true, true, true));
}

// Pumps down to the reference, then holds the vacuum with the pump off and
// watches it stay above the allowed loss for the leak wait.
void TransClassVacuum::holdLeakage(CalibrationRun& run)
{
    run.smoothed = smoothed(run.smoothed, run.current);
    int wait = 0;
    int difference = 0;
    {
        ThreadMutexLocker locker(getDeviceLock());
        ConsolePrintOut::printInfo("NVC_LEAKAGE: @%03d CUR=%d AV=%d LOC AV=%d %d%% NOM=%d MAX=%d (hPa)\n", run.t,
                                   run.current, run.averaged, run.smoothed, 100 * run.current / run.reference,
                                   miNominal, miMaximum);
        wait = miLeakWait;
        difference = miLeakDifference;
    }
    if (run.t <= run.leakStart) {
        // The hold begins once the smoothed and current readings both reach the reference, or at
        // the latest at leakStart even if the reference was not reached.
        if (run.t == run.leakStart || (run.smoothed >= run.reference && run.current >= run.reference)) {
            // Only the pump is switched off; both valves stay as they were set for the hold.
            keepSwitchResult(run, switchVacuum(false, true, true));
            ConsolePrintOut::printInfo("NVC_LEAKAGE START @%03d NOM %d CUR %d AV %d/%d hPa WAIT %d secs THRESHOLD "
                                       "%d%%\n",
                                       run.t, run.reference, run.current, run.averaged, run.smoothed, run.t + wait,
                                       100 - difference);
            run.leakStart = run.t;
        }
        return;
    }
    // Lowest pressure the hold may fall to, rounded: reference 900 hPa and difference 10 give
    // (81000 + 50) / 100 = 810 hPa.
    const int threshold = (run.reference * (100 - difference) + 50) / 100;
    if (run.t < run.leakStart + wait) {
        // A drop below the threshold during the wait fails the test at once; otherwise the result
        // is decided at leakStart plus the wait.
        if (run.smoothed < threshold)
            endLeakage(run, false);
        return;
    }
    endLeakage(run, run.smoothed >= threshold);
}

void TransClassVacuum::endLeakage(CalibrationRun& run, bool result)
{
    ConsolePrintOut::printInfo("NVC_LEAKAGE STOP @%03d WAIT %d secs %d/%d of %d hPa => %s\n", run.t,
                               run.t - run.leakStart, run.averaged, run.smoothed, run.reference, yesNo(result));
    {
        ThreadMutexLocker locker(getDeviceLock());
        mLeakageResult = result;
    }
    saveCalSettings(NVC_LEAKAGE);
    // The finish flag lets NVC_READY leave at its first step.
    goTo(run, NVC_GENTLY_FINISH, true);
}

// Vents the chamber and opens the lift; errors here are not kept.
void TransClassVacuum::finishGently(CalibrationRun& run)
{
    IVacuumLiftPartner* lift = liftPartner();
    int position = 100;
    if (!lift || lift->getPositionPercent(position) != 0) {
        // Without a readable position it counts as 100, so only the 40 s limit can move the run on
        // to NVC_READY.
        position = 100;
        ConsolePrintOut::printWarning("FAULT @ ENUM_MOT_MOD_GET_POS!\n");
    }
    int bias = 0;
    {
        ThreadMutexLocker locker(getDeviceLock());
        bias = miOffset;
        ConsolePrintOut::printInfo("NVC_GENTLY_FINISH: @%03d POS=%d CUR=%d AV=%d LOC AV=%d MAX=%d NOM=%d (hPa)\n",
                                   run.t, position, run.current, run.averaged, run.smoothed, miMaximum, miNominal);
    }
    // Vacuum off and hold released only on the first step of the finish.
    if (run.t == 0) {
        releaseHold();
        switchVacuum(false, false, false);
    }
    // The lift is opened once the chamber is vented or after 20 s at most; the request is repeated
    // on each following step.
    if ((run.averaged <= bias + mciVentedMargin || run.t >= mciOpenLiftSeconds) && (!lift || lift->openFully() != 0))
        ConsolePrintOut::printWarning("FAULT @ ENUM_MOT_LIFTIODOWN!\n");
    // A fully open lift, or 40 s in this state, moves the run to NVC_READY.
    if (position < 1 || run.t >= mciFinishSeconds)
        goTo(run, NVC_READY, false);
}

void TransClassVacuum::finishReady(CalibrationRun& run)
{
    ConsolePrintOut::printInfo("NVC_READY: @%03d\n", run.t);
    // A regular end or an earlier error leaves at once; otherwise error 4 is set after 5 steps,
    // which leaves on the following step.
    if (run.finish) {
        ConsolePrintOut::printInfo("Leaving calibration loop (READY)...\n");
        run.leave = true;
    } else if (run.error != 0) {
        ConsolePrintOut::printWarning("FAULT @ calibration loop (bad result)!\n");
        run.leave = true;
    } else if (run.t >= mciReadySteps) {
        ConsolePrintOut::printWarning("FATAL ERROR: NVC_READY: @%03d (interrupted!)\n", run.t);
        run.error = mciTimedOut;
    }
}

int TransClassVacuum::saveCalSettings(CalibrationState state)
{
    PerformanceDumper timer("@@@ saveCalSettings");
    // The device lock is held for the whole save, so the stored values and the printed ones come
    // from the same moment.
    ThreadMutexLocker locker(getDeviceLock());
    const int index = getInstanceIndex();
    auto changes = mConfiguration.lockChanges();
    // Values are stored only for an instance index within both the configured module count and the
    // array capacity; the factory config is saved and the values printed either way.
    if (index >= 0 && index < mConfiguration.mFactory.mVacuumModuleCount.value &&
        index < mConfiguration.mFactory.mVacuumModuleVacCal.kCapacity)
        storeCalibrationValues(state, index);
    ConsolePrintOut::printInfo("SAVE XML: [%d] TIME=%d secs EVAC=%d secs BIAS(OFFSET)=%d hPa NOMINAL=%d hPa "
                               "RESULT=%s\n",
                               index, miVacuumTime, miEvacuationTime, miOffset, miNominal, yesNo(mLeakageResult));
    // 0 when the factory configuration was written, -1 otherwise.
    return mConfiguration.saveFactoryConfig() ? 0 : -1;
}

// Called by saveCalSettings with the device lock held; each state writes only its own results into
// the instance's entries.
void TransClassVacuum::storeCalibrationValues(CalibrationState state, int index)
{
    AutoGenIf_Factory& factory = mConfiguration.mFactory;
    if (state == NVC_RELATIVE_VACUUM) {
        factory.mVacuumModuleVacTime.value[index] = miVacuumTime;
        factory.mVacuumModuleVacOff.value[index] = miOffset;
        factory.mVacuumModuleVacCal.value[index] = miNominal;
        ConsolePrintOut::printInfo("\n\t===============\n\tVACUUM [%d] DONE\n\t===============\n", index);
    } else if (state == NVC_EVAC_TIME) {
        factory.mVacuumModuleEvacTime.value[index] = miEvacuationTime;
        ConsolePrintOut::printInfo("\n\t===================\n\tEVACUATION [%d] DONE\n\t===================\n", index);
    } else if (state == NVC_LEAKAGE) {
        // The time stamp, local time as year.month.day hours:minutes:seconds, changes only on a
        // passed test; a failed test keeps the previous stamp and stores false.
        if (mLeakageResult) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            char text[32] = {};
            localtime_r(&now, &local);
            std::strftime(text, sizeof(text), "%Y.%m.%d %H:%M:%S", &local);
            mTestTimeStamp = text;
            factory.mVacuumModuleTestTimeStamp.value[index] = QString::fromLatin1(text);
            ConsolePrintOut::printInfo("LEAKAGE TIME STAMP %s\n", text);
        }
        factory.mVacuumModuleLeakSuccess.value[index] = mLeakageResult;
        ConsolePrintOut::printInfo("\n\t================\n\tLEAKAGE [%d] DONE\n\t================\n", index);
    }
}
