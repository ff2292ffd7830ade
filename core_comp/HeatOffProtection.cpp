/*
 * Decides which phases of a program keep the heater off for their final seconds. search first
 * walks the phases once, giving every phase a mark that holds its duration and flagging the burn
 * candidates. It then places the requested seconds on the last candidate and, when they overflow
 * it, on the candidate just before it. Every mark before the placed ones is reset, and a failure
 * resets all marks. The runner later asks coversSecond with a phase's mark and its remaining
 * seconds, and each decision is printed to the console.
 */
#include "core_comp/HeatOffProtection.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/CProgramPhase.h"
#include "core_comp/SetPointTargets.h"

namespace OZR_BRX2 {

namespace {
// A lift position at or above this counts as closed; below it, a candidate phase needs vacuum.
constexpr std::uint8_t kClosedLift = 100;
} // namespace

HeatOffProtection::Result HeatOffProtection::search(const std::vector<CProgramPhase>& phases,
                                                    std::int32_t heatOffSeconds)
{
    // The marks from this scan hold each phase's full duration; the placement below trims or
    // clears them.
    Result result = findBurnPhases(phases);
    // Zero or negative seconds turn the protection off: every mark is reset, but the burn position
    // and press flag found above stay in the result.
    if (heatOffSeconds < 1)
        result.marks.assign(phases.size(), Mark{});
    else if (!placeSeconds(result, phases, heatOffSeconds))
        clearAll(result, heatOffSeconds);
    logResult(result, phases);
    return result;
}

bool HeatOffProtection::coversSecond(const Mark& mark, std::int32_t remainingSeconds)
{
    // Example: a mark of 90 seconds covers the remaining counts from 90 down to 0 but not 91; a
    // mark without the burn flag never covers, whatever its seconds.
    return mark.burnPhase != 0 && static_cast<std::int32_t>(mark.seconds) >= remainingSeconds;
}

bool HeatOffProtection::canBurn(std::int32_t phaseType)
{
    switch (phaseType) {
    case CProgramPhase::PHASE_PREDRY_VAC:
    case CProgramPhase::PHASE_BRAND:
    case CProgramPhase::PHASE_BRAND_VAC:
    case CProgramPhase::PHASE_PLATEAU:
    case CProgramPhase::PHASE_PLATEAU_VAC:
    case CProgramPhase::PHASE_PLOR_PLATEAU1:
    case CProgramPhase::PHASE_PLOR_BRAND:
        return true;
    default:
        return false;
    }
}

HeatOffProtection::Result HeatOffProtection::findBurnPhases(const std::vector<CProgramPhase>& phases)
{
    Result result;
    for (int position = 0; SetPointTargets::isPhase(phases, position); ++position) {
        const CProgramPhase& phase = SetPointTargets::phaseAt(phases, position);
        const char* name = CProgramPhase::getPhaseTypeName(phase.getPhaseType());
        result.marks.push_back(Mark{0, phase.getDuration()});
        // pressProgram becomes true if any phase of the program is a compression phase, whether it
        // can burn or not.
        result.pressProgram = result.pressProgram || phase.getPhaseType() == CProgramPhase::PHASE_COMPRESSION;
        logPhase("HEAT PROTECTION #5195 PHASE SEARCH: ", position, phase);
        // The checks run in order: the phase type, then a zero duration or a phase not executed,
        // then the lift-and-vacuum test. Only a phase that passes all three is flagged, and
        // lastHeatPhase ends at the highest such position.
        if (!canBurn(phase.getPhaseType()))
            ConsolePrintOut::printInfo("PHASE [%d] '%s' SKIPPED (NO HEAT)\n", position, name);
        else if (phase.getDuration() == 0 || phase.getExecute() == 0)
            ConsolePrintOut::printInfo("PHASE [%d] '%s' EMPTY\n", position, name);
        else if (phase.getLiftPosition() < kClosedLift && phase.getVacuum() == 0)
            logPhase("HEAT PROTECTION #5195 PHASE IGNORED: ", position, phase);
        else {
            logPhase("HEAT PROTECTION #5195 PHASE CANDIDATE: ", position, phase);
            // The flag goes on the mark just pushed for this position, so the marks stay indexed
            // by phase position.
            result.marks.back().burnPhase = 1;
            result.lastHeatPhase = position;
        }
    }
    return result;
}

bool HeatOffProtection::placeSeconds(Result& result, const std::vector<CProgramPhase>& phases,
                                     std::int32_t heatOffSeconds)
{
    const int last = result.lastHeatPhase;
    if (last == SetPointTargets::kNone)
        return false;
    const std::int32_t duration = SetPointTargets::phaseAt(phases, last).getDuration();
    // Example: with a last burn phase of 120 s and 90 heat-off seconds, its mark is trimmed to 90,
    // so only its final 90 seconds are covered. At 120 or more the mark keeps the full duration
    // and covers the whole phase.
    if (heatOffSeconds < duration) {
        ConsolePrintOut::printInfo(
            "HEAT PROTECTION #5660:Last Burn-Phase[%2d] could take complete ProtectionHeatOfftime \n", last);
        result.marks[static_cast<std::size_t>(last)].seconds = static_cast<std::uint16_t>(heatOffSeconds);
        clearBefore(result, last);
        return true;
    }
    ConsolePrintOut::printInfo(
        "HEAT PROTECTION #5660:Last BurnPhase <= %d check if it could be merged with previous \n", heatOffSeconds);
    const std::int32_t rest = heatOffSeconds - duration;
    // The seconds exactly match the phase's duration, so the last burn phase alone covers them and
    // nothing is placed before it.
    if (rest == 0) {
        clearBefore(result, last);
        return true;
    }
    // The overflow goes to the phase before: 150 heat-off seconds on a 120 s phase leave 30.
    return placeRest(result, phases, rest);
}

bool HeatOffProtection::placeRest(Result& result, const std::vector<CProgramPhase>& phases, std::int32_t rest)
{
    const int last = result.lastHeatPhase;
    int previous = last - 1;
    // Zero-length phases between the two are skipped, so they do not break the pair.
    while (previous >= 0 && SetPointTargets::phaseAt(phases, previous).getDuration() == 0)
        --previous;
    if (previous < 0)
        return false;
    Mark& mark = result.marks[static_cast<std::size_t>(previous)];
    // A phase with a duration that was not flagged blocks the split. This includes a burn type
    // that was empty, or open without vacuum.
    if (mark.burnPhase == 0) {
        ConsolePrintOut::printInfo("HEAT PROTECTION #5660:Non-zero-length non-burn-phase between two burning phases "
                                   "that could share ProtectionHeatOfftime!! [%d | %d]",
                                   previous, last);
        return false;
    }
    const std::int32_t duration = SetPointTargets::phaseAt(phases, previous).getDuration();
    // The previous phase must be strictly longer than the rest: with 30 seconds left it needs at
    // least 31. An equal or shorter phase fails, since the seconds are never spread over a third
    // phase.
    if (duration <= rest) {
        ConsolePrintOut::printInfo(
            "HEAT PROTECTION #5660: Cannot stretch ProtectionHeatOff over more than two burn phases!! [%d | %d]", rest,
            duration);
        return false;
    }
    ConsolePrintOut::printInfo(
        "HEAT PROTECTION #5660:Second-last burn-phase could take remaining ProtectionHeatOff time = %d \n", rest);
    // Example: a 60 s previous burn phase with a rest of 30 is covered only for its last 30
    // seconds, while the last phase keeps its full duration.
    mark.seconds = static_cast<std::uint16_t>(rest);
    clearBefore(result, previous);
    return true;
}

void HeatOffProtection::clearBefore(Result& result, int position)
{
    // Only positions before the placed mark are reset. Phases after the last burn phase keep their
    // unflagged duration marks, which coversSecond ignores.
    for (int earlier = 0; earlier < position; ++earlier) {
        ConsolePrintOut::printInfo("HEAT PROTECTION #5660: Clear ProtectionHeatOff flag for Phase %2d \n", earlier);
        result.marks[static_cast<std::size_t>(earlier)] = Mark{};
    }
}

void HeatOffProtection::clearAll(Result& result, std::int32_t heatOffSeconds)
{
    ConsolePrintOut::printInfo("HEAT PROTECTION #5660:No place for ProtectionHeatOffSeconds. Clear complete "
                               "vector.[%d | %d] \n",
                               heatOffSeconds, result.lastHeatPhase);
    // The vector keeps its length, so the marks still line up with the phases.
    result.marks.assign(result.marks.size(), Mark{});
}

void HeatOffProtection::logResult(const Result& result, const std::vector<CProgramPhase>& phases)
{
    for (std::size_t position = 0; position < result.marks.size(); ++position) {
        const Mark& mark = result.marks[position];
        ConsolePrintOut::printInfo(
            "HEAT PROTECTION #5660: Phase#[%d] %s  [duration= %3d]\n", static_cast<int>(position),
            mark.burnPhase != 0 ? "Heat-off Protection" : "                   ", static_cast<int>(mark.seconds));
    }
    // The last heat phase is logged only when a burn phase was found.
    if (result.lastHeatPhase != SetPointTargets::kNone)
        logPhase("HEAT PROTECTION #5195: LAST DETECTED HEAT PHASE ", result.lastHeatPhase,
                 SetPointTargets::phaseAt(phases, result.lastHeatPhase));
}

void HeatOffProtection::logPhase(const char* prefix, int position, const CProgramPhase& phase)
{
    ConsolePrintOut::printInfo("%s[%d] '%s' DURATION %d LIFT %d VACUUM %d EXECUTE %s\n", prefix, position,
                               CProgramPhase::getPhaseTypeName(phase.getPhaseType()),
                               static_cast<int>(phase.getDuration()), static_cast<int>(phase.getLiftPosition()),
                               static_cast<int>(phase.getVacuum()), phase.getExecute() != 0 ? "true" : "false");
}

} // namespace OZR_BRX2
