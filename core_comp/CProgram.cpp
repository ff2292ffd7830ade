/*
 * CProgram runs one firing program on its own thread and keeps the state needed to resume it after
 * an outage. A program is set up in one of three ways: a download (configureProgram), a restore
 * from disk after an outage (configureProgramFromDisk), or a replacement of the running program
 * (reconfigureProgram); each fills the phases, the task data and the finished callback under
 * mMutex. run() holds mMutex for the whole program. It opens the process-data files, executes the
 * phases, then ends the program through performProgramEnd, and finally calls the finished callback
 * and closes the logger. The second-based clocks are shared with getStatus and storeProgress,
 * which narrow them to 16 bits; mbRestarted and mReconfiguredPhase decide whether the next run
 * counts as a first start.
 */
#include "core_comp/CProgram.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/CBrx2Exception.h"
#include "core_comp/ICoreCompression.h"
#include "core_comp/ICoreControlUnit.h"
#include "core_comp/ICoreLift.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/OvenType.h"
#include "module_if/SysConfig.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace OZR_BRX2 {

namespace {

const char* const kSource = "core_comp/CProgram";
// Number printed in the fatal message when a program ends normally but no finished callback is
// bound.
const unsigned kFatalNoFinishedCallback = 44;

constexpr int kErrorProgramInvalid = USR_ERROR_PROGRAM_START_FAILED;
constexpr int kErrorRecoverFailed = USR_ERROR_RECOVER_FAILED;

// Night-burn end temperature in tenths of a degree, as measuredTemperature returns it: 2000 means
// 200.0 degrees.
constexpr int kNightBurnEndTenths = 2000;

// A program of this length has two vacuum parts around its first PLATEAU.
constexpr std::size_t kTwoPartProgramPhases = 15;

// The 16-bit fields of the status record and the progress file take the
// 32-bit clocks saturated, never wrapped.
std::uint16_t saturated(std::uint32_t value)
{
    // For example, 70000 seconds becomes 65535, and 1200 stays 1200.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(value, std::numeric_limits<std::uint16_t>::max()));
}

// The phase types summed into the first vacuum clock when a program does not have the two-part
// length.
bool isVacuumPartOne(std::int32_t type)
{
    return type == CProgramPhase::PHASE_HEATING_VAC || type == CProgramPhase::PHASE_BRAND_VAC ||
           type == CProgramPhase::PHASE_COMPRESSION || type == CProgramPhase::PHASE_COMPRESSION2;
}

} // namespace

