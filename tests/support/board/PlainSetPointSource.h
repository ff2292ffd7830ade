#pragma once

#include "core_comp/ISetPointSource.h"

#include <vector>

namespace coretest {

// A control unit without smoothing or compensation.
class PlainSetPointSource : public OZR_BRX2::ISetPointSource
{
public:
    RegulatorRecord::Smoothing findSmoothing(int) override { return RegulatorRecord::Smoothing{}; }
    std::vector<double> getGradientRatio() override { return {}; }
    bool isCompensationSwitchOn() override { return false; }
};

} // namespace coretest
