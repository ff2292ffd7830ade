#pragma once

#include "module_if/Translation/IVacuumControlUnit.h"

class BaseAutomaticControl;

// The vacuum calibration's view of the control unit. Holding the
// temperature switches the regulation on, so the heater follows the standby
// regulator the calibration selected; releasing it switches the regulation
// off again.
class VacuumControlUnitAdapter : public IVacuumControlUnit
{
public:
    explicit VacuumControlUnitAdapter(BaseAutomaticControl& controlUnit);
    virtual ~VacuumControlUnitAdapter() = default;

    bool setRegulator(int phaseType, int setPoint, int smoothedSetPoint, int rawSetPoint, int beginDegrees,
                      int endDegrees, int seconds) override;
    void requestSecuritySwitch(bool on) override;
    void setHold(bool hold) override;
    // The raw, smoothed and regulated set point and the first sensor's
    // average.
    void getTemperatures(int& setPoint, int& smoothed, int& model, int& measured) override;

private:
    BaseAutomaticControl& mControlUnit;
};
