/*
 * Puts the vacuum module behind the percent scale the rest of the program reads, and runs
 * regulation and calibration on a worker thread. ioctlDevice handles INIT and the factory-backed
 * queries first. During a lift reference run it answers only pressure reads, from the last
 * percent. During a calibration it refuses everything left apart from ENUM_VAC_PRESIOISCALI, and
 * it hands the rest to handleRequest. Pressures come from the module in hPa, lose the offset and
 * are divided by the nominal vacuum into percent. restartThread stops and joins any previous work
 * before setting new work flags and starting the thread, and the pump is switched through the
 * power module.
 */
#include "module_if/Translation/TransClassVacuum.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "core_comp/CppCallbackWithoutBoost.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/FactoryListEntry.h"
#include "module_if/Translation/IVacuumLiftPartner.h"
#include "module_if/Translation/TransClassPower.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cerrno>

namespace {
const char* const mcszSourcePath = "module_if/Translation/TransClassVacuum";
// Returned whenever a request is refused or the worker could not start.
const int mciRefused = 11;
// In checkNominal, nominal vacuums above this many hPa fall back to ambient.
const int mciHighestNominal = 1114;
// ENUM_VAC_PRESIOGETMAX replaces a stored nominal below this with ambient.
const int mciLowestValidNominal = 102;
// Percent values above this are reported as full, 100.
const int mciFullPercent = 97;
// Wraps the query counters, so those logs appear on the first call and then on every 30th.
const int mciLogModulo = 30;
// Pause between regulation steps, giving about two steps per second.
const std::uint64_t mcuRegulationStepMs = 500;

// Process-wide, shared by all vacuum modules; changed under the device lock.
int giLoggedPressure = -1;
// These start at -1. Pressures are never below 0, so the first reading always logs, and the
// counters reach 0 and log on their first increment.
int giLoggedAveragedPressure = -1;
int giCalibrationQueries = -1;
int giRefusedRequests = -1;
// Together these log the leakage result on the first query and afterwards only when it changes.
bool gLoggedLeakageResult = false;
bool gLeakageResultShown = false;

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}

bool isPressureRequest(unsigned long request)
{
    return request == ENUM_VAC_PRESIOGET || request == ENUM_VAC_MOD_GET_A_PRESS_AV;
}

const char* pressureRequestName(unsigned long request)
{
    return request == ENUM_VAC_PRESIOGET ? "ENUM_VAC_PRESIOGET" : "ENUM_VAC_MOD_GET_A_PRESS_AV";
}
} // namespace

// ThreadBase gets the same device lock as the node. miNominal starts at ambient and
// miLeakDifference at 10 until loadFactorySettings overwrites them.
TransClassVacuum::TransClassVacuum(int instanceIndex, CppCallbackWithoutBoost& translation, IThreadMutex& deviceLock,
                                   IVacuumControlUnit& controlUnit, TransClassPower& power,
                                   OvenConfiguration& configuration)
    : ThreadBase(&deviceLock)
    , Ozri2017Devices(instanceIndex, deviceLock)
    , mTranslation(translation)
    , mControlUnit(controlUnit)
    , mPower(power)
    , mConfiguration(configuration)
    , mpLift(nullptr)
    , mFullCalibration(false)
    , miLastPressure(0)
    , miLastPercent(0)
    , mCalibrationState(NVC_NONE)
    , mRegulationActive(false)
    , miRegulationSetValue(0)
    , miNominal(mciAmbientHpa)
    , miOffset(0)
    , miMaximum(0)
    , miVacuumTime(0)
    , miEvacuationTime(0)
    , miLeakWait(0)
    , mLeakageResult(false)
    , mEvacuationMeasurement(false)
    , mLeakageTest(true)
    , miLeakDifference(10)
    , miSamples(0)
    , miConversionTime(0)
    , miStableSamples(0)
    , miStableDifference(0)
    , miStableLow(0)
    , miVacuumWait(0)
    , mEasyStable(false)
{}

TransClassVacuum::~TransClassVacuum()
{
    closeDevice();
}

