/*
 * Drives one oven's temperature control on a thread of its own. Each period it reads both sensors,
 * runs the PID through the active regulator, applies the sintering and lift limits and the safety
 * checks, and sends the output percentage to the power module. It then wakes the registered cycle
 * flags and adjusts the period's phase to the power pattern. Other threads change the regulation
 * flags, the offsets and the security relay through public methods. Flags shared with the loop,
 * and the output percentage, are read and written under mMutex, while the lift front end is an
 * atomic pointer. Sensors are attached with assignTemperatureSensors and detached only after stop
 * has joined the thread.
 */
#include "controlUnit/BaseAutomaticControl.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/CuPhaseType.h"
#include "controlUnit/SemiSyncPeriod.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "core_comp/ICoreLift.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/OvenType.h"
#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/TransClassPower.h"
#include "module_if/Translation/TransClassTemperature.h"
#include "platform/Clock.h"

#include <cerrno>

namespace {

const char* const mcszSourcePath = "controlUnit/BaseAutomaticControl";
// stop sleeps this long between asking the loop to end and joining it.
const std::uint64_t mcuStopWaitMs = 980;
// Reported by getTemperature instead of the average while the last sensor request failed.
const int mciUnreadableTemperature = -22;
// scheduleRegulator and calculateOutput log once per this many calls.
const unsigned mcuLogEvery = 30;
// In sintering standby, a PID result above this becomes mciSinteringStandbyPower, e.g. 80 %
// becomes 66 %.
const int mciSinteringStandbyLimit = 65;
const int mciSinteringStandbyPower = 66;
// The lift position while it cannot be read.
const int mciLiftUnreadable = -1;

// Control-unit error codes: no first sensor at init, unreadable first sensor in a pass, and a
// factory limit above the absolute limit.
const int mciErrorNoSensor = 2;
const int mciErrorUnreadable = 40;
const int mciErrorConfiguration = 61;

// Integer division truncates toward zero, so -25 tenths gives -2.
int whole(int tenths)
{
    return tenths / 10;
}

int fraction(int tenths)
{
    // The sign is dropped so -25 tenths prints as -2.5 together with whole().
    return tenths < 0 ? -tenths % 10 : tenths % 10;
}

} // namespace

BaseAutomaticControl::BaseAutomaticControl(IThreadMutex& mutex, TransClassPower* power,
                                           const OvenConfiguration& configuration, OZR_BRX2::SysConfig* sysConfig)
    : ThreadBase(&mutex)
    , SemiSyncObjectList(mutex)
    , RegUtility(mutex)
    , mMutex(mutex)
    , mConfiguration(configuration)
    , mSensorA(mutex, *this)
    , mSensorB(mutex, *this)
    , mpPowerModule(power)
    , mPower(mutex, *this, sysConfig)
    , mRelay(mutex, *this, mPower)
    , mSelection(*this, mutex)
    , mSafety(*this)
{
    // mPower receives the power module through setModule as well as the system configuration in
    // its constructor.
    mPower.setModule(power);
}

BaseAutomaticControl::~BaseAutomaticControl()
{
    // Waits for the control thread to end.
    join();
}

bool BaseAutomaticControl::init()
{
    // A missing first sensor is only reported and flagged; the thread is started anyway.
    if (mSensorA.getModule() == nullptr) {
        ConsolePrintOut::printFatal(105u, mcszSourcePath);
        setControlUnitError(mciErrorNoSensor);
    }
    return start(this, 0) != 0;
}

void BaseAutomaticControl::stop()
{
    // Sensors and the selection's module are detached only after join, so the loop never uses a
    // sensor while it is being cleared.
    clearRegisteredObjects();
    requestStop();
    platform::Clock::instance().sleepMs(mcuStopWaitMs);
    join();
    mSensorA.assign(nullptr);
    mSensorB.assign(nullptr);
    mSelection.setTemperatureModule(nullptr);
}

