#pragma once

#include <cstdint>

class RegUtility;

// The checks of the first sensor's temperature after each control pass:
// the factory and absolute limit, the deviation from the set point, and
// temperatures that stay near or below the ambient while heating. Each
// check answers whether the output is to be zeroed and raises its
// control-unit error. Used from the control loop's thread only.
class CuSafetyChecks
{
public:
    // What a check looks at; temperatures in tenths, the ambient in whole
    // degrees.
    struct Reading
    {
        int moduleIndex = 0;
        std::int32_t averaged = 0;
        std::int32_t ambient = 0;
        std::int32_t setPoint = 0;
        int outputPercent = 0;
        int phaseType = 0;
        bool supervised = false;
        bool regulating = false;
    };

    static constexpr std::int32_t mciAbsoluteLimit = 17000;

    explicit CuSafetyChecks(RegUtility& errors);

    void setLimits(std::int32_t temperatureLimit, std::int32_t deviationLimit);

    bool checkTemperatureLimit(const Reading& reading);
    bool checkSetPointDeviation(const Reading& reading);
    bool checkAmbientPlausibility(const Reading& reading, bool controlPass);

private:
    std::int32_t deviationOf(const Reading& reading) const;
    bool checkNearAmbient(const Reading& reading, std::int32_t difference);
    bool checkBelowAmbient(const Reading& reading, std::int32_t difference);
    bool raise(int error);

    RegUtility& mErrors;
    std::int32_t miTemperatureLimit = mciAbsoluteLimit;
    std::int32_t miDeviationLimit = 0;
    unsigned muDeviationCount = 0;
    unsigned muBelowAmbientSeconds = 0;
    unsigned muNearAmbientSecondsA = 0;
    unsigned muNearAmbientSecondsB = 0;
};
