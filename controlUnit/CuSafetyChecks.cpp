/*
 * Judges each Reading for conditions that must zero the heater output, returning true and setting
 * a control-unit error when one holds. The deviation and ambient checks count consecutive calls in
 * member counters, so their limits are counts of calls, and any call that breaks the condition
 * restarts the count. Temperatures are compared in tenths of a degree.
 */
#include "controlUnit/CuSafetyChecks.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/CuPhaseType.h"
#include "controlUnit/RegUtility.h"

#include <cstdlib>

namespace {

// The ninth consecutive over-limit call raises the deviation error.
const unsigned mcuDeviationPasses = 8;
// Band A raises on the 300th consecutive call, band B (using >=) on the 600th, and below-ambient
// on the 20th.
const unsigned mcuNearAmbientLimitA = 299;
const unsigned mcuNearAmbientLimitB = 600;
const unsigned mcuBelowAmbientLimit = 20;
// In tenths, compared with averaged minus ten times the whole-degree ambient: bands of ±1.0 and
// ±2.0 °C, and below-ambient at -20.0 °C.
const std::int32_t mciNearBandA = 10;
const std::int32_t mciNearBandB = 20;
const std::int32_t mciBelowAmbient = -200;

const int mciErrorBelowAmbient = 5;
const int mciErrorNearAmbient = 6;
const int mciErrorLimitMismatch = 7;
const int mciErrorOverTemperature = 41;
const int mciErrorDeviation = 42;

// Division truncates toward zero, so 173 prints as 17.3 and -25 as -2.5.
int whole(std::int32_t tenths)
{
    return tenths / 10;
}

int fraction(std::int32_t tenths)
{
    return std::abs(tenths % 10);
}

} // namespace

CuSafetyChecks::CuSafetyChecks(RegUtility& errors)
    : mErrors(errors)
{}

void CuSafetyChecks::setLimits(std::int32_t temperatureLimit, std::int32_t deviationLimit)
{
    miTemperatureLimit = temperatureLimit;
    miDeviationLimit = deviationLimit;
}

bool CuSafetyChecks::checkTemperatureLimit(const Reading& reading)
{
    // A mismatch sets error 7 on every call but does not by itself zero the output.
    if (miTemperatureLimit > mciAbsoluteLimit) {
        ConsolePrintOut::printWarning(
            "FATAL ERROR [@%d]:\n\tFactory and absolute temperature limit mismatch %d.%d vs. %d.%d°C\n",
            reading.moduleIndex, whole(miTemperatureLimit), fraction(miTemperatureLimit), whole(mciAbsoluteLimit),
            fraction(mciAbsoluteLimit));
        mErrors.setControlUnitError(mciErrorLimitMismatch);
    }
    // With a factory limit of 12000, a reading of 12000 passes and 12001 raises error 41; 17000
    // raises whatever the factory limit.
    if (reading.averaged <= miTemperatureLimit && reading.averaged < mciAbsoluteLimit)
        return false;
    ConsolePrintOut::printWarning("EMERGENCY [@%d]: Temperature %d.%d°C is higher than %d.%d (factory) %d.%d "
                                  "(absolute) °C\n\tZEROING OUTPUT POWER!\n",
                                  reading.moduleIndex, whole(reading.averaged), fraction(reading.averaged),
                                  whole(miTemperatureLimit), fraction(miTemperatureLimit), whole(mciAbsoluteLimit),
                                  fraction(mciAbsoluteLimit));
    return raise(mciErrorOverTemperature);
}

bool CuSafetyChecks::checkSetPointDeviation(const Reading& reading)
{
    const std::int32_t deviation = deviationOf(reading);
    // After raising, the count stays at its maximum, so each further over-limit call raises again.
    if (deviation <= miDeviationLimit) {
        muDeviationCount = 0;
        return false;
    }
    if (muDeviationCount < mcuDeviationPasses) {
        ++muDeviationCount;
        return false;
    }
    ConsolePrintOut::printWarning("EMERGENCY [@%d]: TEMPERATURE DEVIATION LIMIT EXCEEDED\n\tMeasured %d.%d°C differs "
                                  "from set %d.%d°C by %d.%d°C more than %d.%d°C\n\tZEROING OUTPUT POWER!\n",
                                  reading.moduleIndex, whole(reading.averaged), fraction(reading.averaged),
                                  whole(reading.setPoint), fraction(reading.setPoint), whole(deviation),
                                  fraction(deviation), whole(miDeviationLimit), fraction(miDeviationLimit));
    return raise(mciErrorDeviation);
}

