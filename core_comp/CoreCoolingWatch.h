#pragma once

#include "core_comp/ICoreLift.h"
#include "core_comp/ICorePressure.h"

namespace OZR_BRX2 {

// Decides, once per cycle in COOLING, when the oven has cooled down enough
// to be READY. A sintering furnace opens its lift in steps as it cools and is
// ready below 650 degrees; the other ovens wait until the chamber has lost
// its vacuum.
class CoreCoolingWatch
{
public:
    CoreCoolingWatch(ICoreLift& lift, ICorePressure* pressure);

    // Tenths of a degree Celsius and percent. True when READY may follow.
    bool isCooledDown(bool sintering, int temperature, int vacuum, int liftPosition);

private:
    bool sinteringCycle(int temperature);
    bool vacuumCycle(int vacuum, int liftPosition);
    void leaveVacuum();

    ICoreLift& mLift;
    ICorePressure* mpPressure;
    // One per lift step of the sintering furnace: the step has been taken.
    bool mLiftStepTaken[3] = {false, false, false};
    bool mVacuumWasHigh = false;
    int mVacuumWaitCycles = 0;
};

} // namespace OZR_BRX2
