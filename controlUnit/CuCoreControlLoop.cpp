/*
 * Forwards each control-loop call of the core to one method of the automatic control and adds no
 * logic of its own.
 */
#include "controlUnit/CuCoreControlLoop.h"

#include "controlUnit/BaseAutomaticControl.h"

namespace {

// The handlers' phases run until they are changed.
const int mciNoTimeLimit = -1;

} // namespace

CuCoreControlLoop::CuCoreControlLoop(BaseAutomaticControl& control)
    : mControl(control)
{}

void CuCoreControlLoop::setUserCompensation(int tenths)
{
    mControl.setUserOffset(tenths);
}

void CuCoreControlLoop::setFactoryCompensation(int tenths)
{
    mControl.setFactoryOffset(tenths);
}

void CuCoreControlLoop::selectRegulator(int phaseKind, int tenths, int degrees)
{
    // The one value fills the set point, the smoothed set point and the raw set point, and the
    // degrees fill both ends of the span.
    mControl.setRegulator(phaseKind, tenths, tenths, tenths, degrees, degrees, mciNoTimeLimit);
}

void CuCoreControlLoop::setHeating(bool on)
{
    mControl.setRegulationEnabled(on);
}
