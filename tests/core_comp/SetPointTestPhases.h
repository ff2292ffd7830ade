#pragma once

#include "core_comp/CProgramPhase.h"

#include <cstdint>

namespace setpointtest {

// A phase of a test program: type, temperatures, duration, lift and
// vacuum, executed unless told otherwise.
inline OZR_BRX2::CProgramPhase makePhase(std::int32_t type, std::int32_t start, std::int32_t stop,
                                         std::uint16_t duration, std::uint8_t lift = 100, std::uint8_t vacuum = 0,
                                         std::uint8_t execute = 1)
{
    OZR_BRX2::CProgramPhase phase;
    phase.setPhaseType(type);
    phase.setStartTemperature(start, OZR_BRX2::CProgramPhase::CONDITION_NONE);
    phase.setStopTemperature(stop, OZR_BRX2::CProgramPhase::CONDITION_AT_END);
    phase.setDuration(duration);
    phase.setLiftPosition(lift, OZR_BRX2::CProgramPhase::CONDITION_NONE);
    phase.setVacuum(vacuum, OZR_BRX2::CProgramPhase::CONDITION_NONE);
    phase.setExecute(execute);
    return phase;
}

} // namespace setpointtest
