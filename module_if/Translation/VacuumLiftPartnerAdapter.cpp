/*
 * Turns each lift call of the vacuum module into one ioctlDevice request on the referenced lift,
 * whose result is passed on.
 */
#include "module_if/Translation/VacuumLiftPartnerAdapter.h"

#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/TransClassLift.h"

VacuumLiftPartnerAdapter::VacuumLiftPartnerAdapter(TransClassLift& lift)
    : mLift(lift)
{}

bool VacuumLiftPartnerAdapter::isReferenceRunActive()
{
    return mLift.isReferenceRunActive();
}

int VacuumLiftPartnerAdapter::closeForVacuum()
{
    return mLift.ioctlDevice(ENUM_MOT_LIFTIOUPVAC, 0);
}

int VacuumLiftPartnerAdapter::openFully()
{
    return mLift.ioctlDevice(ENUM_MOT_LIFTIODOWN, 0);
}

int VacuumLiftPartnerAdapter::getPositionPercent(int& percent)
{
    // The request's result is the position itself, so no failure can be told apart here and 0 is
    // returned regardless.
    percent = mLift.ioctlDevice(ENUM_MOT_MOD_GET_POS, 0);
    return 0;
}

int VacuumLiftPartnerAdapter::getLiftState(int& state)
{
    state = mLift.ioctlDevice(ENUM_MOT_MOD_GET_STATE, 0);
    return 0;
}