// The worker is stopped and joined before the node closes, since its steps send requests to this
// node.
void TransClassVacuum::closeDevice()
{
    stopVacuumWork();
    Ozri2017Devices::closeDevice();
}

bool TransClassVacuum::openDevice(int)
{
    loadFactorySettings(0);
    return Ozri2017Devices::openDevice(mcszKxOvenVacuum);
}

const char* TransClassVacuum::getDevicePath() const
{
    return mcszKxOvenVacuum;
}

// May be null. The partner is consulted only under the device lock, by isReferenceRunActive.
void TransClassVacuum::setLiftPartner(IVacuumLiftPartner* lift)
{
    ThreadMutexLocker locker(getDeviceLock());
    mpLift = lift;
}

IVacuumLiftPartner* TransClassVacuum::liftPartner()
{
    ThreadMutexLocker locker(getDeviceLock());
    return mpLift;
}

bool TransClassVacuum::loadFactorySettings(int)
{
    ThreadMutexLocker locker(getDeviceLock());
    const AutoGenIf_Factory& factory = mConfiguration.mFactory;
    const int count = factory.mVacuumModuleCount.value;
    const int index = getInstanceIndex();
    miNominal = factoryListEntry(factory.mVacuumModuleVacCal, count, index);
    miOffset = factoryListEntry(factory.mVacuumModuleVacOff, count, index);
    miVacuumTime = factoryListEntry(factory.mVacuumModuleVacTime, count, index);
    miEvacuationTime = factoryListEntry(factory.mVacuumModuleEvacTime, count, index);
    mLeakageResult = factoryListEntry(factory.mVacuumModuleLeakSuccess, count, index);
    mEvacuationMeasurement = factoryListEntry(factory.mVacuumModuleEvacMeas, count, index);
    mEasyStable = factoryListEntry(factory.mVacuumModuleEasyStable, count, index);
    // The test time stamp is kept only for the log line.
    mTestTimeStamp = factoryListEntry(factory.mVacuumModuleTestTimeStamp, count, index).toStdString();
    miStableLow = limitedFactoryListEntry(factory.mVacuumModuleStableLow, count, index);
    miStableSamples = limitedFactoryListEntry(factory.mVacuumModuleStableSamples, count, index);
    miStableDifference = limitedFactoryListEntry(factory.mVacuumModuleStableDiff, count, index);
    miVacuumWait = limitedFactoryListEntry(factory.mVacuumModuleVacuumWait, count, index);
    miLeakWait = limitedFactoryListEntry(factory.mVacuumModuleLeakWait, count, index);
    miLeakDifference = limitedFactoryListEntry(factory.mVacuumModuleLeakDiff, count, index);
    miSamples = limitedFactoryListEntry(factory.mVacuumModuleSamples, count, index);
    miConversionTime = limitedFactoryListEntry(factory.mVacuumModuleConversionTime, count, index);
    // Runs after miStableLow is loaded, since that is its lower bound. It takes the device lock
    // again while loadFactorySettings already holds it.
    checkNominal();
    printFactorySettings();
    return true;
}

void TransClassVacuum::printFactorySettings()
{
    ConsolePrintOut::printInfo("VACUUM FACTORY: STABILITY CRITERIA LOW=%d hPa SAMPLES=%d DIFF=%d EASY=%s WAIT=%d "
                               "secs.\n",
                               miStableLow, miStableSamples, miStableDifference, yesNo(mEasyStable), miVacuumWait);
    // The leak percentage is printed as 100 minus the difference, so a difference of 10 shows as
    // LEAK[90%].
    ConsolePrintOut::printInfo("VACUUM FACTORY: TIME=%d secs EVAC=%s --> %d secs OFFSET=%d hPa NOMINAL=%d hPa "
                               "LEAK[%d%%]=%d secs --> %s %s\n",
                               miVacuumTime, yesNo(mEvacuationMeasurement), miEvacuationTime, miOffset, miNominal,
                               100 - miLeakDifference, miLeakWait, yesNo(mLeakageResult), mTestTimeStamp.c_str());
    ConsolePrintOut::printInfo("VACUUM FACTORY: SAMPLES=%d CONVERSION TIME=%d\n", miSamples, miConversionTime);
}