std::int32_t CuSafetyChecks::deviationOf(const Reading& reading) const
{
    // Gradient and hold compare both ways. A regulating standby phase with output on uses the
    // signed difference, so only overshoot counts. Any other case gives 0.
    const bool ramping = reading.phaseType == EN_CU_PHASE_TYPE_GRADIENT || reading.phaseType == EN_CU_PHASE_TYPE_HOLD;
    if (reading.supervised && ramping)
        return std::abs(reading.averaged - reading.setPoint);
    if (reading.regulating && reading.phaseType == EN_CU_PHASE_TYPE_STANDBY && reading.outputPercent > 0)
        return reading.averaged - reading.setPoint;
    return 0;
}

bool CuSafetyChecks::checkAmbientPlausibility(const Reading& reading, bool controlPass)
{
    // Averaged 235 with ambient 23 gives 235 - 230 = 5, that is 0.5 °C above.
    const std::int32_t difference = reading.averaged - 10 * reading.ambient;
    // Sticking is judged only while heating; a reading within band B restarts the below-ambient
    // run.
    if (controlPass && reading.outputPercent > 0) {
        if (checkNearAmbient(reading, difference))
            return true;
        if (-mciNearBandB <= difference && difference <= mciNearBandB) {
            muBelowAmbientSeconds = 0;
            return false;
        }
    } else {
        muNearAmbientSecondsA = 0;
    }
    // Not heating, or outside band B: band B's run restarts.
    muNearAmbientSecondsB = 0;
    return checkBelowAmbient(reading, difference);
}

bool CuSafetyChecks::checkNearAmbient(const Reading& reading, std::int32_t difference)
{
    const char* const format = "EMERGENCY: (%c) Temperature sticking around ambient (%d) ~ %d.%d°C for %u "
                               "seconds,\n\tZEROING OUTPUT POWER!\n";
    // Band A's count is not reset after raising, so each further call inside the band raises
    // again.
    if (-mciNearBandA <= difference && difference <= mciNearBandA) {
        if (++muNearAmbientSecondsA > mcuNearAmbientLimitA) {
            ConsolePrintOut::printWarning(format, 'A', reading.ambient, whole(reading.averaged),
                                          fraction(reading.averaged), muNearAmbientSecondsA);
            return raise(mciErrorNearAmbient);
        }
    } else {
        muNearAmbientSecondsA = 0;
    }
    if (-mciNearBandB <= difference && difference <= mciNearBandB && ++muNearAmbientSecondsB >= mcuNearAmbientLimitB) {
        ConsolePrintOut::printWarning(format, 'B', reading.ambient, whole(reading.averaged), fraction(reading.averaged),
                                      muNearAmbientSecondsB);
        return raise(mciErrorNearAmbient);
    }
    return false;
}

bool CuSafetyChecks::checkBelowAmbient(const Reading& reading, std::int32_t difference)
{
    // Ambient 25 and averaged 40 give 40 - 250 = -210, which counts toward the run.
    if (difference > mciBelowAmbient) {
        muBelowAmbientSeconds = 0;
        return false;
    }
    if (++muBelowAmbientSeconds < mcuBelowAmbientLimit)
        return false;
    ConsolePrintOut::printWarning("EMERGENCY: Temperature ~ %d.%d°C below ambient (%d %d) by %d.%d°C for %u "
                                  "seconds,\n\tZEROING OUTPUT POWER!\n",
                                  whole(reading.averaged), fraction(reading.averaged), reading.ambient,
                                  whole(mciBelowAmbient), whole(difference), fraction(difference),
                                  muBelowAmbientSeconds);
    // Cleared after raising, so the next error needs another 20 calls.
    muBelowAmbientSeconds = 0;
    return raise(mciErrorBelowAmbient);
}

// Always true, so a check can return it directly as its zero-output answer.
bool CuSafetyChecks::raise(int error)
{
    mErrors.setControlUnitError(error);
    return true;
}
