#pragma once

// What the lift asks of the control loop: the unified chamber temperature,
// read under the control loop's own lock.
class ILiftControlUnit
{
public:
    virtual ~ILiftControlUnit() = default;

    // Tenths of a degree; false when the temperature could not be read.
    virtual bool getTemperatureUnified(int& temperature) = 0;
};
