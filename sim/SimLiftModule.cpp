/*
 * Simulates the lift motor module: every request or position query first advances the lift along
 * the platform clock, then motion requests change the target, speed or state, and reading requests
 * report values or store settings. The state goes from needing a reference to idle through a
 * reference run or a stored pulse count, to driving on a move, back to idle on arrival or stop,
 * and to error on injected bits until they are reset. A settings map supplies the full distance,
 * pulse size, reference speed and forced-close overrun, each with a fallback when unset.
 */
#include "sim/SimLiftModule.h"

#include "module_if/Translation/DeviceRequests.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace sim {

namespace {
// The speed percent a new module moves with, and the reference speed used when none is set.
const int mciDefaultSpeed = 100;
// A pulse count is this many distance units per 10000.
const int mciPulseScale = 10000;
} // namespace

// The module starts needing a reference run at position 0; the clock stamp taken here is where the
// first advance measures from.
SimLiftModule::SimLiftModule(unsigned char address)
    : SimModule(address)
    , mdPosition(0.0)
    , miTarget(0)
    , miRawState(MotLiftStatusType_RefDriveRequired)
    , miSpeed(mciDefaultSpeed)
    , miMoveSpeed(0)
    , miPulses(0)
    , muErrorBits(0)
    , mReferenceRun(false)
    , mbReferenceDown(false)
    , muLastMs(platform::Clock::instance().nowMs())
{}

int SimLiftModule::getPosition()
{
    advance();
    // Rounds to the nearest unit, so 387.5 reads as 388.
    return static_cast<int>(std::lround(mdPosition));
}

int SimLiftModule::getRawState()
{
    advance();
    return miRawState;
}

void SimLiftModule::restorePosition(int position)
{
    // Motion up to now is applied first so it cannot later be replayed onto the restored position;
    // the state is left as it is.
    advance();
    mdPosition = std::max(0, position);
    miTarget = static_cast<int>(mdPosition);
}

void SimLiftModule::setLiftError(unsigned bits)
{
    // Waits for any request in progress on the oven's threads before changing the module.
    const std::unique_lock<std::recursive_mutex> locker = guard();
    advance();
    muErrorBits = bits;
    miRawState = MotLiftStatusType_Error;
    // The target becomes the current position so the lift stands still; the second advance inside
    // getPosition moves nothing in the error state.
    miTarget = getPosition();
    mReferenceRun = false;
    mbReferenceDown = false;
}

int SimLiftModule::getSetting(unsigned long request) const
{
    const auto setting = mSettings.find(request);
    return setting == mSettings.end() ? 0 : setting->second;
}

int SimLiftModule::handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output)
{
    advance();
    const int motion = handleMotion(request, argument);
    // Requests the motion switch does not know fall through to the readings; a pulse count of 0
    // answers -EINVAL from the motion side, and the readings answer -EINVAL again.
    return motion != -EINVAL ? motion : handleReading(request, argument, output);
}

int SimLiftModule::handleMotion(unsigned long request, std::intptr_t argument)
{
    const int value = static_cast<int>(argument);
    switch (request) {
    case ENUM_MOT_MOD_POS:
        // Targets are clamped to 0..full distance, so 900 with the default distance of 775 drives
        // to 775.
        return moveTo(std::clamp(value, 0, fullDistance()), miSpeed);
    case ENUM_MOT_MOD_STOP:
        stop();
        return 0;
    case ENUM_MOT_MOD_FORCE_POS:
        // Only 1 starts forced closing, which may run past the full distance by the forced-close
        // setting; other values succeed without moving.
        return value == 1 ? moveTo(fullDistance() + getSetting(ENUM_MOT_MOD_SET_MAX_DISTANCE_FORCED_CLOSE), miSpeed)
                          : 0;
    case ENUM_MOT_MOD_FORCE_OPEN_POS:
        return moveTo(0, miSpeed);
    case ENUM_MOT_MOD_REFERENCE_RUN:
        return startReferenceRun(value == 1);
    case ENUM_MOT_MOD_SET_ACTUAL_TOTAL_PULSES:
        return takePulseCount(value);
    case ENUM_MOT_MOD_SET_SPEED:
        // Applies to later moves only; a move in progress keeps the speed it started with.
        miSpeed = std::clamp(value, 0, 100);
        return 0;
    case ENUM_MOT_MOD_RESET_ANY_ERROR:
        muErrorBits = 0;
        // Clearing an error leaves the lift idle and able to move without a new reference run.
        if (miRawState == MotLiftStatusType_Error)
            miRawState = MotLiftStatusType_Idle;
        return 0;
    default:
        return -EINVAL;
    }
}

