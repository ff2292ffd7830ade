/*
 * Runs standby on its own thread. It holds the oven at a standby temperature from the system
 * configuration or, in fast cool-down mode, first cools it with the pump and an open lift before
 * regulating. run registers a cycle flag and, holding mMutex, calls setUp once and then step once
 * per cycle until interrupted. The two setters take the same mutex, so a value set while a standby
 * runs waits for that run to end and applies at the next start. start sets mActive and clearActive
 * clears it; only a cleared flag makes the ending run clean up. The static smFirstStandby, shared
 * by all instances, tracks the process's first standby so that a lift left at 80 can be closed
 * after 300 steps.
 */
#include "core_comp/CStandby.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/CProgramFiles.h"
#include "core_comp/ICoreLift.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/OvenType.h"
#include "module_if/SysConfig.h"


#include <exception>
#include <pthread.h>
#include <string>
#include <utility>

namespace OZR_BRX2 {

namespace {

const char* const kSource = "core_comp/CStandby";
const unsigned kFatalException = 51;

// The control loop's regulator kind for standby.
constexpr int kPhaseTypeStandby = 0;
// Passed as the regulator's time limit, so standby regulation holds without end.
constexpr int kNoTimeLimit = -1;

constexpr CoreErrors kErrorVacuumNotReached = static_cast<CoreErrors>(4);
constexpr CoreErrors kErrorRegulatorRefused = static_cast<CoreErrors>(91);

// Interface-box requests: the board asks with 1, the panel confirms with 2.
constexpr std::uint8_t kNoRequest = 0;
constexpr std::uint8_t kRequested = 1;
constexpr std::uint8_t kConfirmed = 2;
// Each poll sleeps one second, so a request waits about ten seconds at most.
constexpr unsigned kIfBoxPolls = 10;

// Fallbacks for a configured temperature outside its allowed range.
constexpr int kSinteringStandbyDegrees = 200;
constexpr int kDefaultStandbyDegrees = 500;
// Fast cool-down ends 50 degrees below the standby temperature.
constexpr int kCooldownMarginDegrees = 50;
// The margin in tenths, one short of 500. With standby 500 °C, cooling goes on while the reading
// is at or above 5000 - 499 = 4501 and ends at 4500, which is 450.0 °C.
constexpr int kCooldownMarginTenths = 499;

constexpr int kLiftOpen = 0;
constexpr int kLiftAt80 = 80;
constexpr int kLiftClosed = 100;
constexpr int kLiftClosedAbove = 99;
// The standby second, counted in steps, at which a lift left at 80 in the first standby is closed.
constexpr int kFirstStandbyCloseSeconds = 300;
constexpr unsigned kLogEverySteps = 30;

// States of smFirstStandby, which only move forward: before, running, done.
constexpr int kFirstStandbyBefore = 0;
constexpr int kFirstStandbyRunning = 1;
constexpr int kFirstStandbyDone = 2;

} // namespace

std::atomic<int> CStandby::smFirstStandby{kFirstStandbyBefore};
// Shared by every standby; used only to space the progress log.
std::atomic<unsigned> CStandby::smSteps{0};

// The program folder and whether the oven sinters are read once here and stay fixed for the
// object's life.
CStandby::CStandby(CoreThreadCallbacks::StateGetter stateGetter, CoreThreadCallbacks::ErrorSetter errorSetter,
                   ICoreCycleControl& cycleControl, ICoreLift& lift, ICorePressure* pressure, SysConfig& sysConfig)
    : mCallbacks(std::move(stateGetter), std::move(errorSetter), nullptr, kSource)
    , mCycleControl(cycleControl)
    , mLift(lift)
    , mpPressure(pressure)
    , mSysConfig(sysConfig)
    , mMarker(CProgramFiles::programFolder(sysConfig.getOvenConfiguration()->mSettings))
    , mLiftClosed(0)
    , mStandbySeconds(0)
    , mFastCooldownMode(0)
    , mCoolingDown(false)
    , mLiftAt80(0)
    , mActive(false)
    , mbSintering(OvenType::isSintering(sysConfig.getOvenConfiguration()->mFactory.mIdentType.value))
    , mTemperature(0)
    , mCycleFlag(0)
{}

// Interrupts and then joins, so the thread has ended before the object it runs on is destroyed.
CStandby::~CStandby()
{
    Thread::interrupt();
    join();
}

void CStandby::setFastCooldownMode(std::uint8_t mode)
{
    // run holds mMutex for a whole standby, so this waits for a running standby to end.
    std::lock_guard<std::mutex> guard(mMutex);
    mFastCooldownMode = mode;
}

void CStandby::setLiftAt80(bool enabled)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mLiftAt80 = enabled ? 1 : 0;
}

bool CStandby::isActive()
{
    return mActive;
}

void CStandby::clearActive()
{
    // The ending run checks this flag in runSteps; only a cleared flag leads to cleanUp.
    mActive = false;
}

void CStandby::start()
{
    // Joins any earlier run before setting mActive, so that run's clean-up check of mActive has
    // already finished.
    join();
    mActive = true;
    Thread::start();
}

