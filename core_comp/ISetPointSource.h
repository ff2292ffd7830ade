#pragma once

#include "controlUnit/RegulatorRecord.h"

#include <vector>

namespace OZR_BRX2 {

// What the set point needs of the control unit's configuration: the
// smoothing and compensation of the hold regulator that serves a
// temperature, the gradient-ratio table and the compensation switch. The
// program runner passes the control loop behind it.
class ISetPointSource
{
public:
    virtual ~ISetPointSource() = default;

    // The smoothing record of the first hold regulator whose range holds
    // the temperature (whole degrees); an all-zero record when none does.
    virtual RegulatorRecord::Smoothing findSmoothing(int degrees) = 0;
    // The control unit's gradient-ratio table; empty when it has none.
    virtual std::vector<double> getGradientRatio() = 0;
    // The control unit's compensation switch ("Compensation/UseOriginal").
    virtual bool isCompensationSwitchOn() = 0;
};

} // namespace OZR_BRX2
