#pragma once

#include <vector>

namespace OZR_BRX2 {

class CProgramPhase;
class ISetPointSource;
class SetPointState;

// Finds the next phase the set point is smoothed towards and fetches its
// smoothing record from the control unit by the phase's start temperature.
class SetPointLookAhead
{
public:
    SetPointLookAhead() = delete;

    // At the start (or resumption) of a program in the phase at position:
    // clears the state's records, compensation and positions, then looks
    // ahead from position.
    static void startProgram(SetPointState& state, const std::vector<CProgramPhase>& phases, int position,
                             ISetPointSource& source);
    // At the entry of the phase at position: once the next target is reached
    // (or passed) the look-ahead moves on from position. True when it moved.
    static bool enterPhase(SetPointState& state, const std::vector<CProgramPhase>& phases, int position,
                           ISetPointSource& source);

private:
    // The next phase after position that can carry smoothing becomes the
    // next target; a smoothing target's record becomes the next and the
    // current record and is logged.
    static void lookAhead(SetPointState& state, const std::vector<CProgramPhase>& phases, int position,
                          ISetPointSource& source);
};

} // namespace OZR_BRX2
