/*
 * Runs the core's per-cycle supervision on its own thread. run() registers a cycle flag, loops
 * until interrupted, and unregisters the flag even when an exception ended the loop. Each pass
 * counts the minute, checks the lift, forwards a pending control-unit error and pushes status,
 * then waits for the next cycle, so the first pass runs at once. Errors reach the core through the
 * callbacks, which also supply the state that decides whether a check may raise. The loop does not
 * call the public power, interface-box and temperature checks.
 */
#include "core_comp/CCoreMonitor.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/ICoreLift.h"
#include "core_comp/ICoreLiftModule.h"
#include "core_comp/ICorePressure.h"
#include "module_if/SysConfig.h"

#include <exception>
#include <pthread.h>
#include <utility>

namespace OZR_BRX2 {

namespace {

const char* const kSource = "core_comp/CCoreMonitor";
const unsigned kFatalException = 61;

constexpr int kCyclesPerMinute = 60;

constexpr CoreErrors kErrorTemperatureSensor = static_cast<CoreErrors>(5);
constexpr CoreErrors kErrorLiftBlocked = static_cast<CoreErrors>(10);
constexpr CoreErrors kErrorPowerSupply = static_cast<CoreErrors>(24);
constexpr CoreErrors kErrorIfBox = static_cast<CoreErrors>(120);

unsigned long threadId()
{
    return static_cast<unsigned long>(pthread_self());
}

} // namespace

std::atomic<bool> CCoreMonitor::smIfBoxSeen{false};

CCoreMonitor::CCoreMonitor(CoreThreadCallbacks::StateGetter stateGetter, CoreThreadCallbacks::ErrorSetter errorSetter,
                           CoreThreadCallbacks::StatusPush statusPush, const Devices& devices, SysConfig& sysConfig)
    : mCallbacks(std::move(stateGetter), std::move(errorSetter), std::move(statusPush), kSource)
    , mDevices(devices)
    , mSysConfig(sysConfig)
    , mCycleFlag(0)
    , mOperatingCycles(0)
    , mBurningCycles(0)
{}

CCoreMonitor::~CCoreMonitor()
{
    // The thread is stopped and joined before the members it reads are destroyed.
    interrupt();
    join();
}

void CCoreMonitor::run()
{
    ConsolePrintOut::printInfo("Start core monitoring thread %lu at %p...\n", threadId(), static_cast<void*>(this));
    mDevices.cycleControl.registerCycleFlag(&mCycleFlag);
    // An exception ends monitoring for good; it is reported under fatal number 61, and the flag is
    // still unregistered afterwards.
    try {
        runCycles();
    } catch (const std::exception& exception) {
        ConsolePrintOut::printWarning("WARNING: Core monitoring ended by an exception: %s\n", exception.what());
        ConsolePrintOut::printWarning("FATAL ERROR # %u @ %s\n", kFatalException, kSource);
    } catch (...) {
        ConsolePrintOut::printWarning("WARNING: Core monitoring ended by an unknown exception\n");
        ConsolePrintOut::printWarning("FATAL ERROR # %u @ %s\n", kFatalException, kSource);
    }
    mDevices.cycleControl.unregisterCycleFlag(&mCycleFlag);
    ConsolePrintOut::printInfo("Core monitoring thread %lu at %p has been interrupted\n", threadId(),
                               static_cast<void*>(this));
}

void CCoreMonitor::runCycles()
{
    while (!isInterrupted()) {
        countMinute();
        checkLiftStatus();
        forwardControlError();
        mCallbacks.pushStatus();
        mDevices.cycleControl.waitForCycle(&mCycleFlag);
    }
}

// A cycle with the heater switched on is a burning cycle, any other an
// operating cycle; each kind adds a minute every 60 of its cycles.
void CCoreMonitor::countMinute()
{
    bool enabled = false;
    bool known = false;
    mDevices.cycleControl.getOutputState(enabled, known);
    // A heater state that is not known counts as an operating cycle.
    if (enabled && known) {
        if (++mBurningCycles < kCyclesPerMinute)
            return;
        mBurningCycles = 0;
        mSysConfig.incBurningMinutes();
        return;
    }
    if (++mOperatingCycles < kCyclesPerMinute)
        return;
    mOperatingCycles = 0;
    mSysConfig.incOperatingMinutes();
}

void CCoreMonitor::checkLiftStatus()
{
    const CoreStates state = mCallbacks.coreState();
    // In these states neither the lift state nor the lift module's error is read.
    if (state == ST_ERROR || state == ST_INIT || state == ST_LIFT_RR || state == ST_MOD_UPDATE)
        return;
    if (mDevices.lift.getLiftState() == ICoreLift::LIFT_STATE_BLOCK) {
        ConsolePrintOut::printWarning("WARNING: Lift is LIFT_STATE_BLOCK [checkLiftStatus()]\n");
        mCallbacks.raiseError(kErrorLiftBlocked);
        // With the lift blocked, the lift module's error is read here and only printed; the
        // blocked-lift error is the one raised.
        const int error = mDevices.liftModule.takeLiftErrorForCore();
        ConsolePrintOut::printWarning("WARNING: Lift has failed %d [checkLiftStatus()]\n", error);
        return;
    }
    forwardLiftError(mDevices.liftModule.takeLiftErrorForCore());
}

// The lift module's error numbers are core error numbers.
void CCoreMonitor::forwardLiftError(int error)
{
    // Heat protection is checked only in a cycle that has no lift error to forward.
    if (error == 0) {
        mDevices.liftModule.checkHeatProtection();
        return;
    }
    ConsolePrintOut::printWarning("WARNING: Lift has failed %d [checkLiftStatus()]\n", error);
    mCallbacks.raiseError(static_cast<CoreErrors>(error));
}

void CCoreMonitor::forwardControlError()
{
    // The error is fetched every cycle, in ERROR too, where it is dropped instead of raised.
    const int error = mDevices.cycleControl.takeControlUnitError();
    if (error != 0 && !inError())
        mCallbacks.raiseError(static_cast<CoreErrors>(error));
}

void CCoreMonitor::checkPowerSupply()
{
    // A nonzero current status counts as a failed supply.
    if (mDevices.cycleControl.getPowerCurrentStatus() == 0 || inError())
        return;
    ConsolePrintOut::printWarning("Invalid Current! Power Supply switched off?!\n");
    mCallbacks.raiseError(kErrorPowerSupply);
}

void CCoreMonitor::checkIfBox()
{
    if (!mDevices.pressure)
        return;
    // The seen flag is static and shared by all monitors, and nothing here resets it. Once it is
    // set, every later call with the mode off raises the error unless the core is in ERROR.
    if (mDevices.pressure->getIfBoxMode()) {
        smIfBoxSeen = true;
        return;
    }
    if (!smIfBoxSeen || inError())
        return;
    ConsolePrintOut::printInfo("//IF_BOX Problem!\n");
    mCallbacks.raiseError(kErrorIfBox);
}

void CCoreMonitor::checkTemperatureSensor()
{
    int errorCode = 0;
    mDevices.cycleControl.getTemperature(errorCode);
    // Only a negative error code counts as a sensor fault; the temperature value itself is not
    // used.
    if (errorCode >= 0 || inError())
        return;
    ConsolePrintOut::printInfo("//Invalid temperatur! Temperatur sensor damaged?!\n");
    mCallbacks.raiseError(kErrorTemperatureSensor);
}

bool CCoreMonitor::inError() const
{
    // The state is fetched through the callback at each call.
    return mCallbacks.coreState() == ST_ERROR;
}

} // namespace OZR_BRX2
