/*
 * Builds the demo firing program from one of two fixed plans whose temperatures are rises over the
 * oven's current temperature. Each planned row becomes a phase that the download frame can carry.
 * The class also gives the total duration and one printable line per phase. The task data names
 * the job after the kind.
 */
#include "demo/DemoProgram.h"

#include <cstdio>

namespace paneldemo {

namespace {

using Phase = OZR_BRX2::CProgramPhase;

// A phase relative to the start temperature.
struct PlannedPhase
{
    // The phase type constant, passed to setPhaseType as it stands.
    std::int32_t type;
    // Rise in degrees over startCelsius at which the phase starts; stopRise works the same for its
    // end.
    std::int32_t startRise;
    std::int32_t stopRise;
    std::uint16_t seconds;
    std::uint8_t vacuum;
    std::uint8_t lift;
};

// Rows are type, start rise, stop rise, seconds, vacuum percent and lift percent; the durations
// sum to 45+45+300+150+120+60 = 720 s.
const std::vector<PlannedPhase> kFullPlan = {
    {Phase::PHASE_PREDRY_LIFT1, 0, 0, 45, 0, 0},       {Phase::PHASE_PREDRY_LIFT3, 0, 0, 45, 0, 66},
    {Phase::PHASE_HEATING, 0, 325, 300, 0, 100},       {Phase::PHASE_HEATING_VAC, 325, 425, 150, 100, 100},
    {Phase::PHASE_BRAND_VAC, 425, 425, 120, 100, 100}, {Phase::PHASE_COOLDOWN, 375, 375, 60, 0, 60},
};

// The cooling phase starts at the hold temperature, so that it does not
// wait for the muffle to cool.
const std::vector<PlannedPhase> kShortPlan = {
    {Phase::PHASE_PREDRY_LIFT1, 0, 0, 10, 0, 0},     {Phase::PHASE_HEATING, 0, 20, 30, 0, 100},
    {Phase::PHASE_HEATING_VAC, 20, 30, 20, 50, 100}, {Phase::PHASE_BRAND_VAC, 30, 30, 20, 50, 100},
    {Phase::PHASE_COOLDOWN, 30, 30, 10, 0, 60},
};

Phase phaseOf(const PlannedPhase& plan, std::int32_t startCelsius)
{
    Phase phase;
    phase.setPhaseType(plan.type);
    // Example: startCelsius 25 with startRise 325 gives a start of 350 °C. Only the stop
    // temperature carries CONDITION_AT_END; every other value carries CONDITION_NONE.
    phase.setStartTemperature(startCelsius + plan.startRise, Phase::CONDITION_NONE);
    phase.setStopTemperature(startCelsius + plan.stopRise, Phase::CONDITION_AT_END);
    phase.setDuration(plan.seconds);
    phase.setVacuum(plan.vacuum, Phase::CONDITION_NONE);
    phase.setLiftPosition(plan.lift, Phase::CONDITION_NONE);
    phase.setExecute(1);
    return phase;
}

} // namespace

DemoProgram::DemoProgram(Kind kind, std::int32_t startCelsius)
    : mTaskData{{"job", kind == FULL ? "demonstration firing" : "short firing"}, {"operator", "panel stand-in"}}
{
    for (const PlannedPhase& plan : kind == FULL ? kFullPlan : kShortPlan)
        mPhases.push_back(phaseOf(plan, startCelsius));
}

unsigned DemoProgram::totalSeconds() const
{
    // Unsigned sum of the phase durations; the full plan gives 720 and the short plan 90.
    unsigned total = 0;
    for (const Phase& phase : mPhases)
        total += phase.getDuration();
    return total;
}

std::vector<std::string> DemoProgram::describe() const
{
    std::vector<std::string> lines;
    for (std::size_t index = 0; index < mPhases.size(); ++index) {
        const Phase& phase = mPhases[index];
        // 160 bytes hold one line; snprintf cuts anything longer instead of writing past the
        // buffer.
        char text[160];
        std::snprintf(text, sizeof text, "#%zu %-14s %4d -> %4d °C %4u s  vacuum %3u %%  lift %3u %%", index,
                      Phase::getPhaseTypeName(phase.getPhaseType()), phase.getStartTemperature(),
                      phase.getStopTemperature(), static_cast<unsigned>(phase.getDuration()),
                      static_cast<unsigned>(phase.getVacuum()), static_cast<unsigned>(phase.getLiftPosition()));
        lines.push_back(text);
    }
    return lines;
}

} // namespace paneldemo
