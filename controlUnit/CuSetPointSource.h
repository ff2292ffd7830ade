#pragma once

#include "core_comp/ISetPointSource.h"

class BaseAutomaticControl;

// The program runner's view of the control unit's configuration: the hold
// regulators' smoothing, the gradient-ratio table and the compensation
// switch, read from the control loop.
class CuSetPointSource : public OZR_BRX2::ISetPointSource
{
public:
    explicit CuSetPointSource(BaseAutomaticControl& control);

    RegulatorRecord::Smoothing findSmoothing(int degrees) override;
    std::vector<double> getGradientRatio() override;
    bool isCompensationSwitchOn() override;

private:
    BaseAutomaticControl& mControl;
};