// Copies the module references out of parts and reads the factory settings once: sintering type,
// heat-off protection and the standby margin. The program state starts empty, with no reconfigured
// phase (-1) and a recovery check pending.
CProgram::CProgram(const Parts& parts)
    : mCallbacks(nullptr, parts.errorSetter, nullptr, kSource)
    , mCycleControl(parts.cycleControl)
    , mControlUnit(parts.controlUnit)
    , mSetPointSource(parts.setPointSource)
    , mLift(parts.lift)
    , mpPressure(parts.pressure)
    , mpCompression(parts.compression)
    , mProcessReadings(parts.processReadings)
    , mSysConfig(parts.sysConfig)
    , mFiles(CProgramFiles::programFolder(parts.sysConfig.getOvenConfiguration()->mSettings))
    , mProcessData(parts.sysConfig, parts.captureControl)
    , mCurrentPhaseType(0)
    , m_currentPhaseNumber(0)
    , m_LastExecutedPhaseNumber(-1)
    , mTotalTime(0)
    , mVacuumTimeFirst(0)
    , mVacuumTimeSecond(0)
    , mRemainingProgramTime(0)
    , mElapsedProgramTime(0)
    , mRemainingPhaseTime(0)
    , mElapsedPhaseTime(0)
    , mRemainingVacuumTime(0)
    , mElapsedVacuumTime(0)
    , mVacuumRunning(0)
    , mPhaseVacuum(0)
    , mRegulatorTemperature(0)
    , mbPressProgram(false)
    , mbPressStarted(false)
    , mPellets(0)
    , mLastPlungerWay(0)
    , mPlungerTimeout(0)
    , mbFastCoolDown(false)
    , mbNightBurn(false)
    , mReconfiguredPhase(-1)
    , mbProgramReplaced(false)
    , mbStopRequested(false)
    , mFirstProgramPhase(0)
    , mbSecondVacuumPartLoaded(false)
    , mOutageSeconds(0)
    , mbRestarted(false)
    , mbRecoveryCheckPending(true)
    , mAllowedRecoveryLoss(0)
    , mStartTemperatureReached(0)
    , mWaitTime(-1)
    , mbSintering(OvenType::isSintering(parts.sysConfig.getOvenConfiguration()->mFactory.mIdentType.value))
    , mbHeatOffEnabled(parts.sysConfig.getOvenConfiguration()->mFactory.mProtectionHeatOffEnable.value)
    , mHeatOffSeconds(parts.sysConfig.getOvenConfiguration()->mFactory.mProtectionHeatOff.limitedValue())
    , mStandbyReachedMargin(parts.sysConfig.getOvenConfiguration()->mFactory.mAlgorithmStandbyReached.limitedValue())
    , mCycleFlag(0)
{
    mSetPoint.reset();
    ConsolePrintOut::printInfo("HEAT SWITCH OFF (#5195): %s %d seconds\n", mbHeatOffEnabled ? "true" : "false",
                               mHeatOffSeconds);
    // The margin is in tenths of a degree, so a value of 25 prints as "2.5°C".
    ConsolePrintOut::printInfo("FACTORY: Algorithmic 'standby' reached margin %d.%d\xC2\xB0"
                               "C\n",
                               mStandbyReachedMargin / 10, mStandbyReachedMargin % 10);
    // Starts the set temperature shown by getStatus at the oven's current temperature until a
    // program sets it.
    mRegulatorTemperature = measuredTemperature();
}

CProgram::~CProgram()
{
    // Interrupts and joins the thread, so the runner is stopped before its members are destroyed.
    interrupt();
    join();
}

bool CProgram::isRunning()
{
    return Thread::isRunning();
}

void CProgram::configureProgram(const CoreProgramDownload& download, const ByteVector& finishedCommand,
                                FinishedCallback finished)
{
    std::unique_lock<std::mutex> guard(mMutex);
    ConsolePrintOut::printInfo("//Configure burn program\n");
    clearForNewProgram();
    mPhases = download.phases;
    mTaskData = download.taskData;
    mFinished = std::move(finished);
    mFinishedCommand = finishedCommand;
    ConsolePrintOut::printInfo("//New program initialized with %lu phases and %s fast cooldown and %s night burn\n",
                               static_cast<unsigned long>(mPhases.size()), download.fastCoolDown ? "with" : "w/o",
                               download.nightBurn ? "with" : "w/o");
    // An empty download raises the start error with the mutex released and returns before
    // computing vacuum clocks or storing any files.
    if (mPhases.empty()) {
        ConsolePrintOut::printInfo("ERROR: Empty burn program\n");
        guard.unlock();
        raiseError(kErrorProgramInvalid);
        return;
    }
    // The night-burn flag must be set before storeHeaderAndTaskData, because the stored header
    // records it.
    computeVacuumParts();
    mbFastCoolDown = download.fastCoolDown;
    mbNightBurn = download.nightBurn;
    // The marker tells a resumption to bring the interface box back; a
    // program without the box must not leave one behind (it is removed in
    // interface-box mode only).
    if (ifBoxMode() && (mVacuumTimeFirst != 0 || mVacuumTimeSecond != 0))
        mFiles.storeIfbox();
    storeHeaderAndTaskData();
    guard.unlock();
    ConsolePrintOut::printInfo("//Burn program configured\n");
}