void CStandby::interrupt()
{
    Thread::interrupt();
}

void CStandby::run()
{
    ConsolePrintOut::printInfo("CStandby::run() %lu at %p ...\n", static_cast<unsigned long>(pthread_self()),
                               static_cast<void*>(this));
    // The flag is registered before the steps wait on it. It is unregistered after them even when
    // runSteps throws, because the catch blocks below handle every exception.
    mCycleControl.registerCycleFlag(&mCycleFlag);
    {
        std::lock_guard<std::mutex> guard(mMutex);
        try {
            runSteps();
        } catch (const std::exception& exception) {
            ConsolePrintOut::printWarning("WARNING: Standby ended by an exception: %s\n", exception.what());
            ConsolePrintOut::printWarning("FATAL ERROR # %u @ %s\n", kFatalException, kSource);
        } catch (...) {
            ConsolePrintOut::printWarning("WARNING: Standby ended by an unknown exception\n");
            ConsolePrintOut::printWarning("FATAL ERROR # %u @ %s\n", kFatalException, kSource);
        }
    }
    mCycleControl.unregisterCycleFlag(&mCycleFlag);
}

void CStandby::runSteps()
{
    // setUp returns 0 or -1; after -1 no step runs, but clean-up still follows when mActive is
    // cleared.
    if (setUp() == 0) {
        while (step())
            mCycleControl.waitForCycle(&mCycleFlag);
    }
    // Only the STANDBY exit clears active; a run ended by the process-wide
    // interruption leaves the devices as they are.
    if (!mActive)
        cleanUp();
}

void CStandby::cleanUp()
{
    // A fast cool-down still pending only has its vacuum switched off; the regulator output is
    // left alone.
    if (mFastCooldownMode) {
        switchOffVacuum();
        return;
    }
    // A preheat takes the regulation over directly.
    if (mCallbacks.coreState() != ST_PREHEAT)
        mCycleControl.suppressOutput();
}

int CStandby::setUp()
{
    placeLift();
    mTemperature = standbyTemperature();
    // Cools only in fast mode and when the reading in tenths exceeds the standby degrees times
    // ten. With 500 °C, 5001 starts the pump and 5000 starts the regulator. In the latter case the
    // mode stays set, so the first step closes the lift.
    mCoolingDown = mFastCooldownMode && measuredTemperature() > mTemperature * 10;
    if (mCoolingDown) {
        ConsolePrintOut::printInfo("//Perform fast cooldown to %d °C\n", mTemperature - kCooldownMarginDegrees);
        // While cooling no regulator is set; the pump result alone decides whether set-up
        // succeeds.
        return switchOnVacuum() == 0 ? 0 : -1;
    }
    if (!setStandbyRegulator())
        return -1;
    mCycleControl.setRegulationEnabled(true);
    return 0;
}

void CStandby::placeLift()
{
    if (mLift.getLiftState() != ICoreLift::LIFT_STATE_BLOCK) {
        // Fast cool-down opens the lift fully; otherwise the lift goes to 80 when requested, else
        // closes at 100. A blocked lift is not moved.
        const int position = mFastCooldownMode ? kLiftOpen : (mLiftAt80 ? kLiftAt80 : kLiftClosed);
        ConsolePrintOut::printInfo("//liftPosition: %d \n", position);
        if (mLift.getLiftPosition() != position)
            mLift.moveLift(position);
    }
    // The 80 request is used once and is cleared even for a blocked lift, so the next standby
    // closes fully unless it is set again.
    mLiftAt80 = 0;
}

int CStandby::standbyTemperature() const
{
    const SysConfigRecord& record = *mSysConfig.getRecord();
    // active_standby == 1 selects the eco temperature. The result must lie within the min to max
    // range, bounds included; otherwise 200 °C applies to a sintering oven and 500 °C, with the
    // warning, to others.
    const int temperature = record.active_standby == 1 ? record.eco_standby_temperature : record.standby_temperature;
    if (temperature >= record.min_standby_temperature && temperature <= record.max_standby_temperature)
        return temperature;
    if (mbSintering)
        return kSinteringStandbyDegrees;
    ConsolePrintOut::printWarning("StandBy temperature out of range. Set to 500 °C\n");
    return kDefaultStandbyDegrees;
}

bool CStandby::setStandbyRegulator()
{
    const int tenths = mTemperature * 10;
    // A refusal raises the regulator error; setUp then returns -1.
    if (mCycleControl.setRegulator(kPhaseTypeStandby, tenths, tenths, tenths, mTemperature, mTemperature, kNoTimeLimit))
        return true;
    mCallbacks.raiseError(kErrorRegulatorRefused);
    return false;
}