// A nominal vacuum outside what the sensor can have measured falls back to
// the ambient pressure.
void TransClassVacuum::checkNominal()
{
    ThreadMutexLocker locker(getDeviceLock());
    // For example, with miStableLow at 50 hPa a nominal of 30 is replaced, and so is one above
    // 1114.
    if (miNominal < miStableLow) {
        miNominal = mciAmbientHpa;
        ConsolePrintOut::printInfo("NVC_RELATIVE_VACUUM RESET NOM %d hPa %d secs BIAS (OFFSET) %d hPa\n", miNominal,
                                   miVacuumTime, miOffset);
    } else if (miNominal > mciHighestNominal) {
        miNominal = mciAmbientHpa;
        ConsolePrintOut::printInfo("NVC_RELATIVE_VACUUM RESET NOM %d hPa %d secs BIAS(OFFSET) %d hPa\n", miNominal,
                                   miVacuumTime, miOffset);
    }
}

int TransClassVacuum::ioctlDevice(unsigned long request, std::intptr_t argument)
{
    int* const output = reinterpret_cast<int*>(argument);
    // Order matters here. INIT and the three factory-backed queries are handled before the lift
    // and calibration locks, so they are answered even while those are active.
    if (request == ENUM_OVEN_COMMON_MOD_INIT)
        return initModule(argument);
    if (request == ENUM_VAC_PRESIOGETEVACTIME || request == ENUM_VAC_PRESIOGETLEAKRES ||
        request == ENUM_VAC_PRESIOGETMAX)
        return answerFromMembers(request, output);
    // During a reference run, pressure reads get the last computed percent without touching the
    // module, and any other request is refused with 11.
    if (isReferenceRunActive()) {
        if (isPressureRequest(request))
            return answerLastPercent(request, output);
        ConsolePrintOut::printInfo("TransClassVacuum::ioctlDevice(%lu/0x%X) locked due to the current lift reference "
                                   "run\n",
                                   request, static_cast<unsigned>(request));
        return mciRefused;
    }
    // The calibration query is answered before refuseDuringCalibration; otherwise it would itself
    // be refused while a calibration runs.
    if (request == ENUM_VAC_PRESIOISCALI) {
        ThreadMutexLocker locker(getDeviceLock());
        const bool running = isCalibrationRunning();
        giCalibrationQueries = (giCalibrationQueries + 1) % mciLogModulo;
        if (giCalibrationQueries == 0)
            ConsolePrintOut::printInfo("ENUM_VAC_PRESIOISCALI %s\n", yesNo(running));
        if (!output)
            return EINVAL;
        *output = running ? 1 : 0;
        return 0;
    }
    if (refuseDuringCalibration(request))
        return mciRefused;
    return handleRequest(request, argument);
}

int TransClassVacuum::initModule(std::intptr_t argument)
{
    ThreadMutexLocker locker(getDeviceLock());
    ConsolePrintOut::printInfo("ENUM_OVEN_COMMON_MOD_INIT TransClassVacuum\n");
    // Each setting is sent only if the previous one was answered with 0, and INIT itself is
    // forwarded last, only after both succeeded.
    int answer = sendInitialSetting(ENUM_VAC_MOD_SET_SAMPLE_COUNT, miSamples, "ENUM_VAC_MOD_SET_SAMPLE_COUNT");
    if (answer == 0)
        answer = sendInitialSetting(ENUM_VAC_MOD_SET_CYCLE_PERIOD, miConversionTime, "ENUM_VAC_MOD_SET_CYCLE_PERIOD");
    return answer != 0 ? answer : Ozri2017Devices::ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, argument);
}

