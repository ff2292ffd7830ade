#pragma once

#include "core_comp/SetPointState.h"

#include <cstdint>
#include <vector>

namespace OZR_BRX2 {

class CProgramPhase;

// The heat-off protection search at program start: the heater is switched
// off for the last heat-off seconds of the program's heating, so that the
// last one or two burn phases (holds and vacuum pre-drying with the chamber
// closed or under vacuum) get a mark telling the runner for how many of
// their last seconds it leaves the set point alone. Every step is logged.
class HeatOffProtection
{
public:
    using Mark = SetPointState::HeatOffMark;

    struct Result
    {
        // One entry per phase.
        std::vector<Mark> marks;
        // Position of the last burn phase, SetPointTargets::kNone for none.
        int lastHeatPhase = SetPointTargets::kNone;
        // The program has a COMPRESSION phase.
        bool pressProgram = false;
    };

    HeatOffProtection() = delete;

    // The marks of the program for heatOffSeconds. Without a place for all
    // of them (no burn phase, a non-burn phase with a duration between the
    // last two burn phases, more seconds than the last two burn phases
    // hold) and for heatOffSeconds below 1 no phase keeps a mark.
    static Result search(const std::vector<CProgramPhase>& phases, std::int32_t heatOffSeconds);

    // True in the seconds of a phase whose set point the runner leaves
    // alone: the phase carries a mark of at least the remaining seconds.
    static bool coversSecond(const Mark& mark, std::int32_t remainingSeconds);

    static bool canBurn(std::int32_t phaseType);

private:
    // Step 1: every phase with its duration, burn phases marked.
    static Result findBurnPhases(const std::vector<CProgramPhase>& phases);
    // Step 2: the heat-off seconds placed on the last one or two burn
    // phases; false when they do not fit.
    static bool placeSeconds(Result& result, const std::vector<CProgramPhase>& phases, std::int32_t heatOffSeconds);
    static bool placeRest(Result& result, const std::vector<CProgramPhase>& phases, std::int32_t rest);
    static void clearBefore(Result& result, int position);
    static void clearAll(Result& result, std::int32_t heatOffSeconds);
    static void logResult(const Result& result, const std::vector<CProgramPhase>& phases);
    static void logPhase(const char* prefix, int position, const CProgramPhase& phase);
};

} // namespace OZR_BRX2
