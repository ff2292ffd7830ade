// The status push of CoreApplication: once per control cycle the monitor
// makes the state changes that no command causes and sends the status
// record to the panel.
#include "core_comp/CoreApplication.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/Thread.h"
#include "module_if/SysConfig.h"

namespace OZR_BRX2 {

namespace {

// Fatal reports of the status push name the core application's source.
const char* const mcszSource = "core_comp/CoreApplication";

// Fixed numbers of the fatal reports.
constexpr unsigned kFatalDeviceInit = 4006;
constexpr unsigned kFatalTemperatureModule = 4028;

// INIT waits this many pushes for temperatures before it gives up.
constexpr unsigned kTemperatureWaitLimit = 32;
constexpr unsigned kTemperatureReadingsNeeded = 2;
// Lift check of INIT: tries of 100 ms.
constexpr int kLiftCheckTries = 10;
constexpr unsigned kLiftCheckPauseMs = 100;
constexpr int kLiftClosed = 100;

// States in which the heater may run without the status push switching it
// off.
bool isHeatingState(CoreStates state)
{
    return state == ST_STANDBY || state == ST_RECOVER || state == ST_RUN || state == ST_VAC_CALIBRATE ||
           state == ST_PREHEAT;
}

} // namespace

int CoreApplication::PushStatus()
{
    CoreChangeGate::Guard guard(mGate);
    const CoreStates state = getCoreState();
    if (state == ST_MOD_UPDATE) {
        pushInModUpdate();
        return 0;
    }
    const int muffleTemperature = mTranslation.getMuffleTemperature();
    const int heaterTemperature = mTranslation.getHeaterTemperature();
    switch (state) {
    case ST_INIT:
        pushInInit(muffleTemperature);
        return 0;
    case ST_LIFT_RR:
        pushInLiftRR(muffleTemperature);
        return 0;
    case ST_ESM:
        mLift.getLiftPosition();
        reducedPush(ST_ESM, muffleTemperature);
        return 0;
    default:
        break;
    }
    if (countIdleCycle(state))
        return 0;
    return pushFull(muffleTemperature, heaterTemperature);
}

void CoreApplication::pushInModUpdate()
{
    if (mTranslation.runningModuleUpdates() > 0) {
        reducedPush(ST_MOD_UPDATE, 0);
        return;
    }
    switch (mTranslation.reloadModuleIOSystem()) {
    case ICoreTranslation::ModuleReload::Failed:
        setError(USR_ERROR_MODULE_UPDATE_FAILED);
        break;
    case ICoreTranslation::ModuleReload::Running:
        break;
    case ICoreTranslation::ModuleReload::Finished:
        changeState(ST_INIT);
        break;
    }
}

// Leaves INIT once the devices are up and measure: resuming a program after
// a power failure (RECOVER) or with a lift reference run (LIFT_RR).
void CoreApplication::pushInInit(int temperature)
{
    if (!mTranslation.isIOSystemLoaded()) {
        ConsolePrintOut::printFatal(kFatalDeviceInit, mcszSource);
        ConsolePrintOut::printWarning("FATAL ERROR - DEVICE INITIALISATION FAILED!\n");
        setError(USR_ERROR_DEVICE_INIT_FAILED);
        reducedPush(ST_INIT, temperature);
        return;
    }
    if (!waitForTemperatureReadings()) {
        reducedPush(ST_INIT, temperature);
        return;
    }
    checkLiftBeforeStart();
    const bool resume = mRecovery.checkPowerOutage(mSysConfig.getRecord()->vacuum_calibration);
    if (resume ? startLiftRecovery() : startReferenceRun())
        return;
    const int liftError = mLiftModule.takeLiftErrorForCore();
    setError(static_cast<CoreErrors>(liftError != 0 ? liftError : USR_ERROR_LIFT_REFERENCE_REFUSED));
}

// True once the temperature module has delivered; raises the error when it
// stays silent for too long.
bool CoreApplication::waitForTemperatureReadings()
{
    if (mTranslation.temperatureReadingCount() >= kTemperatureReadingsNeeded)
        return true;
    if (mTemperatureWaits < kTemperatureWaitLimit)
        ConsolePrintOut::printInfo("Initialially skipping processing until temperature requested (%u)...\n",
                                   ++mTemperatureWaits);
    if (mTemperatureWaits == kTemperatureWaitLimit) {
        ConsolePrintOut::printFatal(kFatalTemperatureModule, mcszSource);
        ConsolePrintOut::printWarning("FATAL ERROR - ACCESSING TEMPERATURE MODULE!\n");
        setError(USR_ERROR_DEVICE_INIT_FAILED);
    }
    return false;
}

void CoreApplication::checkLiftBeforeStart()
{
    int liftState = mLift.getLiftState();
    ConsolePrintOut::printInfo("Lift state = %d\n", liftState);
    bool requested = false;
    for (int tries = 0; tries < kLiftCheckTries && !requested && miCoreAppTerminated == 0; ++tries) {
        Thread::sleepMilliseconds(kLiftCheckPauseMs);
        liftState = mLift.getLiftState();
        requested = mLiftModule.isRefDriveRequired();
    }
    if (requested)
        ConsolePrintOut::printInfo("Lift state = %d (RR requested)\n", liftState);
    else
        ConsolePrintOut::printInfo("Lift state = %d (RR has not been requested)\n", liftState);
    ConsolePrintOut::printInfo("=== LIFT RR %s ===\n", requested ? "REQUESTED" : "WILL BE SKIPPED (LIFT RECOVERY)");
}

bool CoreApplication::startLiftRecovery()
{
    if (mLiftModule.startReferenceRun(ICoreLiftModule::kLiftRecovery) == 0) {
        mLift.setLiftSpeed(mSysConfig.getRecord()->lift_speed);
        changeState(ST_RECOVER);
        return true;
    }
    dropProgramOnStart();
    return false;
}

bool CoreApplication::startReferenceRun()
{
    const bool standbyMarker = mStandbyMarker.standbyActiveFileExists();
    if (!standbyMarker)
        dropProgramOnStart();
    if (mLiftModule.startReferenceRun(ICoreLiftModule::kReferenceRun) == 0) {
        changeState(ST_LIFT_RR);
        return true;
    }
    if (standbyMarker)
        dropProgramOnStart();
    return false;
}

void CoreApplication::dropProgramOnStart()
{
    mStandby.setLiftAt80(true);
    mProgramFiles.removeIfboxAndHeader();
}

void CoreApplication::pushInLiftRR(int temperature)
{
    if (mLiftModule.isReferenceRunActive()) {
        reducedPush(ST_LIFT_RR, temperature);
        return;
    }
    ConsolePrintOut::printInfo("=== LIFT RR FINISHED ===\n");
    mLiftModule.finishReferenceRun();
    mLift.setLiftSpeed(mSysConfig.getRecord()->lift_speed);
    if (mLiftModule.isRefDriveRequired())
        ConsolePrintOut::printWarning("=== LIFT RR STALLED ERROR CASE ===\n");
    const int liftError = mLiftModule.takeLiftErrorForCore();
    if (liftError != 0)
        setError(static_cast<CoreErrors>(liftError));
    else
        changeState(ST_READY);
}

// True when READY has just been left for ESM.
bool CoreApplication::countIdleCycle(CoreStates state)
{
    if (state != ST_READY || !mEsmCounter.isEnabled()) {
        mEsmCounter.reset();
        return false;
    }
    if (!mEsmCounter.countReadyCycle())
        return false;
    changeState(ST_ESM);
    return true;
}

int CoreApplication::pushFull(int muffleTemperature, int heaterTemperature)
{
    if (!mReplySender.hasTransport())
        return 0;
    if (getCoreState() != ST_VAC_CALIBRATE && getPreviousState() == ST_VAC_CALIBRATE)
        mVacuumModule.stopVacuumWork();
    if (!checkConnection(getCoreState()))
        return 0;
    CoreStatusWriter::Readings readings;
    readings.muffleTemperature = muffleTemperature;
    readings.heaterTemperature = heaterTemperature;
    readings.vacuum = mpPressure ? mpPressure->getPressure() : 0;
    readings.liftPosition = mLift.getLiftPosition();
    if (getCoreState() == ST_COOLING &&
        mCoolingWatch.isCooledDown(mbSintering, muffleTemperature, readings.vacuum, readings.liftPosition))
        changeState(ST_READY);
    const CoreStates state = getCoreState();
    if (state == ST_SHUTDOWN && readings.liftPosition >= kLiftClosed)
        return 0;
    switchHeatingOffOutsideFiring(state);
    mStatusWriter.writeRecord(mStatusRecord, state, readings);
    return mReplySender.sendDirect(statusFrame()) ? 1 : 0;
}

// Without the panel the push goes on only to report an interface box left
// in use.
bool CoreApplication::checkConnection(CoreStates state)
{
    if (mReplySender.isConnected()) {
        checkStandbyOnce(state);
        return true;
    }
    if (state == ST_RECOVER || !mpPressure || !mProgramFiles.ifboxFileExists() || !mpPressure->getIfBoxMode())
        return false;
    setError(USR_ERROR_IFBOX_WITHOUT_PANEL);
    return true;
}

void CoreApplication::checkStandbyOnce(CoreStates state)
{
    if (mbStandbyChecked)
        return;
    mbStandbyChecked = true;
    const bool standbyMarker = mStandbyMarker.standbyActiveFileExists();
    if (state == ST_READY && standbyMarker) {
        ConsolePrintOut::printInfo("standbyActiveFileExists() TRUE ST_STANDBY allowed\n");
        changeState(ST_STANDBY);
    } else if (state == ST_READY) {
        ConsolePrintOut::printInfo("standbyActiveFileExists() FALSE ST_STANDBY OFF\n");
        switchActiveStandbyOff();
    } else if (standbyMarker) {
        ConsolePrintOut::printInfo("standbyActiveFileExists() TRUE ST_STANDBY disallowed\n");
        mStandby.setLiftAt80(true);
        switchActiveStandbyOff();
    }
}

void CoreApplication::switchHeatingOffOutsideFiring(CoreStates state)
{
    if (isHeatingState(state) || !mControlUnit.isRegulating())
        return;
    ConsolePrintOut::printInfo("Turning all heating/burning off\n");
    mControlUnit.setSupervisedRegulation(false);
}

void CoreApplication::reducedPush(CoreStates state, int temperature)
{
    if (!mReplySender.isConnected())
        return;
    CoreStatusWriter::writeReducedRecord(mStatusRecord, state, temperature);
    mReplySender.sendDirect(statusFrame());
}

// The record with the error byte: the stored error while the state is
// ERROR. A state left otherwise than by clearing the error (command 36, a
// device's state change) reports no error, so the panel is never locked out
// by an error it can no longer clear.
ByteVector CoreApplication::statusFrame()
{
    mStatusRecord.lastError = getLastError();
    return CoreStatusWriter::statusFrame(mStatusRecord);
}

} // namespace OZR_BRX2
