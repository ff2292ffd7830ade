#pragma once

#include <cstdint>
#include <vector>

namespace OZR_BRX2 {

class CProgramPhase;

// Which phases of a program the set point is smoothed towards. Phases are
// addressed by their position in the phase list; kNone stands for no phase.
class SetPointTargets
{
public:
    static constexpr int kNone = -1;

    SetPointTargets() = delete;

    // A hold at the firing temperature or a plateau with a duration whose
    // execute flag is set.
    static bool isSmoothingTarget(const CProgramPhase& phase);
    // The first phase after position (kNone for all of them) that can carry
    // smoothing: a pre-drying, heating, hold or press phase with a duration
    // and its execute flag set. kNone when there is none.
    static int findNextSmoothingPhase(const std::vector<CProgramPhase>& phases, int position);
    // True when position addresses a phase of the list.
    static bool isPhase(const std::vector<CProgramPhase>& phases, int position);
    // The phase at a position of the list (see isPhase).
    static const CProgramPhase& phaseAt(const std::vector<CProgramPhase>& phases, int position);

private:
    static bool canCarrySmoothing(std::int32_t phaseType);
};

} // namespace OZR_BRX2
