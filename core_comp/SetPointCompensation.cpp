/*
 * Adds the learned compensation to the final set point in three situations chosen each second:
 * approaching a smoothing target, inside a target entered from another phase, and as a floor
 * during gradient phases. It shares SetPointState with SetPointSmoothing and SetPointLookAhead.
 * nextTarget and smoothingOrigin pick the situation, and activeRecord holds the coefficients.
 * compensationPerSecond, written inside a target, feeds the next approach and the floor.
 */
#include "core_comp/SetPointCompensation.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/CuPhaseType.h"
#include "core_comp/CProgramPhase.h"
#include "core_comp/SetPointState.h"
#include "core_comp/SetPointTargets.h"

#include <algorithm>
#include <cmath>

namespace OZR_BRX2 {

namespace {
const char* const kSourcePath = "core_comp/CProgram";
constexpr unsigned kFatalZeroDuration = 2048;
constexpr double kZeroDurationGradient = 60.0;
} // namespace

void SetPointCompensation::apply(SetPointState& state, const std::vector<CProgramPhase>& phases, int position,
                                 std::int32_t remainingSeconds, int kind, const Loop& loop)
{
    if (!SetPointTargets::isPhase(phases, position))
        return;
    const CProgramPhase& current = SetPointTargets::phaseAt(phases, position);
    const bool gradientPhase = kind == EN_CU_PHASE_TYPE_GRADIENT;
    const bool applies = state.activeRecord.hasCompensation();
    // The gradient is refreshed only in gradient phases with compensation; otherwise the last
    // stored gradient still picks the table factor.
    if (gradientPhase && applies)
        state.gradient = rampGradient(current, state.activeRecord.tOffset, loop.compensationSwitch);
    const double factor = gradientFactor(loop.gradientRatio, state.gradient);
    const int target = state.nextTarget;
    const int origin = state.smoothingOrigin;
    if (SetPointTargets::isPhase(phases, target) && target != position &&
        SetPointTargets::isSmoothingTarget(SetPointTargets::phaseAt(phases, target))) {
        if (applies)
            approachTarget(state, current, remainingSeconds, factor);
        // Set even without compensation, so the target phase later finds the phase it was entered
        // from.
        state.smoothingOrigin = position;
    } else if (SetPointTargets::isPhase(phases, origin) && origin != position &&
               SetPointTargets::isSmoothingTarget(current)) {
        if (applies)
            insideTarget(state, current, remainingSeconds, factor);
    } else if (gradientPhase) {
        // Outside both windows, a gradient phase adopts the record fetched for the next target.
        state.activeRecord = state.nextRecord;
    }
    if (gradientPhase && applies && state.compensationPerSecond > 0.0) {
        // Floor example: start 500 °C and 2.35 per second give 5000 + floor(23.5) = 5023 tenths as
        // the lowest final set point.
        const auto floor = static_cast<std::int32_t>(current.getStartTemperature() * 10 +
                                                     std::floor(state.compensationPerSecond * 10.0));
        state.finalSetPoint = std::max(state.finalSetPoint, floor);
    }
}

double SetPointCompensation::evaluate(const RegulatorRecord::Smoothing& record, double x)
{
    const double value = record.a0 + record.a1 * x + record.a2 * x * x;
    // Example: a0 1, a1 0.5 and a2 0 at x 10 give 6, which a top limit of 5 clips to 5.
    return std::max(record.bottomLimit, std::min(value, record.topLimit));
}

double SetPointCompensation::gradientFactor(const std::vector<double>& table, double gradient)
{
    if (table.empty())
        return 1.0;
    const auto last = static_cast<double>(table.size() - 1);
    // The gradient is mapped onto 0 to 100 across the table: with 11 entries, gradient 35 gives
    // floor(350.5 / 100) = 3, gradient 120 gives 12 clamped to 10, and negative gradients clamp to
    // 0.
    const double index = std::floor((gradient * last + 0.5) / 100.0);
    return table[static_cast<std::size_t>(std::max(0.0, std::min(index, last)))];
}

double SetPointCompensation::rampGradient(const CProgramPhase& phase, double offset, bool compensationSwitch)
{
    if (phase.getDuration() == 0) {
        ConsolePrintOut::printFatal(kFatalZeroDuration, kSourcePath);
        return kZeroDurationGradient;
    }
    const double rise = (phase.getStopTemperature() - phase.getStartTemperature()) * 60.0;
    // Example: 500 to 800 °C over 600 s is 18000 / 600; with offset 20 and the switch off this
    // becomes (18000 + 20 + 0.5) / 600, about 30.03.
    return (rise + (compensationSwitch ? 0.0 : offset) + 0.5) / phase.getDuration();
}

std::int32_t SetPointCompensation::toTenths(double degrees)
{
    // 2.35 gives 24, and -0.25 gives floor(-2.0) = -2.
    return static_cast<std::int32_t>(std::floor(degrees * 10.0 + 0.5));
}

void SetPointCompensation::approachTarget(SetPointState& state, const CProgramPhase& current,
                                          std::int64_t remainingSeconds, double factor)
{
    const RegulatorRecord::Smoothing& record = state.activeRecord;
    const std::int64_t duration = current.getDuration();
    // Guards the division by duration below.
    if (duration == 0)
        return;
    const std::int64_t elapsed = duration - remainingSeconds;
    // Blends from compensationPerSecond at the phase start to tOffset at its end: duration 100
    // with 25 s left, tOffset 4 and compensation 0 gives 3.0.
    double addition = (static_cast<double>(elapsed) * record.tOffset +
                       static_cast<double>(remainingSeconds) * state.compensationPerSecond) /
                      static_cast<double>(duration);
    if (remainingSeconds <= -static_cast<std::int64_t>(record.timeBeg))
        addition += evaluate(record, static_cast<double>(-remainingSeconds - record.timeBeg)) * factor;
    state.finalSetPoint += toTenths(addition);
}

void SetPointCompensation::insideTarget(SetPointState& state, const CProgramPhase& current,
                                        std::int64_t remainingSeconds, double factor)
{
    const RegulatorRecord::Smoothing& record = state.activeRecord;
    const std::int64_t elapsed = static_cast<std::int64_t>(current.getDuration()) - remainingSeconds;
    // Up to timeEnd seconds into the phase, the compensation is recomputed every second; after
    // that it keeps its last value and is still added.
    if (elapsed <= record.timeEnd)
        state.compensationPerSecond =
            record.tOffset + evaluate(record, static_cast<double>(elapsed - record.timeBeg)) * factor;
    state.finalSetPoint += toTenths(state.compensationPerSecond);
}

} // namespace OZR_BRX2