void CProgram::clearForNewProgram()
{
    // Resets the clocks and flags of a previous program. mbRestarted false and mReconfiguredPhase
    // -1 make startsFirstTime true. The vacuum part clocks are left to computeVacuumParts.
    mCurrentPhaseType = 0;
    m_currentPhaseNumber = 0;
    mRemainingProgramTime = 0;
    mElapsedProgramTime = 0;
    mRemainingPhaseTime = 0;
    mElapsedPhaseTime = 0;
    mRemainingVacuumTime = 0;
    mElapsedVacuumTime = 0;
    mbStopRequested = false;
    mbPressProgram = false;
    mbPressStarted = false;
    mTotalTime = 0;
    mbRestarted = false;
    mbSecondVacuumPartLoaded = false;
    mReconfiguredPhase = -1;
    mbProgramReplaced = false;
    mRegulatorTemperature = measuredTemperature();
}

std::uint32_t CProgram::sumOfDurations() const
{
    std::uint32_t total = 0;
    // The sum is 32-bit and unsaturated; only the 16-bit outputs are clamped later.
    for (const CProgramPhase& phase : mPhases)
        total += phase.getDuration();
    return total;
}

void CProgram::computeVacuumParts()
{
    mVacuumTimeFirst = 0;
    mVacuumTimeSecond = 0;
    // Any length other than 15 has a single vacuum part: every phase of the isVacuumPartOne types
    // adds to the first clock, and the second clock stays 0.
    if (mPhases.size() != kTwoPartProgramPhases) {
        for (const CProgramPhase& phase : mPhases)
            if (isVacuumPartOne(phase.getPhaseType()))
                mVacuumTimeFirst += phase.getDuration();
        return;
    }
    // With 15 phases the first PLATEAU splits the program and is counted in neither part. Before
    // it, HEATING_VAC and PLATEAU_VAC add to the first clock; after it, HEATING_VAC and BRAND_VAC
    // add to the second. A later PLATEAU is not the splitter.
    bool afterPlateau = false;
    for (const CProgramPhase& phase : mPhases) {
        const std::int32_t type = phase.getPhaseType();
        if (type == CProgramPhase::PHASE_PLATEAU && !afterPlateau) {
            afterPlateau = true;
            continue;
        }
        if (!afterPlateau && (type == CProgramPhase::PHASE_HEATING_VAC || type == CProgramPhase::PHASE_PLATEAU_VAC))
            mVacuumTimeFirst += phase.getDuration();
        if (afterPlateau && (type == CProgramPhase::PHASE_HEATING_VAC || type == CProgramPhase::PHASE_BRAND_VAC))
            mVacuumTimeSecond += phase.getDuration();
    }
}

// Whether the restored program had entered a vacuum phase of its second
// vacuum part, which loaded that part's clock: the resumption goes on with
// the restored clock instead of loading the part once more.
bool CProgram::secondVacuumPartReached() const
{
    // Both clocks must be non-zero, which also means mPhases is not empty, so the mPhases.size() -
    // 1 below cannot wrap.
    if (mVacuumTimeFirst == 0 || mVacuumTimeSecond == 0)
        return false;
    // The search stops at the restored current phase, clamped to the last index if the restored
    // number lies beyond the program.
    const std::size_t last = std::min<std::size_t>(m_currentPhaseNumber, mPhases.size() - 1);
    for (std::size_t index = kSecondVacuumPartPosition; index <= last; ++index) {
        const CProgramPhase& phase = mPhases[index];
        // A phase counts if it has a vacuum setting, is not a pre-dry vacuum phase, and has a
        // duration or an execute flag.
        if (phase.getVacuum() != 0 && phase.getPhaseType() != CProgramPhase::PHASE_PREDRY_VAC &&
            (phase.getDuration() != 0 || phase.getExecute() != 0))
            return true;
    }
    return false;
}

void CProgram::storeHeaderAndTaskData()
{
    mFiles.storeProgramHeader(mPhases, mbNightBurn);
    mFiles.storeTaskData(mTaskData);
}

