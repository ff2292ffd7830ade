/*
 * Converts between temperature module values and the temperatures the rest of the program uses.
 * loadFactorySettings picks this instance's entries from the factory lists, and INIT then pushes
 * the measuring parameters to the module one request at a time. Reading requests come back in
 * tenths of a Kelvin, are shifted to tenths of a degree Celsius and passed through
 * correctTemperature. toModuleTemperature runs that correction backwards for values sent to the
 * module. setFactoryOffset and setUserOffset replace the loaded offsets at run time.
 */
#include "module_if/Translation/TransClassTemperature.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/FactoryListEntry.h"

#include <cstdlib>

namespace {
// Below this (tenths of a degree) no offset applies, from the upper one on
// the whole offset.
const int mciOffsetFadeStart = 500;
const int mciOffsetFadeEnd = 1000;
// 500 tenths, the divisor of the linear fade between the two bounds.
const int mciOffsetFadeSpan = mciOffsetFadeEnd - mciOffsetFadeStart;

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}
} // namespace

TransClassTemperature::TransClassTemperature(int instanceIndex, IThreadMutex& deviceLock,
                                             const OvenConfiguration& configuration)
    : Ozri2017Devices(instanceIndex, deviceLock)
    , mConfiguration(configuration)
    , miFactoryOffset(0)
    , miUserOffset(0)
    , miCorrection(0)
    , miLastRawTemperature(0)
    , miLastCorrectedTemperature(0)
    , miSamples(0)
    , mRateFast(false)
    , mSingleMode(false)
    , mHz60(false)
    , miMaxMeasDelta(0)
    , miMaxGlitchCount(0)
{}

TransClassTemperature::~TransClassTemperature()
{
    closeDevice();
}

bool TransClassTemperature::openDevice(int)
{
    loadFactorySettings(0);
    return Ozri2017Devices::openDevice(mcszKxOvenTemperature);
}

const char* TransClassTemperature::getDevicePath() const
{
    return mcszKxOvenTemperature;
}

bool TransClassTemperature::loadFactorySettings(int)
{
    ThreadMutexLocker locker(getDeviceLock());
    const AutoGenIf_Factory& factory = mConfiguration.mFactory;
    const int count = factory.mTemperatureModuleCount.value;
    const int index = getInstanceIndex();
    // Scaled by 10 into the tenths of a degree the offsets are kept in, so a list entry of 2
    // becomes 20.
    miFactoryOffset = factoryListEntry(factory.mTemperatureModuleFOffset, count, index) * 10;
    // Only instance 0 takes the user offset unless mOtherSensorOffsets is set. Otherwise
    // miUserOffset keeps what it held: 0 from the constructor, or a value from setUserOffset.
    if (index == 0 || mConfiguration.mSettings.mOtherSensorOffsets)
        miUserOffset = mConfiguration.mUser.mUOffset.value * 10;
    miCorrection = limitedFactoryListEntry(factory.mTemperatureModuleCorr, count, index);
    miSamples = limitedFactoryListEntry(factory.mTemperatureModuleSamples, count, index);
    mRateFast = factoryListEntry(factory.mTemperatureModuleRateFast, count, index);
    mSingleMode = factoryListEntry(factory.mTemperatureModuleSingleMode, count, index);
    mHz60 = factoryListEntry(factory.mTemperatureModuleHz60, count, index);
    // The glitch limits are single values shared by every module, not per-instance list entries.
    miMaxMeasDelta = factory.mDataAcquisitionTempMeasMaxDelta.limitedValue();
    miMaxGlitchCount = factory.mDataAcquisitionTempMeasMaxGlitchCount.limitedValue();
    printFactorySettings();
    return true;
}

void TransClassTemperature::printFactorySettings()
{
    const int index = getInstanceIndex();
    // Tenths are printed as value/10 and |value%10|, so 25 shows as 2.5 and -15 as -1.5.
    ConsolePrintOut::printInfo("TEMPERATURE [@%d] FACTORY:\n\toffset %d.%d°C\n", index, miFactoryOffset / 10,
                               std::abs(miFactoryOffset % 10));
    ConsolePrintOut::printInfo("TEMPERATURE [@%d] USER:\n\toffset %d.%d°C\n", index, miUserOffset / 10,
                               std::abs(miUserOffset % 10));
    ConsolePrintOut::printInfo("TEMPERATURE [@%d] FACTORY: CORR=%d SAMPLES=%d FAST=%s SINGLE=%s 60Hz=%s\n", index,
                               miCorrection, miSamples, yesNo(mRateFast), yesNo(mSingleMode), yesNo(mHz60));
    ConsolePrintOut::printInfo("FACTORY [@%d]:\n\tDELTA %d.%d °C/°K COUNT %d\n", index, miMaxMeasDelta / 10,
                               std::abs(miMaxMeasDelta % 10), miMaxGlitchCount);
}

bool TransClassTemperature::isTemperatureReading(unsigned long request)
{
    // Relies on the request codes from ENUM_TMP_MOD_GET_TEMP_CURRENT to
    // ENUM_TMP_MOD_GET_TEMP_LAST_FURTHER forming one contiguous range.
    return request == ENUM_TMP_MOD_GET_TEMP_SPECIFIED ||
           (request >= ENUM_TMP_MOD_GET_TEMP_CURRENT && request <= ENUM_TMP_MOD_GET_TEMP_LAST_FURTHER);
}