int SimLiftModule::handleReading(unsigned long request, std::intptr_t argument, std::optional<int>& output)
{
    switch (request) {
    case ENUM_MOT_MOD_GET_STATE:
        return writeOutput(argument, miRawState, output);
    case ENUM_MOT_MOD_GET_SPEED:
        return writeOutput(argument, miSpeed, output);
    case ENUM_MOT_MOD_GET_POS:
        return writeOutput(argument, getPosition(), output);
    case ENUM_MOT_MOD_GET_ASSIGNED_POS:
        return writeOutput(argument, miTarget, output);
    case ENUM_MOT_MOD_GET_LIFT_ERROR:
        return writeOutput(argument, static_cast<int>(muErrorBits), output);
    case ENUM_MOT_MOD_GET_ACTUAL_TOTAL_PULSES:
        return writeOutput(argument, miPulses, output);
    case ENUM_MOT_MOD_GET_DISTANCE_INC_PER_PULSE:
        return writeOutput(argument, distancePerPulse(), output);
    case ENUM_MOT_MOD_GET_VOLTAGE_CUR:
    case ENUM_MOT_MOD_GET_VOLTAGE_AV:
    case ENUM_MOT_MOD_GET_VOLTAGE_MAX:
        return writeOutput(argument, mciVoltage, output);
    case ENUM_MOT_MOD_SET_FULL_DISTANCE_MM_10TH:
    case ENUM_MOT_MOD_SET_CONFIGURATION_TYPE:
    case ENUM_MOT_MOD_SET_CONFIGURATION_INSTANCE:
    case ENUM_MOT_MOD_SET_DISTANCE_INC_PER_PULSE:
    case ENUM_MOT_MOD_SET_MAX_CURRENT_OPEN_REF:
    case ENUM_MOT_MOD_SET_MAX_CURRENT_CLOSE_REF:
    case ENUM_MOT_MOD_SET_MAX_CURRENT_OPEN_NORM:
    case ENUM_MOT_MOD_SET_MAX_CURRENT_CLOSE_NORM:
    case ENUM_MOT_MOD_SET_REF_SPEED_OPEN:
    case ENUM_MOT_MOD_SET_REF_SPEED_CLOSE:
    case ENUM_MOT_MOD_SET_DISTANCE_AFTER_BLOCK:
    case ENUM_MOT_MOD_SET_MAX_CURRENT_FORCED_CLOSE:
    case ENUM_MOT_MOD_SET_MAX_DISTANCE_FORCED_CLOSE:
    case ENUM_MOT_MOD_SET_INCREMENT_ACCEL_OPEN:
    case ENUM_MOT_MOD_SET_INCREMENT_DECEL_OPEN:
    case ENUM_MOT_MOD_SET_INCREMENT_ACCEL_CLOSE:
    case ENUM_MOT_MOD_SET_INCREMENT_DECEL_CLOSE:
        // These values are only stored; fullDistance, distancePerPulse, the reference speed and
        // forced closing read them when needed.
        mSettings[request] = static_cast<int>(argument);
        return 0;
    default:
        return -EINVAL;
    }
}

int SimLiftModule::startReferenceRun(bool start)
{
    // Cancelling only stops the lift if a reference run is in progress.
    if (!start) {
        if (mReferenceRun)
            stop();
        mReferenceRun = false;
        return 0;
    }
    if (miRawState == MotLiftStatusType_Error)
        return -EPERM;
    mReferenceRun = true;
    // At position 0 the run skips the downward leg and drives straight up to the full distance.
    mbReferenceDown = mdPosition > 0.0;
    miRawState = MotLiftStatusType_RefDriving;
    miTarget = mbReferenceDown ? 0 : fullDistance();
    const int speed = getSetting(ENUM_MOT_MOD_SET_REF_SPEED_CLOSE);
    // Reference runs use the close reference speed, or 100 when it is unset, not the commanded
    // speed.
    miMoveSpeed = speed > 0 ? speed : mciDefaultSpeed;
    return 0;
}

