/*
 * Builds the short firing's phase lists from the header's constants and sums their durations.
 * makePhase gives every phase the same condition scheme and marks it for execution. pressPhases()
 * derives the press firing from phases() by replacing the hold.
 */
#include "tests/support/board/ShortVacuumFiring.h"

namespace boardtest {

using OZR_BRX2::CProgramPhase;

namespace {

CProgramPhase makePhase(std::int32_t type, int start, int stop, std::uint16_t seconds, std::uint8_t vacuum,
                        std::uint8_t lift)
{
    CProgramPhase phase;
    phase.setPhaseType(type);
    phase.setStartTemperature(start, CProgramPhase::CONDITION_NONE);
    // Only the stop temperature carries CONDITION_AT_END; start temperature, vacuum and lift have
    // none.
    phase.setStopTemperature(stop, CProgramPhase::CONDITION_AT_END);
    phase.setDuration(seconds);
    phase.setVacuum(vacuum, CProgramPhase::CONDITION_NONE);
    phase.setLiftPosition(lift, CProgramPhase::CONDITION_NONE);
    phase.setExecute(1);
    return phase;
}

} // namespace

std::vector<CProgramPhase> ShortVacuumFiring::phases()
{
    // The durations 15 + 50 + 80 + 15 give totalSeconds() a result of 160.
    return {makePhase(CProgramPhase::PHASE_PREDRY_LIFT1, mciPredryCelsius, mciPredryCelsius, mcuPredrySeconds, 0,
                      mcuPredryLiftPercent),
            makePhase(CProgramPhase::PHASE_HEATING_VAC, mciPredryCelsius, mciHoldCelsius, mcuRampSeconds,
                      mcuVacuumPercent, 100),
            makePhase(CProgramPhase::PHASE_BRAND_VAC, mciHoldCelsius, mciHoldCelsius, mcuHoldSeconds, mcuVacuumPercent,
                      100),
            makePhase(CProgramPhase::PHASE_COOLDOWN, mciHoldCelsius, mciCoolingCelsius, mcuCoolingSeconds, 0, 0)};
}

std::vector<CProgramPhase> ShortVacuumFiring::pressPhases()
{
    std::vector<CProgramPhase> press = phases();
    // The hold at index HOLD becomes an 8 s compression with the joint set, so the press total is
    // 15 + 50 + 8 + 15 = 88.
    press[HOLD] = makePhase(CProgramPhase::PHASE_COMPRESSION, mciHoldCelsius, mciHoldCelsius, mcuPressSeconds,
                            mcuVacuumPercent, 100);
    press[HOLD].setJoint(mcuPressJoint);
    return press;
}

OZR_BRX2::CoreDownloadFrame::TaskData ShortVacuumFiring::taskData()
{
    return {{"material", "test ceramic"}, {"operator", "loopback panel"}};
}

int ShortVacuumFiring::totalSeconds()
{
    return totalSeconds(phases());
}

int ShortVacuumFiring::totalSeconds(const std::vector<CProgramPhase>& phases)
{
    int total = 0;
    for (const CProgramPhase& phase : phases)
        total += phase.getDuration();
    return total;
}

} // namespace boardtest