void CProgram::configureProgramFromDisk(int outageSeconds, const ByteVector& finishedCommand, FinishedCallback finished,
                                        bool recoveryCheck, int allowedLoss)
{
    // Restores an interrupted program. The phases and night-burn flag come from the stored
    // program, and the clocks and current phase come from the stored progress. The outage length,
    // the recovery check and the allowed loss are kept for the resumed run.
    ConsolePrintOut::printInfo("//Configure burn program from disk\n");
    std::lock_guard<std::mutex> guard(mMutex);
    mFinished = std::move(finished);
    mFinishedCommand = finishedCommand;
    mAllowedRecoveryLoss = allowedLoss;
    mOutageSeconds = outageSeconds;
    mbRecoveryCheckPending = recoveryCheck;
    mRegulatorTemperature = measuredTemperature();
    mPhases.clear();
    std::uint8_t nightBurn = 0;
    mFiles.restoreProgramFromDisk(mPhases, nightBurn);
    mbNightBurn = nightBurn != 0;
    CProgramProgress progress;
    mFiles.restoreProgramProgressFromDisk(progress);
    mCurrentPhaseType = progress.phaseType;
    m_currentPhaseNumber = progress.phaseNumber;
    // The total comes from the stored progress and is not recomputed from the restored phases.
    mTotalTime = progress.totalTime;
    mRemainingProgramTime = progress.remainingTime;
    mElapsedProgramTime = progress.elapsedTime;
    mRemainingPhaseTime = progress.phaseRemainingTime;
    mElapsedPhaseTime = progress.phaseElapsedTime;
    mRemainingVacuumTime = progress.vacuumRemainingTime;
    mElapsedVacuumTime = progress.vacuumElapsedTime;
    mFirstProgramPhase = progress.firstProgramPhase;
    // Needs both the restored phases and the restored phase number, so it comes after both
    // restores.
    computeVacuumParts();
    mbSecondVacuumPartLoaded = secondVacuumPartReached();
    // Makes startsFirstTime false, so startProcessData keeps the newest file number instead of
    // taking the next one.
    mbRestarted = true;
    ConsolePrintOut::printInfo("//Burn program configured\n");
}

// Replaces the phases of the running program and keeps the elapsed time. The finished command from
// the earlier configuration stays in use.
void CProgram::reconfigureProgram(const CoreProgramDownload& download, FinishedCallback finished)
{
    ConsolePrintOut::printInfo("//Reconfigure burn program\n");
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mPhases = download.phases;
        mTaskData = download.taskData;
        mFinished = std::move(finished);
        ConsolePrintOut::printInfo("//Burn program reinitialized with %lu phases\n",
                                   static_cast<unsigned long>(mPhases.size()));
        if (mPhases.empty())
            ConsolePrintOut::printInfo("ERROR: Empty burn program\n");
        mTotalTime = sumOfDurations();
        ConsolePrintOut::printInfo("//Reconfigured burn program took %u seconds\n", static_cast<unsigned>(mTotalTime));
        // The remaining time is clamped at zero. For example, elapsed 100 against a new total of
        // 400 leaves 300, while elapsed 500 leaves 0.
        mRemainingProgramTime = mElapsedProgramTime > mTotalTime ? 0u : mTotalTime - mElapsedProgramTime;
        mbFastCoolDown = download.fastCoolDown;
        mbNightBurn = download.nightBurn;
        storeHeaderAndTaskData();
    }
    // Recording the current phase marks the program as reconfigured, so startsFirstTime is false
    // from here on.
    mReconfiguredPhase = m_currentPhaseNumber;
    ConsolePrintOut::printInfo("//Burn program reconfigured\n");
}

void CProgram::setProgramReplaced()
{
    mbProgramReplaced = true;
}

void CProgram::interruptProgram()
{
    interrupt();
}

void CProgram::waitForProgramEnd()
{
    join();
}

