// The heat protection of TransClassLift: while the chamber is hot the lift
// is kept at least as far closed as the temperature asks for, both when a
// position is commanded and by the core monitor's periodic check.
#include "module_if/Translation/TransClassLift.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/ILiftControlUnit.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Fatal reports of the heat protection name the lift's source.
const char* const mcszSourcePath = "module_if/Translation/TransClassLift";

// Lines of the fatal-error reports, as the service staff know them.
const unsigned mcuLineProtectedPosition = 1455;
const unsigned mcuLineStartRun = 888;
const unsigned mcuLineMonitor = 1298;
const unsigned mcuLineMonitorMove = 1386;
const unsigned mcuLineWrongAssignment = 1373;

// A protection temperature this far from the last one counts as changed.
const int mciTemperatureStep = 2;

// Lift error codes for the core application.
const int mciErrorRecoveredInstead = 19;
const int mciErrorRecoveryFailed = 11;

void printFatal(unsigned line)
{
    ConsolePrintOut::printFatal(line, mcszSourcePath);
}

} // namespace

// The upper temperature is raised to at least the lower one, so the span in getProtectedPosition
// is never negative. With low 200 and upper 180 the span is zero, and any temperature from 200 up
// then yields miProtectionPosLow as the floor.
void TransClassLift::loadProtectionValues()
{
    const AutoGenIf_Factory& factory = mConfiguration.mFactory;
    mProtectionEnabled = factory.mProtectionLiftBackOffEnable.value;
    miProtectionTempLow = factory.mProtectionLiftBackOffTempLow.limitedValue();
    miProtectionTempUpper = std::max(miProtectionTempLow, factory.mProtectionLiftBackOffTempUpper.limitedValue());
    miProtectionPosLow = factory.mProtectionLiftPosLow.limitedValue();
}

// Rounds the tenths reading to whole units: 2254 gives 225 and 2255 gives 226. A failed read sets
// ok to false, makes a fatal report and returns miProtectionTempUpper, so callers treat the
// chamber as being at the top of the protection range.
int TransClassLift::unifiedTemperature(unsigned line, bool& ok)
{
    int temperature = 0;
    ok = mControlUnit.getTemperatureUnified(temperature);
    if (ok)
        return (temperature + 5) / 10;
    ConsolePrintOut::printWarning("getTemperatureUnified() failed\n");
    printFatal(line);
    return miProtectionTempUpper;
}

// Clamps the request to 0..100, stores it as miRequestedPosition and returns it, raised to the
// heat floor if needed. The lock is dropped while the temperature is read and taken again to set
// mForcedByHeat.
int TransClassLift::getProtectedPosition(int requested)
{
    const int limited = std::clamp(requested, 0, 100);
    {
        ThreadMutexLocker locker(getDeviceLock());
        miRequestedPosition = limited;
        // No floor can exceed a request of 100, so the temperature is not read.
        if (!mProtectionEnabled || limited >= 100) {
            mForcedByHeat = false;
            return limited;
        }
    }
    bool ok = false;
    const int temperature = unifiedTemperature(mcuLineProtectedPosition, ok);
    int floor = limited;
    // From miProtectionTempLow the floor rises linearly from miProtectionPosLow to 100 over the
    // span, rounded to nearest. For example, low 200, upper 250, posLow 40 and 225 degrees give 40
    // + (60*25 + 25)/50 = 70, so a request of 50 becomes 70. Above the upper bound the floor is
    // capped at 100.
    if (temperature >= miProtectionTempLow) {
        const int span = miProtectionTempUpper - miProtectionTempLow;
        floor = span == 0 ? miProtectionPosLow
                          : miProtectionPosLow +
                                ((100 - miProtectionPosLow) * (temperature - miProtectionTempLow) + span / 2) / span;
        floor = std::min(floor, 100);
    }
    ThreadMutexLocker locker(getDeviceLock());
    mForcedByHeat = floor > limited;
    if (!mForcedByHeat)
        return limited;
    ConsolePrintOut::printInfo("*** HEAT PROTECTION CALCULATE ***\n\t%d °C LP %d%% forced to %d%%\n", temperature,
                               limited, floor);
    return floor;
}

// Only records the target and the forced flag, which checkHeatProtection reads later; no move is
// requested here.
int TransClassLift::commandPosition(int requested, bool forced)
{
    const int target = getProtectedPosition(requested);
    ThreadMutexLocker locker(getDeviceLock());
    miCommandedPosition = target;
    mForcedCommand = forced;
    return target;
}

