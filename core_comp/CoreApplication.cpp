/*
 * Implements the board's state machine over the static state-event table. Frames from the splitter
 * reach processEvent, which finds the current state's row and either runs only the handler (when
 * the event keeps the state) or runs the old state's exit action, the handler, the switch of state
 * and the new state's entry action; changeState and setError make the same switch without a
 * handler. Every change holds a CoreChangeGate guard, and calls from the device side go through
 * runOrDefer instead of taking the guard. The current state, the previous state and the last error
 * sit under mStateMutex so that other threads can read them. init must run once before any frame
 * is dispatched.
 */
#include "core_comp/CoreApplication.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/OvenType.h"
#include "module_if/SysConfig.h"
#include "platform/SystemPaths.h"

#include <cerrno>
#include <exception>
#include <sys/stat.h>

namespace OZR_BRX2 {

namespace {

const char* const mcszSource = "core_comp/CoreApplication";

// Fixed numbers of the fatal reports.
constexpr unsigned kFatalUndefinedState = 3704;

// getStateName indexes this array by state value, so the order of its entries has to follow the
// numbering of CoreStates.
const char* const mcszStateNames[kCoreStateCount] = {
    "[READY]",   "[STANDBY]", "[ERROR]", "[RECOVER]", "[RUN]",        "[SHUTDOWN]", "[VAC_CALIBRATE]",
    "[PREHEAT]", "[COOLING]", "[INIT]",  "[LIFT_RR]", "[MOD_UPDATE]", "[ESM]"};

// The lift counts as open below this position.
constexpr int kLiftOpenBelow = 1;
constexpr int kSecondsPerMinute = 60;
// The record's offsets are in degrees and the regulator takes tenths: an offset of 3 is passed on
// as 30.
constexpr int kTenthsPerDegree = 10;

} // namespace

// Fed back through processInternalCommand and dispatched like a frame received from the panel.
const ByteVector CoreApplication::mcProgramFinishedFrame = {D_COMU_CMD_PROGRAM_FINISHED, kDirectionRequest, 0x00, 0x04};
const CoreStateRows CoreApplication::s_StateEventTable = CoreStateEventTable::build();
// Zero while the process runs; CommunicationLoop polls it between its steps.
std::atomic<int> CoreApplication::miCoreAppTerminated{0};

// The state starts as INIT, but INIT's entry action runs only when init is called.
CoreApplication::CoreApplication(const CoreApplicationParts& parts, SysConfig& sysConfig)
    : mTranslation(parts.translation)
    , mControlUnit(parts.controlUnit)
    , mLiftModule(parts.liftModule)
    , mVacuumModule(parts.vacuumModule)
    , mLift(parts.lift)
    , mpPressure(parts.pressure)
    , mpCompression(parts.compression)
    , mProgramRunner(parts.programRunner)
    , mStandby(parts.standby)
    , mCommandHandlers(parts.commandHandlers)
    , mSysConfig(sysConfig)
    , mState(ST_INIT)
    , mPreviousState(ST_INIT)
    , mLastError(USR_ERROR_NONE)
    , mStatusRecord()
    , mSplitter(*this)
    , mProgramFiles(CProgramFiles::programFolder(sysConfig.getOvenConfiguration()->mSettings))
    , mStandbyMarker(CProgramFiles::programFolder(sysConfig.getOvenConfiguration()->mSettings))
    , mStatusWriter(parts.programRunner, parts.pressure, parts.compression)
    , mCoolingWatch(parts.lift, parts.pressure)
    , mRecovery(mProgramFiles, parts.pressure)
    , mOvenType(sysConfig.getOvenConfiguration()->mFactory.mIdentType.value)
    , mbSintering(false)
    , mbStandbyChecked(false)
    , mTemperatureWaits(0)
{}

CoreApplication::~CoreApplication()
{
    // Clears the registration made in init, so the translation layer no longer calls into this
    // object.
    mTranslation.registerCoreCallback(nullptr);
}

// ---------------------------------------------------------------- start-up

void CoreApplication::init()
{
    loadEsmTime();
    OvenConfiguration& configuration = *mSysConfig.getOvenConfiguration();
    mRecovery.loadSettings(configuration.mFactory);
    // The result of clamping is kept as the sintering flag and handed to the recovery logic.
    mbSintering = mSysConfig.clampStandbyTemperatures();
    mRecovery.setSintering(mbSintering);
    // From here on, the translation layer can report into this object.
    mTranslation.registerCoreCallback(this);
    mRecovery.initStartTime(static_cast<std::uint32_t>(configuration.mOp.mTS.value));
    createProgramFolder();
    resetControlUnit();
    // changeState below takes a second guard while this one is still held.
    CoreChangeGate::Guard guard(mGate);
    // The state is already INIT from the constructor, so only the entry action runs; no exit
    // action runs and showCoreState is not called for it.
    runEntry(ST_INIT);
    if (mTranslation.isModuleUpdatePending())
        changeState(ST_MOD_UPDATE);
}

void CoreApplication::loadEsmTime()
{
    const int minutes = mSysConfig.getOvenConfiguration()->mFactory.mESMTime.limitedValue();
    // Minutes to seconds: 30 becomes 1800.
    mEsmCounter.setEsmTime(minutes * kSecondsPerMinute);
    ConsolePrintOut::printInfo("FACTORY ESM: %d minutes (%d seconds)\n", minutes, mEsmCounter.esmTime());
}

void CoreApplication::createProgramFolder()
{
    const std::string folder = CProgramFiles::programFolder(mSysConfig.getOvenConfiguration()->mSettings);
    // An existing folder is not an error; any other failure is only reported, and start-up goes
    // on.
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        ConsolePrintOut::printWarning("Cannot create the program folder '%s'\n", folder.c_str());
}

void CoreApplication::resetControlUnit()
{
    const SysConfigRecord& record = *mSysConfig.getRecord();
    // A failed reset is only reported; start-up continues with whatever the regulator holds.
    if (!mControlUnit.resetRegulator(record.factory_offset * kTenthsPerDegree, record.user_offset * kTenthsPerDegree))
        ConsolePrintOut::printWarning("BUG: Cannot reset regulator [CoreApplication::resetControlUnit()]!\n");
}

// ---------------------------------------------------------------- transport

void CoreApplication::setTransport(ICoreCom* transport)
{
    mReplySender.setTransport(transport);
}

void CoreApplication::processCommand(ByteVector chunk)
{
    mSplitter.processCommand(chunk);
}

// The program runner reports its end from its own thread, which is stopped
// from inside state changes: it hands the frame in instead of waiting.
void CoreApplication::processInternalCommand(const ByteVector& frame)
{
    // The frame is captured by copy, so a deferred call does not depend on the caller's buffer.
    mGate.runOrDefer([this, frame] { mSplitter.dispatchFrame(frame); });
}

void CoreApplication::sendReply(const ByteVector& frame)
{
    mReplySender.sendReply(frame);
}

void CoreApplication::sendStandardReply(std::uint8_t code, std::uint8_t result)
{
    mReplySender.sendStandardReply(code, result);
}

void CoreApplication::resetEsmIdleCounter()
{
    mEsmCounter.reset();
}

std::uint32_t CoreApplication::getStartTime() const
{
    return mRecovery.startTime();
}

CoreProgramDownload& CoreApplication::programDownload()
{
    return mProgramDownload;
}

// ---------------------------------------------------------------- states

void CoreApplication::processEvent(std::uint8_t code, const ByteVector& frame)
{
    // The guard covers both the lookup and the whole change, so the state cannot move between
    // being read and being acted on.
    CoreChangeGate::Guard guard(mGate);
    const CoreStates state = getCoreState();
    const CoreEventRow* event = findEvent(s_StateEventTable[state], code);
    // A code absent from the current state's list is dropped without any reply.
    if (!event)
        return;
    // An event that keeps the state runs only its handler: no exit or entry action, no
    // showCoreState, and ovenIsInStandbyMode is left as it is.
    if (event->next == state) {
        runHandler(event->handler, frame);
        return;
    }
    ConsolePrintOut::printInfo("=== CoreApplication::processEvent @ OLD %s\n", getStateName(state));
    runExit(state);
    // The handler runs after the old state's exit action but before the switch, so getCoreState
    // still returns the old state inside it.
    runHandler(event->handler, frame);
    setCurrentState(state, event->next);
    ConsolePrintOut::printInfo("=== CoreApplication::processEvent @ NEW %s\n", getStateName(event->next));
    ovenIsInStandbyMode = event->next == ST_STANDBY;
    runEntry(event->next);
}

void CoreApplication::changeState(CoreStates state)
{
    // The target is not compared with the current state: changeState(ST_READY) while in READY
    // still runs READY's exit and entry, and the previous state becomes READY.
    CoreChangeGate::Guard guard(mGate);
    ConsolePrintOut::printInfo("=== CoreApplication::changeState ==> %s\n", getStateName(state));
    ovenIsInStandbyMode = state == ST_STANDBY;
    const CoreStates current = getCoreState();
    runExit(current);
    setCurrentState(current, state);
    runEntry(state);
}

void CoreApplication::setError(CoreErrors error)
{
    CoreChangeGate::Guard guard(mGate);
    // Checked under the guard, so two errors arriving together cannot both enter ERROR.
    if (getCoreState() == ST_ERROR)
        return;
    ConsolePrintOut::printWarning("CORE ERROR %d 0x%X occured\n", error, error);
    // Stored before the change, so the ERROR entry action and getLastError already see it.
    storeLastError(error);
    changeState(ST_ERROR);
}

void CoreApplication::setCoreAppState(CoreStates state)
{
    mGate.runOrDefer([this, state] { changeState(state); });
}

void CoreApplication::setCoreAppError(CoreErrors error)
{
    mGate.runOrDefer([this, error] { setError(error); });
}

CoreStates CoreApplication::getCoreState() const
{
    // Each getter locks on its own, so a getCoreState followed by a getPreviousState can straddle
    // a change.
    std::lock_guard<std::mutex> guard(mStateMutex);
    return mState;
}

CoreStates CoreApplication::getPreviousState() const
{
    std::lock_guard<std::mutex> guard(mStateMutex);
    return mPreviousState;
}

CoreErrors CoreApplication::getLastError() const
{
    std::lock_guard<std::mutex> guard(mStateMutex);
    // An error stays stored after the state has moved on, but reads as USR_ERROR_NONE outside
    // ERROR.
    return mState == ST_ERROR ? static_cast<CoreErrors>(mLastError) : USR_ERROR_NONE;
}

void CoreApplication::storeLastError(CoreErrors error)
{
    std::lock_guard<std::mutex> guard(mStateMutex);
    mLastError = error;
}

const char* CoreApplication::getStateName(int state)
{
    // An out-of-range state raises a fatal report and still returns a printable name.
    if (state >= 0 && state < kCoreStateCount)
        return mcszStateNames[state];
    ConsolePrintOut::printWarning("FATAL: UNDEFINED STATE %d\n", state);
    ConsolePrintOut::printFatal(kFatalUndefinedState, mcszSource);
    return "[UNDEFINED STATE]";
}

const CoreEventRow* CoreApplication::findEvent(const CoreStateRow& row, std::uint8_t code)
{
    // The first row with the code wins; a later row with the same code is never reached.
    for (const CoreEventRow& event : row.events) {
        if (event.code == code)
            return &event;
    }
    return nullptr;
}

void CoreApplication::setCurrentState(CoreStates previous, CoreStates current)
{
    {
        // Previous and current are written together under one lock.
        std::lock_guard<std::mutex> guard(mStateMutex);
        mPreviousState = previous;
        mState = current;
    }
    // Shown outside the lock, after the new state is in place.
    mTranslation.showCoreState(current);
}

void CoreApplication::runEntry(CoreStates state)
{
    const CoreStateRow& row = s_StateEventTable[state];
    runAction(row.entry, row.entryName, row.entryOnStandardOutput);
}

void CoreApplication::runExit(CoreStates state)
{
    const CoreStateRow& row = s_StateEventTable[state];
    runAction(row.exit, row.exitName, row.exitOnStandardOutput);
}

// A failing action is reported and ends neither the change nor the thread.
void CoreApplication::runAction(CoreStateAction action, const char* name, bool onStandardOutput)
{
    // The trace line is printed even for a state without an action; it shows the state the object
    // is in at that moment, which is the old one for an exit and the new one for an entry.
    if (onStandardOutput)
        ConsolePrintOut::printTo(stdout, "%s %d\n", name, getCoreState());
    else
        ConsolePrintOut::printInfo("//%s %d\n", name, getCoreState());
    if (!action)
        return;
    try {
        (this->*action)();
    } catch (const std::exception& exception) {
        // The source line serves as the number of the fatal report.
        reportFatal(exception.what(), __LINE__);
    } catch (...) {
        // An exception not derived from std::exception is reported under the action's name.
        reportFatal(name, __LINE__);
    }
}

void CoreApplication::runHandler(CoreEventHandler handler, const ByteVector& frame)
{
    // A row without a handler only changes the state.
    if (!handler)
        return;
    try {
        (this->*handler)(frame);
    } catch (const std::exception& exception) {
        reportFatal(exception.what(), __LINE__);
    } catch (...) {
        reportFatal("unknown exception", __LINE__);
    }
}

void CoreApplication::reportFatal(const char* what, unsigned number)
{
    ConsolePrintOut::printWarning("%s\n", what);
    ConsolePrintOut::printFatal(number, mcszSource);
}

// ---------------------------------------------------------------- handlers

void CoreApplication::Sig_Echo(const ByteVector& frame)
{
    sendReply(frame);
}

void CoreApplication::Sig_EchoVacuumCalibration(const ByteVector& frame)
{
    // Unlike Sig_Echo, this echo also restarts the ESM idle count.
    resetEsmIdleCounter();
    sendReply(frame);
}

void CoreApplication::forwardCommand(const ByteVector& frame)
{
    resetEsmIdleCounter();
    mCommandHandlers.handleCommand(*this, frame);
}

void CoreApplication::forwardCommandKeepingIdle(const ByteVector& frame)
{
    // Same as forwardCommand, but the ESM idle count is not restarted.
    mCommandHandlers.handleCommand(*this, frame);
}

// A status request from the board itself carries no temperatures.
void CoreApplication::Sig_GetStatus(const ByteVector& frame)
{
    CoreStatusWriter::Readings readings;
    if (CoreFrame::isRequest(frame)) {
        readings.muffleTemperature = mTranslation.getMuffleTemperature();
        readings.heaterTemperature = mTranslation.getHeaterTemperature();
    }
    readings.liftPosition = mLift.getLiftPosition();
    // Without a pressure module, the vacuum reads 0.
    readings.vacuum = mpPressure ? mpPressure->getPressure() : 0;
    // The status frame is built from the record refreshed here.
    mStatusWriter.refreshRecord(mStatusRecord, getCoreState(), readings);
    sendReply(statusFrame());
}

void CoreApplication::Sig_GetSysConf(const ByteVector&)
{
    ConsolePrintOut::printInfo("//Sig_GetSysConf, State: %d\n", getCoreState());
    mSysConfig.getModuleList();
    SysConfigRecord& record = *mSysConfig.getRecord();
    // These fields are overwritten on every request, just before the record is copied into the
    // reply.
    record.oven_type = mSysConfig.getOvenConfiguration()->mFactory.mIdentType.value;
    record.core_start_time = static_cast<std::int32_t>(mRecovery.startTime());
    // The reply carries the record's raw bytes, including any padding, and then one zero byte.
    sendReply(CoreFrameBuilder(D_COMU_CMD_GET_SYSINFO, kDirectionReply).bytes(&record, sizeof record).u8(0).frame());
}

void CoreApplication::Sig_ClearLastError(const ByteVector&)
{
    resetEsmIdleCounter();
    // Read before the change; in ERROR it is the state in which the error occurred.
    const CoreStates previous = getPreviousState();
    ConsolePrintOut::printInfo("Sig_ClearLastError, State: %d, Last State: %d\n", getCoreState(), previous);
    // The lift's error is only logged here.
    const int liftError = mLiftModule.takeLiftErrorForCore();
    if (liftError != 0)
        ConsolePrintOut::printWarning("WARNING: Lift[%d] had error %d [Sig_ClearLastError()]\n", mLift.getLiftState(),
                                      liftError);
    storeLastError(USR_ERROR_NONE);
    // An error raised during RUN leads to COOLING; one raised during ESM leads to READY.
    changeState(clearedErrorState(previous));
    // The panel gets DONE only after the new state's entry action has run.
    sendStandardReply(D_COMU_CMD_CLEAR_LAST_ERROR, CORE_REPLY_DONE);
}

// Where clearing an error leads, by the state before the current one (in
// ERROR the state in which the error occurred).
CoreStates CoreApplication::clearedErrorState(CoreStates previous) const
{
    switch (previous) {
    case ST_VAC_CALIBRATE:
    case ST_LIFT_RR:
    case ST_ESM:
        return ST_READY;
    case ST_STANDBY:
    case ST_ERROR:
    case ST_RECOVER:
    case ST_RUN:
    case ST_PREHEAT:
        ConsolePrintOut::printInfo("=== CLEAR ERROR: @%s GO TO ST_COOLING\n", getStateName(previous));
        return ST_COOLING;
    case ST_MOD_UPDATE:
        ConsolePrintOut::printInfo("=== CLEAR ERROR: @%s GO BACK TO ST_INIT\n", getStateName(previous));
        return ST_INIT;
    // READY, SHUTDOWN, COOLING and INIT return to themselves.
    default:
        ConsolePrintOut::printInfo("=== CLEAR ERROR: @%s GO BACK TO %s\n", getStateName(previous),
                                   getStateName(previous));
        return previous;
    }
}

// ---------------------------------------------------------------- actions

void CoreApplication::coreStReadyEntry()
{
    resetEsmIdleCounter();
    // During an entry action, the previous state is the state just left.
    if (getPreviousState() == ST_STANDBY)
        mStandbyMarker.removeStandbyMarker();
    mControlUnit.setRegulationEnabled(false);
    if (mpCompression)
        mpCompression->pressCommandB();
    // Positions below 1 count as open, so no open command is sent for them.
    if (mLift.getLiftPosition() < kLiftOpenBelow) {
        ConsolePrintOut::printInfo("//\t-->\tLIFT OPENED @ READY\n");
        return;
    }
    ConsolePrintOut::printInfo("//\t-->\tDO OPEN LIFT @ READY\n");
    mLift.openLift();
}

void CoreApplication::coreStStandbyEntry()
{
    // Entering STANDBY while standby is already active changes neither the security switch nor the
    // marker.
    if (mStandby.isActive())
        return;
    mControlUnit.requestSecuritySwitch(true);
    mStandbyMarker.writeStandbyMarker();
    mStandby.start();
}

void CoreApplication::coreStStandbyExit()
{
    // The flag is cleared before the interrupt, and security goes off last.
    mStandby.clearActive();
    mStandby.interrupt();
    switchSecurityOff();
}

void CoreApplication::coreStErrorEntry()
{
    leaveStandby();
    mControlUnit.requestSecuritySwitch(false);
    // All three vacuum switches are turned off.
    mVacuumModule.switchVacuum(false, false, false);
}

void CoreApplication::coreStErrorExit()
{
    if (mpPressure && mpPressure->getIfBoxMode())
        mpPressure->ventForIfBox();
}

void CoreApplication::coreStRecoverEntry()
{
    leaveStandby();
    // A refusal, or an exception while resuming, leads to refuseRecovery, whose setError makes a
    // second change from RECOVER to ERROR inside this one; clearing that error then leads to
    // COOLING.
    const CoreRecovery::Decision decision = mRecovery.decide();
    if (!decision.allowed) {
        refuseRecovery();
        return;
    }
    try {
        resumeProgram(decision);
    } catch (const std::exception& exception) {
        reportFatal(exception.what(), __LINE__);
        refuseRecovery();
    }
}

void CoreApplication::resumeProgram(const CoreRecovery::Decision& decision)
{
    // Regulation and the security switch are on before the runner is configured and started.
    mControlUnit.setRegulationEnabled(true);
    mControlUnit.requestSecuritySwitch(true);
    ConsolePrintOut::printInfo("//Resume burn program after power failure ...\n");
    // The finished frame and the callback let the runner report the program's end through
    // processInternalCommand.
    mProgramRunner.configureProgramFromDisk(static_cast<int>(mRecovery.offTime()), mcProgramFinishedFrame,
                                            programFinishedCallback(), decision.recoveryCheck,
                                            mRecovery.temperatureLoss());
    // Restored phases are checked before the runner starts.
    mProgramRunner.checkRestoredPhases();
    mProgramRunner.start();
}

void CoreApplication::refuseRecovery()
{
    // The program files are removed before the error is set.
    removeProgramFiles();
    setError(USR_ERROR_RECOVER_FAILED);
    ConsolePrintOut::printWarning("USR_ERROR_RECOVER_FAILED @ CoreApplication::coreStRecoverEntry()\n");
}

void CoreApplication::coreStRunEntry()
{
    leaveStandby();
    mControlUnit.setRegulationEnabled(true);
    mControlUnit.requestSecuritySwitch(true);
    // The count rises on every RUN entry, including when the runner is already running or its
    // start fails.
    mSysConfig.incNumberPrograms();
    if (mpPressure)
        mpPressure->setCalibrationData(mSysConfig.getRecord()->vacuum_calibration);
    // A runner that is already running is neither configured again nor restarted.
    if (mProgramRunner.isRunning())
        return;
    try {
        startProgram();
    } catch (const std::exception& exception) {
        reportFatal(exception.what(), __LINE__);
        // This nested change to ERROR runs RUN's exit action, which stops the runner.
        setError(USR_ERROR_PROGRAM_START_FAILED);
    }
}

void CoreApplication::startProgram()
{
    // The program comes from mProgramDownload, which the handlers fill.
    mProgramRunner.configureProgram(mProgramDownload, mcProgramFinishedFrame, programFinishedCallback());
    mProgramRunner.start();
}

const ByteVector& CoreApplication::programFinishedFrame() const
{
    return mcProgramFinishedFrame;
}

ICoreProgramRunner::FinishedCallback CoreApplication::programFinishedCallback()
{
    // The callback captures this, so it must not be called after this object is destroyed.
    return [this](const ByteVector& frame) { processInternalCommand(frame); };
}

void CoreApplication::coreStRunExit()
{
    // The runner is stopped before security goes off.
    mProgramRunner.stop();
    switchSecurityOff();
}

void CoreApplication::coreStVacCalibrateEntry()
{
    leaveStandby();
    mControlUnit.requestSecuritySwitch(true);
    mVacuumModule.startCoreCalibration();
}

void CoreApplication::coreStVacCalibrateExit()
{
    // Here the switch is turned off directly, even on oven types with a delayed relay.
    mControlUnit.requestSecuritySwitch(false);
}

void CoreApplication::coreStPreheatEntry()
{
    leaveStandby();
}

void CoreApplication::coreStCoolingEntry()
{
    leaveStandby();
    // Only regulation goes off; the security switch is left as it is.
    mControlUnit.setRegulationEnabled(false);
}

void CoreApplication::coreStEsmEntry()
{
    leaveStandby();
    mControlUnit.requestSecuritySwitch(false);
    mVacuumModule.switchVacuum(false, false, false);
    mLift.closeLift();
}

void CoreApplication::coreStEsmExit()
{
    // Leaving ESM restarts the idle count.
    resetEsmIdleCounter();
}

void CoreApplication::leaveStandby()
{
    // Acts only when the change comes directly from STANDBY.
    if (getPreviousState() != ST_STANDBY)
        return;
    mStandbyMarker.removeStandbyMarker();
    // toggleActiveStandby flips the setting, hence the check that it is on.
    switchActiveStandbyOff();
}

// The interface-box marker goes with the program while the box is in use.
void CoreApplication::removeProgramFiles()
{
    // True only when a pressure module exists and it is in interface-box mode.
    mProgramFiles.removeProgramFiles(mpPressure && mpPressure->getIfBoxMode());
}

void CoreApplication::switchActiveStandbyOff()
{
    if (mSysConfig.getRecord()->active_standby != 0)
        mSysConfig.toggleActiveStandby();
}

void CoreApplication::switchSecurityOff()
{
    // The oven type is read once, in the constructor.
    if (OvenType::hasDelayedSecurityRelay(mOvenType))
        mControlUnit.requestSecurityRelayDelayed(false);
    else
        mControlUnit.requestSecuritySwitch(false);
}

} // namespace OZR_BRX2
