#pragma once

#include <atomic>
#include <cstdint>

namespace OZR_BRX2 {

// What the threads that run once per control cycle (monitor, standby,
// program runner) need of the control loop.
class ICoreCycleControl
{
public:
    using CycleFlag = std::atomic<std::int32_t>;

    virtual ~ICoreCycleControl() = default;

    // The control loop sets every registered flag at the end of a cycle.
    virtual void registerCycleFlag(CycleFlag* flag) = 0;
    virtual void unregisterCycleFlag(CycleFlag* flag) = 0;
    // Returns with the next cycle, or after about 1.1 s without one.
    virtual void waitForCycle(CycleFlag* flag) = 0;

    // Announces a phase to the regulation (EN_CU_PHASE_TYPE_*): set points in
    // tenths of a degree, bounds in whole degrees, seconds -1 for no limit.
    // False when refused.
    virtual bool setRegulator(int phaseType, int setPoint, int smoothedSetPoint, int rawSetPoint, int beginDegrees,
                              int endDegrees, int seconds) = 0;
    virtual void setRegulationEnabled(bool enabled) = 0;
    // Keeps the heater off until the regulation is enabled again.
    virtual void suppressOutput() = 0;
    // The measured muffle temperature in tenths of a degree; errorCode is
    // negative when the sensor cannot be read.
    virtual int getTemperature(int& errorCode) = 0;
    // The heater output as the last cycle left it, read under the loop's
    // lock: switched on, and whether that state is known.
    virtual void getOutputState(bool& enabled, bool& known) = 0;
    // The power module's heater current status, 0 when in order.
    virtual int getPowerCurrentStatus() = 0;
    // The error the control unit left for the core, cleared; 0 when none.
    virtual int takeControlUnitError() = 0;
};

} // namespace OZR_BRX2