// Returns at once while protection is off or isReferenceRunActive is true, and on a failed read it
// only reports. Otherwise it acts when the temperature has moved by mciTemperatureStep since the
// last recorded one, or has crossed miProtectionTempLow against the current forced state.
void TransClassLift::checkHeatProtection()
{
    if (!mProtectionEnabled || isReferenceRunActive())
        return;
    int temperature = 0;
    if (!mControlUnit.getTemperatureUnified(temperature)) {
        ConsolePrintOut::printWarning("getTemperatureUnified() failed\n");
        printFatal(mcuLineMonitor);
        return;
    }
    const int t = (temperature + 5) / 10;
    int requested = 0;
    int commanded = 0;
    bool changed = false;
    bool maySwitch = false;
    {
        ThreadMutexLocker locker(getDeviceLock());
        requested = miRequestedPosition;
        commanded = miCommandedPosition;
        // The last temperature is recorded only when it is acted on, so small drift still adds up:
        // with 220 recorded, 221 is ignored and 222 counts as changed.
        changed = std::abs(t - miLastProtectionTemperature) >= mciTemperatureStep;
        maySwitch = (!mForcedByHeat && t > miProtectionTempLow) || (mForcedByHeat && t < miProtectionTempLow);
    }
    if (!maySwitch && !changed)
        return;
    // A lift that was never commanded is not moved by the monitor.
    const int position = commanded < 0 ? commanded : getProtectedPosition(requested);
    ThreadMutexLocker locker(getDeviceLock());
    if (position == commanded) {
        if (changed)
            miLastProtectionTemperature = t;
        return;
    }
    const int native = percentToNative(position);
    // If the move request fails, neither the commanded position nor the temperature is updated, so
    // a later check tries again while the condition still holds.
    if (!mForcedCommand) {
        ConsolePrintOut::printInfo("*** HEAT PROTECTION ADJUSTED ***\n\t%d °C LP %d%% auto corrected to %d%% (%d%%) "
                                   "native %dx0.1mm\n",
                                   t, requested, position, commanded, native);
        if (moduleRequest(ENUM_MOT_MOD_POS, native) != 0) {
            ConsolePrintOut::printWarning("ENUM_MOT_MOD_POS failed\n");
            printFatal(mcuLineMonitorMove);
            return;
        }
        miLastProtectionTemperature = t;
        miCommandedPosition = position;
    } else if (mRecoveryPending) {
        miLastProtectionTemperature = t;
        miRequestedPosition = 100;
        mRecoveryPending = false;
        ConsolePrintOut::printInfo("*** HEAT PROTECTION FORCED RECOVERY ***\n\t%d °C FORCED LP %d%% auto corrected to "
                                   "%d%% (%d%%) native %dx0.1mm\n\tA VERY SPECIAL RECOVERY CASE!\n",
                                   t, requested, commanded, commanded, native);
    } else {
        // For any other forced command a fatal report is made, and the new position is recorded as
        // commanded without a move.
        ConsolePrintOut::printWarning("*** HEAT PROTECTION WRONG ASSIGNMENT ***\n\t%d °C FORCED LP %d%% auto corrected "
                                      "to %d%% (%d%%) native %dx0.1mm\n\tIT MIGHT BE REALLY BAD!\n",
                                      t, requested, position, commanded, native);
        printFatal(mcuLineWrongAssignment);
        miLastProtectionTemperature = t;
        miCommandedPosition = position;
    }
}

// Returns true when a reference run may start; on false, answer holds the result for the
// requester. A failed read yields the upper bound, which refuses the run unless both bounds are
// equal.
bool TransClassLift::heatProtectionAllowsRun(int& answer)
{
    if (!mProtectionEnabled)
        return true;
    bool ok = false;
    const int temperature = unifiedTemperature(mcuLineStartRun, ok);
    if (temperature <= miProtectionTempLow) {
        ConsolePrintOut::printInfo("*** HEAT PROTECTION ***\n\tThe chamber temperature %d°C is below %d°C.\n\tLIFT RR "
                                   "may continue...\n",
                                   temperature, miProtectionTempLow);
        return true;
    }
    {
        ThreadMutexLocker locker(getDeviceLock());
        // When the chamber is hot, the position is known and the lift is idle or driving, the run
        // is skipped with answer 0. Any other raw state invalidates the position first.
        if (mPositionValid) {
            if (miRawState == MotLiftStatusType_Idle || miRawState == MotLiftStatusType_Driving) {
                ConsolePrintOut::printInfo("*** HEAT PROTECTION ***\n\tThe chamber temperature %d°C exceeds allowed "
                                           "%d°C!\n\tPrevious LIFT RR RECOVERY was successful as a remedy.\n\tNow "
                                           "skipping further actions...\n",
                                           temperature, miProtectionTempLow);
                answer = 0;
                return false;
            }
            mPositionValid = false;
        }
    }
    ConsolePrintOut::printWarning("CRITICAL:\n\t*** HEAT PROTECTION ***\n\tThe chamber temperature %d°C exceeds "
                                  "allowed %d°C!\n\tLIFT RR REQUEST has been aborted! The error will be "
                                  "reported.\n\tProceeding with LIFT RR RECOVERY as a temporary remedy.\n",
                                  temperature, miProtectionTempLow);
    // Recovery from the stored settings takes the place of the run. On failure, answer keeps the
    // nonzero initialSettings result; on success it becomes mciRecoveredInstead.
    answer = initialSettings(true);
    ThreadMutexLocker locker(getDeviceLock());
    miStage = NLRR_NONE;
    if (answer == 0) {
        mnLiftError4Core = mciErrorRecoveredInstead;
        mPositionValid = true;
        answer = mciRecoveredInstead;
    } else {
        ConsolePrintOut::printWarning("FATAL: Lift settings failed!\n");
        mnLiftError4Core = mciErrorRecoveryFailed;
        mPositionValid = false;
    }
    return false;
}