void BaseAutomaticControl::assignTemperatureSensors(TransClassTemperature* first, TransClassTemperature* second)
{
    const OvenConfiguration::SettingsBlock& settings = mConfiguration.mSettings;
    // Debug and sintering settings are taken from the configuration each time sensors are
    // assigned.
    mSyncDebug = settings.mSyncDebug != 0;
    setDebugFlags(settings.mDevelopmentLevel, settings.mPidDebug != 0);
    mPower.setDevelopmentLogging(settings.mDevelopmentLevel != 0);
    mSintering = OZR_BRX2::OvenType::isSintering(mConfiguration.mFactory.mIdentType.value);
    mLiftInterlock.setOvenType(mConfiguration.mFactory.mIdentType.value);
    if (mSintering)
        ConsolePrintOut::printTo(stdout, "Oven IS Plorinax\n");
    mSensorA.assign(first);
    mSensorB.assign(second);
    mSelection.setTemperatureModule(first);
    // Both modules are checked against the absolute limit, but only the first one sets the safety
    // limits.
    applyFactoryTemperatureLimits(first, true);
    applyFactoryTemperatureLimits(second, false);
    parseConfiguration(mConfiguration.mCU);
}

void BaseAutomaticControl::setLiftFrontEnd(OZR_BRX2::ICoreLift* lift)
{
    // Atomic, so the loop reads it in limitForLift without taking mMutex.
    mpLift.store(lift);
}

bool BaseAutomaticControl::setRegulator(int phaseType, int setPoint, int smoothedSetPoint, int rawSetPoint,
                                        int beginDegrees, int endDegrees, int seconds)
{
    return mSelection.setRegulator(phaseType, setPoint, smoothedSetPoint, rawSetPoint, beginDegrees, endDegrees,
                                   seconds);
}

RegulatorRecord::Smoothing BaseAutomaticControl::findSmoothing(int degrees)
{
    return mSelection.findSmoothing(degrees);
}

void BaseAutomaticControl::setRegulationEnabled(bool enabled)
{
    ThreadMutexLocker locker(mMutex);
    mRegulationEnabled = enabled;
    // Enabling lifts a suppression; disabling leaves mOutputSuppressed as it was.
    if (enabled)
        mOutputSuppressed = false;
}

void BaseAutomaticControl::setSupervisedRegulation(bool enabled)
{
    ThreadMutexLocker locker(mMutex);
    mSupervised = enabled;
    // Supervision and regulation are switched together.
    mRegulationEnabled = enabled;
    if (enabled)
        mOutputSuppressed = false;
}

bool BaseAutomaticControl::isRegulating()
{
    return isOutputOn();
}

bool BaseAutomaticControl::resetRegulator(int factoryCompensation, int userCompensation)
{
    // Offsets go in first; regulation is then disabled, and the standby regulator is installed
    // with -1 seconds.
    setFactoryOffset(factoryCompensation);
    setUserOffset(userCompensation);
    setRegulationEnabled(false);
    return setRegulator(EN_CU_PHASE_TYPE_STANDBY, 0, 0, 0, 0, 0, -1);
}

void BaseAutomaticControl::suppressOutput()
{
    ThreadMutexLocker locker(mMutex);
    mOutputSuppressed = true;
}

void BaseAutomaticControl::requestSecuritySwitch(bool on)
{
    // Switching off first disables regulation and supervision and installs the default regulator
    // under the lock, and only then asks the relay to switch.
    if (!on) {
        ThreadMutexLocker locker(mMutex);
        mRegulationEnabled = false;
        mSupervised = false;
        installDefaultRegulator();
    }
    mRelay.requestSwitch(on);
}

void BaseAutomaticControl::requestSecurityRelayDelayed(bool on)
{
    mRelay.requestDelayed(on);
}

int BaseAutomaticControl::getTemperature(int& errorCode)
{
    // The sensor's error code is taken before locking; the temperature is -22 whenever the last
    // request failed.
    errorCode = mSensorA.takeErrorCode();
    ThreadMutexLocker locker(mMutex);
    return miLastRequestError != 0 ? mciUnreadableTemperature : mSensorA.getAveraged();
}

bool BaseAutomaticControl::getTemperatureUnified(int& temperature)
{
    ThreadMutexLocker locker(mMutex);
    temperature = mSensorA.getAveraged();
    // The average is always written; the result says only whether the last request succeeded.
    return miLastRequestError == 0;
}