int TransClassVacuum::answerFromMembers(unsigned long request, int* output)
{
    ThreadMutexLocker locker(getDeviceLock());
    if (request == ENUM_VAC_PRESIOGETEVACTIME) {
        if (!output) {
            ConsolePrintOut::printWarning("ENUM_VAC_PRESIOGETEVACTIME failed\n");
            return EINVAL;
        }
        ConsolePrintOut::printDebug("ENUM_VAC_PRESIOGETEVACTIME %d\n", miEvacuationTime);
        *output = miEvacuationTime;
    } else if (request == ENUM_VAC_PRESIOGETLEAKRES) {
        if (!output) {
            ConsolePrintOut::printWarning("ENUM_VAC_PRESIOGETLEAKRES failed\n");
            return EINVAL;
        }
        if (!gLeakageResultShown || gLoggedLeakageResult != mLeakageResult)
            ConsolePrintOut::printDebug("ENUM_VAC_PRESIOGETLEAKRES %s\n", mLeakageResult ? "TRUE" : "FALSE");
        gLeakageResultShown = true;
        gLoggedLeakageResult = mLeakageResult;
        *output = mLeakageResult ? 1 : 0;
    } else {
        if (!output) {
            ConsolePrintOut::printWarning("ENUM_VAC_PRESIOGETMAX failed\n");
            return EINVAL;
        }
        // The repair to ambient is stored, so the first query permanently corrects a nominal below
        // 102 hPa.
        if (miNominal < mciLowestValidNominal)
            miNominal = mciAmbientHpa;
        ConsolePrintOut::printInfo("ENUM_VAC_PRESIOGETMAX %d\n", miNominal);
        *output = miNominal;
    }
    return 0;
}

bool TransClassVacuum::isReferenceRunActive()
{
    ThreadMutexLocker locker(getDeviceLock());
    // Without a partner, no reference run can be active.
    return mpLift && mpLift->isReferenceRunActive();
}

int TransClassVacuum::answerLastPercent(unsigned long request, int* output)
{
    if (!output) {
        ConsolePrintOut::printWarning("%s failed\n", pressureRequestName(request));
        return EINVAL;
    }
    ThreadMutexLocker locker(getDeviceLock());
    *output = miLastPercent;
    return 0;
}

bool TransClassVacuum::refuseDuringCalibration(unsigned long request)
{
    ThreadMutexLocker locker(getDeviceLock());
    if (!isCalibrationRunning())
        return false;
    giRefusedRequests = (giRefusedRequests + 1) % mciLogModulo;
    if (giRefusedRequests == 0)
        ConsolePrintOut::printInfo("TransClassVacuum::ioctlDevice(%lu/0x%X) locked due to the running calibration\n",
                                   request, static_cast<unsigned>(request));
    return true;
}

int TransClassVacuum::handleRequest(unsigned long request, std::intptr_t argument)
{
    // Set requests carry their value in the argument itself; only the pressure reads treat it as a
    // pointer.
    const int value = static_cast<int>(argument);
    switch (request) {
    case ENUM_VAC_PRESIOGET:
    case ENUM_VAC_MOD_GET_A_PRESS_AV:
        return answerPercent(request, reinterpret_cast<int*>(argument));
    case ENUM_VAC_PRESUIOUMODE:
        return switchMode(value);
    case ENUM_VAC_PRESIOREGVAL: {
        ThreadMutexLocker locker(getDeviceLock());
        miRegulationSetValue = value;
        ConsolePrintOut::printInfo("ENUM_VAC_PRESIOREGVAL %d\n", value);
        return 0;
    }
    case ENUM_VAC_PRESIOCALIBRATE:
        ConsolePrintOut::printInfo("ENUM_VAC_PRESIOCALIBRATE\n");
        // Each calibration kind restarts the worker, ending any regulation or calibration already
        // running.
        return startCalibration(NVC_START_VACUUM, false);
    case ENUM_VAC_PRESIOCALCEVACTIME:
        ConsolePrintOut::printInfo("ENUM_VAC_PRESIOCALCEVACTIME %d\n", value);
        return startCalibration(NVC_VACUUM_TEMP, false);
    case ENUM_VAC_PRESIOSTARTLEAK:
        ConsolePrintOut::printInfo("ENUM_VAC_PRESIOSTARTLEAK %d\n", value);
        return startCalibration(NVC_LEAKAGE, false);
    // This and the next two requests are only logged and answered with 0.
    case ENUM_VAC_PRESIOSETDATA:
        ConsolePrintOut::printInfo("ENUM_VAC_PRESIOSETDATA %d\n", value);
        return 0;
    case ENUM_VAC_PRESIOGETDATA:
        ConsolePrintOut::printDebug("ENUM_VAC_PRESIOGETDATA %d\n", value);
        return 0;
    case ENUM_VAC_PRESIOSETIFBOX:
        ConsolePrintOut::printDebug("ENUM_VAC_PRESIOSETIFBOX %d IGNORED\n", value);
        return 0;
    default:
        return Ozri2017Devices::ioctlDevice(request, argument);
    }
}

