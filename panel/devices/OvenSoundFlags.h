#pragma once

// The sound flags of the ovens, as the sound player asks for them before it
// plays an oven's sound. The oven side implements it; the assembly installs
// it in the sound player. An oven that is not connected answers false.
class OvenSoundFlags
{
public:
    virtual ~OvenSoundFlags() = default;

    virtual bool isStartSoundEnabled(int oven) = 0;
    virtual bool isStopSoundEnabled(int oven) = 0;
    virtual bool isErrorSoundEnabled(int oven) = 0;
};
