/*
 * Lets the lift ask the vacuum module whether its calibration is running, by forwarding to it.
 */
#include "module_if/Translation/LiftVacuumPartnerAdapter.h"

#include "module_if/Translation/TransClassVacuum.h"

// The vacuum module is held by reference, so it must outlive this adapter.
LiftVacuumPartnerAdapter::LiftVacuumPartnerAdapter(TransClassVacuum& vacuum)
    : mVacuum(vacuum)
{}

bool LiftVacuumPartnerAdapter::isCalibrationRunning()
{
    return mVacuum.isCalibrationRunning();
}