int SimLiftModule::takePulseCount(int pulses)
{
    if (pulses <= 0)
        return -EINVAL;
    miPulses = pulses;
    // Position is pulses times the distance per pulse over 10000, capped at the full distance:
    // 387500 pulses at 20 per pulse give 775.
    mdPosition =
        std::min(static_cast<double>(pulses) * distancePerPulse() / mciPulseScale, static_cast<double>(fullDistance()));
    miTarget = static_cast<int>(std::lround(mdPosition));
    // An injected error survives a stored pulse count.
    if (miRawState != MotLiftStatusType_Error)
        miRawState = MotLiftStatusType_Idle;
    return 0;
}

int SimLiftModule::moveTo(int target, int speed)
{
    // Only an idle or driving lift takes a move, so a module before its reference, during one or
    // in error answers -EPERM.
    if (!canMove())
        return -EPERM;
    miTarget = target;
    miMoveSpeed = speed;
    miRawState = MotLiftStatusType_Driving;
    return 0;
}

void SimLiftModule::stop()
{
    miTarget = static_cast<int>(std::lround(mdPosition));
    if (miRawState == MotLiftStatusType_Driving || miRawState == MotLiftStatusType_RefDriving)
        miRawState = mReferenceRun ? MotLiftStatusType_RefDriveRequired : MotLiftStatusType_Idle;
    mReferenceRun = false;
    mbReferenceDown = false;
}

bool SimLiftModule::canMove() const
{
    return miRawState == MotLiftStatusType_Idle || miRawState == MotLiftStatusType_Driving;
}

void SimLiftModule::advance()
{
    const std::uint64_t now = platform::Clock::instance().nowMs();
    // The stamp moves on even while the lift stands, so idle time is never turned into motion
    // later.
    const double seconds = static_cast<double>(now - muLastMs) / 1000.0;
    muLastMs = now;
    if (miRawState != MotLiftStatusType_Driving && miRawState != MotLiftStatusType_RefDriving)
        return;
    // At speed 100 the lift covers 200 units per second; half a second at speed 50 gives 50.
    double step = seconds * miMoveSpeed * mciFullSpeedPerSecond / 100.0;
    if (!travel(step))
        return;
    // Reaching the lower end turns the run upward, and what is left of the step carries on in the
    // same advance.
    if (mbReferenceDown) {
        mbReferenceDown = false;
        miTarget = fullDistance();
        if (!travel(step))
            return;
    }
    miRawState = MotLiftStatusType_Idle;
    if (mReferenceRun)
        miPulses = static_cast<int>(mdPosition * mciPulseScale / distancePerPulse());
    mReferenceRun = false;
}

// Moves toward the target by at most step; true when the lift stands on
// the target, with step reduced by the way it took.
bool SimLiftModule::travel(double& step)
{
    // From 100 toward 775, a step of 200 ends at 300 and returns false; a step of 700 lands on 775
    // and leaves 25.
    const double distance = miTarget - mdPosition;
    if (std::fabs(distance) > step) {
        mdPosition += distance > 0 ? step : -step;
        return false;
    }
    mdPosition = miTarget;
    step -= std::fabs(distance);
    return true;
}

int SimLiftModule::fullDistance() const
{
    const int distance = getSetting(ENUM_MOT_MOD_SET_FULL_DISTANCE_MM_10TH);
    // An unset or non-positive setting falls back to 775.
    return distance > 0 ? distance : mciDefaultDistance;
}

int SimLiftModule::distancePerPulse() const
{
    const int perPulse = getSetting(ENUM_MOT_MOD_SET_DISTANCE_INC_PER_PULSE);
    // Without a setting, one pulse is one distance unit.
    return perPulse > 0 ? perPulse : mciPulseScale;
}

} // namespace sim
