/*
 * Translates percent-based lift requests into native module requests in tenths of a millimetre for
 * one lift instance, and forwards them through Ozri2017Devices::ioctlDevice. ioctlDevice first
 * refuses a reference-run request while the vacuum partner is calibrating. While a reference-run
 * stage is set, it answers or refuses every request itself; otherwise handleRequest dispatches by
 * request. loadFactorySettings copies this instance's factory values from the oven configuration
 * into fields, and initialSettings later writes them to the module in a fixed order. Position, raw
 * state and error bits read from the module are cached under the device lock, so the state tests
 * and takeLiftErrorForCore work from the last reading without asking the module.
 */
#include "module_if/Translation/TransClassLift.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/FactoryListEntry.h"
#include "module_if/Translation/ILiftControlUnit.h"
#include "module_if/Translation/ILiftVacuumPartner.h"
#include "platform/SystemPaths.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// Source name passed to printErrno when a module request fails.
const char* const mcszSourcePath = "module_if/Translation/TransClassLift";
// Marker file path, mapped through SystemPaths before use; if the file exists, loadFactorySettings
// forces switch instance 1 and deletes the file.
const char* const mcszDisableUpperSwitch = "/data/disableUpperSwitch";

// One row per raw module state: the state reported to callers, two names for the log, and whether
// a change to this state is logged as a warning instead of info.
struct RawStateEntry
{
    int reported;
    const char* name;
    const char* reportedName;
    bool warning;
};

// Indexed by the raw state.
const RawStateEntry mcRawStates[] = {
    {LIFT_STATE_STOP, "MotLiftStatusType_Uninitialized", "LIFT_STATE_STOP", true},
    {LIFT_STATE_STOP, "MotLiftStatusType_Idle", "LIFT_STATE_STOP", false},
    {LIFT_STATE_POS, "MotLiftStatusType_Driving", "LIFT_STATE_POS", false},
    {LIFT_STATE_REF1, "MotLiftStatusType_RefDriveRequired", "LIFT_STATE_REF1", false},
    {LIFT_STATE_REF2, "MotLiftStatusType_RefDriving", "LIFT_STATE_REF2", false},
    {LIFT_STATE_BLOCK, "MotLiftStatusType_Error", "LIFT_STATE_BLOCK", true},
    {LIFT_STATE_POS, "MotLiftStatusType_TestMode", "LIFT_STATE_POS", false},
};
// Row count of mcRawStates; reportedState and reportState use it to bound raw states before
// indexing.
const int mciRawStateCount = sizeof(mcRawStates) / sizeof(mcRawStates[0]);

// Maps one bit of the module's lift error word to a log name and a core error code.
struct ErrorBitEntry
{
    unsigned bit;
    const char* name;
    int code; // 0: none
};

// In this order a later bit's code overrides an earlier one's.
const ErrorBitEntry mcErrorBits[] = {
    {0x01, "DrivingCurrentTooHigh", 15},     {0x02, "UpperRefSwitchNotDetected", 12},
    {0x04, "LowerRefSwitchNotDetected", 13}, {0x08, "NoPulsesDetected", 16},
    {0x10, "DrivingNotPossible", 17},        {0x20, "Reserved_LiftErrorType_32", 0},
    {0x40, "Reserved_LiftErrorType_64", 0},  {0x80, "Reserved_LiftErrorType_128", 0},
};

// The native position last written to the log, shared by all lifts.
std::atomic<int> sLastLoggedNative{INT_MIN};

// The entry of the lift's index; 0 beyond the list.
template <typename List> int liftEntry(const List& list, int count, int index)
{
    // An index outside [0, count) yields 0 without reading the list. For example, with count 2,
    // index 2 gives 0 even if the list holds more entries.
    return index >= 0 && index < count ? limitedFactoryListEntry(list, count, index) : 0;
}

} // namespace

// miRawState starts at -1, so every state test is false until the first state reading, and that
// first reading always counts as a change. mPositionUnknown starts true, so moveToEnd reads the
// position before its first command, and moveToPosition is never suppressed before a reading.
TransClassLift::TransClassLift(int instanceIndex, IThreadMutex& deviceLock, OvenConfiguration& configuration,
                               ILiftControlUnit& controlUnit)
    : ThreadBase(&deviceLock)
    , Ozri2017Devices(instanceIndex, deviceLock)
    , mConfiguration(configuration)
    , mControlUnit(controlUnit)
    , mpVacuumPartner(nullptr)
    , miRawPosition(0)
    , miAssignedPosition(-1)
    , miRawState(-1)
    , miStage(NLRR_NONE)
    , mPositionValid(false)
    , mPositionUnknown(true)
    , miDistance(0)
    , miBlockRetreat(0)
    , miForcedCloseDistance(0)
    , miForcedCloseCurrent(0)
    , miErrorThreshold(0)
    , miTotalPulses(0)
    , miDistancePerPulse(0)
    , miConfigurationType(0)
    , miSwitchInstance(0)
    , miCurrentCloseRef(0)
    , miCurrentOpenRef(0)
    , miCurrentCloseNorm(0)
    , miCurrentOpenNorm(0)
    , miAccelClose(0)
    , miAccelOpen(0)
    , miDecelClose(0)
    , miDecelOpen(0)
    , miRefSpeedClose(0)
    , miRefSpeedOpen(0)
    , miLowestSpeed(0)
    , muLiftError(0)
    , mnLiftError4Core(0)
    , mProtectionEnabled(false)
    , miProtectionTempLow(0)
    , miProtectionTempUpper(0)
    , miProtectionPosLow(0)
    , miRequestedPosition(0)
    , mForcedByHeat(false)
    , miLastProtectionTemperature(0)
    , miCommandedPosition(-1)
    , mForcedCommand(false)
    , mRecoveryPending(false)
{}