void CProgram::checkRestoredPhases()
{
    // A restored phase number equal to the phase count passes (for example 5 of 5); only a larger
    // number throws.
    if (mPhases.size() >= m_currentPhaseNumber)
        return;
    ConsolePrintOut::printInfo("//Some of restored files are corrupted Curr. Ph#[%d] Restored Ph#[%d]\n",
                               static_cast<int>(m_currentPhaseNumber), static_cast<int>(mPhases.size()));
    throw CBrx2Exception("Some of restored files are corrupted");
}

bool CProgram::isStartedFirstTime() const
{
    ConsolePrintOut::printInfo("//CProgram::isStartedFirstTime: restarted=%d reconfigured=%d\n",
                               static_cast<int>(mbRestarted), static_cast<int>(mReconfiguredPhase >= 0));
    // Logs both flags, then answers like startsFirstTime.
    return startsFirstTime();
}

bool CProgram::startsFirstTime() const
{
    // True only for a freshly downloaded program that has been neither restored nor reconfigured.
    return !mbRestarted && mReconfiguredPhase < 0;
}

void CProgram::recordConnectionEvent(bool connected)
{
    // The logger takes events from its construction on; a connection made
    // before the program would otherwise land in the program's file.
    if (!isRunning())
        return;
    mProcessData.addConnectionEvent(connected, std::string());
}

void CProgram::start()
{
    Thread::start();
}

void CProgram::setWaitTime(std::int32_t seconds)
{
    mWaitTime = seconds;
}

void CProgram::stop()
{
    // The flag is set before interrupting, so performProgramEnd takes its stop branch and removes
    // the program files.
    mbStopRequested = true;
    interrupt();
}

ICoreProgramRunner::Status CProgram::getStatus()
{
    Status status;
    // The phase type is narrowed to 8 bits and the clocks are saturated to 16 bits for the status
    // record.
    status.phaseType = static_cast<std::uint8_t>(mCurrentPhaseType.load());
    status.phaseNumber = m_currentPhaseNumber;
    status.programTimeRemaining = saturated(mRemainingProgramTime);
    status.programTimeElapsed = saturated(mElapsedProgramTime);
    status.phaseTimeRemaining = saturated(mRemainingPhaseTime);
    status.phaseTimeElapsed = saturated(mElapsedPhaseTime);
    status.vacuumTimeRemaining = saturated(mRemainingVacuumTime);
    status.vacuumTimeElapsed = saturated(mElapsedVacuumTime);
    status.setTemperature = mRegulatorTemperature;
    status.pellets = mPellets;
    status.startTemperatureReached = mStartTemperatureReached;
    status.pressureDesired = mPhaseVacuum;
    return status;
}

void CProgram::run()
{
    ConsolePrintOut::printInfo("//Burn program started with thread %lu at %p ...\n",
                               static_cast<unsigned long>(pthread_self()), static_cast<void*>(this));
    mCycleFlag = 0;
    // The cycle flag is registered for the whole run and released after the mutex, on every path.
    mCycleControl.registerCycleFlag(&mCycleFlag);
    {
        // Held until the program end, also when a step throws, so that the
        // next configuration never waits for a mutex left locked.
        std::lock_guard<std::mutex> guard(mMutex);
        startProcessData();
        try {
            processBurnProgram();
        } catch (const std::exception& exception) {
            ConsolePrintOut::printWarning("//Burn program failed: %s\n", exception.what());
            // A restored program reports a failed recovery, and a fresh one reports a failed
            // start. failProgram also sets the stop request, so performProgramEnd removes the
            // files.
            failProgram(mbRestarted ? kErrorRecoverFailed : kErrorProgramInvalid);
        }
        performProgramEnd();
    }
    mCycleControl.unregisterCycleFlag(&mCycleFlag);
    // Only an uninterrupted end removes the program files here and hands the finished callback its
    // own copy of the command.
    if (isInterrupted()) {
        ConsolePrintOut::printInfo("//Burn program aborted!\n");
    } else {
        ConsolePrintOut::printInfo("//Burn program finished\n");
        mFiles.removeProgramFiles(ifBoxMode());
        if (mFinished)
            mFinished(ByteVector(mFinishedCommand));
        else
            reportUnboundFinishedCallback();
    }
    // Closed last on every path, so rows written during performProgramEnd and the night-burn wait
    // still reach the files.
    mProcessData.stopProcessData();
}

