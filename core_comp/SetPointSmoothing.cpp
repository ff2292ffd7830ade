/*
 * Near the border between a phase and its smoothing target, replaces the set point with the mean
 * of ramp values over 2 * seconds + 1 seconds around the current second. Here seconds is
 * currentRecord.smoothingSteps, cut down for short phases. While approaching, the window runs from
 * the current phase into the target's first seconds. Inside the target, it reaches back into the
 * last seconds of the phase it came from. approach stores smoothingOrigin, which inside later
 * reads.
 */
#include "core_comp/SetPointSmoothing.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/CuPhaseType.h"
#include "core_comp/CProgramPhase.h"
#include "core_comp/SetPointRamp.h"
#include "core_comp/SetPointState.h"
#include "core_comp/SetPointTargets.h"

#include <algorithm>

namespace OZR_BRX2 {

namespace {
const char* const kSourcePath = "core_comp/CProgram";
constexpr unsigned kFatalApproachWindow = 1888;
constexpr unsigned kFatalInsideWindow = 1965;
} // namespace

std::optional<std::int32_t> SetPointSmoothing::smooth(SetPointState& state, const std::vector<CProgramPhase>& phases,
                                                      int position, std::int32_t remainingSeconds, int kind)
{
    const std::int64_t seconds = state.currentRecord.smoothingSteps;
    // Zero smoothing steps switch smoothing off.
    if (seconds == 0 || !SetPointTargets::isPhase(phases, position))
        return std::nullopt;
    const int target = state.nextTarget;
    if (SetPointTargets::isPhase(phases, target) && target != position &&
        SetPointTargets::isSmoothingTarget(SetPointTargets::phaseAt(phases, target)) && remainingSeconds <= seconds)
        return approach(state, phases, position, remainingSeconds, seconds);
    const int origin = state.smoothingOrigin;
    const CProgramPhase& current = SetPointTargets::phaseAt(phases, position);
    const std::int64_t elapsed = static_cast<std::int64_t>(current.getDuration()) - remainingSeconds;
    if (SetPointTargets::isPhase(phases, origin) && origin != position && SetPointTargets::isSmoothingTarget(current) &&
        elapsed <= seconds)
        return inside(state, phases, position, remainingSeconds, seconds);
    // Outside both windows, a gradient phase switches to the record fetched for the next target.
    if (kind == EN_CU_PHASE_TYPE_GRADIENT)
        state.currentRecord = state.nextRecord;
    return std::nullopt;
}

std::int64_t SetPointSmoothing::limitWindow(std::int64_t seconds, std::int64_t durationA, std::int64_t durationB)
{
    const std::int64_t window = 2 * seconds + 1;
    // Example: 10 steps need 21 s in both phases; durations 30 and 15 give 15 / 2 = 7, never more
    // than the steps.
    if (durationA < window || durationB < window)
        return std::min(durationA, durationB) / 2;
    return seconds;
}

std::int32_t SetPointSmoothing::approachMean(const CProgramPhase& current, const CProgramPhase& target,
                                             std::int64_t elapsedSeconds, std::int64_t seconds, int position)
{
    // A window that would start before the phase start is reported with 1888 and cut at second 0.
    std::int64_t first = elapsedSeconds - seconds;
    if (first < 0) {
        reportWindowFault(kFatalApproachWindow, position);
        first = 0;
    }
    const std::int64_t duration = current.getDuration();
    std::int64_t sum = 0;
    for (std::int64_t second = first; second <= duration; ++second)
        sum += SetPointRamp::valueAt(current, static_cast<std::int32_t>(second));
    const std::int64_t count = duration - first + 1;
    // Example: 100 s, 5 steps and 3 s left: seconds 92 to 100 give 9 values, and the target's
    // seconds 1 and 2 complete the 11.
    const std::int64_t taken =
        std::max<std::int64_t>(0, std::min(2 * seconds + 1 - count, static_cast<std::int64_t>(target.getDuration())));
    for (std::int64_t second = 1; second <= taken; ++second)
        sum += SetPointRamp::valueAt(target, static_cast<std::int32_t>(second));
    return roundedMean(sum, count + taken);
}

std::int32_t SetPointSmoothing::insideMean(const CProgramPhase& current, const CProgramPhase& previous,
                                           std::int64_t elapsedSeconds, std::int64_t seconds, int position)
{
    std::int64_t sum = 0;
    for (std::int64_t second = 0; second <= elapsedSeconds + seconds; ++second)
        sum += SetPointRamp::valueAt(current, static_cast<std::int32_t>(second));
    // Example: 5 steps at second 2 take seconds 0 to 7 here (8 values), plus the previous phase's
    // last three seconds, from duration - 1 down to duration - 3.
    const std::int64_t count = elapsedSeconds + seconds + 1;
    const std::int64_t previousDuration = previous.getDuration();
    std::int64_t taken = std::max<std::int64_t>(0, 2 * seconds + 1 - count);
    // Needing more seconds than the previous phase has is reported with 1965, and the count is cut
    // to that phase's length.
    if (taken > previousDuration) {
        reportWindowFault(kFatalInsideWindow, position);
        taken = previousDuration;
    }
    for (std::int64_t second = previousDuration - 1; second >= previousDuration - taken; --second)
        sum += SetPointRamp::valueAt(previous, static_cast<std::int32_t>(second));
    return roundedMean(sum, count + taken);
}

std::optional<std::int32_t> SetPointSmoothing::approach(SetPointState& state, const std::vector<CProgramPhase>& phases,
                                                        int position, std::int64_t remainingSeconds,
                                                        std::int64_t seconds)
{
    const CProgramPhase& current = SetPointTargets::phaseAt(phases, position);
    const CProgramPhase& target = SetPointTargets::phaseAt(phases, state.nextTarget);
    const std::int64_t limited = limitWindow(seconds, current.getDuration(), target.getDuration());
    // The cut window has not reached this second yet, so no mean is returned and no origin is
    // recorded.
    if (limited < remainingSeconds)
        return std::nullopt;
    const std::int64_t elapsed = static_cast<std::int64_t>(current.getDuration()) - remainingSeconds;
    // Recorded before the mean, so that once the target is entered, smooth and
    // SetPointCompensation::apply see where it came from.
    state.smoothingOrigin = position;
    return approachMean(current, target, elapsed, limited, position);
}

std::optional<std::int32_t> SetPointSmoothing::inside(const SetPointState& state,
                                                      const std::vector<CProgramPhase>& phases, int position,
                                                      std::int64_t remainingSeconds, std::int64_t seconds)
{
    const CProgramPhase& current = SetPointTargets::phaseAt(phases, position);
    const CProgramPhase& previous = SetPointTargets::phaseAt(phases, state.smoothingOrigin);
    const std::int64_t limited = limitWindow(seconds, current.getDuration(), previous.getDuration());
    const std::int64_t elapsed = static_cast<std::int64_t>(current.getDuration()) - remainingSeconds;
    return insideMean(current, previous, elapsed, limited, position);
}

std::int32_t SetPointSmoothing::roundedMean(std::int64_t sum, std::int64_t count)
{
    // Rounds half up for non-negative sums: 10 over 4 gives 3.
    return static_cast<std::int32_t>((sum + count / 2) / count);
}

void SetPointSmoothing::reportWindowFault(unsigned number, int position)
{
    // The fatal number is logged, then repeated together with the phase position.
    ConsolePrintOut::printFatal(number, kSourcePath);
    ConsolePrintOut::printWarning("TELL_FATAL_ERROR %u %u\n", number, static_cast<unsigned>(position));
}

} // namespace OZR_BRX2
