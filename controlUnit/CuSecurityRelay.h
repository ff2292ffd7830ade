#pragma once

#include "controlUnit/SimpleTimer.h"

class CuPowerOutput;
class IThreadMutex;
class RegUtility;

// The security relay that feeds the heater. It is switched only while the
// heater output is disabled: a request starts a switch that the control
// loop carries out within eight passes, after the power module reports the
// output off. A delayed switch-off waits 30 passes for a switch-on instead.
class CuSecurityRelay
{
public:
    // Lock, errors and power output are shared and not owned.
    CuSecurityRelay(IThreadMutex& mutex, RegUtility& errors, CuPowerOutput& power);

    CuSecurityRelay(const CuSecurityRelay&) = delete;
    CuSecurityRelay& operator=(const CuSecurityRelay&) = delete;

    // Starts a switch unless the relay is in that state already.
    void requestSwitch(bool on);
    // Logs the request; an off request only starts the delay.
    void requestDelayed(bool on);
    // One loop pass of the delay; true when the switch-off is due now.
    bool isDelayExpired();
    // One loop pass of a pending switch; false while the pass is busy with
    // it.
    bool evaluate();
    bool isPending() const;
    bool isOn() const;

private:
    bool setRelay(bool on);
    void abortSwitch();
    static void reportFatal(unsigned line);

    IThreadMutex& mMutex;
    RegUtility& mErrors;
    CuPowerOutput& mPower;
    SimpleTimer mTimer;
    bool mOn = false;
    bool mFault = false;
    bool mTarget = false;
    int miSteps = 0;
};
