#pragma once

#include "panel/devices/OvenSoundFlags.h"

// The ovens' sound flags as the sound player asks for them: the three sound
// getters of the process's oven value source (the per-oven facade), which
// answer false for an oven that is not connected; false as well while no
// source is installed.
class OvenValueSoundFlags : public OvenSoundFlags
{
public:
    bool isStartSoundEnabled(int oven) override;
    bool isStopSoundEnabled(int oven) override;
    bool isErrorSoundEnabled(int oven) override;
};