int TransClassTemperature::ioctlDevice(unsigned long request, std::intptr_t argument)
{
    ThreadMutexLocker locker(getDeviceLock());
    if (request == ENUM_OVEN_COMMON_MOD_INIT)
        return initModule();
    int* output = reinterpret_cast<int*>(argument);
    const bool converted = output && isTemperatureReading(request);
    // Presetting 0 °C in Kelvin means a value the base call leaves unwritten comes out as 0 after
    // the subtraction below.
    if (converted)
        *output = mciZeroCelsius;
    else if (output && request == ENUM_TMP_MOD_GET_AMBIENT_TEMP)
        *output = 0;
    const int answer = Ozri2017Devices::ioctlDevice(request, argument);
    // Readings are converted even when the module answered with an error, and that answer is
    // returned unchanged.
    if (!converted)
        return answer;
    // For example, 3232 tenths of a Kelvin becomes 500, that is 50.0 °C, before the correction.
    const int raw = *output - mciZeroCelsius;
    *output = raw;
    correctTemperature(*output);
    // Only the current-temperature request updates the values returned by the two getters.
    if (request == ENUM_TMP_MOD_GET_TEMP_CURRENT) {
        miLastRawTemperature = raw;
        miLastCorrectedTemperature = *output;
    }
    return answer;
}

int TransClassTemperature::initModule()
{
    ConsolePrintOut::printInfo("ENUM_OVEN_COMMON_MOD_INIT TransClassTemperature\n");
    const struct
    {
        unsigned long request;
        int value;
        const char* name;
    } settings[] = {
        {ENUM_TMP_MOD_SET_SAMPLE_RATE, mRateFast ? 1 : 0, "ENUM_TMP_MOD_SET_SAMPLE_RATE"},
        {ENUM_TMP_MOD_SET_AV_SMPL_COUNT, miSamples, "ENUM_TMP_MOD_SET_AV_SMPL_COUNT"},
        {ENUM_TMP_MOD_SET_MEAS_MODE, mSingleMode ? 0 : 1, "ENUM_TMP_MOD_SET_MEAS_MODE"},
        {ENUM_TMP_MOD_SET_PS_FREQ, mHz60 ? 1 : 0, "ENUM_TMP_MOD_SET_PS_FREQ"},
        {ENUM_TMP_MOD_MAX_MEAS_DELTA, miMaxMeasDelta, "ENUM_TMP_MOD_MAX_MEAS_DELTA"},
        {ENUM_TMP_MOD_MAX_CONSEC_GLITCH, miMaxGlitchCount, "ENUM_TMP_MOD_MAX_CONSEC_GLITCH"},
    };
    // Settings are sent in table order, and the first nonzero answer ends INIT without forwarding
    // it. MEAS_MODE sends 0 for single mode and 1 otherwise.
    for (const auto& setting : settings) {
        const int answer = sendInitialSetting(setting.request, setting.value, setting.name);
        if (answer != 0)
            return answer;
    }
    return Ozri2017Devices::ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0);
}

void TransClassTemperature::setFactoryOffset(int offset)
{
    assignOffset(miFactoryOffset, offset, "Factory");
}

void TransClassTemperature::setUserOffset(int offset)
{
    assignOffset(miUserOffset, offset, "User");
}

void TransClassTemperature::assignOffset(int& member, int offset, const char* kind)
{
    ThreadMutexLocker locker(getDeviceLock());
    // The value is stored either way; a change only raises the log line from debug to info.
    const bool changed = member != offset;
    member = offset;
    const char* const format = "%s [@%d] temperature offset assigned to %d.%d°C\n";
    if (changed)
        ConsolePrintOut::printInfo(format, kind, getInstanceIndex(), offset / 10, std::abs(offset % 10));
    else
        ConsolePrintOut::printDebug(format, kind, getInstanceIndex(), offset / 10, std::abs(offset % 10));
}

void TransClassTemperature::correctTemperature(int& temperature)
{
    ThreadMutexLocker locker(getDeviceLock());
    const int offset = miFactoryOffset + miUserOffset;
    const int corrected = temperature + miCorrection;
    // Example with correction 0 and offsets summing to 20: 1200 gives 1220 and 400 stays 400. 750
    // gives 750 + (20·250 + 250)/500 = 760, where the added half span rounds the faded share to
    // the nearest tenth.
    if (corrected >= mciOffsetFadeEnd)
        temperature = corrected + offset;
    else if (corrected <= mciOffsetFadeStart)
        temperature = corrected;
    else
        temperature =
            corrected + (offset * (corrected - mciOffsetFadeStart) + mciOffsetFadeSpan / 2) / mciOffsetFadeSpan;
}

void TransClassTemperature::toModuleTemperature(int& temperature)
{
    ThreadMutexLocker locker(getDeviceLock());
    const int offset = miFactoryOffset + miUserOffset;
    const int wanted = 10 * temperature;
    const int withoutOffset = wanted - offset;
    int module = withoutOffset;
    // The fade is evaluated at the wanted value rather than at the corrected one. Example with
    // offsets 20 and correction 0: 76 degrees gives wanted 760, and 740 is below 1000, so 760 -
    // (20·260 + 250)/500 = 750, which correctTemperature maps back to 760.
    if (withoutOffset < mciOffsetFadeEnd) {
        module = wanted <= mciOffsetFadeStart
                     ? wanted
                     : wanted - (offset * (wanted - mciOffsetFadeStart) + mciOffsetFadeSpan / 2) / mciOffsetFadeSpan;
    }
    // Removes the sensor correction and rounds tenths to whole degrees, so 755 gives 76.
    temperature = (module - miCorrection + 5) / 10;
}

int TransClassTemperature::getLastRawTemperature()
{
    ThreadMutexLocker locker(getDeviceLock());
    return miLastRawTemperature;
}

int TransClassTemperature::getLastCorrectedTemperature()
{
    ThreadMutexLocker locker(getDeviceLock());
    return miLastCorrectedTemperature;
}