bool CStandby::step()
{
    if (isInterrupted()) {
        ConsolePrintOut::printInfo("//STANDBY has been aborted!\n");
        mStandbySeconds = 0;
        mLiftClosed = 0;
        int running = kFirstStandbyRunning;
        // Only a first standby that was running becomes done; if none has stepped yet, the state
        // stays before.
        smFirstStandby.compare_exchange_strong(running, kFirstStandbyDone);
        return false;
    }
    // fetch_add returns the old count, so the line appears on steps 30, 60 and so on, counted over
    // all standbys together.
    if ((smSteps.fetch_add(1) + 1) % kLogEverySteps == 0)
        ConsolePrintOut::printInfo("//STANDBY is active%s for %d seconds at %d°C\n",
                                   mFastCooldownMode ? " (fast cooldown)" : "", mStandbySeconds, mTemperature);
    int before = kFirstStandbyBefore;
    // Only the first step while the state is before marks it running; later standbys leave it.
    smFirstStandby.compare_exchange_strong(before, kFirstStandbyRunning);
    // A fully closed lift, above 99, clears mLiftClosed, so a later close in this standby is
    // possible again.
    if (mLift.getLiftPosition() > kLiftClosedAbove)
        mLiftClosed = 0;
    if (mFastCooldownMode)
        stepFastCooldown();
    else if (mStandbySeconds == kFirstStandbyCloseSeconds)
        stepFirstStandbyClose();
    ++mStandbySeconds;
    return true;
}

void CStandby::stepFastCooldown()
{
    const int measured = measuredTemperature();
    if (mLiftClosed)
        return;
    if (mCoolingDown && measured >= mTemperature * 10 - kCooldownMarginTenths) {
        ConsolePrintOut::printInfo("//Waiting until COOL DOWN STANDBY temperature %d°Cis reached (currently %d°C)\n",
                                   mTemperature - kCooldownMarginDegrees, measured / 10);
        return;
    }
    // Clearing the mode ends the cool-down: later steps take the normal branch, and cleanUp no
    // longer switches the vacuum off.
    mFastCooldownMode = 0;
    mLiftClosed = 1;
    mLift.closeLift();
    // An oven that was cool enough at the set-up already regulates and never
    // pumped: it only closes the lift, which would otherwise stay open while
    // the regulation holds the temperature above the cool-down target.
    if (!mCoolingDown)
        return;
    mCoolingDown = false;
    switchOffVacuum();
    // setUp skipped the regulator while cooling, so it is set up only now.
    setStandbyRegulator();
    mCycleControl.setRegulationEnabled(true);
}

void CStandby::stepFirstStandbyClose()
{
    // Acts once, and only while the lift stands exactly at 80 and the shared state is still
    // running.
    if (mLift.getLiftPosition() != kLiftAt80 || mLiftClosed || smFirstStandby != kFirstStandbyRunning)
        return;
    ConsolePrintOut::printInfo("//Lift opened at first standby. Close lift ...\n");
    mLiftClosed = 1;
    smFirstStandby = kFirstStandbyDone;
    mLift.closeLift();
}

int CStandby::measuredTemperature()
{
    int errorCode = 0;
    return mCycleControl.getTemperature(errorCode);
}

int CStandby::switchOnVacuum()
{
    // Without a pump the oven cools down by itself; the steps wait for it.
    if (!mpPressure)
        return 0;
    if (!mpPressure->getIfBoxMode()) {
        // vacuumOn returns no result, so the direct switch-on counts as success.
        mpPressure->vacuumOn();
        return 0;
    }
    if (!awaitIfBoxConfirmation(&ICorePressure::RequestFlags::fastCoolDownStart,
                                "// handleVacuum Wait for qLum!! \n")) {
        ConsolePrintOut::printWarning("ERROR_USR_VACUUM_NOT_REACHED @ CStandby::switchOnVacuum()\n");
        mCallbacks.raiseError(kErrorVacuumNotReached);
        return -1;
    }
    mpPressure->setOutValve(1);
    return 0;
}

void CStandby::switchOffVacuum()
{
    if (!mpPressure)
        return;
    const bool ifBox = mpPressure->getIfBoxMode();
    ConsolePrintOut::printInfo("//switchOffVacuum with If Box? %d \n", ifBox ? 1 : 0);
    if (!ifBox) {
        mpPressure->vacuumOff();
        return;
    }
    // Only a failed stop raises the error; a confirmed one returns without touching the out valve.
    if (awaitIfBoxConfirmation(&ICorePressure::RequestFlags::fastCoolDownStop, "// switchOffVacuum Wait for qLum!! \n"))
        return;
    ConsolePrintOut::printWarning("ERROR_USR_VACUUM_NOT_REACHED @ CStandby::switchOffVacuum()\n");
    mCallbacks.raiseError(kErrorVacuumNotReached);
}

bool CStandby::awaitIfBoxConfirmation(RequestFlag flag, const char* waitLine)
{
    mpPressure->setRequestFlag(flag, kRequested);
    bool confirmed = false;
    // Polls with one-second sleeps and does not stop on interruption, so a request unanswered by
    // the panel always takes all ten polls.
    for (unsigned poll = 0; poll < kIfBoxPolls && !confirmed; ++poll) {
        ConsolePrintOut::printInfo("%s", waitLine);
        sleepSeconds(1);
        confirmed = mpPressure->getRequestFlags().*flag == kConfirmed;
    }
    // Cleared in both cases, so that the panel does not act on a stale request.
    mpPressure->setRequestFlag(flag, kNoRequest);
    return confirmed;
}

} // namespace OZR_BRX2