int TransClassVacuum::answerPercent(unsigned long request, int* output)
{
    if (!output) {
        ConsolePrintOut::printWarning("%s failed\n", pressureRequestName(request));
        return EINVAL;
    }
    // Offset and nominal are copied under the lock, so answerPercent holds no lock during the
    // module read below.
    int bias = 0;
    int nominal = mciAmbientHpa;
    {
        ThreadMutexLocker locker(getDeviceLock());
        bias = miOffset;
        nominal = miNominal;
    }
    int pressure = 0;
    const int answer = getCorrectedPressure(request, pressure, bias);
    if (answer != 0)
        return answer;
    // Rounded to the nearest percent. With nominal 1000, 505 hPa gives (50500 + 500)/1000 = 51,
    // and 980 gives 98, which exceeds 97 and becomes 100.
    int percent = std::max(0, (100 * pressure + nominal / 2) / nominal);
    if (percent > mciFullPercent)
        percent = 100;
    ThreadMutexLocker locker(getDeviceLock());
    miLastPressure = pressure;
    miLastPercent = percent;
    // Each request kind keeps its own last logged pressure, so alternating reads do not log every
    // time.
    int& logged = request == ENUM_VAC_PRESIOGET ? giLoggedPressure : giLoggedAveragedPressure;
    if (pressure != logged) {
        logged = pressure;
        ConsolePrintOut::printInfo("%s native %d (biased %d) hPa => internal %d%% (only on change)\n",
                                   pressureRequestName(request), pressure, pressure + bias, percent);
    }
    *output = percent;
    return 0;
}

int TransClassVacuum::getCorrectedPressure(unsigned long request, int& pressure, int bias)
{
    // Only the two module pressure requests are read; any other request code yields EINVAL without
    // a module call.
    if (request != ENUM_VAC_MOD_GET_A_PRESS && request != ENUM_VAC_MOD_GET_A_PRESS_AV)
        return EINVAL;
    int raw = 0;
    const int answer = Ozri2017Devices::ioctlDevice(request, reinterpret_cast<std::intptr_t>(&raw));
    if (answer != 0) {
        ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, answer);
        ConsolePrintOut::printWarning("FAULT @ getCorrectedPressure (bad result)!\n");
        return answer;
    }
    // The offset is subtracted and the result clamped at 0, so raw 40 with offset 50 gives 0.
    pressure = std::max(0, raw - bias);
    return 0;
}

int TransClassVacuum::switchMode(int mode)
{
    // ON and OFF end any worker run and then switch directly; REG leaves the switching to the
    // worker.
    switch (mode) {
    case PRESIOMODEON:
        ConsolePrintOut::printDebug("ENUM_VAC_PRESUIOUMODE + PRESIOMODEON=%d repatched\n", mode);
        stopVacuumWork();
        return switchVacuum(true, true, true);
    case PRESIOMODEOFF:
        ConsolePrintOut::printDebug("ENUM_VAC_PRESUIOUMODE + PRESIOMODEOFF=%d repatched\n", mode);
        stopVacuumWork();
        return switchVacuum(false, false, false);
    case PRESIOMODEREG:
        ConsolePrintOut::printInfo("ENUM_VAC_PRESUIOUMODE + PRESIOMODEREG=%d activated\n", mode);
        return startRegulation();
    default:
        ConsolePrintOut::printWarning("ENUM_VAC_PRESUIOUMODE (%d) failed\n", mode);
        return EINVAL;
    }
}