// A resumed or reconfigured program goes on in the number of its file.
void CProgram::startProcessData()
{
    // Naming the files must come first, because the header lines are appended to the named files;
    // start() then writes the progress header and begins logging.
    mProcessData.startNewFile(mbRestarted, startsFirstTime());
    mProcessData.writeProgramHeader(mbRestarted, mTaskData, mPhases);
    mProcessData.start();
}

void CProgram::storeProgress()
{
    CProgramProgress progress;
    // The clocks are saturated to 16 bits, like the status record.
    progress.phaseType = mCurrentPhaseType;
    progress.phaseNumber = m_currentPhaseNumber;
    progress.totalTime = saturated(mTotalTime);
    progress.remainingTime = saturated(mRemainingProgramTime);
    progress.elapsedTime = saturated(mElapsedProgramTime);
    progress.phaseRemainingTime = saturated(mRemainingPhaseTime);
    progress.phaseElapsedTime = saturated(mElapsedPhaseTime);
    progress.vacuumRemainingTime = saturated(mRemainingVacuumTime);
    progress.vacuumElapsedTime = saturated(mElapsedVacuumTime);
    progress.regulatorTemperature = mRegulatorTemperature;
    progress.firstProgramPhase = mFirstProgramPhase;
    mFiles.storeProgress(progress);
}

// The runner's clocks and phase beside what the control loop, the vacuum
// and lift modules and the press last gave; no press values on a sintering
// furnace, nor when the press front-end answers with a failure (an oven
// without a press module).
void CProgram::writeProcessDataRow()
{
    const ICoreProcessReadings::Readings readings = mProcessReadings.readProcessValues();
    // Value-initialised, so the compression words stay 0 when no press value is taken.
    CCoreProcessdata::PacketBlock row{};
    row[CCoreProcessdata::WORD_VACUUM_HPA] = readings.vacuumHpa;
    row[CCoreProcessdata::WORD_VACUUM_PERCENT] = readings.vacuumPercent;
    row[CCoreProcessdata::WORD_TEMPERATURE_AVERAGE] = readings.temperatureAverage;
    row[CCoreProcessdata::WORD_TEMPERATURE_LATEST] = readings.temperatureLatest;
    const std::int32_t compression =
        mpCompression && !mbSintering ? static_cast<std::int32_t>(mpCompression->getCompression()) : -1;
    if (compression >= 0) {
        row[CCoreProcessdata::WORD_COMPRESSION] = compression;
        row[CCoreProcessdata::WORD_COMPRESSION_WAY] = mpCompression->getCompressionWay();
    }
    // The elapsed clock is the row's time stamp, one row per program second.
    row[CCoreProcessdata::WORD_PROGRAM_SECONDS] = static_cast<std::int32_t>(mElapsedProgramTime.load());
    row[CCoreProcessdata::WORD_SET_POINT_RAW] = readings.rawSetPoint;
    row[CCoreProcessdata::WORD_SET_POINT_REGULATED] = readings.regulatedSetPoint;
    row[CCoreProcessdata::WORD_SET_POINT_SMOOTHED] = readings.smoothedSetPoint;
    row[CCoreProcessdata::WORD_ACTION] = readings.outputPercent;
    row[CCoreProcessdata::WORD_PHASE_TYPE] = mCurrentPhaseType;
    row[CCoreProcessdata::WORD_PHASE_NUMBER] = m_currentPhaseNumber;
    row[CCoreProcessdata::WORD_LIFT_POSITION] = readings.liftPosition;
    row[CCoreProcessdata::WORD_REGULATOR] = readings.regulatorIndex;
    row[CCoreProcessdata::WORD_SECOND_SENSOR_AVERAGE] = readings.secondSensorAverage;
    row[CCoreProcessdata::WORD_SECOND_SENSOR_LATEST] = readings.secondSensorLatest;
    mProcessData.writeCurrentPacketBlock(row);
}

