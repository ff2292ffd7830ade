#pragma once

namespace OZR_BRX2 {

// What the command handlers ask of the temperature control loop.
class ICoreControlLoop
{
public:
    virtual ~ICoreControlLoop() = default;

    // Temperature compensations in tenths of a degree.
    virtual void setUserCompensation(int tenths) = 0;
    virtual void setFactoryCompensation(int tenths) = 0;
    // Regulates for a phase kind (EN_CU_PHASE_TYPE_*) towards the set
    // point, given in tenths (three regulator values) and in degrees (two).
    virtual void selectRegulator(int phaseKind, int tenths, int degrees) = 0;
    virtual void setHeating(bool on) = 0;
};

} // namespace OZR_BRX2