TransClassLift::~TransClassLift()
{
    // closeDevice also stops and joins the reference-run thread, so the object is not destroyed
    // under a running thread.
    closeDevice();
}

bool TransClassLift::openDevice(int)
{
    // Factory values are loaded before the device is opened, so the fields are filled before any
    // init request sends them; the address argument is ignored.
    loadFactorySettings(0);
    return Ozri2017Devices::openDevice(mcszKxOvenLift);
}

void TransClassLift::closeDevice()
{
    // The reference-run thread is stopped and joined before the device closes, so it sends no more
    // requests to a closed device.
    finishReferenceRun();
    Ozri2017Devices::closeDevice();
}

const char* TransClassLift::getDevicePath() const
{
    return mcszKxOvenLift;
}

void TransClassLift::setVacuumPartner(ILiftVacuumPartner* partner)
{
    // Set under the device lock because isVacuumCalibrating reads it from request threads.
    ThreadMutexLocker locker(getDeviceLock());
    mpVacuumPartner = partner;
}

// ---------------------------------------------------------------------------
// Factory settings

bool TransClassLift::loadFactorySettings(int)
{
    ThreadMutexLocker locker(getDeviceLock());
    // Lift values are loaded first so the marker check below can override the switch instance that
    // loadLiftValues just set. In the other order, the override would be lost.
    loadLiftValues();
    loadProtectionValues();
    const QString marker = platform::SystemPaths::map(mcszDisableUpperSwitch);
    if (QFile::exists(marker)) {
        miSwitchInstance = 1;
        // Deleting the marker makes the override one-shot: the next load takes the factory value
        // again.
        QFile::remove(marker);
    }
    std::fprintf(stdout, "SWITCH!!!!  miSwitchInstance: %d \n", miSwitchInstance);
    std::fflush(stdout);
    // Printed after the override, so the log shows the switch instance actually sent later.
    printFactorySettings();
    return true;
}

void TransClassLift::loadLiftValues()
{
    const AutoGenIf_Factory& factory = mConfiguration.mFactory;
    const int count = factory.mLiftModuleCount.value;
    const int index = getInstanceIndex();
    // Every field is read at this lift's instance index; an index beyond the configured lift count
    // leaves the field at 0.
    miDistance = liftEntry(factory.mLiftModuleLmm10ths, count, index);
    miBlockRetreat = liftEntry(factory.mLiftModuleBlockRetreat, count, index);
    miForcedCloseDistance = liftEntry(factory.mLiftModuleCloseForce, count, index);
    miForcedCloseCurrent = liftEntry(factory.mLiftModuleLCurForced, count, index);
    miTotalPulses = liftEntry(factory.mLiftModuleLPulses, count, index);
    miDistancePerPulse = liftEntry(factory.mLiftModuleLDistPP, count, index);
    miConfigurationType = liftEntry(factory.mLiftModuleLSwitch, count, index);
    miSwitchInstance = liftEntry(factory.mLiftModuleLConfig, count, index);
    miCurrentCloseRef = liftEntry(factory.mLiftModuleLCurCRef, count, index);
    miCurrentOpenRef = liftEntry(factory.mLiftModuleLCurORef, count, index);
    miCurrentCloseNorm = liftEntry(factory.mLiftModuleLCurCNor, count, index);
    miCurrentOpenNorm = liftEntry(factory.mLiftModuleLCurONor, count, index);
    miAccelClose = liftEntry(factory.mLiftModuleLAccelC, count, index);
    miAccelOpen = liftEntry(factory.mLiftModuleLAccelO, count, index);
    miDecelClose = liftEntry(factory.mLiftModuleLDecelC, count, index);
    miDecelOpen = liftEntry(factory.mLiftModuleLDecelO, count, index);
    miRefSpeedClose = liftEntry(factory.mLiftModuleLRSpeedC, count, index);
    miRefSpeedOpen = liftEntry(factory.mLiftModuleLRSpeedO, count, index);
    miLowestSpeed = liftEntry(factory.mLiftModuleLowestSpeed, count, index);
    // The tolerance is 0.9 % of the full distance, rounded to the nearest tenth of a millimetre.
    // For example, a distance of 2000 gives (18000 + 499) / 1000 = 18.
    miErrorThreshold = (9 * miDistance + 499) / 1000;
}

