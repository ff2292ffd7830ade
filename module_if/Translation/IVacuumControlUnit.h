#pragma once

// What the vacuum calibration asks of the control unit to heat the muffle
// while it measures the evacuation time. Temperatures in tenths of a degree
// Celsius unless named whole degrees.
class IVacuumControlUnit
{
public:
    // Announces a phase to the regulation (EN_CU_PHASE_TYPE_*); bounds in
    // whole degrees, seconds -1 for no time limit.
    virtual bool setRegulator(int phaseType, int setPoint, int smoothedSetPoint, int rawSetPoint, int beginDegrees,
                              int endDegrees, int seconds) = 0;
    virtual void requestSecuritySwitch(bool on) = 0;
    // Holds the temperature set by setRegulator() against other callers.
    virtual void setHold(bool hold) = 0;
    virtual void getTemperatures(int& setPoint, int& smoothed, int& model, int& measured) = 0;

protected:
    ~IVacuumControlUnit() = default;
};