BaseAutomaticControl::RegulationStatus BaseAutomaticControl::getRegulationStatus()
{
    ThreadMutexLocker locker(mMutex);
    RegulationStatus status;
    const CuRegulatorSelection::SetPoints points = mSelection.getSetPoints();
    status.rawSetPoint = points.rawSetPoint;
    status.smoothedSetPoint = points.smoothedSetPoint;
    status.setPoint = points.setPoint;
    status.averaged = mSensorA.getAveraged();
    status.current = mSensorA.getCurrent();
    // Shows 0 % while output is off, even if a stale percentage is stored.
    status.outputPercent = isOutputOn() ? miOutputPercent : 0;
    status.regulatorIndex = getActiveRegulator().record.index;
    return status;
}

unsigned BaseAutomaticControl::getTemperatureReadCount()
{
    ThreadMutexLocker locker(mMutex);
    return static_cast<unsigned>(mSensorA.getReadCount());
}

void BaseAutomaticControl::getSecondSensorTemperatures(int& averaged, int& current)
{
    ThreadMutexLocker locker(mMutex);
    averaged = mSensorB.getAveraged();
    current = mSensorB.getCurrent();
}

void BaseAutomaticControl::setFactoryOffset(int offset)
{
    // The factory offset modifier is scaled by ten and added, e.g. offset 5 with modifier 2 gives
    // 25.
    if (!assignOffset(offset + 10 * getFactoryOffsetMod(), &TransClassTemperature::setFactoryOffset))
        ConsolePrintOut::printFatal(2136u, mcszSourcePath);
}

void BaseAutomaticControl::setUserOffset(int offset)
{
    if (!assignOffset(offset, &TransClassTemperature::setUserOffset))
        ConsolePrintOut::printFatal(2166u, mcszSourcePath);
}

// Applies the given setter to the first sensor, and to the second only when mOtherSensorOffsets is
// set and that sensor exists; fails only without a first sensor.
bool BaseAutomaticControl::assignOffset(int offset, void (TransClassTemperature::*assign)(int))
{
    TransClassTemperature* first = mSensorA.getModule();
    if (first == nullptr) {
        ConsolePrintOut::printWarning("ERROR: NULL POINTER!\n");
        return false;
    }
    (first->*assign)(offset);
    TransClassTemperature* second = mSensorB.getModule();
    if (mConfiguration.mSettings.mOtherSensorOffsets != 0 && second != nullptr)
        (second->*assign)(offset);
    return true;
}

int BaseAutomaticControl::getPowerCurrentStatus()
{
    int status = 0;
    // Without a power module the answer is EBADF; the module writes the status through the passed
    // address.
    const int answer = mpPowerModule != nullptr ? mpPowerModule->ioctlDevice(ENUM_NT_MOD_GET_CURRENT_STATUS,
                                                                             reinterpret_cast<std::intptr_t>(&status))
                                                : EBADF;
    if (answer == 0)
        return status;
    ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, answer);
    return answer;
}

void BaseAutomaticControl::registerCycleFlag(CycleFlag* flag)
{
    registerObject(flag);
}

void BaseAutomaticControl::unregisterCycleFlag(CycleFlag* flag)
{
    unregisterObject(flag);
}

void BaseAutomaticControl::waitForCycle(CycleFlag* flag)
{
    waitForTick(flag);
}

void BaseAutomaticControl::getOutputState(bool& enabled, bool& known)
{
    ThreadMutexLocker locker(mMutex);
    enabled = mPower.isOutputEnabled();
    known = mPower.isOutputStateKnown();
}

int BaseAutomaticControl::takeControlUnitError()
{
    return RegUtility::takeControlUnitError();
}

int BaseAutomaticControl::virtualLoop(void* argument)
{
    ConsolePrintOut::printInfo("BaseAutomaticControl::virtualLoop(%p) is running...\n", argument);
    // A null argument ends the thread at once; any other value runs the loop until a stop is
    // requested.
    if (argument == nullptr)
        return 0;
    SemiSyncPeriod period(mSyncDebug);
    while (isRunning()) {
        platform::Clock::instance().sleepMs(period.getNextSleep());
        // beginPass decides whether this pass is a full one or only repeats the last output.
        runPass(period, period.beginPass());
    }
    return 1;
}

