#pragma once

#include "core_comp/ICoreControlLoop.h"

class BaseAutomaticControl;

// The control loop as the command handlers drive it: compensations become
// the sensor offsets, a phase kind with one set point becomes a regulator
// request without a time limit, and heating switches the regulation.
class CuCoreControlLoop : public OZR_BRX2::ICoreControlLoop
{
public:
    // The control loop is shared and not owned.
    explicit CuCoreControlLoop(BaseAutomaticControl& control);

    void setUserCompensation(int tenths) override;
    void setFactoryCompensation(int tenths) override;
    // A refused request is reported by the control loop (error 91 or 2) and
    // leaves the active regulator in place.
    void selectRegulator(int phaseKind, int tenths, int degrees) override;
    void setHeating(bool on) override;

private:
    BaseAutomaticControl& mControl;
};
