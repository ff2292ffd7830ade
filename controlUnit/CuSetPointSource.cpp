/*
 * Answers the program runner's set-point queries by forwarding each one to the control loop.
 */
#include "controlUnit/CuSetPointSource.h"

#include "controlUnit/BaseAutomaticControl.h"

CuSetPointSource::CuSetPointSource(BaseAutomaticControl& control)
    : mControl(control)
{}

RegulatorRecord::Smoothing CuSetPointSource::findSmoothing(int degrees)
{
    return mControl.findSmoothing(degrees);
}

std::vector<double> CuSetPointSource::getGradientRatio()
{
    return mControl.getGradientRatio();
}

bool CuSetPointSource::isCompensationSwitchOn()
{
    // The compensation switch is the control loop's original-gradient flag.
    return mControl.isOriginalGradientUsed();
}
