/*
 * Keeps whether the oven type turns the lift rule on, and applies that rule to each output
 * percent.
 */
#include "controlUnit/CuLiftInterlock.h"

namespace {

const int mciInterlockedOvenType = 6;
const int mciClosedPercent = 91;
const int mciStandbyLimit = 49;
const int mciStandbyPower = 50;

} // namespace

void CuLiftInterlock::setOvenType(int ovenType)
{
    mActive = ovenType == mciInterlockedOvenType;
}

int CuLiftInterlock::limit(int percent, int liftPosition, bool standby) const
{
    if (!mActive)
        return percent;
    // Any position below 91 cuts the output to 0, and that includes a negative failed reading; in
    // standby, e.g. a request of 80 becomes 50.
    if (liftPosition < mciClosedPercent)
        return 0;
    if (standby && percent > mciStandbyLimit)
        return mciStandbyPower;
    return percent;
}
