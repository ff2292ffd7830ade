#pragma once

// What the lift asks of the vacuum module it works with.
class ILiftVacuumPartner
{
public:
    virtual ~ILiftVacuumPartner() = default;

    virtual bool isCalibrationRunning() = 0;
};
