/*
 * Drives the heater's security relay as a small state machine, shared under one lock between
 * requests and the control loop's passes. A request sets a target and a step budget. Once per
 * pass, evaluate spends a step and waits until the power module reports the output off. It then
 * switches the relay, or gives up with error 26 when the budget runs out or the status can't be
 * read. setRelay records success in mOn and a failed switch in mFault.
 */
#include "controlUnit/CuSecurityRelay.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/CuPowerOutput.h"
#include "controlUnit/RegUtility.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/Translation/A5_GPIO_Control.h"

namespace {

const char* const mcszSourcePath = "controlUnit/BaseAutomaticControl";
// Steps per switch. Each evaluate spends one before checking, so passes 1 to 7 can switch, and the
// eighth aborts even if the output is off by then.
const int mciSwitchSteps = 8;
const int mciDelayPasses = 30;
const int mciErrorSwitchFailed = 26;
const int mciErrorInputFault = 27;

const char* onOff(bool on)
{
    return on ? "ON" : "OFF";
}

} // namespace

CuSecurityRelay::CuSecurityRelay(IThreadMutex& mutex, RegUtility& errors, CuPowerOutput& power)
    : mMutex(mutex)
    , mErrors(errors)
    , mPower(power)
{}

void CuSecurityRelay::requestSwitch(bool on)
{
    int steps = 0;
    {
        ThreadMutexLocker locker(mMutex);
        mTimer.stop();
        // A switch starts when the target differs from the current state or the last switch
        // failed. A request for the current, valid state cancels any pending switch.
        if (on ? (!mOn || mFault) : (mOn || mFault)) {
            mFault = false;
            mTarget = on;
            miSteps = mciSwitchSteps;
        } else {
            miSteps = 0;
        }
        steps = miSteps;
    }
    if (steps > 0)
        ConsolePrintOut::printInfo("REQUESTED SECURITY SWITCH %s waiting %d steps...\n", onOff(on), steps);
    else
        ConsolePrintOut::printInfo("REQUESTED SECURITY SWITCH %s, ignoring as the state is valid!\n", onOff(on));
    // An off request disables the output at once, whether or not a switch was started.
    if (on)
        return;
    mPower.disableOutput();
    ConsolePrintOut::printInfo("REQUESTED SECURITY SWITCH OFF, DISABLED OUTPUT FIRST!\n");
}

void CuSecurityRelay::requestDelayed(bool on)
{
    ConsolePrintOut::printInfo(on ? "requestSecurityRelayDelayed(true) \n" : "requestSecurityRelayDelayed(false) \n");
    if (on) {
        {
            ThreadMutexLocker locker(mMutex);
            mTimer.stop();
        }
        requestSwitch(true);
        return;
    }
    ThreadMutexLocker locker(mMutex);
    // The switch-off itself is left to whoever acts on isDelayExpired returning true.
    mTimer.start(mciDelayPasses, 0);
}

bool CuSecurityRelay::isDelayExpired()
{
    ThreadMutexLocker locker(mMutex);
    return mTimer.increaseTimerCounter();
}

bool CuSecurityRelay::evaluate()
{
    if (!isPending())
        return true;
    CuPowerOutput::Status status;
    const bool read = mPower.readStatus(status);
    bool last = false;
    bool target = false;
    {
        ThreadMutexLocker locker(mMutex);
        last = --miSteps <= 0;
        target = mTarget;
    }
    ConsolePrintOut::printInfo("EVALUATING SECURITY RELAY SWITCH %s (Pa=%u Pd=%u Oe:%s SR:%s V:%d %s)\n", onOff(target),
                               static_cast<unsigned>(status.applied), static_cast<unsigned>(status.assigned),
                               onOff(status.outputControl != 0), onOff(status.safeRelay != 0), status.vacuumPump,
                               mPower.is60Hz() ? "60Hz" : "50Hz");
    // An unreadable status ends the switch at once rather than spending the remaining steps.
    if (!read || last) {
        abortSwitch();
        return false;
    }
    // If the output is still on, it is disabled and the switch is retried next pass with the
    // remaining steps.
    if (status.outputControl != 0) {
        mPower.disableOutput();
        ConsolePrintOut::printWarning("OUTPUT TO BE ASSIGNED OFF BEFORE POWER RELAY SWITCH!\n");
        return false;
    }
    {
        ThreadMutexLocker locker(mMutex);
        miSteps = 0;
    }
    // A failed switch still reports the pass as done; the error is set instead.
    if (!setRelay(target)) {
        ConsolePrintOut::printWarning("FATAL: FAILED TO ASSIGN SECURITY RELAY ('%s')!\n", "true");
        reportFatal(1284);
        mErrors.setControlUnitError(mciErrorSwitchFailed);
    }
    return true;
}

bool CuSecurityRelay::isPending() const
{
    ThreadMutexLocker locker(mMutex);
    return miSteps > 0;
}

bool CuSecurityRelay::isOn() const
{
    ThreadMutexLocker locker(mMutex);
    return mOn;
}

void CuSecurityRelay::abortSwitch()
{
    mPower.disableOutput();
    ConsolePrintOut::printWarning("OUTPUT ASSIGNED OFF BEFORE POWER RELAY SWITCH!\n");
    reportFatal(1262);
    setRelay(false);
    {
        ThreadMutexLocker locker(mMutex);
        miSteps = 0;
    }
    mErrors.setControlUnitError(mciErrorSwitchFailed);
}

bool CuSecurityRelay::setRelay(bool on)
{
    if (on) {
        bool flag = false;
        const bool read = A5_GPIO_Control::readPowerCheck(&flag);
        // Switch-on needs a readable power check that reports no flag. Otherwise the relay is not
        // touched and mOn stays as it was.
        if (!read || flag) {
            ConsolePrintOut::printWarning("FATAL: Detected security relay GPIO fault (enable=%s, result=%s)!\n", "true",
                                          read && flag ? "true" : "false");
            reportFatal(650);
            mErrors.setControlUnitError(mciErrorInputFault);
            return false;
        }
    }
    if (!A5_GPIO_Control::switchSecurityRelay(on)) {
        ThreadMutexLocker locker(mMutex);
        // Recorded so that a repeat request for the same state still starts a switch.
        mFault = true;
        reportFatal(679);
        return false;
    }
    if (on)
        mPower.restartLimiter();
    ThreadMutexLocker locker(mMutex);
    mOn = on;
    mFault = false;
    return true;
}

void CuSecurityRelay::reportFatal(unsigned line)
{
    ConsolePrintOut::printFatal(line, mcszSourcePath);
}