void CProgram::performProgramEnd()
{
    ConsolePrintOut::printInfo("ENTER CProgram::performProgramEnd()\n");
    // Clearing both markers makes the next program count as a first start.
    mReconfiguredPhase = -1;
    mbRestarted = false;
    mPellets = 0;
    // A replaced program goes on under the same vacuum.
    if (mpPressure && !mbProgramReplaced)
        switchOffVacuum(false);
    mbProgramReplaced = false;
    mControlUnit.setSupervisedRegulation(false);
    // A stopped or failed program removes its files and returns before any night-burn handling.
    // m_LastExecutedPhaseNumber is reset to -1 only on this path.
    if (mbStopRequested) {
        ConsolePrintOut::printInfo("LEAVING CProgram::performProgramEnd() AFTER STOP REQUESTED\n");
        mFiles.removeProgramFiles(ifBoxMode());
        mbStopRequested = false;
        m_LastExecutedPhaseNumber = -1;
        return;
    }
    // The night-burn end runs only when the program ran out its time, not when it was cut short.
    if (mbNightBurn && mRemainingProgramTime == 0) {
        mFiles.removeProgramFiles(ifBoxMode());
        endNightBurn();
        mbNightBurn = false;
    }
    ConsolePrintOut::printInfo("LEAVING CProgram::performProgramEnd() NORMALLY\n");
}

// After a night burn the heater is cut off, the lift opens and the runner
// stays until the oven has cooled to 200 degrees.
void CProgram::endNightBurn()
{
    // Ovens with a delayed security relay request that relay; the others use the security switch.
    if (OvenType::hasDelayedSecurityRelay(mSysConfig.getOvenConfiguration()->mFactory.mIdentType.value))
        mControlUnit.requestSecurityRelayDelayed(false);
    else
        mControlUnit.requestSecuritySwitch(false);
    // A lift at position 0 is left alone; otherwise the vacuum is let out first, when there is a
    // pressure module, and then the lift opens.
    if (mLift.getLiftPosition() != 0) {
        if (mpPressure)
            waitUntilVacuumExhausted();
        mLift.openLift();
    }
    int measured = measuredTemperature();
    // Each cycle of the wait still stores the progress and logs a row, so an outage during the
    // cool-down can be resumed. An interrupt ends the wait early.
    while (measured > kNightBurnEndTenths && !isInterrupted()) {
        ConsolePrintOut::printInfo("//Wait until night burn temp 200 \xC2\xB0"
                                   "C is reached (current %d \xC2\xB0"
                                   "C)\n",
                                   measured / 10);
        storeProgress();
        writeProcessDataRow();
        waitForCycle();
        measured = measuredTemperature();
    }
}

void CProgram::reportUnboundFinishedCallback()
{
    ConsolePrintOut::printWarning("WARNING: The finished callback is not bound\n");
    ConsolePrintOut::printWarning("FATAL ERROR # %u @ %s\n", kFatalNoFinishedCallback, kSource);
}

void CProgram::raiseError(int error) const
{
    // The error number is passed on unchecked as a CoreErrors value.
    mCallbacks.raiseError(static_cast<CoreErrors>(error));
}

// The error that ends the program ends it as the core's stop would: the
// core may take the error only after this thread has ended, when its stop
// comes too late to remove the program files.
void CProgram::failProgram(int error)
{
    mbStopRequested = true;
    raiseError(error);
    interrupt();
}

int CProgram::measuredTemperature() const
{
    // The error code filled by getTemperature is ignored; the result is in tenths of a degree.
    int errorCode = 0;
    return mCycleControl.getTemperature(errorCode);
}

} // namespace OZR_BRX2