// Logging only. The closed and opened thresholds printed here (99 % and 1 % of the distance) are
// computed just for the log.
void TransClassLift::printFactorySettings() const
{
    ConsolePrintOut::printInfo("LIFT FACTORY: DIST=%dx0.1mm BLOCK=%dx0.1mm FORCE=%dx0.1mm CNT=%d 10000xDPP=%d ST=0x%X "
                               "SI=0x%X\n",
                               miDistance, miBlockRetreat, miForcedCloseDistance, miTotalPulses, miDistancePerPulse,
                               static_cast<unsigned>(miConfigurationType), static_cast<unsigned>(miSwitchInstance));
    ConsolePrintOut::printInfo("LIFT FACTORY: Current mA CR=%d OR=%d CN=%d ON=%d FORCE=%d\n", miCurrentCloseRef,
                               miCurrentOpenRef, miCurrentCloseNorm, miCurrentOpenNorm, miForcedCloseCurrent);
    ConsolePrintOut::printInfo("LIFT FACTORY: DIST=%dx0.1mm LEVEL CLOSED TRESHOLD=%dx0.1mm LEVEL OPENED "
                               "TRESHOLD=%dx0.1mm ERROR TRESHOLD=%dx0.1mm\n",
                               miDistance, (99 * miDistance + 50) / 100, (miDistance + 50) / 100, miErrorThreshold);
    ConsolePrintOut::printInfo("LIFT FACTORY: REF SPEED CLOSE=%d REF SPEED OPEN=%d LOW SPEED THRESHOLD=%d\n",
                               miRefSpeedClose, miRefSpeedOpen, miLowestSpeed);
    ConsolePrintOut::printInfo("LIFT FACTORY: ACCEL CLOSE=%d OPEN=%d DECEL CLOSE=%d OPEN=%d\n", miAccelClose,
                               miAccelOpen, miDecelClose, miDecelOpen);
    const char* enabled = mProtectionEnabled ? "true" : "false";
    // Equal temperature limits print a single threshold; otherwise the range maps onto positions
    // from miProtectionPosLow to 100 %.
    if (miProtectionTempLow == miProtectionTempUpper)
        ConsolePrintOut::printInfo("PROTECTION HEAT LIFT (#5194): %s > %d°C => %d%%\n", enabled, miProtectionTempUpper,
                                   miProtectionPosLow);
    else
        ConsolePrintOut::printInfo("PROTECTION HEAT LIFT (#5194): %s [%d..%d°C] => [%d..%d%%]\n", enabled,
                                   miProtectionTempLow, miProtectionTempUpper, miProtectionPosLow, 100);
}

// ---------------------------------------------------------------------------
// Conversions

int TransClassLift::percentToNative(int percent) const
{
    // Negative percents give 0, and values above 100 are capped at 100, so the result stays within
    // [0, miDistance] for a positive distance. For example, with distance 2000, 50 % gives (100000
    // + 50) / 100 = 1000.
    if (percent < 0)
        return 0;
    return (miDistance * std::min(percent, 100) + 50) / 100;
}

int TransClassLift::nativeToPercent(int native) const
{
    // A distance of zero or less would divide by zero, so 0 is returned. The result is rounded to
    // the nearest percent but not capped: with distance 2000, native 1000 gives (100000 + 1000) /
    // 2000 = 50, and native 2100 gives 105.
    if (miDistance <= 0)
        return 0;
    return (native * 100 + miDistance / 2) / miDistance;
}

int TransClassLift::speedToModule(int percent) const
{
    // Maps 0..100 % linearly onto miLowestSpeed..100. For example, with lowest speed 20 the span
    // is 80, and 50 % gives 20 + (4000 + 50) / 100 = 60. A lowest speed of 100 or more leaves the
    // clamped percent unchanged.
    const int limited = std::clamp(percent, 0, 100);
    const int span = 100 - miLowestSpeed;
    return span > 0 ? miLowestSpeed + (limited * span + 50) / 100 : limited;
}

// Inverse of speedToModule: speeds below the lowest speed read as 0, and speeds above 100 are
// capped. For example, with lowest speed 20, speed 60 gives (40 * 100 + 40) / 80 = 50.
int TransClassLift::speedFromModule(int speed) const
{
    const int span = 100 - miLowestSpeed;
    if (speed < miLowestSpeed)
        return span > 0 ? 0 : miLowestSpeed;
    const int limited = std::min(speed, 100);
    if (span <= 0)
        return limited;
    if (limited == miLowestSpeed)
        return 0;
    return ((limited - miLowestSpeed) * 100 + span / 2) / span;
}

// ---------------------------------------------------------------------------
// Requests

int TransClassLift::moduleRequest(unsigned long request, std::intptr_t argument)
{
    // The qualified call reaches the base class directly, so module traffic never re-enters this
    // class's ioctlDevice and its run guards.
    return Ozri2017Devices::ioctlDevice(request, argument);
}

int TransClassLift::readModule(unsigned long request, int& value)
{
    // The address of value is passed as the argument for the module to write its reading into; the
    // return value is the request status, which callers treat as success when 0.
    return moduleRequest(request, reinterpret_cast<std::intptr_t>(&value));
}

