#pragma once

class ProcessInputs;
class SectionTextWriter;

// Sections shared by single and double firing, the two vacuum firings with
// gradient ramps.

// One heating to a burn temperature with its hold: vacuum heating from
// vacStartTemp for at most vacDuration seconds, heating without vacuum for
// what is left of heatDuration, then the vacuum time not used up during the
// heating held at burnTemp with vacuum and the rest of burnDuration without.
// heatDuration also covers the ramp without vacuum from rampStartTemp to
// vacStartTemp that precedes the stage.
struct VacuumStage
{
    int rampStartTemp;
    int vacStartTemp;
    int burnTemp;
    int heatDuration;
    int vacDuration;
    int burnDuration;
    float gradient;
    int lift;
    int pressure;
    const char* vacHoldPhase;
    const char* holdPhase;
    // A disabled stage's sections are written with time 0 and not executed.
    bool enabled;
    // The vacuum heating runs when vacDuration is at least 1 rather than by
    // its own time.
    bool vacHeatingByVacDuration;
};

// The three pre-drying lift steps, the pre-drying with vacuum and the ramp
// without vacuum from Heat/StartTemp to Heat/Temp (sections 0 to 4).
void writePreDryAndRamp(const ProcessInputs& inputs, SectionTextWriter& writer);

// The four sections of a stage: vacuum heating, heating, vacuum hold, hold.
void writeVacuumStage(const VacuumStage& stage, SectionTextWriter& writer);

// The cool-down section, run and timed only when Cool/Enabled.
void writeVacuumFiringCooldown(const ProcessInputs& inputs, SectionTextWriter& writer);