int TransClassVacuum::switchVacuum(bool pump, bool vacuumValve, bool outValve)
{
    ThreadMutexLocker locker(getDeviceLock());
    ConsolePrintOut::printInfo("TransClassVacuum::switchVacuum(bPump = %s, bVacValve = %s, bOutValve = %s)\n",
                               yesNo(pump), yesNo(vacuumValve), yesNo(outValve));
    // The pump starts before the valves move when it is wanted, and stops only after them when it
    // is not. Each step runs only if the previous one returned 0.
    int answer = pump ? switchPump(true) : 0;
    if (answer == 0)
        answer = sendValve(ENUM_VAC_MOD_SET_VAC_VALVE, vacuumValve ? 1 : 0);
    // The out valve is sent inverted: true sends 0.
    if (answer == 0)
        answer = sendValve(ENUM_VAC_MOD_SET_OUT_VALVE, outValve ? 0 : 1);
    if (answer == 0 && !pump)
        answer = switchPump(false);
    return answer;
}

int TransClassVacuum::switchPump(bool on)
{
    // The pump is switched through the power module's node, not this one.
    const int answer = mPower.ioctlDevice(ENUM_NT_MOD_SET_VACUUM_PUMP, on ? 1 : 0);
    if (answer != 0)
        ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, answer);
    return answer;
}

int TransClassVacuum::sendValve(unsigned long request, int value)
{
    const int answer = Ozri2017Devices::ioctlDevice(request, value);
    if (answer != 0)
        ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, answer);
    return answer;
}

bool TransClassVacuum::isCalibrationRunning()
{
    ThreadMutexLocker locker(getDeviceLock());
    return mCalibrationState != NVC_NONE;
}

void TransClassVacuum::enableLeakageTest(bool on)
{
    ThreadMutexLocker locker(getDeviceLock());
    mLeakageTest = on;
    ConsolePrintOut::printInfo("\n\t--->\tenableLeakageTest(%s)\n", yesNo(on));
}

void TransClassVacuum::getLastPressure(int& pressure, int& percent)
{
    pressure = mciAmbientHpa;
    percent = 0;
    ThreadMutexLocker locker(getDeviceLock());
    pressure = miLastPressure;
    percent = miLastPercent;
}

// The thread is joined without the device lock, which the thread takes at
// every step.
void TransClassVacuum::stopVacuumWork()
{
    // clearWork runs after the join, so no step of the finished run can still change the flags
    // afterwards.
    requestStop();
    join();
    clearWork();
}

void TransClassVacuum::clearWork()
{
    ThreadMutexLocker locker(getDeviceLock());
    mRegulationActive = false;
    miRegulationSetValue = 0;
    mCalibrationState = NVC_NONE;
    mFullCalibration = false;
}

// The previous work is ended first: its end clears the work flags, so the
// new ones are set only afterwards. A regulation keeps its set value.
int TransClassVacuum::restartThread(CalibrationState state, bool full, bool regulation)
{
    // The set value is saved before the join because a finished regulation calls clearWork, which
    // zeroes miRegulationSetValue.
    int setValue = 0;
    {
        ThreadMutexLocker locker(getDeviceLock());
        setValue = miRegulationSetValue;
    }
    requestStop();
    join();
    ThreadMutexLocker locker(getDeviceLock());
    mCalibrationState = state;
    mFullCalibration = full;
    mRegulationActive = regulation;
    miRegulationSetValue = regulation ? setValue : 0;
    // A start answered with 0 counts as success. On failure the new work flags are withdrawn and
    // the request is refused with 11.
    if (start(this, 0) != 0)
        return 0;
    mCalibrationState = NVC_NONE;
    mFullCalibration = false;
    mRegulationActive = false;
    return mciRefused;
}

int TransClassVacuum::startRegulation()
{
    if (restartThread(NVC_NONE, false, true) != 0) {
        ConsolePrintOut::printInfo("VACUUM REGULATION HAS FAILED\n");
        return mciRefused;
    }
    ConsolePrintOut::printInfo("VACUUM REGULATION STARTED\n");
    return 0;
}

int TransClassVacuum::startCalibration(CalibrationState state, bool full)
{
    if (restartThread(state, full, false) != 0) {
        ConsolePrintOut::printInfo("VACUUM CALIBRATION START HAS FAILED\n");
        return mciRefused;
    }
    ConsolePrintOut::printInfo("VACUUM CALIBRATION STARTED\n");
    return 0;
}