int TransClassLift::ioctlDevice(unsigned long request, std::intptr_t argument)
{
    // Checked before the reference-run guard, so a reference run is refused here even when no run
    // stage is set.
    if (request == ENUM_MOT_MOD_REFERENCE_RUN && isVacuumCalibrating()) {
        ConsolePrintOut::printInfo("TransClassLift::ioctlDevice(ENUM_MOT_MOD_REFERENCE_RUN) locked due to the running "
                                   "vacuum calibration\n");
        return mciRefusedDuringRun;
    }
    int answer = 0;
    // While a run stage is set, answerDuringReferenceRun supplies the result and the request never
    // reaches the module.
    if (answerDuringReferenceRun(request, answer))
        return answer;
    return handleRequest(request, argument);
}

// The partner is asked outside the device lock: it has a lock of its own.
bool TransClassLift::isVacuumCalibrating()
{
    // The pointer is copied under the device lock, and the partner is asked only after the lock is
    // released.
    ILiftVacuumPartner* partner = nullptr;
    {
        ThreadMutexLocker locker(getDeviceLock());
        partner = mpVacuumPartner;
    }
    return partner && partner->isCalibrationRunning();
}

bool TransClassLift::answerDuringReferenceRun(unsigned long request, int& answer)
{
    ThreadMutexLocker locker(getDeviceLock());
    if (miStage == NLRR_NONE)
        return false;
    // Any request during a run marks the position unknown, so the first move after the run reads
    // the position again.
    mPositionUnknown = true;
    if (request == ENUM_MOT_MOD_GET_STATE) {
        answer = LIFT_STATE_REF2;
    } else if (request == ENUM_MOT_MOD_GET_POS) {
        // Answered from the cached raw position without asking the module.
        answer = nativeToPercent(miRawPosition);
    } else {
        ConsolePrintOut::printInfo("TransClassLift::ioctlDevice(%lu/0x%X) locked due to the current lift reference "
                                   "run\n",
                                   request, static_cast<unsigned>(request));
        answer = mciRefusedDuringRun;
    }
    return true;
}

int TransClassLift::handleRequest(unsigned long request, std::intptr_t argument)
{
    switch (request) {
    case ENUM_OVEN_COMMON_MOD_INIT:
        return doModuleInit();
    case ENUM_MOT_LIFTIODOWN:
        // Opening drives to 0 % with closing false; LIFTIOUP drives to 100 % with closing true,
        // which also suppresses a command when the lift is already at or beyond full distance.
        return moveToEnd(0, false);
    case ENUM_MOT_LIFTIOUP:
        return moveToEnd(100, true);
    case ENUM_MOT_MOD_POS:
        return moveToPosition(static_cast<int>(argument));
    case ENUM_MOT_LIFTIOUPVAC:
        // For forced moves the percent only feeds commandPosition and the log; the module receives
        // 1 as its argument.
        return moveForced(ENUM_MOT_MOD_FORCE_POS, 100,
                          "=== ENUM_MOT_LIFTIOUPVAC === repatched to 'force position' (>= %d%%)\n");
    case ENUM_MOT_MOD_FORCE_OPEN_POS:
        return moveForced(ENUM_MOT_MOD_FORCE_OPEN_POS, 0,
                          "=== ENUM_MOT_LIFTIODOWNFORCE === repatched to internal 'force open position' (>= %d%%)\n");
    case ENUM_MOT_MOD_STOP: {
        ConsolePrintOut::printInfo("=== ENUM_MOT_MOD_STOP === requested\n");
        ThreadMutexLocker locker(getDeviceLock());
        // A stop leaves the cached position stale, so the next end move reads it again.
        mPositionUnknown = true;
        return moduleRequest(request, argument);
    }
    case ENUM_MOT_MOD_SET_SPEED: {
        // The caller's percent is scaled onto the module's speed range before forwarding.
        const int converted = speedToModule(static_cast<int>(argument));
        ConsolePrintOut::printInfo("=== ENUM_MOT_MOD_SET_SPEED === internal %d converted %d\n",
                                   static_cast<int>(argument), converted);
        return moduleRequest(request, converted);
    }
    // Reference runs are not accepted through this path, and 1 is returned.
    case ENUM_MOT_MOD_REFERENCE_RUN:
        ConsolePrintOut::printWarning("ENUM_MOT_MOD_REFERENCE_RUN is not permitted here\n");
        return 1;
    case ENUM_MOT_MOD_GET_SPEED:
        return getSpeed();
    case ENUM_MOT_MOD_GET_POS:
        return getPosition();
    case ENUM_MOT_MOD_GET_STATE:
        return getState();
    default:
        return moduleRequest(request, argument);
    }
}

int TransClassLift::doModuleInit()
{
    ConsolePrintOut::printInfo("ENUM_OVEN_COMMON_MOD_INIT TransClassLift\n");
    // The module init request is sent only if every setting was accepted. Any failure stores
    // mciErrorSettings for the core to collect through takeLiftErrorForCore.
    int answer = initialSettings(false);
    if (answer == 0)
        answer = moduleRequest(ENUM_OVEN_COMMON_MOD_INIT, 0);
    if (answer != 0) {
        ThreadMutexLocker locker(getDeviceLock());
        mnLiftError4Core = mciErrorSettings;
    }
    return answer;
}