void BaseAutomaticControl::runPass(SemiSyncPeriod& period, bool full)
{
    // An expired relay delay switches the security relay off before any reading.
    if (mRelay.isDelayExpired())
        requestSecuritySwitch(false);
    if (!mSensorA.read(true, miLastRequestError))
        replaceControlUnitError(mciErrorUnreadable);
    // A failure of the second sensor raises no control-unit error.
    mSensorB.read(false, miLastRequestError);
    // Sleep timing restarts after the reads, so their duration is not counted in the next sleep.
    period.restartSleep();
    int position = 0;
    // While the relay is not ready nothing is sent, and cycle flags are woken only on full passes.
    if (!mRelay.evaluate()) {
        if (full)
            wakeRegisteredObjects();
        return;
    }
    if (!full) {
        // Partial passes resend the previous pattern without regulating.
        updatePowerOutput(true, position);
        return;
    }
    const bool control = isOutputOn();
    // The PID runs only while regulation is enabled and not suppressed; the ambient check runs
    // every full pass.
    if (control)
        regulate();
    if (mSafety.checkAmbientPlausibility(takeReading(), control))
        zeroOutput();
    // With control off the last output is repeated, which is 0 % because updatePowerOutput clears
    // it.
    const bool sent = updatePowerOutput(!control, position);
    wakeRegisteredObjects();
    // The phase follows the pattern position only when the regulator is active and the output was
    // actually sent.
    if (control && sent)
        period.adjustPhase(static_cast<std::uint32_t>(position), mPower.is60Hz());
}

bool BaseAutomaticControl::updatePowerOutput(bool repeat, int& patternPosition)
{
    // While a relay switch is pending nothing is sent and the caller skips the phase adjustment.
    if (mRelay.isPending())
        return false;
    const bool on = isOutputOn();
    int percent = 0;
    {
        ThreadMutexLocker locker(mMutex);
        // Output off forces the stored percentage to 0, so later readings and status show 0.
        if (!on)
            miOutputPercent = 0;
        percent = miOutputPercent;
    }
    patternPosition = mPower.update(on, percent, repeat, ovenIsInStandbyMode, getLimiterTime());
    return true;
}

void BaseAutomaticControl::regulate()
{
    // Each safety check can only zero the output that this pass computed.
    scheduleRegulator(mSensorA.getAveraged(), mSensorA.getCurrent(), mSensorA.getAmbient());
    const CuSafetyChecks::Reading reading = takeReading();
    if (mSafety.checkSetPointDeviation(reading))
        zeroOutput();
    if (mSafety.checkTemperatureLimit(reading))
        zeroOutput();
}

CuSafetyChecks::Reading BaseAutomaticControl::takeReading()
{
    // Sensor and regulator values are read before locking; only the shared flags and percentage
    // are read under mMutex.
    CuSafetyChecks::Reading reading;
    TransClassTemperature* module = mSensorA.getModule();
    reading.moduleIndex = module != nullptr ? module->getInstanceIndex() : -1;
    reading.averaged = mSensorA.getAveraged();
    reading.ambient = mSensorA.getAmbient();
    reading.setPoint = mSelection.getSetPoints().setPoint;
    reading.phaseType = getActiveRegulator().record.phaseType;
    ThreadMutexLocker locker(mMutex);
    reading.outputPercent = miOutputPercent;
    // Suppression makes both supervised and regulating false for the checks.
    reading.supervised = mSupervised && !mOutputSuppressed;
    reading.regulating = mRegulationEnabled && !mOutputSuppressed;
    return reading;
}