int TransClassVacuum::startCoreCalibration()
{
    // The ioctl path restarts a running calibration, but a core calibration is refused while one
    // runs.
    if (isCalibrationRunning()) {
        ConsolePrintOut::printInfo("VACUUM CALIBRATION START HAS FAILED\n");
        return mciRefused;
    }
    // In these calls, full is true only for this core-started calibration.
    return startCalibration(NVC_START_VACUUM, true);
}

int TransClassVacuum::virtualLoop(void* argument)
{
    // A null argument ends the thread at once with 0 and no work done.
    if (!argument)
        return 0;
    ConsolePrintOut::printInfo("TransClassVacuum::virtualLoop(%p) is running...\n", argument);
    bool regulation = false;
    {
        ThreadMutexLocker locker(getDeviceLock());
        regulation = mRegulationActive;
    }
    // The work kind is read once at start. Afterwards, mRegulationActive is checked only inside
    // regulationStep.
    if (regulation)
        runRegulation();
    else
        runCalibration();
    ThreadMutexLocker locker(getDeviceLock());
    // Whatever ran, the calibration state is cleared, so isCalibrationRunning turns false and
    // requests are accepted again.
    mCalibrationState = NVC_NONE;
    mFullCalibration = false;
    return 1;
}

void TransClassVacuum::runRegulation()
{
    int nominal = 0;
    int bias = 0;
    {
        ThreadMutexLocker locker(getDeviceLock());
        nominal = miNominal;
        bias = miOffset;
    }
    ConsolePrintOut::printInfo("REGULATE START: NOM=%d OFF=%d (hPa)\n", nominal, bias);
    int valves = 0;
    bool over = true;
    // Steps continue until a stop is requested or a step reports 1, each followed by a 500 ms
    // pause.
    for (int step = 0; isRunning(); ++step) {
        if (regulationStep(step, nominal, bias, valves, over) != 0)
            break;
        platform::Clock::instance().sleepMs(mcuRegulationStepMs);
    }
    // Resets the work flags and set value however the loop ended.
    clearWork();
}

// One step towards the set value: below it the pump evacuates, above it
// (beyond a tolerance of 1 % of the nominal vacuum) the vacuum valve closes.
// Until the vacuum first overshot, the tolerance band still evacuates. A
// switch that failed is tried again in the next step.
int TransClassVacuum::regulationStep(int step, int nominal, int bias, int& valves, bool& over)
{
    int setValue = 0;
    {
        ThreadMutexLocker locker(getDeviceLock());
        // A cleared regulation flag ends the loop with 1.
        if (!mRegulationActive)
            return 1;
        setValue = miRegulationSetValue;
    }
    int current = 0;
    int averaged = 0;
    // If either module read fails, the step returns 1 and the regulation ends.
    if (getCorrectedPressure(ENUM_VAC_MOD_GET_A_PRESS, current, bias) != 0 ||
        getCorrectedPressure(ENUM_VAC_MOD_GET_A_PRESS_AV, averaged, bias) != 0) {
        ConsolePrintOut::printWarning("FAULT @ calibration loop (bad result)!\n");
        return 1;
    }
    // Worked example with nominal 1000 and set value 100: delta is 10. A current of 115 gives -1
    // and clears over, and 105 then gives 0. Before any overshoot, 105 gives 1, and 95 always
    // gives 1. Only state 1 opens the vacuum valve.
    const int delta = nominal / 100;
    int state = 1;
    if (current > setValue + delta) {
        over = false;
        state = -1;
    } else if (current > setValue && !over) {
        state = 0;
    }
    // valves starts at 0, so the first step switches only when its state is 1 or -1.
    if (valves != state && switchVacuum(true, state == 1, true) == 0)
        valves = state;
    ConsolePrintOut::printInfo("REGULATE: @%03d CUR=%d AV=%d SET=%d DELTA=%d NOM=%d (hPa) OVER=%s [%d]\n", step,
                               current, averaged, setValue, delta, nominal, yesNo(over), state);
    return 0;
}