int TransClassLift::moveToEnd(int percent, bool closing)
{
    // The percent returned by commandPosition is converted to tenths of a millimetre before
    // comparison and sending.
    const int target = commandPosition(percent, false);
    const int native = percentToNative(target);
    const char* name = closing ? "ENUM_MOT_LIFTIOUP" : "ENUM_MOT_LIFTIODOWN";
    ConsolePrintOut::printInfo("=== %s === repatched to internal %d%% >>> %d%% native %dx0.1mm\n", name, percent,
                               target, native);
    bool unknown = false;
    {
        ThreadMutexLocker locker(getDeviceLock());
        unknown = mPositionUnknown;
    }
    // An unknown position is refreshed before the suppression check, so the check compares against
    // a fresh reading unless that reading fails.
    if (unknown)
        getPosition();
    ThreadMutexLocker locker(getDeviceLock());
    const int difference = std::abs(native - miRawPosition);
    // The command is skipped when the position is known and either within miErrorThreshold of the
    // target, or closing while already at or beyond full distance. For example, with distance 2000
    // and threshold 18, target 0 and position 10 give a difference of 10, so opening is suppressed
    // and 0 is returned.
    if (!mPositionUnknown && (difference <= miErrorThreshold || (closing && miRawPosition >= miDistance))) {
        if (closing)
            ConsolePrintOut::printInfo("=== ENUM_MOT_LIFTIOUP === command suppressed, position (@%d) diff %d <= %d "
                                       "(x0.1mm) or position %d%%\n",
                                       miRawPosition, difference, miErrorThreshold, nativeToPercent(miRawPosition));
        else
            ConsolePrintOut::printInfo("=== ENUM_MOT_LIFTIODOWN === command suppressed, position (@%d) diff %d <= %d "
                                       "(x0.1mm)\n",
                                       miRawPosition, difference, miErrorThreshold);
        return 0;
    }
    return sendPosition(native);
}

int TransClassLift::moveToPosition(int percent)
{
    const int target = commandPosition(percent, false);
    const int native = percentToNative(target);
    ConsolePrintOut::printInfo("=== ENUM_MOT_MOD_POS === internal %d%% >>> %d%% native %dx0.1mm\n", percent, target,
                               native);
    ThreadMutexLocker locker(getDeviceLock());
    const int difference = std::abs(native - miRawPosition);
    // bothAtEnd treats any target and position at or beyond full distance as equal. Unlike
    // moveToEnd, an unknown position is not refreshed here, so the command is always sent.
    const bool bothAtEnd = miRawPosition >= miDistance && native >= miDistance;
    if (!mPositionUnknown && (bothAtEnd || difference <= miErrorThreshold)) {
        ConsolePrintOut::printInfo("=== ENUM_MOT_MOD_POS === command suppressed, position (@%d) diff %d <= %d (x0.1mm) "
                                   "or position %d%%\n",
                                   miRawPosition, difference, miErrorThreshold, nativeToPercent(miRawPosition));
        return 0;
    }
    return sendPosition(native);
}

int TransClassLift::sendPosition(int native)
{
    ThreadMutexLocker locker(getDeviceLock());
    // Marked unknown before sending, so later suppression checks and end moves read the module
    // again.
    mPositionUnknown = true;
    return moduleRequest(ENUM_MOT_MOD_POS, native);
}

int TransClassLift::moveForced(unsigned long request, int percent, const char* text)
{
    const int target = commandPosition(percent, true);
    ConsolePrintOut::printInfo(text, target);
    ThreadMutexLocker locker(getDeviceLock());
    mPositionUnknown = true;
    // The module receives 1 as the argument; the target is only logged.
    return moduleRequest(request, 1);
}

int TransClassLift::getSpeed()
{
    int speed = 0;
    const int answer = readModule(ENUM_MOT_MOD_GET_SPEED, speed);
    // On failure the module's status is returned in place of a speed.
    if (answer != 0)
        return answer;
    const int converted = speedFromModule(speed);
    ConsolePrintOut::printInfo("ENUM_MOT_MOD_GET_SPEED lift %d converted %d\n", speed, converted);
    return converted;
}

int TransClassLift::getRawPosition()
{
    ThreadMutexLocker locker(getDeviceLock());
    return miRawPosition;
}

