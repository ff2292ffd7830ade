/*
 * Answers the temperature module's requests from the shared thermal model. Settings are stored by
 * request code, readings turn the model's sensor temperature into tenths of a Kelvin, and the
 * status requests report the injected sensor fault. A stall freezes the reading taken when the
 * stall begins, so later readings keep that value while the model moves on.
 */
#include "sim/SimTemperatureModule.h"

#include "module_if/Translation/DeviceRequests.h"
#include "sim/SimThermalModel.h"

#include <cerrno>
#include <cmath>

namespace sim {

namespace {
// Offset from Celsius to Kelvin in tenths: 0 degC answers 2732, 1000 degC answers 12732.
const int mciZeroCelsiusTenthsKelvin = 2732;
const int mciStalledFlag = 1;
} // namespace

SimTemperatureModule::SimTemperatureModule(unsigned char address, const SimThermalModel& thermal, int sensor)
    : SimModule(address)
    , mThermal(thermal)
    , miSensor(sensor)
    , mFault(SimSensorFault::None)
    , miStalledTenthsKelvin(0)
{}

void SimTemperatureModule::setSensorFault(SimSensorFault fault)
{
    // The value is captured only on the change into Stalled; setting Stalled again keeps the first
    // frozen reading.
    if (fault == SimSensorFault::Stalled && mFault != SimSensorFault::Stalled)
        miStalledTenthsKelvin = measuredTenthsKelvin();
    mFault = fault;
}

int SimTemperatureModule::getSetting(unsigned long request) const
{
    const auto setting = mSettings.find(request);
    return setting == mSettings.end() ? -1 : setting->second;
}

bool SimTemperatureModule::isSetting(unsigned long request)
{
    switch (request) {
    case ENUM_TMP_MOD_SET_SAMPLE_RATE:
    case ENUM_TMP_MOD_SET_AV_SMPL_COUNT:
    case ENUM_TMP_MOD_SET_MEAS_MODE:
    case ENUM_TMP_MOD_SET_PS_FREQ:
    case ENUM_TMP_MOD_MAX_MEAS_DELTA:
    case ENUM_TMP_MOD_MAX_CONSEC_GLITCH:
        return true;
    default:
        return false;
    }
}

bool SimTemperatureModule::isReading(unsigned long request)
{
    return request == ENUM_TMP_MOD_GET_TEMP_SPECIFIED || request == ENUM_TMP_MOD_GET_TEMP_CURRENT ||
           request == ENUM_TMP_MOD_GET_TEMP_AVERAGED ||
           (request >= ENUM_TMP_MOD_GET_TEMP_FIRST_FURTHER && request <= ENUM_TMP_MOD_GET_TEMP_LAST_FURTHER);
}

int SimTemperatureModule::handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output)
{
    if (isSetting(request)) {
        // The argument is the value itself, narrowed to int; a setting sent again overwrites the
        // earlier one.
        mSettings[request] = static_cast<int>(argument);
        return 0;
    }
    if (isReading(request))
        return readTemperature(argument, output);
    switch (request) {
    case ENUM_TMP_MOD_TMUIOGETERROR:
        return writeOutput(argument, mFault == SimSensorFault::Missing ? ERR_TMP_NOSENSOR : 0, output);
    case ENUM_TMP_MOD_GET_MEAS_STALLED:
        return writeOutput(argument, mFault == SimSensorFault::Stalled ? mciStalledFlag : 0, output);
    case ENUM_TMP_MOD_RESET_ANY_ERROR:
    case ENUM_TMP_MOD_RESET_MEAS_STALLED:
        // Resets succeed without clearing anything; the fault stays until setSensorFault changes
        // it.
        return 0;
    case ENUM_TMP_MOD_GET_AMBIENT_TEMP:
        return writeOutput(argument, static_cast<int>(std::lround(mThermal.getAmbientCelsius())), output);
    case ENUM_TMP_MOD_GET_CALIBRATION:
        return writeOutput(argument, 1, output);
    default:
        return -EINVAL;
    }
}

int SimTemperatureModule::readTemperature(std::intptr_t argument, std::optional<int>& output)
{
    switch (mFault) {
    case SimSensorFault::Missing:
        // A missing sensor fails every reading, while the error request still answers
        // ERR_TMP_NOSENSOR.
        return -EIO;
    case SimSensorFault::Stalled:
        return writeOutput(argument, miStalledTenthsKelvin, output);
    case SimSensorFault::None:
        break;
    }
    return writeOutput(argument, measuredTenthsKelvin(), output);
}

int SimTemperatureModule::measuredTenthsKelvin() const
{
    // Rounds to the nearest tenth before the offset: 1000.04 degC gives 10000 + 2732 = 12732.
    return static_cast<int>(std::lround(mThermal.getSensorCelsius(miSensor) * 10.0)) + mciZeroCelsiusTenthsKelvin;
}

} // namespace sim