void BaseAutomaticControl::applyFactoryTemperatureLimits(TransClassTemperature* module, bool checked)
{
    if (module == nullptr)
        return;
    const AutoGenIf_Factory& factory = mConfiguration.mFactory;
    const int index = module->getInstanceIndex();
    // A module index outside the factory table falls back to each range's limited default.
    const bool listed = index >= 0 && index < factory.mTemperatureModuleCount.value;
    const int limit = listed ? factory.mTemperatureModuleTempLimit.limitedValueAt(index)
                             : factory.mTemperatureModuleTempLimit.range.limited(0);
    const int deviation = listed ? factory.mTemperatureModuleTempDev.limitedValueAt(index)
                                 : factory.mTemperatureModuleTempDev.range.limited(0);
    ConsolePrintOut::printInfo("FACTORY [@%d]:\n\tTemperature limit %d.%d absolute deviation %d.%d absolute limit "
                               "%d.%d°C\n",
                               index, limit, 0, deviation, 0, whole(CuSafetyChecks::mciAbsoluteLimit),
                               fraction(CuSafetyChecks::mciAbsoluteLimit));
    // Factory limits are whole degrees and the absolute limit is in tenths, so a limit of 120 is
    // compared as 1200.
    if (10 * limit > CuSafetyChecks::mciAbsoluteLimit) {
        ConsolePrintOut::printWarning(
            "FATAL ERROR [@%d]:\n\tFactory and absolute temperature limit mismatch %d.%d vs. %d.%d°C\n", index, limit,
            0, whole(CuSafetyChecks::mciAbsoluteLimit), fraction(CuSafetyChecks::mciAbsoluteLimit));
        ConsolePrintOut::printFatal(156u, mcszSourcePath);
        setControlUnitError(mciErrorConfiguration);
    }
    if (checked)
        mSafety.setLimits(10 * limit, 10 * deviation);
}

void BaseAutomaticControl::scheduleRegulator(int averaged, int current, int ambient)
{
    // Post-increment logs on calls 0, 30, 60 and so on; calculateOutput's test for a remainder of
    // 1 after this increment logs in the same calls.
    if (muScheduleCalls++ % mcuLogEvery == 0 && mConfiguration.mSettings.mDevelopmentLevel == 0)
        ConsolePrintOut::printInfo("scheduleRegulator(Tav %d.%d°C, Ts %d.%d°C, Tamb %d°C)\n", whole(averaged),
                                   fraction(averaged), whole(current), fraction(current), ambient);
    calculateOutput(mSelection.getSetPoints().setPoint, averaged, current, ambient);
}

void BaseAutomaticControl::calculateOutput(int setPoint, int averaged, int current, int ambient)
{
    // Order matters: the PID result is capped for sintering standby first, then limited by the
    // lift position, and only then stored.
    int percent = computePid(setPoint, averaged);
    if (mSintering && ovenIsInStandbyMode && percent > mciSinteringStandbyLimit)
        percent = mciSinteringStandbyPower;
    percent = limitForLift(percent);
    {
        ThreadMutexLocker locker(mMutex);
        miOutputPercent = percent;
    }
    const RegulatorRecord regulator = getActiveRegulator().record;
    if (mConfiguration.mSettings.mDevelopmentLevel != 0)
        ConsolePrintOut::printInfo("REG[%d] '%s' Ts=%d.%d°C Tav=%d.%d°C Tsoll=%d.%d°C Tamb=%d°C Out=%d%% [%s] P=%f "
                                   "I=%f D=%f T=%f\n",
                                   regulator.index, regulator.name, whole(current), fraction(current), whole(averaged),
                                   fraction(averaged), whole(setPoint), fraction(setPoint), ambient, percent, "ON",
                                   regulator.Kp, regulator.Ki, regulator.Kd, regulator.Ta);
    else if (muScheduleCalls % mcuLogEvery == 1)
        ConsolePrintOut::printInfo("'%s' calculateOutput(Xset %d.%d°C, Xav %d.%d°C, Xs %d.%d°C) => %d%%\n",
                                   regulator.name, whole(setPoint), fraction(setPoint), whole(averaged),
                                   fraction(averaged), whole(current), fraction(current), percent);
}

int BaseAutomaticControl::limitForLift(int percent)
{
    OZR_BRX2::ICoreLift* lift = mpLift.load();
    // An unset lift front end is passed to the interlock as an unreadable position.
    const int position = lift != nullptr ? lift->getLiftPosition() : mciLiftUnreadable;
    return mLiftInterlock.limit(percent, position, ovenIsInStandbyMode);
}

void BaseAutomaticControl::zeroOutput()
{
    ThreadMutexLocker locker(mMutex);
    miOutputPercent = 0;
}

bool BaseAutomaticControl::isOutputOn() const
{
    ThreadMutexLocker locker(mMutex);
    // Output counts as on only while regulation is enabled and not suppressed.
    return mRegulationEnabled && !mOutputSuppressed;
}