int TransClassLift::getPosition()
{
    // The lock is held across both reads, so the raw and assigned positions are stored together.
    ThreadMutexLocker locker(getDeviceLock());
    int native = 0;
    int answer = readModule(ENUM_MOT_MOD_GET_POS, native);
    if (answer != 0)
        return answer;
    int assigned = 0;
    const int assignedAnswer = readModule(ENUM_MOT_MOD_GET_ASSIGNED_POS, assigned);
    // The new raw position is cached even if the assigned-position read below fails.
    mPositionUnknown = false;
    miRawPosition = native;
    if (assignedAnswer == 0)
        miAssignedPosition = assigned;
    const int percent = nativeToPercent(native);
    // The last logged value is shared by all lifts: a reading is logged only if it differs from
    // the last one logged by any lift. INT_MIN marks that nothing has been logged yet and is
    // printed as 0.
    const int previous = sLastLoggedNative.exchange(native);
    const bool nativeChanged = previous != native;
    if (nativeChanged)
        ConsolePrintOut::printInfo("=== ENUM_MOT_MOD_GET_POS === native (%d) %dx0.1mm (%d) internal %d\n\t(only "
                                   "changed values are notified here)\n",
                                   getInstanceIndex(), native, previous == INT_MIN ? 0 : previous, percent);
    if (assignedAnswer != 0) {
        ConsolePrintOut::printWarning("FAULT @ ENUM_MOT_MOD_GET_ASSIGNED_POS!\n");
        return assignedAnswer;
    }
    answer = percent;
    // When a known assigned target lies within the error threshold of the reading, the target's
    // percent is reported instead. For example, with distance 2000, threshold 18, assigned 1000
    // and native 1012, the percent (101200 + 1000) / 2000 = 51 is corrected to 50.
    if (miAssignedPosition >= 0 && std::abs(miAssignedPosition - native) <= miErrorThreshold && percent <= 100)
        answer = nativeToPercent(miAssignedPosition);
    if (answer != percent && nativeChanged)
        ConsolePrintOut::printInfo("=== ENUM_MOT_MOD_GET_POS === native %dx0.1mm internal %d corrected to %d\n", native,
                                   percent, answer);
    return answer;
}

int TransClassLift::getState()
{
    ThreadMutexLocker locker(getDeviceLock());
    int rawState = 0;
    const int answer = readModule(ENUM_MOT_MOD_GET_STATE, rawState);
    // A failed read returns the module's status in place of a state.
    return answer != 0 ? answer : reportState(rawState);
}

int TransClassLift::reportedState(int rawState)
{
    // Out-of-range raw states give -1 instead of indexing past the table.
    return rawState >= 0 && rawState < mciRawStateCount ? mcRawStates[rawState].reported : -1;
}

int TransClassLift::reportState(int rawState)
{
    if (rawState < 0 || rawState >= mciRawStateCount) {
        ConsolePrintOut::printWarning("ioctlDevice(ENUM_MOT_MOD_GET_STATE, unknown 0x%X)\n",
                                      static_cast<unsigned>(rawState));
        // The errno value EINVAL is returned in place of a state.
        return EINVAL;
    }
    logStateChange(rawState);
    // An error state also reads the error bits. A failed read is returned in place of the state;
    // otherwise the state is still reported from the table.
    if (rawState == MotLiftStatusType_Error) {
        const int answer = checkModuleError();
        if (answer != 0)
            return answer;
    }
    return mcRawStates[rawState].reported;
}

void TransClassLift::logStateChange(int rawState)
{
    ThreadMutexLocker locker(getDeviceLock());
    // Logged only on change. The stored value is also what the state tests compare against.
    if (rawState == miRawState)
        return;
    miRawState = rawState;
    // reportState has already bounded rawState, so the index is in range.
    const RawStateEntry& entry = mcRawStates[rawState];
    if (entry.warning)
        ConsolePrintOut::printWarning("=== ENUM_MOT_MOD_GET_STATE === %s\t%s)\n", entry.name, entry.reportedName);
    else
        ConsolePrintOut::printInfo("=== ENUM_MOT_MOD_GET_STATE === %s\t%s)\n", entry.name, entry.reportedName);
}

int TransClassLift::checkModuleError()
{
    int bits = 0;
    const int answer = readModule(ENUM_MOT_MOD_GET_LIFT_ERROR, bits);
    if (answer != 0) {
        ConsolePrintOut::printWarning("FAULT @ ENUM_MOT_MOD_GET_LIFT_ERROR!\n");
        return answer;
    }
    const unsigned errorBits = static_cast<unsigned>(bits);
    bool changed = false;
    {
        ThreadMutexLocker locker(getDeviceLock());
        // Compared with the bits stored last time. takeLiftErrorForCore clears them to 0, so the
        // same bits read after a take count as a change again.
        changed = errorBits != muLiftError;
        muLiftError = errorBits;
    }
    // Reporting and the remote reset happen once per change to nonzero bits, but voltages are
    // printed on every nonzero reading.
    if (changed && errorBits != 0) {
        ConsolePrintOut::printInfo("MotLiftStatusType_Error = 0x%04X\n", errorBits);
        reportLiftError(errorBits);
        resetRemoteError();
    }
    if (errorBits != 0)
        printVoltage();
    return 0;
}

void TransClassLift::reportLiftError(unsigned bits)
{
    if (bits == 0)
        return;
    ConsolePrintOut::printWarning("### LIFT ERROR 0x%04X\n", bits);
    int code = 0;
    // Every set bit is logged in table order, and a later bit's nonzero code replaces an earlier
    // one. For example, bits 0x09 log both names and give code 16. Reserved bits are logged but
    // set no code.
    for (const ErrorBitEntry& entry : mcErrorBits) {
        if ((bits & entry.bit) == 0)
            continue;
        ConsolePrintOut::printWarning("###\t%s\n", entry.name);
        if (entry.code != 0)
            code = entry.code;
    }
    // If no set bit carries a code, the code already waiting for the core is left as it is.
    if (code == 0)
        return;
    ThreadMutexLocker locker(getDeviceLock());
    mnLiftError4Core = code;
}

