/*
 * Turns a phase and its remaining seconds into the raw set point in tenths of a degree, plus the
 * regulation kind. Flat heating phases are holds, sloped heating phases are GRADIENT, and every
 * other phase type is a STANDBY ramp.
 */
#include "core_comp/SetPointRamp.h"

#include "controlUnit/CuPhaseType.h"
#include "core_comp/CProgramPhase.h"

namespace OZR_BRX2 {

bool SetPointRamp::isHeatingOrHold(std::int32_t phaseType)
{
    switch (phaseType) {
    case CProgramPhase::PHASE_HEATING_PREVAC:
    case CProgramPhase::PHASE_HEATING_VAC:
    case CProgramPhase::PHASE_HEATING:
    case CProgramPhase::PHASE_BRAND:
    case CProgramPhase::PHASE_BRAND_VAC:
    case CProgramPhase::PHASE_PLATEAU:
    case CProgramPhase::PHASE_PLATEAU_VAC:
    case CProgramPhase::PHASE_PLOR_HEATING1:
    case CProgramPhase::PHASE_PLOR_HEATING_TURBO1:
    case CProgramPhase::PHASE_PLOR_PLATEAU1:
    case CProgramPhase::PHASE_PLOR_HEATING2:
    case CProgramPhase::PHASE_PLOR_HEATING_TURBO2:
    case CProgramPhase::PHASE_PLOR_HEATING3:
    case CProgramPhase::PHASE_PLOR_HEATING_TURBO3:
    case CProgramPhase::PHASE_PLOR_BRAND:
        return true;
    default:
        return false;
    }
}

SetPointRamp::Value SetPointRamp::compute(const CProgramPhase& phase, std::int32_t remainingSeconds)
{
    const bool heating = isHeatingOrHold(phase.getPhaseType());
    const std::int32_t start = phase.getStartTemperature();
    // Equal temperatures in a heating phase: 800 °C gives 8000 tenths as HOLD, whatever the time.
    if (heating && start == phase.getStopTemperature())
        return {start * 10, EN_CU_PHASE_TYPE_HOLD};
    const std::int32_t elapsed = static_cast<std::int32_t>(phase.getDuration()) - remainingSeconds;
    // Non-heating phases still follow their ramp but are regulated as STANDBY.
    return {valueAt(phase, elapsed), heating ? EN_CU_PHASE_TYPE_GRADIENT : EN_CU_PHASE_TYPE_STANDBY};
}

std::int32_t SetPointRamp::valueAt(const CProgramPhase& phase, std::int32_t elapsedSeconds)
{
    const std::int64_t start = phase.getStartTemperature();
    const std::int64_t rise = phase.getStopTemperature() - start;
    const std::int64_t duration = phase.getDuration();
    if (duration == 0 || rise == 0)
        return static_cast<std::int32_t>(start * 10 + rise * 5);
    const std::int64_t halfDuration = (duration + 1) / 2;
    // Example: 500 to 503 °C over 4 s, at second 1, gives (2 + 30) / 4 = 8, so 5008 for the exact
    // 5007.5.
    return static_cast<std::int32_t>(start * 10 + (halfDuration + rise * 10 * elapsedSeconds) / duration);
}

} // namespace OZR_BRX2
