#pragma once

#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreDownloadFrame.h"

#include <cstdint>
#include <vector>

namespace boardtest {

// A short firing for the simulated oven, a few oven minutes from a cold
// muffle: pre-drying with the lift partly open, a ramp under vacuum, a hold
// under vacuum and a cooling phase with the lift open. Low temperatures keep
// the heating within the simulated heater's reach and the cooling of an
// outage small. The press firing has a short compression phase under
// vacuum in the hold's place, shorter than the plunger may stand.
class ShortVacuumFiring
{
public:
    ShortVacuumFiring() = delete;

    enum Phase : std::uint16_t
    {
        PREDRY = 0,
        RAMP = 1,
        HOLD = 2,
        COOLING = 3,
        PHASE_COUNT = 4,
    };

    static constexpr int mciPredryCelsius = 50;
    static constexpr int mciHoldCelsius = 100;
    static constexpr int mciCoolingCelsius = 80;
    static constexpr std::uint16_t mcuPredrySeconds = 15;
    static constexpr std::uint16_t mcuRampSeconds = 50;
    static constexpr std::uint16_t mcuHoldSeconds = 80;
    static constexpr std::uint16_t mcuCoolingSeconds = 15;
    static constexpr std::uint8_t mcuVacuumPercent = 90;
    static constexpr std::uint8_t mcuPredryLiftPercent = 60;
    static constexpr std::uint16_t mcuPressSeconds = 8;
    static constexpr std::uint8_t mcuPressJoint = 1;

    static std::vector<OZR_BRX2::CProgramPhase> phases();
    static std::vector<OZR_BRX2::CProgramPhase> pressPhases();
    static OZR_BRX2::CoreDownloadFrame::TaskData taskData();
    // The sum of the durations.
    static int totalSeconds();
    static int totalSeconds(const std::vector<OZR_BRX2::CProgramPhase>& phases);
};

} // namespace boardtest