bool TransClassLift::resetRemoteError()
{
    // All three steps run even when an earlier one fails; only the final state read decides the
    // result.
    int answer = moduleRequest(ENUM_MOT_MOD_RESET_ANY_ERROR, 0);
    if (answer != 0) {
        ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, answer);
        ConsolePrintOut::printWarning("FAULT @ ENUM_MOT_MOD_RESET_ANY_ERROR! resetRemoteError()\n");
    } else {
        ConsolePrintOut::printInfo("=== ENUM_MOT_MOD_RESET_ANY_ERROR === REQUESTED\n");
    }
    answer = moduleRequest(ENUM_MOT_MOD_FORCE_POS, 0);
    if (answer != 0) {
        ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, answer);
        ConsolePrintOut::printWarning("FAULT @ ENUM_MOT_MOD_FORCE_POS! resetRemoteError()\n");
    }
    int state = 0;
    answer = readModule(ENUM_MOT_MOD_GET_STATE, state);
    if (answer != 0) {
        ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, answer);
        ConsolePrintOut::printWarning("FAULT @ ENUM_MOT_MOD_GET_STATE! resetRemoteError()\n");
    }
    return answer == 0;
}

void TransClassLift::printVoltage()
{
    const unsigned long requests[] = {ENUM_MOT_MOD_GET_VOLTAGE_CUR, ENUM_MOT_MOD_GET_VOLTAGE_AV,
                                      ENUM_MOT_MOD_GET_VOLTAGE_MAX};
    // A failed read leaves 0 for that voltage in the printout.
    unsigned voltages[3] = {};
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        if (readModule(requests[i], value) == 0)
            voltages[i] = static_cast<unsigned>(value);
    }
    ConsolePrintOut::printInfo("VOLTAGE (cur/av/max): %5u %5u %5u (HEX %04X %04X %04X)\n", voltages[0], voltages[1],
                               voltages[2], voltages[0], voltages[1], voltages[2]);
}

int TransClassLift::initialSettings(bool recovery)
{
    struct Setting
    {
        unsigned long request;
        int value;
        const char* name;
    };
    // The lock is held across all sends, so the values sent match the fields at one moment.
    ThreadMutexLocker locker(getDeviceLock());
    // Settings are sent in table order. The first nonzero answer is returned, and the settings
    // after it are not sent.
    const Setting settings[] = {
        {ENUM_MOT_MOD_SET_MAX_CURRENT_CLOSE_REF, miCurrentCloseRef, "ENUM_MOT_MOD_SET_MAX_CURRENT_CLOSE_REF"},
        {ENUM_MOT_MOD_SET_MAX_CURRENT_OPEN_REF, miCurrentOpenRef, "ENUM_MOT_MOD_SET_MAX_CURRENT_OPEN_REF"},
        {ENUM_MOT_MOD_SET_MAX_CURRENT_CLOSE_NORM, miCurrentCloseNorm, "ENUM_MOT_MOD_SET_MAX_CURRENT_CLOSE_NORM"},
        {ENUM_MOT_MOD_SET_MAX_CURRENT_OPEN_NORM, miCurrentOpenNorm, "ENUM_MOT_MOD_SET_MAX_CURRENT_OPEN_NORM"},
        {ENUM_MOT_MOD_SET_INCREMENT_ACCEL_CLOSE, miAccelClose, "ENUM_MOT_MOD_SET_INCREMENT_ACCEL_CLOSE"},
        {ENUM_MOT_MOD_SET_INCREMENT_ACCEL_OPEN, miAccelOpen, "ENUM_MOT_MOD_SET_INCREMENT_ACCEL_OPEN"},
        {ENUM_MOT_MOD_SET_INCREMENT_DECEL_CLOSE, miDecelClose, "ENUM_MOT_MOD_SET_INCREMENT_DECEL_CLOSE"},
        {ENUM_MOT_MOD_SET_INCREMENT_DECEL_OPEN, miDecelOpen, "ENUM_MOT_MOD_SET_INCREMENT_DECEL_OPEN"},
        {ENUM_MOT_MOD_SET_CONFIGURATION_TYPE, miConfigurationType, "ENUM_MOT_MOD_SET_CONFIGURATION_TYPE"},
        {ENUM_MOT_MOD_SET_CONFIGURATION_INSTANCE, miSwitchInstance, "ENUM_MOT_MOD_SET_CONFIGURATION_INSTANCE"},
        {ENUM_MOT_MOD_SET_REF_SPEED_CLOSE, miRefSpeedClose, "ENUM_MOT_MOD_SET_REF_SPEED_CLOSE"},
        {ENUM_MOT_MOD_SET_REF_SPEED_OPEN, miRefSpeedOpen, "ENUM_MOT_MOD_SET_REF_SPEED_OPEN"},
        {ENUM_MOT_MOD_SET_FULL_DISTANCE_MM_10TH, miDistance, "ENUM_MOT_MOD_SET_FULL_DISTANCE_MM_10TH"},
        {ENUM_MOT_MOD_SET_DISTANCE_AFTER_BLOCK, miBlockRetreat, "ENUM_MOT_MOD_SET_DISTANCE_AFTER_BLOCK"},
        {ENUM_MOT_MOD_SET_MAX_DISTANCE_FORCED_CLOSE, miForcedCloseDistance,
         "ENUM_MOT_MOD_SET_MAX_DISTANCE_FORCED_CLOSE"},
        {ENUM_MOT_MOD_SET_MAX_CURRENT_FORCED_CLOSE, miForcedCloseCurrent, "ENUM_MOT_MOD_SET_MAX_CURRENT_FORCED_CLOSE"},
    };
    if (recovery)
        ConsolePrintOut::printInfo("\n\t=====================\n\t=== LIFT RECOVERY ===\n\t=====================\n");
    ConsolePrintOut::printInfo("TransClassLift::initialSettings(%s)\n", recovery ? "true" : "false");
    for (const Setting& setting : settings) {
        const int answer = sendInitialSetting(setting.request, setting.value, setting.name);
        if (answer != 0)
            return answer;
    }
    // Distance per pulse is sent only when positive, in both normal and recovery mode.
    if (miDistancePerPulse > 0) {
        const int answer = sendInitialSetting(ENUM_MOT_MOD_SET_DISTANCE_INC_PER_PULSE, miDistancePerPulse,
                                              "ENUM_MOT_MOD_SET_DISTANCE_INC_PER_PULSE");
        if (answer != 0)
            return answer;
    }
    // Recovery needs both a positive distance per pulse and a stored pulse count; without either,
    // mciRecoveryImpossible is returned before anything else is sent.
    if (recovery) {
        if (miDistancePerPulse <= 0) {
            ConsolePrintOut::printWarning("FATAL FAULT @ ENUM_MOT_MOD_SET_DISTANCE_INC_PER_PULSE: CANNOT SET FOR "
                                          "RECOVERY!\n");
            return mciRecoveryImpossible;
        }
        if (miTotalPulses <= 0) {
            ConsolePrintOut::printWarning("FATAL FAULT @ ENUM_MOT_MOD_SET_ACTUAL_TOTAL_PULSES: CANNOT SET FOR "
                                          "RECOVERY!\n");
            return mciRecoveryImpossible;
        }
        const int answer = sendInitialSetting(ENUM_MOT_MOD_SET_ACTUAL_TOTAL_PULSES, miTotalPulses,
                                              "ENUM_MOT_MOD_SET_ACTUAL_TOTAL_PULSES");
        if (answer != 0)
            return answer;
    }
    int rawState = 0;
    const int answer = readModule(ENUM_MOT_MOD_GET_STATE, rawState);
    if (answer != 0) {
        ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, answer);
        ConsolePrintOut::printWarning("FAULT @ ENUM_MOT_MOD_GET_STATE!\n");
        return answer;
    }
    // The state is read to update the logged raw state and to check error bits; reportState's
    // result is not returned, so success yields 0.
    reportState(rawState);
    return answer;
}

