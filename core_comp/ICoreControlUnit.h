#pragma once

namespace OZR_BRX2 {

// What the core application asks of the temperature control loop.
class ICoreControlUnit
{
public:
    virtual ~ICoreControlUnit() = default;

    virtual void setRegulationEnabled(bool enabled) = 0;
    virtual void setSupervisedRegulation(bool enabled) = 0;
    // Regulation enabled and its output not suppressed.
    virtual bool isRegulating() = 0;
    // The heater's security relay.
    virtual void requestSecuritySwitch(bool on) = 0;
    virtual void requestSecurityRelayDelayed(bool on) = 0;
    // Start-up state: the temperature compensations (tenths of a degree),
    // regulation off, the standby regulator. False when refused.
    virtual bool resetRegulator(int factoryCompensation, int userCompensation) = 0;
};

} // namespace OZR_BRX2
