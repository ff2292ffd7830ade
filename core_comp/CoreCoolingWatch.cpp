#include "core_comp/CoreCoolingWatch.h"

#include "DevelopmentLog/ConsolePrintOut.h"

namespace OZR_BRX2 {

namespace {

// Lift steps of a cooling sintering furnace, hottest first: from the
// temperature (tenths of a degree) on, the lift goes to the position once.
struct LiftStep
{
    int fromTemperature;
    int position;
};
constexpr LiftStep kSinteringLiftSteps[] = {{12500, 80}, {9500, 60}, {6500, 40}};
// Below the last step the furnace is cool.
constexpr int kSinteringCoolTemperature = 6500;

// The vacuum counts as too high from 2 percent on when it is 10 percent or
// more, or when the lift stands at 95 percent or more.
constexpr int kVacuumLow = 2;
constexpr int kVacuumHigh = 10;
constexpr int kLiftNearlyClosed = 95;
// Cycles to wait after a too high vacuum has gone.
constexpr int kVacuumWaitCycles = 4;

} // namespace

CoreCoolingWatch::CoreCoolingWatch(ICoreLift& lift, ICorePressure* pressure)
    : mLift(lift)
    , mpPressure(pressure)
{}

bool CoreCoolingWatch::isCooledDown(bool sintering, int temperature, int vacuum, int liftPosition)
{
    return sintering ? sinteringCycle(temperature) : vacuumCycle(vacuum, liftPosition);
}

bool CoreCoolingWatch::sinteringCycle(int temperature)
{
    if (temperature < kSinteringCoolTemperature) {
        for (bool& taken : mLiftStepTaken)
            taken = false;
        return true;
    }
    for (std::size_t step = 0; step < sizeof kSinteringLiftSteps / sizeof kSinteringLiftSteps[0]; ++step) {
        if (temperature < kSinteringLiftSteps[step].fromTemperature)
            continue;
        if (!mLiftStepTaken[step]) {
            mLiftStepTaken[step] = true;
            mLift.moveLift(kSinteringLiftSteps[step].position);
        }
        break;
    }
    return false;
}

// An oven without a vacuum front-end reads vacuum 0 and is ready at once.
bool CoreCoolingWatch::vacuumCycle(int vacuum, int liftPosition)
{
    const bool tooHigh = vacuum >= kVacuumLow && (vacuum >= kVacuumHigh || liftPosition >= kLiftNearlyClosed);
    if (tooHigh) {
        ConsolePrintOut::printInfo("//Vac TOO High -> Wait: %d \n", vacuum);
        mVacuumWasHigh = true;
        return false;
    }
    if (mVacuumWasHigh) {
        ConsolePrintOut::printInfo("//VacWait: %d \n", ++mVacuumWaitCycles);
        if (mVacuumWaitCycles < kVacuumWaitCycles)
            return false;
        mVacuumWaitCycles = 0;
        mVacuumWasHigh = false;
    } else {
        ConsolePrintOut::printInfo("//?? VacNoWait: %d ??\n", vacuum);
    }
    leaveVacuum();
    return true;
}

void CoreCoolingWatch::leaveVacuum()
{
    if (mpPressure && mpPressure->getIfBoxMode())
        mpPressure->setOutValve(1);
}

} // namespace OZR_BRX2