// ---------------------------------------------------------------------------
// Core interface and state tests

int TransClassLift::takeLiftErrorForCore()
{
    // Both the code and the bits are cleared when taken, so each code is delivered once.
    ThreadMutexLocker locker(getDeviceLock());
    const int code = mnLiftError4Core;
    const unsigned bits = muLiftError;
    mnLiftError4Core = 0;
    muLiftError = 0;
    if (code != 0)
        ConsolePrintOut::printInfo("Reporting & resetting mnLiftError4Core %d muLiftError 0x%X\n", code, bits);
    return code;
}

bool TransClassLift::testRawState(int state)
{
    ThreadMutexLocker locker(getDeviceLock());
    // Compares with the last raw state that reportState logged, not a fresh reading; it is -1
    // before the first state read.
    return miRawState == state;
}

bool TransClassLift::isRefDriveRequired()
{
    return testRawState(MotLiftStatusType_RefDriveRequired);
}

bool TransClassLift::isIdle()
{
    return testRawState(MotLiftStatusType_Idle);
}

bool TransClassLift::isDriving()
{
    return testRawState(MotLiftStatusType_Driving);
}

bool TransClassLift::isRefDriving()
{
    return testRawState(MotLiftStatusType_RefDriving);
}

bool TransClassLift::isError()
{
    return testRawState(MotLiftStatusType_Error);
}

bool TransClassLift::isUninitialized()
{
    return testRawState(MotLiftStatusType_Uninitialized);
}

bool TransClassLift::isTestMode()
{
    return testRawState(MotLiftStatusType_TestMode);
}

int TransClassLift::getReferenceRunStage()
{
    ThreadMutexLocker locker(getDeviceLock());
    return miStage;
}

bool TransClassLift::isReferenceRunActive()
{
    // Any stage other than NLRR_NONE, including NLRR_DONE, counts as active until
    // finishReferenceRun clears it.
    return getReferenceRunStage() != NLRR_NONE;
}

bool TransClassLift::isPositionValid()
{
    ThreadMutexLocker locker(getDeviceLock());
    return mPositionValid;
}

void TransClassLift::finishReferenceRun()
{
    // The stage is cleared only after the thread has been joined, so the ended thread cannot set
    // it again afterwards.
    requestStop();
    join();
    ThreadMutexLocker locker(getDeviceLock());
    miStage = NLRR_NONE;
}
