#pragma once

#include <cstdint>

namespace OZR_BRX2 {

// The device side's part of a process-data row: what the control loop, the
// first vacuum module and the first lift module last measured or computed,
// taken under their locks without a request to a module. Temperatures and
// set points in tenths of a degree.
class ICoreProcessReadings
{
public:
    struct Readings
    {
        // Relative vacuum and vacuum in percent of the nominal vacuum.
        std::int32_t vacuumHpa = 0;
        std::int32_t vacuumPercent = 0;
        std::int32_t temperatureAverage = 0;
        std::int32_t temperatureLatest = 0;
        std::int32_t rawSetPoint = 0;
        std::int32_t regulatedSetPoint = 0;
        std::int32_t smoothedSetPoint = 0;
        // The heater output, 0 to 100; 0 while the regulation is off.
        std::int32_t outputPercent = 0;
        std::int32_t regulatorIndex = 0;
        std::int32_t secondSensorAverage = 0;
        std::int32_t secondSensorLatest = 0;
        // Tenths of a millimetre.
        std::int32_t liftPosition = 0;
    };

    virtual ~ICoreProcessReadings() = default;

    virtual Readings readProcessValues() = 0;
};

} // namespace OZR_BRX2
