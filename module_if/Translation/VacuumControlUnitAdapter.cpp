/*
 * Forwards each call of the vacuum calibration unchanged to the BaseAutomaticControl passed at
 * construction; only a reference is kept, so that control unit has to outlive the adapter.
 */
#include "module_if/Translation/VacuumControlUnitAdapter.h"

#include "controlUnit/BaseAutomaticControl.h"

VacuumControlUnitAdapter::VacuumControlUnitAdapter(BaseAutomaticControl& controlUnit)
    : mControlUnit(controlUnit)
{}

bool VacuumControlUnitAdapter::setRegulator(int phaseType, int setPoint, int smoothedSetPoint, int rawSetPoint,
                                            int beginDegrees, int endDegrees, int seconds)
{
    return mControlUnit.setRegulator(phaseType, setPoint, smoothedSetPoint, rawSetPoint, beginDegrees, endDegrees,
                                     seconds);
}

void VacuumControlUnitAdapter::requestSecuritySwitch(bool on)
{
    mControlUnit.requestSecuritySwitch(on);
}

void VacuumControlUnitAdapter::setHold(bool hold)
{
    mControlUnit.setRegulationEnabled(hold);
}

void VacuumControlUnitAdapter::getTemperatures(int& setPoint, int& smoothed, int& model, int& measured)
{
    // One status snapshot feeds all four outputs, so they come from the same moment; the regulated
    // set point is handed out as model.
    const BaseAutomaticControl::RegulationStatus status = mControlUnit.getRegulationStatus();
    setPoint = status.rawSetPoint;
    smoothed = status.smoothedSetPoint;
    model = status.setPoint;
    measured = status.averaged;
}
